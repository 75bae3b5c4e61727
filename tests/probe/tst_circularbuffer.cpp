/*
 * Checks CircularBuffer in three areas: get's range rules on a float ring of capacity 3, then
 * overwriting, clearing and zero capacity, then maps and sample vectors as elements. get returns
 * count values starting offset places after the oldest. When a request does not fit, it throws
 * std::runtime_error with a fixed message.
 */
#include "probe/circularbuffer.h"

#include <QtTest>

#include <map>

using Floats = std::vector<float>;
// Lets a float vector travel through QFETCH as a data column.
Q_DECLARE_METATYPE(Floats)

class TestCircularBuffer : public QObject
{
    Q_OBJECT

private slots:
    void get_data();
    void get();
    void overwriteKeepsCapacityAndClearEmpties();
    void holdsMapsAndSampleArrays();
};

void TestCircularBuffer::get_data()
{
    QTest::addColumn<int>("pushes");
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<unsigned>("offset");
    QTest::addColumn<Floats>("expected");
    QTest::addColumn<QString>("error");
    // Capacity 3; pushes 1, 2, ... pushes.
    QTest::newRow("wrapped_all") << 5 << 3u << 0u << Floats{3, 4, 5} << "";
    // Pushing 1 to 5 into three slots leaves 3, 4, 5; offset 1 skips the oldest and gives 4 and 5.
    QTest::newRow("wrapped_offset") << 5 << 2u << 1u << Floats{4, 5} << "";
    QTest::newRow("not_full") << 2 << 2u << 0u << Floats{1, 2} << "";
    QTest::newRow("nothing") << 0 << 0u << 0u << Floats{} << "";
    QTest::newRow("too_many") << 5 << 4u << 0u << Floats{}
                              << "Number of values requested are more than the buffer has";
    // Offset 2 plus count 2 needs four values, but the ring holds three.
    QTest::newRow("past_end") << 5 << 2u << 2u << Floats{} << "Offset causes out of bounds access";
    // Offset 0xFFFFFFFF plus count 1 wraps to 0 in unsigned arithmetic, yet the request is still
    // refused.
    QTest::newRow("offset_wraps_unsigned") << 5 << 1u << 0xFFFFFFFFu << Floats{}
                                           << "Offset causes out of bounds access";
    QTest::newRow("empty_ring") << 0 << 1u << 0u << Floats{}
                                << "Number of values requested are more than the buffer has";
}

void TestCircularBuffer::get()
{
    QFETCH(int, pushes);
    QFETCH(unsigned, count);
    QFETCH(unsigned, offset);
    QFETCH(Floats, expected);
    QFETCH(QString, error);
    CircularBuffer<float> ring(3);
    for (int v = 1; v <= pushes; ++v)
        ring.push(float(v));
    // A row that expects an error fails if get returns. A row that expects none fails if get
    // throws, since its empty message cannot match.
    try {
        const Floats values = ring.get(count, offset);
        QVERIFY2(error.isEmpty(), "expected an error");
        QCOMPARE(values, expected);
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), error);
    }
}

void TestCircularBuffer::overwriteKeepsCapacityAndClearEmpties()
{
    CircularBuffer<float> ring(4);
    for (int v = 0; v < 11; ++v)
        ring.push(float(v));
    QCOMPARE(ring.size(), 4u);
    QCOMPARE(ring.getCapacity(), 4u);
    // Eleven pushes into four slots keep 7 to 10, with index 0 the oldest.
    QCOMPARE(ring.at(0), 7.0f);
    QCOMPARE(ring.at(3), 10.0f);
    // The slot the next push overwrites is the oldest value's.
    QVERIFY(ring.oldestIfFull() && *ring.oldestIfFull() == 7.0f);
    ring.clear();
    QCOMPARE(ring.size(), 0u);
    QVERIFY(!ring.oldestIfFull());
    ring.push(42.0f);
    QCOMPARE(ring.get(1, 0), Floats{42.0f});

    // A ring of capacity zero ignores pushes.
    CircularBuffer<float> none(0);
    none.push(1.0f);
    QCOMPARE(none.size(), 0u);
}

void TestCircularBuffer::holdsMapsAndSampleArrays()
{
    CircularBuffer<std::map<double, double>> maps(2);
    maps.push({{100.0, 0.5}});
    maps.push({{200.0, 0.25}});
    maps.push({{300.0, 1.0}, {301.0, 2.0}});
    // At capacity 2 the first map was dropped, so the newest two are the 200 map and the two-entry
    // map.
    const auto newest = maps.get(2, 0);
    QCOMPARE(newest[0].begin()->first, 200.0);
    QCOMPARE(newest[1].size(), std::size_t(2));

    // Slots made with room for a batch keep it: a shorter batch leaves the room in place.
    CircularBuffer<std::vector<int16_t>> raw(2, std::vector<int16_t>(256));
    raw.push(std::vector<int16_t>(256, 1));
    raw.push(std::vector<int16_t>(256, 2));
    const std::vector<int16_t> shorter(128, 3);
    raw.push(shorter);
    QCOMPARE(raw.at(1), std::vector<int16_t>(128, 3));
    QCOMPARE(raw.at(0), std::vector<int16_t>(256, 2));
    // The slot keeps the storage it was built with: its size follows the pushed batch, but its
    // capacity stays at least 256.
    QVERIFY(raw.at(1).capacity() >= 256);
}

QTEST_GUILESS_MAIN(TestCircularBuffer)
#include "tst_circularbuffer.moc"

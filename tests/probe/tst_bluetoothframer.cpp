// Bluetooth data-mode framing: replies between 0xFC and 0xFD, audio frames between 0xFF.

#include "probe/bluetoothframer.h"

#include <QtTest>

#include <vector>

namespace {

QByteArray frame(int bytes, char value = 'x')
{
    return QByteArray(bytes, value);
}

// Each marker is built with an explicit length of one byte. FF brackets audio frames, and FC with
// FD brackets replies.
const QByteArray FF("\xFF", 1);
const QByteArray FC("\xFC", 1);
const QByteArray FD("\xFD", 1);

// Totals over a whole sequence of feeds: the sample count handed to the callback, every reply in
// order, and the last non-zero cleared count.
struct Fed {
    int samples = 0;
    QList<QByteArray> replies;
    int cleared = 0;
};

// Feeds the chunks in order to one framer, so bytes left over from one read join the next.
Fed feedAll(BluetoothFramer& framer, const QList<QByteArray>& chunks, int frameBytes)
{
    Fed fed;
    for (const QByteArray& chunk : chunks) {
        const auto r = framer.feed(chunk, frameBytes, [&fed](const char*, int n) { fed.samples += n; });
        fed.replies += r.replies;
        if (r.clearedBytes)
            fed.cleared = r.clearedBytes;
    }
    return fed;
}

}  // namespace

class TestBluetoothFramer : public QObject {
    Q_OBJECT

private slots:
    void chunks_data();
    void chunks();
    void sampleValues_data();
    void sampleValues();
    void mismatchedRateClearsWithNotice();
};

void TestBluetoothFramer::chunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<int>("leftOver");

    const QByteArray f = frame(32);
    QTest::newRow("two_frames") << QList<QByteArray>{FF + f + FF + f + FF} << 32 << 64 << QList<QByteArray>{} << 0;
    QTest::newRow("frame_split_10_22") << QList<QByteArray>{FF + frame(10), frame(22) + FF} << 32 << 32
                                       << QList<QByteArray>{} << 0;
    // With 64-byte frames, 40 + 24 bytes split across two reads yield no samples and leave 24
    // bytes buffered, unlike the 32-byte split in the row above.
    QTest::newRow("32k_split_frame_lost") << QList<QByteArray>{FF + frame(40), frame(24) + FF} << 64 << 0
                                          << QList<QByteArray>{} << 24;
    QTest::newRow("reply_between_frames") << QList<QByteArray>{FF + f + FF + FC + "OK" + FD + FF + f + FF} << 32 << 64
                                          << QList<QByteArray>{"OK"} << 0;
    QTest::newRow("two_replies_one_read") << QList<QByteArray>{FC + "OK" + FD + FF + f + FF + FC + "AOK" + FD} << 32 << 32
                                          << QList<QByteArray>{"OK", "AOK"} << 0;
    // A reply cut between reads is joined before it is reported: the second read's 17,18 follows
    // 16 directly.
    QTest::newRow("reply_split_across_reads") << QList<QByteArray>{FF + f + FF + FC + "param:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                                                   "17,18" + FD + FF + f + FF}
                                              << 32 << 64 << QList<QByteArray>{"param:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1617,18"} << 0;
    // A 598-byte reply is delivered. A 600-byte reply is not, yet the frame after it is still
    // decoded.
    QTest::newRow("reply_of_598") << QList<QByteArray>{FC + frame(598, 'r') + FD} << 32 << 0
                                  << QList<QByteArray>{frame(598, 'r')} << 0;
    QTest::newRow("reply_of_600_not_taken") << QList<QByteArray>{FC + frame(600, 'r') + FD + FF + f + FF} << 32 << 32
                                            << QList<QByteArray>{} << 0;
    // Frames of 20 and 31 bytes do not match 32, so nothing is decoded and all 52 bytes between
    // the outer markers stay buffered (20 + 1 + 31).
    QTest::newRow("wrong_frame_size_kept") << QList<QByteArray>{FF + frame(20) + FF + frame(31) + FF} << 32 << 0
                                           << QList<QByteArray>{} << 20 + 1 + 31;
    // 2000 bytes without any marker are discarded rather than kept.
    QTest::newRow("oversize_fragment_dropped") << QList<QByteArray>{frame(2000)} << 32 << 0 << QList<QByteArray>{} << 0;
    QTest::newRow("empty_read") << QList<QByteArray>{QByteArray()} << 32 << 0 << QList<QByteArray>{} << 0;
}

void TestBluetoothFramer::chunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, frameBytes);
    QFETCH(int, samples);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, leftOver);
    BluetoothFramer framer;
    const Fed fed = feedAll(framer, chunks, frameBytes);
    QCOMPARE(fed.samples, samples);
    QCOMPARE(fed.replies, replies);
    QCOMPARE(framer.buffered().size(), leftOver);
}

void TestBluetoothFramer::sampleValues_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("sample");
    // Bytes map linearly around 121 in steps of 273: 122 gives 273, and 241 gives 120 * 273 =
    // 32760.
    QTest::newRow("centre") << 121 << 0;
    QTest::newRow("lowest") << 1 << -32760;
    QTest::newRow("highest") << 241 << 32760;
    QTest::newRow("step") << 122 << 273;
    // Outside 1..241 the result is clamped to the int16 range; unclamped, 0 would give -33033 and
    // 242 would give 33033.
    QTest::newRow("zero_clamped") << 0 << -32768;
    QTest::newRow("242_clamped") << 242 << 32767;
}

void TestBluetoothFramer::sampleValues()
{
    QFETCH(int, byte);
    QFETCH(int, sample);
    QCOMPARE(int(BluetoothFramer::sampleOf(static_cast<unsigned char>(byte))), sample);
}

void TestBluetoothFramer::mismatchedRateClearsWithNotice()
{
    // Frames of 32 bytes read as if they were 64: every frame stays a fragment until the
    // buffer passes 2000 bytes.
    BluetoothFramer framer;
    int cleared = 0;
    int reads = 0;
    // The cap of 100 reads ends the loop if clearing never happens.
    while (!cleared && reads < 100) {
        // Each feed adds 33 bytes. 60 feeds make 1980 bytes, still under 2000; the 61st makes
        // 2013, of which 2012 are reported cleared while the buffer ends empty.
        const auto r = framer.feed(FF + frame(32), 64, [](const char*, int) {});
        cleared = r.clearedBytes;
        ++reads;
    }
    QCOMPARE(cleared, 61 * 33 - 1);
    QCOMPARE(framer.buffered().size(), 0);
}

QTEST_MAIN(TestBluetoothFramer)
#include "tst_bluetoothframer.moc"

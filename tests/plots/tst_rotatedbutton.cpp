/*
 * Checks that a RotatedButton paints like an ordinary QPushButton whose width and height are
 * swapped, turned by the angle its orientation names. The test also checks its defaults and the
 * style option it builds. Every face is drawn in the Fusion style. In painting(), the grabbed face
 * must be close to the reference turned the right way and at least twice as far from the wrong
 * turn. Pressed and checked rows must also differ from the idle face.
 */
#include "plots/rotatedbutton.h"

#include <QStyleFactory>
#include <QtTest>

// The rotated face must look like an ordinary button of swapped size, turned.
class TestRotatedButton : public QObject
{
    Q_OBJECT

private:
    // Mean absolute difference per colour channel (0..255), the best over one-pixel shifts:
    // text drawn rotated is hinted differently from upright text turned afterwards, so the
    // faces are compared by how much closer the right turn is than the wrong one.
    static double difference(const QImage& a, const QImage& b)
    {
        // Images of different sizes get the worst possible score, 255.
        if (a.size() != b.size())
            return 255;
        double best = 255;
        // Image b is shifted by -1, 0 or 1 pixel on each axis, and the lowest of the nine scores
        // is kept.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                double sum = 0;
                int count = 0;
                // The border pixels are skipped, so x + dx and y + dy stay inside b for every
                // shift.
                for (int y = 1; y < a.height() - 1; ++y)
                    for (int x = 1; x < a.width() - 1; ++x) {
                        const QColor p = a.pixelColor(x, y);
                        const QColor q = b.pixelColor(x + dx, y + dy);
                        sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green())
                               + std::abs(p.blue() - q.blue());
                        ++count;
                    }
                // The score is averaged over three channels and all interior pixels, so one pixel
                // off by 30 in red alone adds 10 to that pixel's share.
                best = std::min(best, sum / (3.0 * count));
            }
        return best;
    }

    // The reference is an ordinary button with the same text and state, sized height by width,
    // grabbed upright and then turned by degrees.
    static QImage reference(const QSize& size, int degrees, bool down, bool checked)
    {
        QPushButton plain(QStringLiteral("Results History"));
        plain.setCheckable(checked);
        plain.setChecked(checked);
        plain.setDown(down);
        plain.resize(size.height(), size.width());
        const QImage face = plain.grab().toImage();
        // Converted to the same format as the painted image, so pixelColor() compares like with
        // like.
        return face.transformed(QTransform().rotate(degrees)).convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    // Fusion is set for the whole run, so the rotated and the ordinary faces come from one style
    // on any platform.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create("Fusion")); }

    void defaultsForTheForm()
    {
        QWidget parent;
        RotatedButton button(&parent);
        QCOMPARE(button.text(), QString("Button"));
        QCOMPARE(button.orientation(), QString("west"));
        QCOMPARE(button.parentWidget(), &parent);
        // The size hint is that of an ordinary push button.
        QCOMPARE(button.sizeHint(), QPushButton("Button").sizeHint());
    }

    void styleOption()
    {
        // The leading spaces must reach the option's text unchanged.
        RotatedButton button(nullptr, "  Results History", "west");
        button.setIcon(QIcon(QPixmap(8, 8)));
        button.resize(30, 200);
        const QStyleOptionButton option = button.getStyleOption();
        // The option rect is upright: a 30-wide, 200-high widget reports 200 by 30.
        QCOMPARE(option.rect.size(), QSize(200, 30));
        QCOMPARE(option.features, QStyleOptionButton::None);
        QCOMPARE(option.text, QString("  Results History"));
        QVERIFY(!option.icon.isNull());
        QCOMPARE(option.iconSize, button.iconSize());
    }

    void painting_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("checked");
        // West turns by 90 and east by 270. An empty string, "East" and "east-west" are all
        // expected to paint as west.
        QTest::newRow("west") << "west" << 90 << false << false;
        QTest::newRow("east") << "east" << 270 << false << false;
        QTest::newRow("empty_is_west") << "" << 90 << false << false;
        QTest::newRow("capitals_are_west") << "East" << 90 << false << false;
        QTest::newRow("both_words_west") << "east-west" << 90 << false << false;
        QTest::newRow("held_down") << "east" << 270 << true << false;
        QTest::newRow("toggled_on") << "west" << 90 << false << true;
    }

    void painting()
    {
        QFETCH(QString, orientation);
        QFETCH(int, degrees);
        QFETCH(bool, down);
        QFETCH(bool, checked);
        RotatedButton button(nullptr, QStringLiteral("Results History"), orientation);
        button.setCheckable(checked);
        button.setChecked(checked);
        button.setDown(down);
        // The button is tall and narrow, 34 by 180, as a rotated face needs.
        button.resize(34, 180);
        const QImage painted = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(painted.size(), QSize(34, 180));
        const double same = difference(painted, reference(button.size(), degrees, down, checked));
        // 360 - degrees is the opposite turn, used as the wrong answer.
        const double turned = difference(painted, reference(button.size(), 360 - degrees, down, checked));
        // The threshold 15 is on the 0..255 scale returned by difference().
        QVERIFY2(same < 15, qPrintable(QString::number(same)));
        QVERIFY2(turned > 2 * same, qPrintable(QString::number(turned)));
        // A pressed or checked face must be clearly farther from the idle reference than from its
        // own state.
        if (down || checked) {
            const double idle = difference(painted, reference(button.size(), degrees, false, false));
            QVERIFY2(idle > 2 * same, qPrintable(QString::number(idle)));
        }
    }
};

QTEST_MAIN(TestRotatedButton)
#include "tst_rotatedbutton.moc"

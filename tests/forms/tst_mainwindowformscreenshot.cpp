#include "tests/forms/formharness.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>

/// Shows the form on a real X server and checks what the screen holds: the window must
/// have painted its panels, pictures and texts, not one flat colour.
class TestMainWindowFormScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void screenshotIsNotBlank();
};

void TestMainWindowFormScreenshot::screenshotIsNotBlank()
{
    FormHarness window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300); // let the first paint reach the X server

    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() >= 1000);
    // Kept beside the test for a look by eye.
    QVERIFY(shot.save(QDir::current().filePath(QStringLiteral("mainwindowform.png"))));

    QSet<QRgb> colours;
    int painted = 0;
    const QRgb background = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb pixel = shot.pixel(x, y);
            colours.insert(pixel);
            painted += pixel != background ? 1 : 0;
        }
    }
    // Icons, anti-aliased text and the dark plot frame give hundreds of colours.
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
    QVERIFY(painted > shot.width() * shot.height() / 4 / 20);

    // The dark plot frame is painted where the form put it.
    const QRect frame(window.ui.frame->mapTo(&window, QPoint(0, 0)), window.ui.frame->size());
    QVERIFY(frame.width() > 100 && frame.height() > 100);
    const QColor centre = shot.pixelColor(frame.center());
    QVERIFY2(centre.lightness() < 80, qPrintable(centre.name()));
}

QTEST_MAIN(TestMainWindowFormScreenshot)
#include "tst_mainwindowformscreenshot.moc"

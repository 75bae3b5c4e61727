#include "nomogramtool/mainwindow.h"
#include "resources/pelorianresources.h"

#include <QScreen>
#include <QSet>
#include <QtTest>

// The tool on a real X server: the window must paint something, not a blank frame.
class TestHalverdinToolScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenshotIsNotBlank()
    {
        initPelorianResources();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
        QVERIFY(!shot.isNull());
        QTemporaryDir dir;
        QVERIFY(shot.save(dir.filePath("halverdintool.png")));
        QCOMPARE(shot.size(), window.size() * window.devicePixelRatioF());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                colours.insert(shot.pixel(x, y));
        // Window background, zones, text, input fields and the point give many colours.
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        // The window's own background colour fills part of it.
        QVERIFY(colours.contains(qRgb(243, 255, 255)));
    }
};

QTEST_MAIN(TestHalverdinToolScreen)
#include "tst_halverdintoolscreen.moc"

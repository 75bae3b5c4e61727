/*
 * Checks how the main window's controls behave and what they leave in the saved settings, each
 * test on a freshly opened WindowFixture that init builds and cleanup destroys. Slots are invoked
 * by name through f->call, and widgets are found by object name. A test that reads saved settings
 * closes the window first and reads them afterwards. Prompts go to the fixture's scripted
 * prompter: its queued passwords and paths answer the window, and asked() lists each title|text
 * shown. Some tests change f->settings and then reopen the window, so the new values apply from
 * the start.
 */
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/windowfixture.h"

#include "app/appstyle.h"
#include "mainwindow/screenfit.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

// Lets the accessLock data column hold an optional text. An empty optional stands for a cancelled
// password prompt, and an empty text for an empty entry.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestMainWindowView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void volumeAndMute();
    void colourRangeSteps_data();
    void colourRangeSteps();
    void zoomSteps();
    void viewModesWriteThePlotSettings();
    void colourMapKeepsTheBarForUnknownNames();
    void historyPanelFollowsItsButton();
    void keyFilterCoversEveryWindow();
    void accessLock_data();
    void accessLock();
    void dockActionOfferedOnlyWhileUnlocked();
    void markersTakeTheStyleColours_data();
    void markersTakeTheStyleColours();
    void smallScreensShrinkTheConnectionIcons_data();
    void smallScreensShrinkTheConnectionIcons();
    void resultTabsShowTheirWholeLabels_data();
    void resultTabsShowTheirWholeLabels();

private:
    std::unique_ptr<WindowFixture> f;
};

// Each test gets its own opened window, so slider values, lock state and settings changed by one
// test never reach the next.
void TestMainWindowView::init()
{
    f = std::make_unique<WindowFixture>();
    f->open();
}

void TestMainWindowView::cleanup()
{
    // QtTest runs this after every test, whether it passed or failed, so the next init always
    // starts from a new fixture.
    f.reset();
}

void TestMainWindowView::volumeAndMute()
{
    auto* slider = f->widget<QSlider>("sliderVolume");
    auto* mute = f->widget<QAbstractButton>("btnMute");
    // 95 plus a step stops at 100, and 5 minus a step stops at 0: the volume is held within
    // 0..100.
    slider->setValue(95);
    QVERIFY(f->call("increaseVolume"));
    QCOMPARE(slider->value(), 100);
    slider->setValue(5);
    QVERIFY(f->call("decreaseVolume"));
    QCOMPARE(slider->value(), 0);
    slider->setValue(40);
    // Muting shows 0 and keeps the stored volume; unmuting brings it back.
    mute->setChecked(true);
    QCOMPARE(slider->value(), 0);
    mute->setChecked(false);
    QCOMPARE(slider->value(), 40);
    // Raising the volume while muted unmutes at the new value.
    mute->setChecked(true);
    QVERIFY(f->call("increaseVolume"));
    QVERIFY(!mute->isChecked());
    // The rise starts from the shown 0, not from the stored 40, so it lands on 10.
    QCOMPARE(slider->value(), 10);
    mute->setChecked(true);
    // Closing while muted saves the last stored volume, 10, together with Mute true.
    f->close();
    const QJsonObject saved = WindowFixture::savedSettings();
    QCOMPARE(saved.value("Volume").toInt(), 10);
    QCOMPARE(saved.value("Mute").toBool(), true);
}

void TestMainWindowView::colourRangeSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("range");
    // The increase slot caps the range at 200 and the decrease slot floors it at 1; from 30, the
    // decrease takes a step of 2.
    QTest::newRow("pgdown_at_199_stops_at_200") << 199 << QByteArray("increaseGraphColor") << 200;
    QTest::newRow("pgup") << 30 << QByteArray("decreaseGraphColor") << 28;
    QTest::newRow("pgup_at_2_stops_at_1") << 2 << QByteArray("decreaseGraphColor") << 1;
}

void TestMainWindowView::colourRangeSteps()
{
    QFETCH(int, start);
    QFETCH(QByteArray, slot);
    QFETCH(int, range);
    auto* slider = f->widget<QSlider>("slid_threshplot");
    slider->setValue(start);
    QVERIFY(f->call(slot.constData()));
    QCOMPARE(slider->value(), range);
    f->close();
    // The saved ColorRange is read as a double and must equal the slider's final integer value.
    QCOMPARE(WindowFixture::savedSettings().value("ColorRange").toDouble(), double(range));
}

void TestMainWindowView::zoomSteps()
{
    auto* scale = f->widget<QSlider>("sliderGraphScale");
    // From 98, zooming in stops at the cap of 100; zooming out then drops by 5 to 95.
    scale->setValue(98);
    QVERIFY(f->call("zoomInGraph"));
    QCOMPARE(scale->value(), 100);
    QVERIFY(f->call("zoomOutGraph"));
    QCOMPARE(scale->value(), 95);
    // A zoom change of -1 lowers the scale by 2, to 93, while a change of 0 leaves it where it is.
    QVERIFY(f->call("on_ZoomChanged", Q_ARG(float, -1.0f)));
    QCOMPARE(scale->value(), 93);
    QVERIFY(f->call("on_ZoomChanged", Q_ARG(float, 0.0f)));
    QCOMPARE(scale->value(), 93);
    auto* envR = f->widget<QDoubleSpinBox>("btn_envR");
    // At 20, increaseEnvCoef leaves the envelope coefficient at 20.
    envR->setValue(20);
    QVERIFY(f->call("increaseEnvCoef"));
    QCOMPARE(envR->value(), 20.0);
}

void TestMainWindowView::viewModesWriteThePlotSettings()
{
    auto* line = f->widget<QAbstractButton>("btnLine");
    auto* viewmode = f->widget<QAbstractButton>("btnViewmode");
    // With both the expert view mode and the line style on, closing saves PlotType 1 and
    // BasicPlotStyle 1.
    viewmode->setChecked(true);
    line->setChecked(true);
    f->close();
    QCOMPARE(WindowFixture::savedSettings().value("PlotType").toInt(), 1);
    QCOMPARE(WindowFixture::savedSettings().value("BasicPlotStyle").toInt(), 1);
    // Switching the view off the expert plot always takes the solid basic plot.
    f->settings.insert("PlotType", 0);
    // The window reopens from the inserted PlotType 0 before the view mode is switched off.
    f->open();
    f->widget<QAbstractButton>("btnViewmode")->setChecked(false);
    QVERIFY(f->widget<QWidget>("colorbar_expert")->isHidden());
    f->close();
    QCOMPARE(WindowFixture::savedSettings().value("PlotType").toInt(), 1);
    QCOMPARE(WindowFixture::savedSettings().value("BasicPlotStyle").toInt(), 0);
}

void TestMainWindowView::colourMapKeepsTheBarForUnknownNames()
{
    auto* bar = f->widget<QFrame>("colorbar_expert");
    // pink replaces the bar's stylesheet with its image; jet does not, and the pink bar stays.
    QVERIFY(f->call("updateColormap", Q_ARG(QString, QStringLiteral("pink"))));
    QVERIFY(bar->styleSheet().contains("colormap_pink.png"));
    QVERIFY(f->call("updateColormap", Q_ARG(QString, QStringLiteral("jet"))));
    QVERIFY(bar->styleSheet().contains("colormap_pink.png"));
}

void TestMainWindowView::historyPanelFollowsItsButton()
{
    auto* panel = f->widget<QWidget>("widget_db");
    QVERIFY(panel->isHidden());
    // Calling the slot directly shows the panel, and closing then saves ResultHistoryVisible as
    // true.
    QVERIFY(f->call("on_btnShowHideResultHistory_clicked"));
    QVERIFY(!panel->isHidden());
    f->close();
    QCOMPARE(WindowFixture::savedSettings().value("ResultHistoryVisible").toBool(), true);
    // Whatever was saved, the panel starts hidden.
    f->open();
    QVERIFY(f->widget<QWidget>("widget_db")->isHidden());
}

void TestMainWindowView::keyFilterCoversEveryWindow()
{
    // A table in another window: arrow keys never move it, other keys pass.
    QDialog other;
    // The dialog is not a child of the main window, so the swallowed arrow key shows that the
    // filter reaches other windows too.
    auto* table = new QTableWidget(3, 1, &other);
    table->setCurrentCell(0, 0);
    other.show();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(table, &down);
    QCOMPARE(table->currentRow(), 0);
    auto* field = f->widget<QLineEdit>("note_edit");
    field->setReadOnly(false);
    field->setText("ab");
    field->setCursorPosition(2);
    // Left is swallowed in a line edit as well, so the cursor stays at 2. Home passes and moves
    // the cursor to 0.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(field, &left);
    QCOMPARE(field->cursorPosition(), 2);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(field, &home);
    QCOMPARE(field->cursorPosition(), 0);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    // The window is itself the filter. Calling eventFilter directly shows that a Space release is
    // consumed (true) and a Space press is passed on (false).
    QObject* filter = f->window.get();
    QVERIFY(filter->eventFilter(field, &spaceUp));
    QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QVERIFY(!filter->eventFilter(field, &spaceDown));
}

void TestMainWindowView::accessLock_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QStringList>("asked");
    // The right password unlocks after one prompt. A change of case or an empty entry is refused
    // and followed by a Denied message. A cancelled prompt is refused with no further message.
    QTest::newRow("right") << std::optional<QString>(QStringLiteral("open sesame")) << true
                           << QStringList{"Restricted|Enter Password:"};
    QTest::newRow("wrong") << std::optional<QString>(QStringLiteral("Open sesame")) << false
                           << QStringList{"Restricted|Enter Password:", "Denied|Incorrect password."};
    QTest::newRow("empty") << std::optional<QString>(QString()) << false
                           << QStringList{"Restricted|Enter Password:", "Denied|Incorrect password."};
    QTest::newRow("cancelled") << std::optional<QString>() << false << QStringList{"Restricted|Enter Password:"};
}

void TestMainWindowView::accessLock()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, unlocked);
    QFETCH(QStringList, asked);
    const QByteArray salt("0123456789abcdef");
    // The stored password is a 32-byte PBKDF2-SHA256 key derived over 1000 iterations with the
    // fixed salt.
    f->window->setAccessPassword(AccessPassword(salt, AccessPassword::pbkdf2Sha256("open sesame", salt, 1000, 32), 1000));
    auto* lock = f->widget<QAbstractButton>("btnAdvanced");
    auto* tuning = f->widget<QAbstractButton>("toolButton_test");
    // The window starts locked: the lock button is checked and the tuning button is hidden.
    QVERIFY(lock->isChecked());
    QVERIFY(tuning->isHidden());
    f->prompter.passwords.push_back(typed);
    // Unchecking the lock asks for the password, and the queued answer, or the lack of one,
    // decides the outcome.
    lock->setChecked(false);
    QCOMPARE(f->prompter.asked(), asked);
    // A refused unlock puts the button back to checked, and all three unlock-only controls stay
    // hidden.
    QCOMPARE(lock->isChecked(), !unlocked);
    QCOMPARE(tuning->isHidden(), !unlocked);
    QCOMPARE(f->widget<QAbstractButton>("btn_showProbeCtrl")->isHidden(), !unlocked);
    QCOMPARE(f->widget<QWidget>("widget_advProbeLink")->isHidden(), !unlocked);
    // The panels themselves stay hidden until their buttons are pressed.
    QVERIFY(f->widget<QWidget>("tabControls")->isHidden());
    QVERIFY(f->widget<QWidget>("panelProbeControl")->isHidden());
}

void TestMainWindowView::dockActionOfferedOnlyWhileUnlocked()
{
    // Builds a new popup menu on each call and deletes it on return. The dock counts as offered
    // only if its toggle action is in that menu and visible.
    const auto dockOffered = [&] {
        std::unique_ptr<QMenu> menu(f->window->createPopupMenu());
        auto* dock = f->widget<QDockWidget>("panelProbeControl");
        return menu && menu->actions().contains(dock->toggleViewAction()) && dock->toggleViewAction()->isVisible();
    };
    QVERIFY(!dockOffered());
    const QByteArray salt("0123456789abcdef");
    f->window->setAccessPassword(AccessPassword(salt, AccessPassword::pbkdf2Sha256("open sesame", salt, 1000, 32), 1000));
    f->prompter.passwords.push_back(QStringLiteral("open sesame"));
    f->widget<QAbstractButton>("btnAdvanced")->setChecked(false);
    QVERIFY(dockOffered());
    // Checking the lock again takes the offer back.
    f->widget<QAbstractButton>("btnAdvanced")->setChecked(true);
    QVERIFY(!dockOffered());
}

// Cycle markers and clicked points take the marker and line colours of the window's own
// colour style, in each of the three presets.
void TestMainWindowView::markersTakeTheStyleColours_data()
{
    QTest::addColumn<int>("palette");
    QTest::newRow("blue") << 0;
    QTest::newRow("green") << 1;
    QTest::newRow("dark") << 2;
}

void TestMainWindowView::markersTakeTheStyleColours()
{
    QFETCH(int, palette);
    // The palette is changed between a close and a reopen, so the window starts with the new
    // style.
    f->close();
    f->settings["Palette"] = palette;
    f->open();
    const PlotPalette colours = makeStyleForPalette(palette).plotPalette;
    // Each checked colour must differ from the default PlotPalette's, so a marker left at the
    // default colour cannot pass.
    QVERIFY(colours[PlotPalette::kCursor] != PlotPalette()[PlotPalette::kCursor]);
    QVERIFY(colours[PlotPalette::kRubberBand] != PlotPalette()[PlotPalette::kRubberBand]);

    const QString file = f->home.filePath(QStringLiteral("flow.wav"));
    QVERIFY(recordingfixture::writeFile(file, recordingfixture::dopplerWav()));
    f->prompter.paths.push_back(file);
    // The file path is queued for the open prompt. Opening the recording takes the window to
    // Results and draws the cycle markers.
    f->widget<QAbstractButton>("btnOpen")->click();
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    for (const PelorianPlot* plot :
         {static_cast<PelorianPlot*>(f->window->findChild<WavePlot*>()),
          static_cast<PelorianPlot*>(f->window->findChild<PointsPlot*>())}) {
        QVERIFY(!plot->markers().isEmpty());
        int lines = 0;
        for (const PlotMarker& marker : plot->markers()) {
            QCOMPARE(marker.colour, colours[PlotPalette::kCursor]);
            if (marker.withLine) {
                QCOMPARE(marker.lineColour, colours[PlotPalette::kRubberBand]);
                ++lines;
            }
        }
        // Each plot must carry exactly two markers with a line, both in the rubber-band colour.
        QCOMPARE(lines, 2);
    }

    // A point clicked in "Select Markers", before any cycle is formed.
    f->widget<QTabWidget>("tabWidgetResultType")->setCurrentIndex(1);
    QVERIFY(f->call("on_btnClearCustomMarkers_clicked"));
    // With the markers cleared, a click at x -1, y 1200 on the second result tab adds exactly one
    // diamond, in the cursor colour.
    QVERIFY(f->call("plotClicked", Q_ARG(QPointF, QPointF(-1.0, 1200.0))));
    const QList<PlotMarker> points = f->window->findChild<WavePlot*>()->markers();
    QCOMPARE(points.size(), 1);
    QCOMPARE(points.first().symbol, int(PlotMarker::Diamond));
    QCOMPARE(points.first().colour, colours[PlotPalette::kCursor]);
}

// On a small screen the connection-status indicator shrinks with the rest: both icons of the
// connection row get 40 fx x 40 fy, as applied to the window, not only as computed.
void TestMainWindowView::smallScreensShrinkTheConnectionIcons_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestMainWindowView::smallScreensShrinkTheConnectionIcons()
{
    QFETCH(QSize, size);
    f->window->resize(size);
    // QTRY waits until the window reports the requested size before anything is measured.
    QTRY_COMPARE(f->window->size(), size);
    const ScreenFit fit = screenFit(size.width(), size.height());
    // The expected size truncates 40 times each factor; factors of 0.9 and 0.8, for example, would
    // give 36 x 32.
    const QSize expected(int(40 * fit.fx), int(40 * fit.fy));
    QCOMPARE(fit.connectionStatusIcon, expected);
    QCOMPARE(f->widget<QToolButton>("label_connStatus")->iconSize(), expected);
    // Both icons must show the computed size as applied to the widgets, matching the ScreenFit
    // value.
    QCOMPARE(f->widget<QToolButton>("radio_status")->iconSize(), expected);
}

// With the result history open, the result-type tabs still show their whole labels (no
// eliding, no scroll arrows over the hint beside them), at 1280 x 720 and above.
void TestMainWindowView::resultTabsShowTheirWholeLabels_data()
{
    // Uses the same two window sizes as the icon test.
    smallScreensShrinkTheConnectionIcons_data();
}

void TestMainWindowView::resultTabsShowTheirWholeLabels()
{
    QFETCH(QSize, size);
    QVERIFY(f->call("on_btnShowHideResultHistory_clicked"));
    QVERIFY(!f->widget<QWidget>("widget_db")->isHidden());
    f->window->resize(size);
    QTRY_COMPARE(f->window->size(), size);
    // Start-up shows the longest hint beside the tabs.
    QCOMPARE(f->widget<QLabel>("lblAddInfo")->text(),
             QStringLiteral("Connect probe, select a patient & record"));
    // The short wait lets queued events run before the tab bar is measured.
    QTest::qWait(50);
    auto* tabs = f->widget<QTabWidget>("tabWidgetResultType");
    QTabBar* bar = tabs->tabBar();
    QCOMPARE(bar->count(), 3);
    for (int i = 0; i < bar->count(); ++i) {
        const QString label = bar->tabText(i);
        // A tab needs the advance of its label in the bar's font, plus the icon width when the tab
        // has an icon.
        const int needed = bar->fontMetrics().horizontalAdvance(label)
            + (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width());
        QVERIFY2(
            bar->tabRect(i).width() >= needed,
            qPrintable(QString("%1: %2 < %3").arg(label).arg(bar->tabRect(i).width()).arg(needed)));
        // The tab's top-right corner, mapped into the tab widget, must fall inside it, so no tab
        // runs past the widget's edge.
        QVERIFY2(tabs->rect().contains(bar->mapTo(tabs, bar->tabRect(i).topRight())),
                 qPrintable(label));
    }
    // Any scroll-arrow buttons the bar holds must be hidden.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
}

QTEST_MAIN(TestMainWindowView)
#include "tst_mainwindowview.moc"

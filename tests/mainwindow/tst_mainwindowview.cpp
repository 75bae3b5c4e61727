#include "tests/mainwindow/windowfixture.h"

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
#include <QTableWidget>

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

private:
    std::unique_ptr<WindowFixture> f;
};

void TestMainWindowView::init()
{
    f = std::make_unique<WindowFixture>();
    f->open();
}

void TestMainWindowView::cleanup()
{
    f.reset();
}

void TestMainWindowView::volumeAndMute()
{
    auto* slider = f->widget<QSlider>("sliderVolume");
    auto* mute = f->widget<QAbstractButton>("btnMute");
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
    QCOMPARE(slider->value(), 10);
    mute->setChecked(true);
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
    QCOMPARE(WindowFixture::savedSettings().value("ColorRange").toDouble(), double(range));
}

void TestMainWindowView::zoomSteps()
{
    auto* scale = f->widget<QSlider>("sliderGraphScale");
    scale->setValue(98);
    QVERIFY(f->call("zoomInGraph"));
    QCOMPARE(scale->value(), 100);
    QVERIFY(f->call("zoomOutGraph"));
    QCOMPARE(scale->value(), 95);
    QVERIFY(f->call("on_ZoomChanged", Q_ARG(float, -1.0f)));
    QCOMPARE(scale->value(), 93);
    QVERIFY(f->call("on_ZoomChanged", Q_ARG(float, 0.0f)));
    QCOMPARE(scale->value(), 93);
    auto* envR = f->widget<QDoubleSpinBox>("btn_envR");
    envR->setValue(20);
    QVERIFY(f->call("increaseEnvCoef"));
    QCOMPARE(envR->value(), 20.0);
}

void TestMainWindowView::viewModesWriteThePlotSettings()
{
    auto* line = f->widget<QAbstractButton>("btnLine");
    auto* viewmode = f->widget<QAbstractButton>("btnViewmode");
    viewmode->setChecked(true);
    line->setChecked(true);
    f->close();
    QCOMPARE(WindowFixture::savedSettings().value("PlotType").toInt(), 1);
    QCOMPARE(WindowFixture::savedSettings().value("BasicPlotStyle").toInt(), 1);
    // Switching the view off the expert plot always takes the solid basic plot.
    f->settings.insert("PlotType", 0);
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
    QVERIFY(f->call("updateColormap", Q_ARG(QString, QStringLiteral("pink"))));
    QVERIFY(bar->styleSheet().contains("colormap_pink.png"));
    QVERIFY(f->call("updateColormap", Q_ARG(QString, QStringLiteral("jet"))));
    QVERIFY(bar->styleSheet().contains("colormap_pink.png"));
}

void TestMainWindowView::historyPanelFollowsItsButton()
{
    auto* panel = f->widget<QWidget>("widget_db");
    QVERIFY(panel->isHidden());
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
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(field, &left);
    QCOMPARE(field->cursorPosition(), 2);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(field, &home);
    QCOMPARE(field->cursorPosition(), 0);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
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
    f->window->setAccessPassword(AccessPassword(salt, AccessPassword::pbkdf2Sha256("open sesame", salt, 1000, 32), 1000));
    auto* lock = f->widget<QAbstractButton>("btnAdvanced");
    auto* tuning = f->widget<QAbstractButton>("toolButton_test");
    QVERIFY(lock->isChecked());
    QVERIFY(tuning->isHidden());
    f->prompter.passwords.push_back(typed);
    lock->setChecked(false);
    QCOMPARE(f->prompter.asked(), asked);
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
    f->widget<QAbstractButton>("btnAdvanced")->setChecked(true);
    QVERIFY(!dockOffered());
}

QTEST_MAIN(TestMainWindowView)
#include "tst_mainwindowview.moc"

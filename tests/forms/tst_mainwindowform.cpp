/*
 * Tests the generated main-window form through FormHarness. It covers the object tree by exact
 * class, names, initial and checked states, ranges, texts, shortcuts, fonts, sizes, dock settings,
 * images and tab order, and checks that each by-name slot fires exactly once. Most test functions
 * read one shared window. For the functions listed in changesTheForm(), init() and cleanup() build
 * and drop a fresh window, and init() clears the hit counts before every function. Data-driven
 * functions take their expected values from the matching _data tables, and isFormObject() keeps
 * Qt's own helper objects out of every count.
 */
#include "tests/forms/formharness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLayout>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Objects that Qt creates inside composite widgets are named with these prefixes, sit in
// a tab bar (its scroll buttons) or lay out the main window; the form's own objects never do.
bool isFormObject(const QObject* object)
{
    const QString name = object->objectName();
    // Objects without a name are left out too. QMainWindowLayout is matched by class name because
    // that class is private to Qt and cannot be cast to.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"))
           && !name.startsWith(QLatin1String("_q_")) && !qobject_cast<QTabBar*>(object->parent())
           && qstrcmp(object->metaObject()->className(), "QMainWindowLayout") != 0;
}

QList<QObject*> formObjects(QMainWindow& window)
{
    QList<QObject*> objects;
    // findChildren searches the whole subtree, so objects nested at any depth in the window are
    // included before filtering.
    const QList<QObject*> all = window.findChildren<QObject*>();
    for (QObject* object : all) {
        if (isFormObject(object))
            objects.append(object);
    }
    return objects;
}

// Keeps the order of the given buttons, so expected names in the exclusivity rows must be listed
// in the same order as the watched list.
QStringList checkedNames(const QList<QAbstractButton*>& buttons)
{
    QStringList names;
    for (const QAbstractButton* button : buttons) {
        if (button->isChecked())
            names.append(button->objectName());
    }
    return names;
}

// tabOrder() compares the visited names with this list exactly. Widgets not named here are passed
// over there, so only these names and their order are checked, and the first entry must be the
// widget the walk starts from.
const QStringList kTabOrder = {
    "btnOpen", "btnPlay", "btnRecord", "btnSave", "btnPrint", "btnNomogram", "btnAuxTool",
    "slider_noiseThresh", "btnMute", "sliderVolume", "tabWidgetResultType", "sliderGraphScale",
    "label_connStatus", "btnResultManagement", "radio_status", "btnClearCustomMarkers",
    "btnGotoBest", "btnMeasure", "btnSwapChannels", "btnExpert", "btnSolid", "btnLine",
    "btnViewmode", "frameNomogramPlot", "combo_site", "edit_site", "rBtn_left", "btnCVD",
    "btn_info", "note_edit", "btnShowHideResultHistory", "toolButton_test", "btn_showProbeCtrl",
    "btnAdvanced", "edit_dbsearch", "combo_dbsearchtype", "btn_cleardbfilter", "btn_export",
    "tableView", "btn_singleChannel", "btn_showSpectro", "btn_showAudio", "btnNoise",
    "btnUSBfilter", "spinBox_batch", "slid_threshplot", "slider_thresh", "box_notchFreq",
    "box_noiseThresh", "btn_envR", "btn_envM", "btn_smoothCoef", "tabWidget_ProbeCtrl",
    "ctrl_BtnSync", "ctrl_boxFrequency", "ctrl_BtnPower", "ctrl_CheckboxTouch", "ctrl_boxTXPower",
    "ctrl_boxSampleRate", "ctrl_dateTimeEdit", "ctrl_BtndateTimeSync", "ctrl_editTimeout",
    "ctrl_btnSaveParameters", "ctrl_btnLoadParameters", "ctrl_editTouchThresh",
    "ctrl_editTouchHyst", "ctrl_editTouchDelay", "ctrl_editTouchCurrLvl", "ctrl_editTouchCurrTrim",
    "ctrl_touchPolarity", "ctrl_btnCalibTouch", "ctrl_btnGetTouchVal", "ctrl_edit_startFreq",
    "ctrl_edit_stopFreq", "ctrl_edit_stepFreq", "ctrl_slider_freqSweep", "ctrl_btn_freqCalib",
    "ctrl_btn_setRefOscFreq", "ctrl_edit_refOscFreq", "ctrl_radioQuadSrc_RefClk",
    "ctrl_radioQuadSrc_Gen", "ctrl_radioButton_CLC", "ctrl_btnAnalogScan",
    "ctrl_radioButton_boost", "console_lineEdit", "console_NL", "console_CR", "console_BtnSend",
    "console_clr"};

} // namespace

class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void objectTree_data();
    void objectTree();
    void objectTreeTotal();
    void windowName();

    void slotFiresOnce_data();
    void slotFiresOnce();
    void everyFormSlotIsConnected();

    void initialState();
    void checkedState_data();
    void checkedState();

    void ranges_data();
    void ranges();
    void spinBoxesClampToRange_data();
    void spinBoxesClampToRange();

    void exclusivity_data();
    void exclusivity();

    void texts_data();
    void texts();
    void shortcutsAreUnique();
    void shortcutReachesOneSlot_data();
    void shortcutReachesOneSlot();
    void fonts_data();
    void fonts();
    void sizes_data();
    void sizes();

    void dockFeatures();
    void iconsAndSheetImagesLoad();
    void tabOrder();

private:
    void showWindow();

    template <typename T>
    T* find(const QString& name) const
    {
        T* object = window->findChild<T*>(name);
        if (!object)
            qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return object;
    }

    // Shared between read-only test functions and replaced for those in changesTheForm(); it is
    // null only before the first init().
    std::unique_ptr<FormHarness> window;
};

// Building the form takes tens of milliseconds, so tests that only read it share one
// window; tests that click, type, show or move things get a fresh one of their own.
bool changesTheForm()
{
    static const QSet<QByteArray> names = {"spinBoxesClampToRange", "exclusivity",
                                           "shortcutReachesOneSlot", "dockFeatures"};
    // QTest::currentTestFunction() is the bare function name, so every data row of these functions
    // gets a fresh window.
    return names.contains(QTest::currentTestFunction());
}

void TestMainWindowForm::init()
{
    // The first init() always builds a window, since the pointer is still null then.
    if (!window || changesTheForm())
        window = std::make_unique<FormHarness>();
    // Cleared for a shared window too, because each test function and row must count slot calls
    // from zero.
    window->hits.clear();
}

void TestMainWindowForm::cleanup()
{
    // Dropping the window after a changing function makes the next init() build a clean one for
    // whatever runs next.
    if (changesTheForm())
        window.reset();
}

// The main window hides the two unused plot holders at start; shown empty, the spectrogram
// plot has no height and its paint buffer cannot be drawn on.
void TestMainWindowForm::showWindow()
{
    window->ui.spectro_widget->hide();
    window->ui.audio_widget->hide();
    // Key and focus tests need an active window; qWaitForWindowActive fails the check if
    // activation does not arrive in time.
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestMainWindowForm::objectTree_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");
    // Expected number of form objects per exact class name. The rows add up to 376, the total that
    // objectTreeTotal checks.
    const QList<QPair<const char*, int>> counts = {
        {"QLabel", 65},        {"QHBoxLayout", 51},   {"QVBoxLayout", 39},
        {"QPushButton", 36},   {"QSpacerItem", 34},   {"QWidget", 27},
        {"QFrame", 23},        {"QAction", 12},       {"QDoubleSpinBox", 11},
        {"QToolButton", 10},   {"QRadioButton", 10},  {"QSpinBox", 8},
        {"QGroupBox", 8},      {"QSlider", 6},        {"QProgressBar", 6},
        {"QCheckBox", 5},      {"QLineEdit", 4},      {"QMenu", 3},
        {"QTabWidget", 2},     {"QGridLayout", 2},    {"QComboBox", 2},
        {"QCustomPlot", 2},    {"QMenuBar", 1},       {"QStatusBar", 1},
        {"QScrollArea", 1},    {"QStackedWidget", 1}, {"QScrollBar", 1},
        {"QTableView", 1},     {"QDockWidget", 1},    {"QDateTimeEdit", 1},
        {"QButtonGroup", 1},   {"RotatedButton", 1}};
    // Each row is named after its class, so a failure says which class count is off.
    for (const auto& entry : counts)
        QTest::newRow(entry.first) << QString::fromLatin1(entry.first) << entry.second;
}

// Counts by exact class: a widget created as the wrong class is caught even when it
// derives from the right one.
void TestMainWindowForm::objectTree()
{
    QFETCH(QString, className);
    QFETCH(int, count);

    int found = 0;
    const QList<QObject*> objects = formObjects(*window);
    for (const QObject* object : objects) {
        // Spacers are not QObjects and findChildren cannot see them, so they are counted as layout
        // items whose spacerItem() is non-null.
        if (className == QLatin1String("QSpacerItem")) {
            if (const auto* layout = qobject_cast<const QLayout*>(object)) {
                for (int i = 0; i < layout->count(); ++i)
                    found += layout->itemAt(i)->spacerItem() ? 1 : 0;
            }
        } else if (className == QLatin1String(object->metaObject()->className())) {
            ++found;
        }
    }
    QCOMPARE(found, count);
}

void TestMainWindowForm::objectTreeTotal()
{
    const QList<QObject*> objects = formObjects(*window);
    int spacers = 0;
    // Names go into a set, so two objects sharing a name leave the set smaller than the list and
    // the second comparison fails.
    QSet<QString> names;
    for (const QObject* object : objects) {
        names.insert(object->objectName());
        if (const auto* layout = qobject_cast<const QLayout*>(object)) {
            for (int i = 0; i < layout->count(); ++i)
                spacers += layout->itemAt(i)->spacerItem() ? 1 : 0;
        }
    }
    // The class rows of objectTree_data sum to exactly 376. With every row passing, this total
    // fails only if some form object has a class that no row lists.
    QCOMPARE(objects.size() + spacers, 376);
    QCOMPARE(names.size(), objects.size()); // every object name is unique

    // Ownership: actions and the button group belong to the window, menus to the menu bar.
    QCOMPARE(window->ui.actionPrint->parent(), window.get());
    QCOMPARE(window->ui.btnGroupPlotStyle->parent(), window.get());
    QCOMPARE(window->ui.menuFile->parent(), window->ui.menuBar);
    // The history button sits in the scroll area's content widget, not directly in the scroll
    // area.
    QCOMPARE(window->ui.btnShowHideResultHistory->parent(), window->ui.scrollAreaWidgetContents);
}

void TestMainWindowForm::windowName()
{
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // setupUi sets the form's object name only when the window has none, so a name given before
    // setup survives while the form's size is still applied.
    FormHarness named(QStringLiteral("Pelorian"));
    QCOMPARE(named.objectName(), QStringLiteral("Pelorian"));
    QCOMPARE(named.size(), QSize(1300, 760));
}

void TestMainWindowForm::slotFiresOnce_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("signal");
    // One row per by-name slot of the harness, each with its signal signature; slotFiresOnce()
    // rebuilds the slot name from the two columns.
    const QList<QPair<const char*, const char*>> rows = {
        {"actionExit", "triggered()"}, {"actionAbout", "triggered()"},
        {"actionOptions", "triggered()"}, {"actionPrint", "triggered()"},
        {"actionResultHistory", "toggled(bool)"}, {"actionOpen", "triggered()"},
        {"actionAddToDatabase", "triggered()"}, {"actionUserManual", "triggered()"},
        {"actionShortcuts", "triggered()"}, {"actionUpdate", "triggered()"},
        {"actionRun_Probe_Config", "triggered()"}, {"actionAutoprocess_All", "triggered()"},
        {"btnNewPatient", "clicked()"}, {"btnOpen", "clicked()"}, {"btnPlay", "clicked()"},
        {"btnRecord", "clicked()"}, {"btnSave", "clicked()"}, {"btnPrint", "clicked()"},
        {"btnNomogram", "clicked(bool)"}, {"btnAuxTool", "clicked()"},
        {"slider_noiseThresh", "sliderMoved(int)"}, {"slider_noiseThresh", "sliderReleased()"},
        {"btnMute", "toggled(bool)"}, {"sliderVolume", "valueChanged(int)"},
        {"btn_ConnWizard", "clicked()"},
        {"tabWidgetResultType", "currentChanged(int)"}, {"sliderGraphScale", "valueChanged(int)"},
        {"recordedScrollBar", "valueChanged(int)"}, {"recordedScrollBar", "sliderReleased()"},
        {"btnClearCustomMarkers", "clicked()"}, {"btnResultManagement", "clicked()"},
        {"btnGotoBest", "clicked()"}, {"btnMeasure", "clicked()"},
        {"btnSwapChannels", "clicked()"}, {"btnExpert", "toggled(bool)"},
        {"btnSolid", "toggled(bool)"}, {"btnLine", "toggled(bool)"},
        {"btnViewmode", "toggled(bool)"}, {"btn_outcome", "clicked()"}, {"btn_info", "clicked()"},
        {"btnShowHideResultHistory", "clicked()"}, {"toolButton_test", "clicked(bool)"},
        {"btn_showProbeCtrl", "clicked(bool)"}, {"btnAdvanced", "toggled(bool)"},
        {"edit_dbsearch", "textChanged(QString)"}, {"btn_cleardbfilter", "clicked()"},
        {"btn_export", "clicked()"}, {"tableView", "activated(QModelIndex)"},
        {"tableView", "customContextMenuRequested(QPoint)"},
        {"btn_singleChannel", "clicked(bool)"}, {"btnNoise", "stateChanged(int)"},
        {"btnUSBfilter", "clicked(bool)"}, {"spinBox_batch", "valueChanged(int)"},
        {"slid_threshplot", "sliderMoved(int)"}, {"slider_thresh", "sliderMoved(int)"},
        {"box_notchFreq", "valueChanged(double)"}, {"box_noiseThresh", "valueChanged(double)"},
        {"btn_envR", "valueChanged(double)"}, {"btn_envM", "valueChanged(double)"},
        {"btn_smoothCoef", "valueChanged(double)"},
        {"ctrl_boxFrequency", "valueChanged(double)"}, {"ctrl_BtnPower", "clicked(bool)"},
        {"ctrl_CheckboxTouch", "clicked(bool)"}, {"ctrl_boxSampleRate", "valueChanged(int)"},
        {"ctrl_BtndateTimeSync", "clicked()"}, {"btn_advancedUI", "toggled(bool)"},
        {"check_clouden", "clicked(bool)"}, {"ctrl_edit_startFreq", "valueChanged(double)"},
        {"ctrl_edit_stopFreq", "valueChanged(double)"},
        {"ctrl_slider_freqSweep", "sliderMoved(int)"}, {"ctrl_btn_freqCalib", "clicked()"},
        {"ctrl_btn_setRefOscFreq", "clicked()"}, {"ctrl_radioQuadSrc_RefClk", "clicked()"},
        {"ctrl_radioQuadSrc_Gen", "clicked()"}, {"ctrl_btnAnalogScan", "clicked()"},
        {"console_BtnSend", "clicked()"}, {"console_clr", "clicked()"}};
    for (const auto& row : rows) {
        // Row names join object and signature, e.g. btnMute_toggled(bool), so rows for the same
        // object with different signals stay apart.
        QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(row.first, row.second)))
            << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
    }
}

// Emits the signal itself, so exactly the by-name connection is measured: a missing
// connection gives 0, a doubled one (two objects of one name) gives 2.
void TestMainWindowForm::slotFiresOnce()
{
    QFETCH(QString, objectName);
    QFETCH(QString, signal);

    QObject* object = find<QObject>(objectName);
    QVERIFY(object);
    // Normalizing first means a spelling such as textChanged(const QString&) would still find
    // textChanged(QString).
    const int index = object->metaObject()->indexOfSignal(
        QMetaObject::normalizedSignature(qPrintable(signal)).constData());
    // A negative index means the object has no signal with that signature, and the signature is
    // printed.
    QVERIFY2(index >= 0, qPrintable(signal));
    const QMetaMethod method = object->metaObject()->method(index);

    QVariant argument;
    QGenericArgument generic;
    // Signals here take at most one argument. A QVariant built from the type id and a null pointer
    // holds that type's default value, e.g. false for toggled(bool) or 0 for valueChanged(int).
    if (method.parameterCount() == 1) {
        argument = QVariant(method.parameterType(0), nullptr);
        generic = QGenericArgument(method.parameterTypes().at(0).constData(), argument.constData());
    }
    // Invoking the signal method emits it directly, so the connection is tested without clicking
    // and without side effects such as flipping a checked state.
    QVERIFY(method.invoke(object, Qt::DirectConnection, generic));

    // For example, slider_thresh with sliderMoved(int) becomes on_slider_thresh_sliderMoved, the
    // same key that hit() stored from __func__.
    const QString slot =
        QStringLiteral("on_%1_%2").arg(objectName, signal.left(signal.indexOf(QLatin1Char('('))));
    QCOMPARE(window->hits.value(slot), 1);
    // A total of 1 also rules out the signal reaching any other slot of the harness.
    QCOMPARE(window->totalHits(), 1);
}

void TestMainWindowForm::everyFormSlotIsConnected()
{
    // A slot named on_<object>_<signal> that finds no such object or signal is reported
    // while the form connects; the zoom handler names no object and is passed over quietly.
    QCOMPARE(window->setupWarnings, QStringList());
    QVERIFY(!window->findChild<QObject*>(QStringLiteral("ZoomChanged")));
    const QMetaObject* meta = window->metaObject();
    int formSlots = 0;
    // methodOffset() starts at the harness's own methods, so slots inherited from QMainWindow are
    // not counted.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name().startsWith("on_"))
            ++formSlots;
    }
    // The harness declares 77 slots of the on_object_signal form plus on_ZoomChanged, which gives
    // 78; adding or removing a slot there changes this count.
    QCOMPARE(formSlots, 78);
}

void TestMainWindowForm::initialState()
{
    const QSet<QString> disabled = {"label_connStatus", "radio_status", "btn_syncdb",
                                    "btn_syncWavFiles"};
    // Pages that their stacked or tab widget is not showing are hidden by that widget.
    const QSet<QString> hiddenPages = {"page_1", "tabCustomMarkers", "tabCustomMaxMin",
                                       "tabTouch", "tabFreq", "tab"};
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // Menus are skipped because a QMenu stays a hidden popup until opened, which would fail
        // the hidden-page check.
        if (!isFormObject(widget) || qobject_cast<const QMenu*>(widget))
            continue;
        const QString name = widget->objectName();
        // Enabled exactly when not listed, so both a stray disabled widget and a listed one left
        // enabled fail. isHidden() is true only for widgets hidden themselves, so children of a
        // hidden page still count as not hidden.
        QVERIFY2(widget->isEnabled() != disabled.contains(name), qPrintable(name));
        QVERIFY2(widget->isHidden() == hiddenPages.contains(name), qPrintable(name));
    }

    // The checked-state table names every checkable button of the form.
    int checkable = 0;
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (const QAbstractButton* candidate : buttons)
        checkable += isFormObject(candidate) && candidate->isCheckable() ? 1 : 0;
    // 30 is the number of rows in checkedState_data, so a checkable button added to the form
    // without a row fails here.
    QCOMPARE(checkable, 30);
    // The action is not a QAbstractButton, so the count above leaves it out.
    QVERIFY(window->ui.actionResultHistory->isCheckable());
    QVERIFY(!window->ui.actionResultHistory->isChecked());
    // A tristate box has a partly checked state, so the exact state is compared rather than
    // isChecked().
    QCOMPARE(window->ui.btnNoise->checkState(), Qt::Unchecked);
    QVERIFY(window->ui.btnNoise->isTristate());

    QCOMPARE(window->ui.stackedWidget->currentWidget(), window->ui.page_0);
    QCOMPARE(window->ui.tabWidgetResultType->currentIndex(), 0);
    QCOMPARE(window->ui.tabWidget_ProbeCtrl->currentWidget(), window->ui.tabGen);
    QCOMPARE(window->dockWidgetArea(window->ui.panelProbeControl), Qt::RightDockWidgetArea);
    QCOMPARE(window->ui.ctrl_dateTimeEdit->dateTime().date(), QDate(2000, 1, 1));
    QCOMPARE(window->ui.ctrl_dateTimeEdit->dateTime().time(), QTime(0, 0));
    QCOMPARE(window->ui.ctrl_dateTimeEdit->timeSpec(), Qt::TimeZone);
    // Three menus on the bar, with Views second.
    QCOMPARE(window->ui.menuBar->actions().size(), 3);
    QCOMPARE(window->ui.menuBar->actions().at(1), window->ui.menuViews->menuAction());
    QVERIFY(window->ui.actionOpen->associatedWidgets().isEmpty()); // in no menu
    // Nine entries in File, the first of them a separator.
    QCOMPARE(window->ui.menuFile->actions().size(), 9);
    QVERIFY(window->ui.menuFile->actions().first()->isSeparator());
    QVERIFY(window->ui.tableView->verticalHeader()->isHidden());
    QVERIFY(window->ui.tableView->horizontalHeader()->stretchLastSection());
    // Right-clicks go out as customContextMenuRequested, whose slot slotFiresOnce reaches.
    QCOMPARE(window->ui.tableView->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(window->ui.frame_results->maximumHeight(), 80);
    QCOMPARE(window->ui.btnShowHideResultHistory->orientation(), QStringLiteral("west"));
    // The shown text includes the prefix: value 9 with prefix 2^ reads 2^9.
    QCOMPARE(window->ui.spinBox_batch->text(), QStringLiteral("2^9"));
    QCOMPARE(window->ui.ctrl_boxFrequency->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    // Without tracking, the slider reports its value only when released.
    QVERIFY(!window->ui.ctrl_slider_freqSweep->hasTracking());
}

void TestMainWindowForm::checkedState_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("checked");
    const QList<QPair<const char*, bool>> rows = {
        {"btnNomogram", false}, {"btnMute", false}, {"label_connStatus", false},
        {"radio_status", true}, {"btnExpert", false}, {"btnSolid", true}, {"btnLine", false},
        {"btnViewmode", true}, {"rBtn_left", true}, {"rBtn_right", false},
        {"btnShowHideResultHistory", false}, {"toolButton_test", false},
        {"btn_showProbeCtrl", false}, {"btnAdvanced", false}, {"btn_singleChannel", false},
        {"btn_showSpectro", false}, {"btn_showAudio", false}, {"btnNoise", false},
        {"btnUSBfilter", true}, {"ctrl_BtnPower", false}, {"ctrl_CheckboxTouch", false},
        {"btn_advancedUI", true}, {"check_clouden", true}, {"ctrl_touchPolarity", false},
        {"ctrl_radioQuadSrc_RefClk", false}, {"ctrl_radioQuadSrc_Gen", true},
        {"ctrl_radioButton_CLC", true}, {"ctrl_radioButton_boost", true}, {"console_NL", false},
        {"console_CR", false}};
    for (const auto& row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
}

void TestMainWindowForm::checkedState()
{
    QFETCH(QString, objectName);
    QFETCH(bool, checked);
    const QAbstractButton* button = find<QAbstractButton>(objectName);
    QVERIFY(button);
    QVERIFY(button->isCheckable());
    QCOMPARE(button->isChecked(), checked);
}

void TestMainWindowForm::ranges_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals"); // -1 for integer controls
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("keyboardTracking");

    // The defaults describe an integer control with step 1, no prefix or suffix and keyboard
    // tracking on, so each row names only what differs.
    auto row = [](const char* name, double min, double max, double value, double step = 1,
                  int decimals = -1, const char* prefix = "", const char* suffix = "",
                  bool tracking = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << min << max << value << step
                            << decimals << QString::fromUtf8(prefix) << QString::fromUtf8(suffix)
                            << tracking;
    };
    row("slider_noiseThresh", -5, 50, 15);
    row("sliderVolume", 0, 100, 33);
    row("progressBar_QI", 0, 100, 0);
    row("sliderGraphScale", 1, 100, 80);
    row("progressBarAudioPlayback", 0, 100, 24);
    row("recordedScrollBar", 0, 0, 0);
    // The batch exponent stays where the processing accepts the batch (64 to 1024 samples).
    row("spinBox_batch", 6, 10, 9, 1, -1, "2^", "", false);
    row("slid_threshplot", 1, 200, 25);
    row("slider_thresh", -1000, 1000, 300);
    row("box_notchFreq", 0, 24000, 6000, 10, 0, "", "", false);
    row("box_noiseThresh", -150000, 1000000, 0, 0.1, 2);
    row("btn_envR", 0, 20, 2, 1, 2);
    row("btn_envM", 0, 20, 2, 1, 2);
    row("btn_smoothCoef", -2, 2, 0.4, 0.1, 2);
    row("ctrl_boxFrequency", 0, 96, 0, 0.1, 3, "", "", false);
    row("ctrl_boxTXPower", 0, 600, 0, 1, -1, "", "", false);
    // The probe accepts 8 to 96 kHz.
    row("ctrl_boxSampleRate", 8, 96, 32, 1, -1, "", "", false);
    row("ctrl_editTimeout", 0, 1000, 0, 0.1, 2, "", " minutes", false);
    row("ctrl_editTouchThresh", 0, 4095, 0, 10);
    row("ctrl_editTouchHyst", 0, 4095, 0);
    row("ctrl_editTouchDelay", 0, 80, 0);
    row("ctrl_editTouchCurrLvl", 0, 4, 0);
    row("ctrl_editTouchCurrTrim", 0, 32, 0);
    row("ctrl_edit_startFreq", 0, 75, 3.5, 1, 4);
    row("ctrl_edit_stopFreq", 0, 75, 6, 1, 4);
    row("ctrl_edit_stepFreq", 0, 75, 0.1, 0.1, 4);
    row("ctrl_slider_freqSweep", 0, 2000, 600);
    row("ctrl_edit_refOscFreq", 0, 32, 16, 0.01, 5, "", " MHz");
    // The four gauges share one range and start at 0.
    for (const char* gauge : {"ctrl_progressBar_Vbat", "ctrl_progressBar_V5V",
                              "ctrl_progressBar_TXLVL", "ctrl_progressBar_Vtemp"})
        row(gauge, 0, 4095, 0);
}

void TestMainWindowForm::ranges()
{
    QFETCH(QString, objectName);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(bool, keyboardTracking);

    QObject* object = find<QObject>(objectName);
    QVERIFY(object);
    // Read as properties so that one test covers sliders, progress bars, scroll bars and spin
    // boxes alike; integer values convert to double exactly.
    QCOMPARE(object->property("minimum").toDouble(), minimum);
    QCOMPARE(object->property("maximum").toDouble(), maximum);
    QCOMPARE(object->property("value").toDouble(), value);
    // Step, prefix, suffix, tracking and decimals exist only on spin boxes and are checked only
    // for them.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(object)) {
        QCOMPARE(box->property("singleStep").toDouble(), step);
        QCOMPARE(box->property("prefix").toString(), prefix);
        QCOMPARE(box->property("suffix").toString(), suffix);
        QCOMPARE(box->keyboardTracking(), keyboardTracking);
        auto* doubleBox = qobject_cast<QDoubleSpinBox*>(object);
        // Integer spin boxes yield -1, the same value the decimals column uses for them.
        QCOMPARE(doubleBox ? doubleBox->decimals() : -1, decimals);
    }
}

void TestMainWindowForm::spinBoxesClampToRange_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("slotHits");

    QTest::newRow("batch_within") << "spinBox_batch" << "7" << 7.0 << 1;
    // Out-of-range text never becomes a value, so the box keeps its starting 9 and no slot runs.
    QTest::newRow("batch_below_6") << "spinBox_batch" << "5" << 9.0 << 0;
    QTest::newRow("batch_above_10") << "spinBox_batch" << "11" << 9.0 << 0;
    QTest::newRow("batch_above_20") << "spinBox_batch" << "21" << 9.0 << 0;
    QTest::newRow("rate_below_8") << "ctrl_boxSampleRate" << "7" << 32.0 << 0;
    QTest::newRow("rate_within") << "ctrl_boxSampleRate" << "16" << 16.0 << 1;
    // Three decimals hold 3.125 exactly as typed.
    QTest::newRow("frequency_three_decimals") << "ctrl_boxFrequency" << "3.125" << 3.125 << 1;
    // The box shows no decimals, so the typed fraction never reaches the value; 6010 is in range
    // and the slot runs once.
    QTest::newRow("notch_whole_numbers") << "box_notchFreq" << "6010.7" << 6010.0 << 1;
}

// Typing goes through the box's validator and reaches the slot only when editing
// finishes (keyboard tracking is off); out-of-range text never becomes a value.
void TestMainWindowForm::spinBoxesClampToRange()
{
    QFETCH(QString, objectName);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    QFETCH(int, slotHits);

    auto* box = find<QAbstractSpinBox>(objectName);
    QVERIFY(box);
    showWindow();
    // Focus plus a selected value lets Delete clear the old text, so the typed characters replace
    // it instead of being inserted.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    // Nothing has reached a slot yet, because without keyboard tracking the value is taken only
    // when editing ends.
    QCOMPARE(window->totalHits(), 0);
    QTest::keyClick(box, Qt::Key_Return);
    box->clearFocus();
    QCOMPARE(box->property("value").toDouble(), expected);
    // Accepted text changed the value once, giving one hit; rejected text left the value
    // unchanged, so no slot ran.
    QCOMPARE(window->totalHits(), slotHits);
}

void TestMainWindowForm::exclusivity_data()
{
    QTest::addColumn<QStringList>("watched");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("checked");

    const QStringList plotStyle = {"btnExpert", "btnSolid", "btnLine", "btnViewmode"};
    // btnExpert takes over from btnSolid through the exclusive group, while btnViewmode, outside
    // the group, stays checked.
    QTest::newRow("expert_unchecks_solid")
        << plotStyle << QStringList{"btnExpert"} << QStringList{"btnExpert", "btnViewmode"};
    // A second click on the checked button of an exclusive group leaves it checked.
    QTest::newRow("line_then_line_stays")
        << plotStyle << QStringList{"btnLine", "btnLine"} << QStringList{"btnLine", "btnViewmode"};
    // btnViewmode has no group, so its click turns it off; btnExpert then replaces btnSolid.
    QTest::newRow("viewmode_outside_group")
        << plotStyle << QStringList{"btnViewmode", "btnExpert"} << QStringList{"btnExpert"};

    // Qt looks for auto-exclusive partners in the whole subtree of the buttons' parent, so
    // the checked quadrature-source button of the same dock counts as the line-end buttons'
    // partner: it cannot be unchecked, and both line ends may end up on ("\r\n" is sent).
    // What matters is that the quadrature source shown is never changed by them.
    const QStringList console = {"console_NL", "console_CR", "ctrl_radioQuadSrc_RefClk",
                                 "ctrl_radioQuadSrc_Gen"};
    // With no clicks, only the quadrature source that starts checked is on.
    QTest::newRow("console_none_before_click")
        << console << QStringList{} << QStringList{"ctrl_radioQuadSrc_Gen"};
    QTest::newRow("console_nl")
        << console << QStringList{"console_NL"} << QStringList{"console_NL", "ctrl_radioQuadSrc_Gen"};
    QTest::newRow("console_nl_and_cr_keep_quad_source")
        << console << QStringList{"console_NL", "console_CR"}
        << QStringList{"console_NL", "console_CR", "ctrl_radioQuadSrc_Gen"};

    const QStringList quad = {"ctrl_radioQuadSrc_RefClk", "ctrl_radioQuadSrc_Gen"};
    // The two quadrature buttons exclude each other, so a click on RefClk unchecks Gen.
    QTest::newRow("quad_switches_over")
        << quad << QStringList{"ctrl_radioQuadSrc_RefClk"} << QStringList{"ctrl_radioQuadSrc_RefClk"};
    // Clicking the one already checked keeps it checked.
    QTest::newRow("quad_gen_click_keeps_gen")
        << quad << QStringList{"ctrl_radioQuadSrc_Gen"} << QStringList{"ctrl_radioQuadSrc_Gen"};

    const QStringList toggles = {"ctrl_radioButton_CLC", "ctrl_radioButton_boost"};
    // CLC and boost do not exclude each other: both start checked, and a click turns only CLC off.
    QTest::newRow("clc_switches_off") << toggles << QStringList{"ctrl_radioButton_CLC"}
                                      << QStringList{"ctrl_radioButton_boost"};
    // Two clicks on boost turn it off and on again, leaving both checked as at the start.
    QTest::newRow("boost_off_and_on_again")
        << toggles << QStringList{"ctrl_radioButton_boost", "ctrl_radioButton_boost"}
        << QStringList{"ctrl_radioButton_CLC", "ctrl_radioButton_boost"};

    const QStringList switches = {"btn_singleChannel", "btn_showSpectro", "btn_showAudio",
                                  "btnUSBfilter"};
    // The three switches start off and all end on together, with btnUSBfilter still on from the
    // start.
    QTest::newRow("switches_on_together")
        << switches << QStringList{"btn_singleChannel", "btn_showSpectro", "btn_showAudio"}
        << switches;
    // A lone auto-exclusive button is no group to Qt: a click on it while on turns it off.
    QTest::newRow("usb_filter_toggles") << switches << QStringList{"btnUSBfilter"}
                                        << QStringList{};

    const QStringList side = {"rBtn_left", "rBtn_right"};
    // Turning rBtn_right on leaves rBtn_left on, so the side buttons are independent.
    QTest::newRow("side_buttons_independent")
        << side << QStringList{"rBtn_right"} << QStringList{"rBtn_left", "rBtn_right"};
}

void TestMainWindowForm::exclusivity()
{
    QFETCH(QStringList, watched);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, checked);

    QList<QAbstractButton*> buttons;
    for (const QString& name : watched) {
        buttons.append(find<QAbstractButton>(name));
        QVERIFY(buttons.last());
    }
    for (const QString& name : clicks)
        find<QAbstractButton>(name)->click();
    QCOMPARE(checkedNames(buttons), checked);

    // Every row also checks the plot-style group, which the first rows rely on: three members,
    // exclusive, and btnViewmode not among them.
    const QList<QAbstractButton*> group = window->ui.btnGroupPlotStyle->buttons();
    QCOMPARE(group.size(), 3);
    QVERIFY(window->ui.btnGroupPlotStyle->exclusive());
    QVERIFY(!group.contains(window->ui.btnViewmode));
}

void TestMainWindowForm::texts_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    auto row = [](const char* name, const char* property, const QString& expected) {
        // Row names join object and property, e.g. actionExit_shortcut, so several properties of
        // one object stay apart.
        QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(name),
                                                             QLatin1String(property))))
            << QString::fromLatin1(name) << QString::fromLatin1(property) << expected;
    };
    row("MainWindow", "windowTitle", "Kestrune");
    // Actions: text, shortcut, tool tip.
    row("actionExit", "text", "Exit");
    row("actionExit", "shortcut", "Alt+F4");
    row("actionAbout", "shortcut", "F1");
    row("actionOptions", "shortcut", "F9");
    row("actionPrint", "text", "Print...");
    row("actionPrint", "shortcut", "F8");
    row("actionResultHistory", "text", "Result History");
    row("actionResultHistory", "shortcut", "Ctrl+H");
    row("actionOpen", "text", "Open...");
    row("actionOpen", "toolTip", "Open File");
    row("actionOpen", "shortcut", "");
    row("actionAddToDatabase", "text", "Add v1.0 files to database");
    row("actionRun_Probe_Config", "text", "Run Probe Config");
    row("actionAutoprocess_All", "text", "Autoprocess All");
    row("menuFile", "title", "File");
    row("menuViews", "title", "Views");
    row("menuHelp", "title", "Help");
    // Button column: only the listed keys; F8 belongs to the print action alone.
    row("btnNewPatient", "text", "PATIENT");
    row("btnNewPatient", "toolTip", "Enter patient data");
    row("btnNewPatient", "shortcut", "");
    row("btnOpen", "shortcut", "F6");
    row("btnPlay", "shortcut", "F10");
    row("btnRecord", "toolTip", "Start/Stop Recording");
    row("btnRecord", "shortcut", "");
    row("btnSave", "shortcut", "F7");
    row("btnPrint", "text", "PRINT");
    row("btnPrint", "toolTip", "Print Results");
    row("btnPrint", "shortcut", "");
    row("btnNomogram", "shortcut", "F4");
    row("btnAuxTool", "text", "Halverdin Tool");
    row("btnAuxTool", "toolTip", "");
    row("btnMute", "text", "");
    row("btnMute", "shortcut", "Ctrl+M");
    row("sliderVolume", "toolTip", "Adjust Volume");
    row("lblCurrentState", "text", "");
    // Title panel.
    row("lblPatientLabel", "text", "PATIENT:  ");
    row("lblDobLabel", "toolTip", "Date of Birth");
    row("lblEddLabel", "text", "EDD: ");
    row("lblEddLabel", "toolTip", "Estimated Date of Delivery");
    row("lblSfLabel", "toolTip", "Symphysis-Fundal");
    row("lblGaLabel", "text", "GA: ");
    row("btn_ConnWizard", "text", "Connect  ");
    row("btn_probeShutdown", "text", "Turn\nOff");
    row("label_connStatus", "text", " Probe not\nconnected");
    // Result row, plot pages, results panel and notes.
    row("tabWidgetResultType", "tab0", "Auto");
    row("tabWidgetResultType", "tab1", "Select Markers");
    row("tabWidgetResultType", "tab2", "Select Min/Max");
    row("ctrl_labelBattPerc", "text", "?%");
    row("progressBar_QI", "format", "Signal: %v%");
    row("btnResultManagement", "shortcut", "F5");
    row("btnSwapChannels", "shortcut", "F3");
    row("btnExpert", "toolTip", "Expert  Plot");
    row("btnViewmode", "toolTip", "");
    row("combo_site", "toolTip", "Choose artery site");
    row("edit_site", "placeholderText", "Type other...");
    row("btnCVD", "text", "+HISTORY");
    row("lblSdValue", "toolTip", "Systolic-to-diastolic Ratio");
    row("lblPsvValue", "toolTip", "");
    row("btn_outcome", "text", "...");
    row("label_notes", "text", "NOTES:");
    // Side buttons, history and analysis controls.
    row("btnShowHideResultHistory", "text", "  Results History");
    row("btnShowHideResultHistory", "toolTip", "Show/Hide Results History");
    row("toolButton_test", "text", "T");
    row("btnAdvanced", "text", "A");
    row("label_18", "text", " by:");
    row("btn_syncWavFiles", "text", "Upload WAV files");
    row("btn_export", "text", "Export Results to File");
    row("btn_showSpectro", "text", "Show SpectroImg");
    row("label_4", "text", "Pth");
    row("label_MaxCursor", "text", "Max Cursor");
    // Dock.
    row("panelProbeControl", "windowTitle", "Advanced Controls");
    row("tabWidget_ProbeCtrl", "tab0", "General");
    row("tabWidget_ProbeCtrl", "tab1", "Touch");
    row("tabWidget_ProbeCtrl", "tab2", "Frequency");
    row("tabWidget_ProbeCtrl", "tab3", "Analogs");
    row("ctrl_labelTemp", "text", QStringLiteral("?°C"));
    row("ctrl_labelSampleRate", "text", "Sample Rate (kSps/ch):");
    row("groupBox_timeDate", "title", "Time and Date");
    row("ctrl_dateTimeEdit", "displayFormat", "dd/MM/yyyy hh:mm AP");
    row("label_timout", "text", "Timeout: ");
    row("ctrl_btnLoadParameters", "text", "Load Parameters from EEPROM");
    row("check_clouden", "text", "Cloud sync enabled");
    row("label_12", "text", "Current Level");
    row("groupBox_2", "title", "Quadrature Source:");
    row("ctrl_btn_setRefOscFreq", "text", "Set Ref. Osc.");
    row("ctrl_radioQuadSrc_Gen", "text", "Clock Chip");
    row("ctrl_progressBar_Vtemp", "format", "%v");
    row("ctrl_label_temp", "text", "0 deg");
    row("ctrl_radioButton_boost", "text", "Boost on/off");
    row("console_clr", "text", "...");
}

void TestMainWindowForm::texts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, property);
    QFETCH(QString, expected);

    // find() searches only children, so the harness itself is taken directly for MainWindow.
    QObject* object = objectName == QLatin1String("MainWindow") ? window.get()
                                                                 : find<QObject>(objectName);
    QVERIFY(object);
    QString actual;
    if (property.startsWith(QLatin1String("tab"))) {
        const auto* tabs = qobject_cast<QTabWidget*>(object);
        QVERIFY(tabs);
        // Cutting off the three letters turns tab2 into index 2.
        actual = tabs->tabText(property.midRef(3).toInt());
    } else if (property == QLatin1String("shortcut")) {
        // Portable text makes Qt::CTRL + Qt::Key_H read Ctrl+H on every platform; an empty
        // sequence gives an empty string.
        actual = object->property("shortcut").value<QKeySequence>().toString(
            QKeySequence::PortableText);
    } else {
        const QVariant value = object->property(qPrintable(property));
        // An invalid variant means the object has no such property; converted, it would read as
        // empty and pass rows that expect empty text.
        QVERIFY2(value.isValid(), qPrintable(property));
        actual = value.toString();
    }
    QCOMPARE(actual, expected);
}

// Qt drops a key sequence that two objects in one window claim as ambiguous, so each key
// may have one owner only.
void TestMainWindowForm::shortcutsAreUnique()
{
    QMap<QString, QString> owners;
    QStringList clashes;
    auto claim = [&](const QObject* owner, const QKeySequence& key) {
        // Without this skip, every object without a shortcut would clash with every other over the
        // empty sequence.
        if (key.isEmpty())
            return;
        const QString text = key.toString(QKeySequence::PortableText);
        if (owners.contains(text))
            clashes.append(QStringLiteral("%1: %2 and %3").arg(text, owners[text], owner->objectName()));
        // The later owner replaces the earlier one, so a third claimant's message names the
        // second.
        owners.insert(text, owner->objectName());
    };
    for (const QAction* action : window->findChildren<QAction*>())
        claim(action, action->shortcut());
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        claim(button, button->shortcut());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1String("; "))));
    // Twelve distinct keys, the same twelve that shortcutReachesOneSlot_data presses one by one.
    QCOMPARE(owners.size(), 12);
}

void TestMainWindowForm::shortcutReachesOneSlot_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("slot");
    QTest::newRow("F8_prints_once") << QKeySequence(Qt::Key_F8) << "on_actionPrint_triggered";
    QTest::newRow("F1") << QKeySequence(Qt::Key_F1) << "on_actionAbout_triggered";
    QTest::newRow("F9") << QKeySequence(Qt::Key_F9) << "on_actionOptions_triggered";
    // Qt::CTRL + Qt::Key_H packs modifier and key into one int, which shortcutReachesOneSlot
    // splits again.
    QTest::newRow("Ctrl+H") << QKeySequence(Qt::CTRL + Qt::Key_H) << "on_actionResultHistory_toggled";
    QTest::newRow("Alt+F4") << QKeySequence(Qt::ALT + Qt::Key_F4) << "on_actionExit_triggered";
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6) << "on_btnOpen_clicked";
    QTest::newRow("F10") << QKeySequence(Qt::Key_F10) << "on_btnPlay_clicked";
    QTest::newRow("F7") << QKeySequence(Qt::Key_F7) << "on_btnSave_clicked";
    QTest::newRow("F4") << QKeySequence(Qt::Key_F4) << "on_btnNomogram_clicked";
    QTest::newRow("Ctrl+M") << QKeySequence(Qt::CTRL + Qt::Key_M) << "on_btnMute_toggled";
    QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << "on_btnResultManagement_clicked";
    QTest::newRow("F3") << QKeySequence(Qt::Key_F3) << "on_btnSwapChannels_clicked";
}

void TestMainWindowForm::shortcutReachesOneSlot()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, slot);

    showWindow();
    // The first key of the sequence carries its modifiers in the high bits; masking separates
    // them, e.g. Ctrl+H gives Key_H with ControlModifier.
    const int combined = key[0];
    QTest::keyClick(window.get(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    // Buttons answer their keys with an animated click, which ends after a short timer.
    QTRY_COMPARE(window->hits.value(slot), 1);
    // Exactly one hit in total: the key reached one object only.
    QCOMPARE(window->totalHits(), 1);
}

void TestMainWindowForm::fonts_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");

    // "Calibri" and "Calibri Light" reach the metric-compatible Carlito through fontconfig.
    QTest::newRow("command_button") << "btnRecord" << "Carlito" << 12 << true;
    QTest::newRow("aux_tool") << "btnAuxTool" << "Carlito" << 10 << true;
    QTest::newRow("patient_label") << "lblPatientLabel" << "Carlito" << 18 << true;
    QTest::newRow("dob_caption") << "lblDobLabel" << "Carlito" << 14 << false;
    QTest::newRow("edd_value") << "lblEddValue" << "Carlito" << 13 << false;
    QTest::newRow("no_patient") << "lblNoPatientDetails" << "Carlito" << 16 << true;
    QTest::newRow("result_tabs") << "tabWidgetResultType" << "Carlito" << 9 << false;
    // "Calibri Light" has no metric twin here; Qt substitutes its default family.
    QTest::newRow("add_info_light") << "lblAddInfo" << "" << 12 << false;
    QTest::newRow("ri_value") << "lblRiValue" << "Carlito" << 18 << true;
    QTest::newRow("history_button") << "btnShowHideResultHistory" << "Carlito" << 9 << true;
    QTest::newRow("small_nomogram") << "frameNomogramPlot" << "Carlito" << 3 << false;
    QTest::newRow("note_edit") << "note_edit" << "Carlito" << 10 << false;
    // Empty family: only size and weight are compared, whatever family the widget inherits or Qt
    // picks.
    QTest::newRow("dock_tabs_inherit") << "tabWidget_ProbeCtrl" << "" << 7 << false;
    QTest::newRow("load_parameters") << "ctrl_btnLoadParameters" << "" << 7 << false;
    QTest::newRow("touch_result") << "label_touchAutoResult" << "" << 6 << false;
    QTest::newRow("gauge_caption") << "label_16" << "" << 6 << false;
    QTest::newRow("menu_bar") << "menuBar" << "" << 11 << false;
}

void TestMainWindowForm::fonts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);

    const QWidget* widget = find<QWidget>(objectName);
    QVERIFY(widget);
    // QFontInfo reports the family actually matched on this system, not the one requested, so the
    // rows name the resolved family.
    QCOMPARE(widget->font().pointSize(), pointSize);
    QCOMPARE(widget->font().bold(), bold);
    if (!family.isEmpty())
        QCOMPARE(QFontInfo(widget->font()).family(), family);
}

void TestMainWindowForm::sizes_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");

    // QWIDGETSIZE_MAX is Qt's unbounded widget size, used where a row sets no limit.
    const int u = QWIDGETSIZE_MAX;
    using P = QSizePolicy;
    auto row = [](const char* name, QSize min, QSize max, P::Policy h, P::Policy v) {
        QTest::newRow(name) << QString::fromLatin1(name) << min << max << h << v;
    };
    row("centralWidget", {0, 0}, {u, u}, P::Minimum, P::Minimum);
    row("btnOpen", {0, 0}, {u, u}, P::Preferred, P::MinimumExpanding);
    row("btnAuxTool", {0, 0}, {u, u}, P::Preferred, P::Fixed);
    row("btnMute", {0, 0}, {30, 30}, P::Minimum, P::Fixed);
    row("sliderVolume", {30, 20}, {120, 20}, P::Expanding, P::Fixed);
    row("lblPatientLabel", {0, 0}, {220, u}, P::Preferred, P::Maximum);
    row("lblDobValue", {0, 0}, {200, u}, P::Preferred, P::Minimum);
    row("lblEddLabel", {0, 0}, {70, u}, P::Preferred, P::Minimum);
    row("tabWidgetResultType", {0, 0}, {u, 35}, P::MinimumExpanding, P::Preferred);
    row("progressBar_QI", {0, 30}, {u, u}, P::Minimum, P::Fixed);
    row("frameWavePlot", {400, 100}, {u, u}, P::Ignored, P::Ignored);
    row("recordedScrollBar", {0, 12}, {u, 12}, P::Expanding, P::Maximum);
    row("btnSwapChannels", {0, 0}, {30, 60}, P::Minimum, P::Fixed);
    row("btnViewmode", {0, 0}, {u, u}, P::Minimum, P::Fixed);
    row("frameNomogramPlot", {200, 0}, {250, u}, P::Preferred, P::Ignored);
    row("frame_results", {0, 0}, {u, 80}, P::Expanding, P::Maximum);
    row("audio_widget", {100, 100}, {u, 200}, P::MinimumExpanding, P::Maximum);
    row("btnShowHideResultHistory", {30, 130}, {u, u}, P::Ignored, P::MinimumExpanding);
    row("widget_sidebar", {0, 0}, {510, u}, P::Minimum, P::Minimum);
    row("tableView", {320, 0}, {500, u}, P::Expanding, P::MinimumExpanding);
    row("tabControls", {0, 0}, {500, u}, P::Preferred, P::Expanding);
    row("ctrl_boxFrequency", {0, 33}, {u, u}, P::Fixed, P::Fixed);
    row("label_touchAutoResult", {0, 50}, {u, u}, P::MinimumExpanding, P::Preferred);
    row("widget_console", {0, 0}, {u, u}, P::Minimum, P::Expanding);
}

void TestMainWindowForm::sizes()
{
    QFETCH(QString, objectName);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(QSizePolicy::Policy, horizontal);
    QFETCH(QSizePolicy::Policy, vertical);

    const QWidget* widget = find<QWidget>(objectName);
    QVERIFY(widget);
    // Minimum and maximum size are the widget's own settings, not what a layout would give it, so
    // they hold before the window is shown.
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
    QCOMPARE(widget->sizePolicy().horizontalPolicy(), horizontal);
    QCOMPARE(widget->sizePolicy().verticalPolicy(), vertical);
}

void TestMainWindowForm::dockFeatures()
{
    QDockWidget* dock = window->ui.panelProbeControl;
    // Movable and floatable but not closable, so the dock's close button stays hidden; this is
    // checked after showing.
    QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QVERIFY(!dock->isAreaAllowed(Qt::TopDockWidgetArea));
    QVERIFY(!dock->isFloating());
    // Minimum and maximum width are both 390, so the dock cannot be resized sideways; the width is
    // checked again once laid out.
    QCOMPARE(dock->minimumSize(), QSize(390, 611));
    QCOMPARE(dock->maximumSize(), QSize(390, 524287));
    QCOMPARE(dock->widget(), window->ui.dockWidgetContents_4);

    showWindow();
    QCOMPARE(dock->width(), 390);
    // The close button is created by Qt inside the dock, so it is found by the name Qt gives it.
    const auto* close = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    QVERIFY(close);
    QVERIFY(!close->isVisible());

    // Moving the dock to the left and floating it use the allowed area and the floatable feature;
    // these changes are why this function gets a fresh window.
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    QCOMPARE(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    dock->setFloating(true);
    QVERIFY(dock->isFloating());
}

void TestMainWindowForm::iconsAndSheetImagesLoad()
{
    // Every image name the form file mentions, in icons or style sheets.
    QFile form(qEnvironmentVariable("PELORIAN_SOURCE_DIR") + QStringLiteral("/forms/mainwindow.ui"));
    QVERIFY2(form.open(QIODevice::ReadOnly), qPrintable(form.fileName()));
    const QString text = QString::fromUtf8(form.readAll());
    QSet<QString> names;
    // The match stops at any character outside letters, digits, underscore, dot and hyphen, so a
    // name ends at a quote or closing parenthesis.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral(":/images/[A-Za-z0-9_.-]+")).globalMatch(text);
    // A set, so an image named several times in the file counts once.
    while (it.hasNext())
        names.insert(it.next().captured(0));
    QCOMPARE(names.size(), 37);
    for (const QString& name : names) {
        // Read straight from the resource path, so a missing resource or an unreadable image shows
        // the reader's error text.
        QImageReader reader(name);
        QVERIFY2(!reader.read().isNull(), qPrintable(name + QLatin1String(": ") + reader.errorString()));
    }

    // Every icon the built form carries resolved to a picture when it was added.
    int icons = 0;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!isFormObject(button) || button->icon().isNull())
            continue;
        ++icons;
        QVERIFY2(!button->icon().availableSizes().isEmpty(), qPrintable(button->objectName()));
    }
    QCOMPARE(icons, 32);
    QVERIFY(!window->ui.actionUpdate->icon().isNull());
    QVERIFY(!window->ui.tabWidgetResultType->tabIcon(1).isNull());
    QVERIFY(!window->ui.tabWidgetResultType->tabIcon(2).isNull());
    QVERIFY(window->ui.tabWidgetResultType->tabIcon(0).isNull());
    // Further entries of the state-dependent icons.
    QVERIFY(!window->ui.label_connStatus->icon().availableSizes(QIcon::Disabled, QIcon::On).isEmpty());
    QVERIFY(!window->ui.label_connStatus->icon().availableSizes(QIcon::Selected, QIcon::Off).isEmpty());
    QVERIFY(!window->ui.radio_status->icon().availableSizes(QIcon::Disabled, QIcon::Off).isEmpty());
    QVERIFY(!window->ui.ctrl_BtnPower->icon().availableSizes(QIcon::Normal, QIcon::On).isEmpty());
    QVERIFY(!window->ui.rBtn_right->icon().availableSizes(QIcon::Normal, QIcon::On).isEmpty());

    // Images that style sheets of the built form point at.
    QStringList sheetImages;
    // Captures the path inside url(...), e.g. url(:/images/logo.png) gives :/images/logo.png; only
    // paths starting with :/ are taken.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        QRegularExpressionMatchIterator match = url.globalMatch(widget->styleSheet());
        while (match.hasNext()) {
            const QString name = match.next().captured(1);
            sheetImages.append(name);
            QVERIFY2(!QImage(name).isNull(), qPrintable(name));
        }
    }
    // Sorted so the result does not depend on the order in which findChildren returns widgets. The
    // list keeps duplicates, so each of the two images must appear in exactly one style sheet.
    sheetImages.sort();
    QCOMPARE(sheetImages, (QStringList{":/images/batt.png", ":/images/logo.png"}));
}

// Follows the focus chain from the first stop and keeps the listed widgets: they must
// come in the listed order. Composite widgets take focus through their proxies.
void TestMainWindowForm::tabOrder()
{
    QHash<const QWidget*, QString> owner;
    for (const QString& name : kTabOrder) {
        QWidget* widget = find<QWidget>(name);
        QVERIFY(widget);
        owner.insert(widget, name);
        // The whole proxy chain is followed, each link mapped to the same name, so focus landing
        // on an inner editor still counts as its widget.
        for (QWidget* proxy = widget->focusProxy(); proxy; proxy = proxy->focusProxy())
            owner.insert(proxy, name);
    }
    QStringList visited;
    QWidget* start = window->ui.btnOpen;
    QWidget* widget = start;
    do {
        const QString name = owner.value(widget);
        // Consecutive stops with the same owner, such as a widget and its proxy, collapse into one
        // entry.
        if (!name.isEmpty() && (visited.isEmpty() || visited.last() != name))
            visited.append(name);
        // The focus chain is circular, so the walk ends back at btnOpen after one full round;
        // widgets not in kTabOrder are passed over.
        widget = widget->nextInFocusChain();
    } while (widget != start);
    // Exact equality: every listed widget must be reached once, in the listed order.
    QCOMPARE(visited, kTabOrder);
}

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"

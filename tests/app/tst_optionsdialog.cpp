/*
 * Checks OptionsDialog, which is built from an OptionsValues and an OptionsDialogContext and gives
 * the edited values back through values(). Every prompt it shows goes to a ScriptedPrompter, which
 * records each question as "title|text" and answers from scripted fields, so tests check both the
 * questions asked and their effect. The facility list file fills the site, subdistrict and
 * district combos; the institution is stored as "Province_District#Subdistrict_Site" and split
 * into four combos and joined again on accept. Printers are replaced by a test list in init and
 * restored when the run ends.
 */
#include "app/optionsdialog.h"

#include "platform/printers/printers.h"
#include "resources/pelorianresources.h"
#include "tests/support/scriptedprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Salt and iteration count for the access password hash that context() builds.
const QByteArray kSalt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kIterations = 1000;

} // namespace

// Every test constructs a new dialog, which is already visible and modal once built.
class TestOptionsDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Reset before every test, so recorded calls and scripted answers never carry over.
    ScriptedPrompter m_prompter;
    QString m_facilityList;

    // Builds a fresh context per dialog; the password accepted is the one hashed here, with
    // PBKDF2-SHA256 and a 32-byte result.
    OptionsDialogContext context()
    {
        OptionsDialogContext result;
        result.prompter = &m_prompter;
        result.facilityListPath = m_facilityList;
        result.iconColour = QColor(137, 200, 245);
        result.accessPassword =
            AccessPassword(kSalt, AccessPassword::pbkdf2Sha256("Kaf23 x", kSalt, kIterations, 32), kIterations);
        return result;
    }

    // Truncates and rewrites the list file that context() points at.
    void writeFacilityList(const QStringList& lines)
    {
        QFile file(m_facilityList);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        // Lines are joined with newlines, and a final newline is added.
        file.write(lines.join('\n').toUtf8() + '\n');
    }

    // A set of values with every field the dialog shows filled in; tests change single fields from
    // here.
    static OptionsValues completeValues()
    {
        OptionsValues values;
        // Province, district, subdistrict and site, in the stored form that institutionSplit takes
        // apart.
        values.institution = QStringLiteral("Gauteng_West#North_Clinic A");
        values.operatorName = QStringLiteral("N. Dlamini");
        values.serialNumber = QStringLiteral("PX_12");
        values.loggingDirectory = QStringLiteral("/srv/pelorian");
        values.printDirectory = QStringLiteral("/srv/print");
        values.colormap = QStringLiteral("grey");
        return values;
    }

    // Finds a named child widget of the dialog.
    template <class T>
    static T* child(OptionsDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        // qFatal ends the whole run, so callers never get a null pointer back.
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }

    static QStringList items(QComboBox* combo)
    {
        QStringList result;
        for (int i = 0; i < combo->count(); ++i)
            result << combo->itemText(i);
        return result;
    }

private slots:
    // The list written here has a header line and one facility, matching the stored institution in
    // completeValues.
    void initTestCase()
    {
        initPelorianResources();
        m_facilityList = m_dir.filePath(QStringLiteral("facilityList.csv"));
        writeFacilityList({"Facility,Subdistrict,District,Province", "Clinic A,North,West,Gauteng"});
    }

    void init()
    {
        m_prompter = ScriptedPrompter();
        // An empty printer list, so printer rows only see the printers they offer.
        Printers::offerForTesting({});
    }

    // Puts back the system printers once all tests are done.
    void cleanupTestCase() { Printers::useSystemPrinters(); }

    void builtFromValues()
    {
        OptionsValues values = completeValues();
        // An empty logging directory is replaced by the application-data location.
        values.loggingDirectory.clear();
        OptionsDialog dialog(nullptr, values, context());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(child<QLineEdit>(dialog, "lineEditOperator")->text(), values.operatorName);
        QCOMPARE(child<QLineEdit>(dialog, "lineEditSerialNumber")->text(), values.serialNumber);
        QVERIFY(!child<QWidget>(dialog, "gBoxPalette")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "lineEditDistrict")->isVisible());
        QVERIFY(!child<QToolButton>(dialog, "btnResetColorRange")->icon().isNull());
        QCOMPARE(child<QComboBox>(dialog, "comboDistrict")->lineEdit()->placeholderText(), QStringLiteral("Select or type..."));
        QCOMPARE(child<QComboBox>(dialog, "comboSubdistrict")->lineEdit()->placeholderText(), QStringLiteral("optional"));
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(child<QLabel>(dialog, "lblLoggingDirectory")->text(), appData);
        // The replacement reaches both the label and values().
        QCOMPARE(dialog.values().loggingDirectory, appData);
        // Building the dialog must not show any prompt.
        QVERIFY(m_prompter.calls.isEmpty());
    }

    // Each row maps a stored institution to the four combo texts.
    void institutionSplit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown"); // province, district, subdistrict, site
        QTest::newRow("four_parts") << "Gauteng_West#North_Clinic A" << QStringList{"Gauteng", "West", "North", "Clinic A"};
        QTest::newRow("no_subdistrict") << "Limpopo_Vhembe#_Site 4" << QStringList{"Limpopo", "Vhembe", "", "Site 4"};
        // Without "#" the subdistrict stays empty, and the parts are still province, district and
        // site.
        QTest::newRow("no_hash") << "FreeState_Xhariep_Site 9" << QStringList{"FreeState", "Xhariep", "", "Site 9"};
        QTest::newRow("site_only") << "Clinic A" << QStringList{"", "", "", "Clinic A"};
        // A province outside the known list shows as blank, while the other parts are kept.
        QTest::newRow("unknown_province") << "Atlantis_D#S_X" << QStringList{"", "D", "S", "X"};
        // An underscore that is left over in the site part shows as a space.
        QTest::newRow("separator_in_old_site") << "Gauteng_West#North_Clinic_A" << QStringList{"Gauteng", "West", "North", "Clinic A"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
    }

    void institutionSplit()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        OptionsValues values = completeValues();
        values.institution = stored;
        OptionsDialog dialog(nullptr, values, context());
        QCOMPARE(child<QComboBox>(dialog, "comboProvince")->currentText(), shown[0]);
        QCOMPARE(child<QComboBox>(dialog, "comboDistrict")->currentText(), shown[1]);
        QCOMPARE(child<QComboBox>(dialog, "comboSubdistrict")->currentText(), shown[2]);
        QCOMPARE(child<QComboBox>(dialog, "comboInstitution")->currentText(), shown[3]);
    }

    // Each row gives the stored institution, what is typed into the four combos, the prompt
    // answer, the prompts expected, whether accept succeeds and the institution afterwards.
    void acceptAndJoin_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("typed"); // province, district, subdistrict, site; empty list: unchanged
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("institution");

        const QString stored = QStringLiteral("Gauteng_West#North_Clinic A");
        // The verification question as the prompter records it, title and text joined by "|".
        const QString verify = QStringLiteral(
            "Institution Verification Required|You have selected new institution details.\nPlease "
            "confirm that the "
            "selected details accurately match the actual site.\n\nAre these details correct?");
        QTest::newRow("unchanged") << stored << QStringList() << false << QStringList() << true << stored;
        // Changing only letter case counts as no change: nothing is asked and the stored text is
        // kept.
        QTest::newRow("letter_case_only") << stored << QStringList{"Gauteng", "WEST", "north", "clinic a"} << false
                                          << QStringList() << true << stored;
        // New details are asked about once; surrounding spaces are trimmed and an empty
        // subdistrict joins as "#_".
        QTest::newRow("new_site_confirmed") << stored << QStringList{"Limpopo", " Vhembe ", "", "Site 4"} << true
                                            << QStringList{verify} << true << "Limpopo_Vhembe#_Site 4";
        // Declining keeps the dialog open and the old institution.
        QTest::newRow("new_site_declined") << stored << QStringList{"Limpopo", "Vhembe", "", "Site 4"} << false
                                           << QStringList{verify} << false << stored;
        // A stored site alone lacks the other parts, so accepting with nothing typed asks for the
        // missing information.
        QTest::newRow("site_only_needs_more") << "Clinic A" << QStringList() << true
                                              << QStringList{"Missing information!|Please fill in all the information."}
                                              << false << "Clinic A";
        QTest::newRow("site_only_completed") << "Clinic A" << QStringList{"Gauteng", "West", "", "Clinic A"} << true
                                             << QStringList{verify} << true << "Gauteng_West#_Clinic A";
        // A district of only spaces counts as missing.
        QTest::newRow("blank_district") << stored << QStringList{"Gauteng", "  ", "North", "Clinic A"} << true
                                        << QStringList{"Missing information!|Please fill in all the information."}
                                        << false << stored;
    }

    void acceptAndJoin()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, typed);
        QFETCH(bool, confirm);
        QFETCH(QStringList, asked);
        QFETCH(bool, accepted);
        QFETCH(QString, institution);
        OptionsValues values = completeValues();
        values.institution = stored;
        OptionsDialog dialog(nullptr, values, context());
        // An empty typed list leaves the combos as they were built.
        if (!typed.isEmpty()) {
            child<QComboBox>(dialog, "comboProvince")->setCurrentText(typed[0]);
            child<QComboBox>(dialog, "comboDistrict")->setCurrentText(typed[1]);
            child<QComboBox>(dialog, "comboSubdistrict")->setCurrentText(typed[2]);
            child<QComboBox>(dialog, "comboInstitution")->setCurrentText(typed[3]);
        }
        // The prompter's answer to every yes/no question.
        m_prompter.yesOtherwise = confirm;
        QSignalSpy acceptedSpy(&dialog, &QDialog::accepted);
        // accept() checks the values and closes only if they pass; a failed check leaves the
        // dialog visible.
        dialog.accept();
        QCOMPARE(m_prompter.asked(), asked);
        QCOMPARE(acceptedSpy.count(), accepted ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(dialog.values().institution, institution);
    }

    // Typed text passes through each field's input rules, shown here by what remains.
    void typedFacilityPartsRefuseSeparators()
    {
        OptionsDialog dialog(nullptr, completeValues(), context());
        QComboBox* site = child<QComboBox>(dialog, "comboInstitution");
        site->setCurrentText(QString());
        // Underscore and hash are dropped from a typed site name.
        QTest::keyClicks(site->lineEdit(), "Clinic_B#2");
        QCOMPARE(site->currentText(), QStringLiteral("ClinicB2"));
        QLineEdit* operatorName = child<QLineEdit>(dialog, "lineEditOperator");
        operatorName->clear();
        // Of "Dr. Z_9", only "Dr. Z" reaches the operator name.
        QTest::keyClicks(operatorName, "Dr. Z_9");
        QCOMPARE(dialog.values().operatorName, QStringLiteral("Dr. Z"));
        QLineEdit* serial = child<QLineEdit>(dialog, "lineEditSerialNumber");
        serial->clear();
        // Of "px_7A", only "_7A" reaches the serial number.
        QTest::keyClicks(serial, "px_7A");
        QCOMPARE(dialog.values().serialNumber, QStringLiteral("_7A"));
    }

    // Each row writes a list file and gives the site, subdistrict and district combo items
    // expected.
    void facilityList_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<QStringList>("subdistricts");
        QTest::addColumn<QStringList>("districts");
        // The header is skipped; a four-field line gives site, subdistrict, district and province,
        // a three-field line has no subdistrict, and shorter lines and blank ones are ignored.
        // Fields are trimmed and repeats appear once.
        QTest::newRow("four_three_and_two_fields")
            << QStringList{"Facility,Subdistrict,District,Province", "Clinic B , Sub1 ,DistX,Gauteng",
                           "Clinic A,DistY,Limpopo", "Lonely,Field", "", "Clinic B,Sub1,DistX,Gauteng,extra"}
            << QStringList{"Clinic A", "Clinic B"} << QStringList{"Sub1"} << QStringList{"DistX", "DistY"};
        // Underscore and hash in a field become spaces, so both lines yield the same entries.
        QTest::newRow("separators_become_blanks")
            << QStringList{"header", "Clinic_C,Sub#2,Dist_Z,FreeState", "Clinic C,Sub 2,Dist Z,FreeState"}
            << QStringList{"Clinic C"} << QStringList{"Sub 2"} << QStringList{"Dist Z"};
        // Items are sorted by character code, upper case first, case variants stay apart, and an
        // empty subdistrict field adds an empty item.
        QTest::newRow("code_order_and_empty_fields")
            << QStringList{"header", "b,,x,P", "a,,X,P", "B,s,x,P"}
            << QStringList{"B", "a", "b"} << QStringList{"", "s"} << QStringList{"X", "x"};
        // A header alone leaves all three combos empty.
        QTest::newRow("header_only") << QStringList{"Facility,Subdistrict,District,Province"} << QStringList()
                                     << QStringList() << QStringList();
    }

    void facilityList()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sites);
        QFETCH(QStringList, subdistricts);
        QFETCH(QStringList, districts);
        writeFacilityList(lines);
        OptionsDialog dialog(nullptr, completeValues(), context());
        QCOMPARE(items(child<QComboBox>(dialog, "comboInstitution")), sites);
        QCOMPARE(items(child<QComboBox>(dialog, "comboSubdistrict")), subdistricts);
        QCOMPARE(items(child<QComboBox>(dialog, "comboDistrict")), districts);
        // The province combo has 11 items whatever the list contains.
        QCOMPARE(items(child<QComboBox>(dialog, "comboProvince")).size(), 11);
        QVERIFY(m_prompter.calls.isEmpty());
    }

    void missingFacilityList()
    {
        const QString missing = m_dir.filePath(QStringLiteral("absent/facilityList.csv"));
        OptionsDialogContext withoutList = context();
        withoutList.facilityListPath = missing;
        OptionsDialog dialog(nullptr, completeValues(), withoutList);
        // A missing list is reported once, with its path, through the prompter.
        QCOMPARE(m_prompter.asked(), QStringList{"Error|Could not open file: " + missing});
        QCOMPARE(child<QComboBox>(dialog, "comboInstitution")->count(), 0);
        // The site combo offers nothing but still shows the stored site.
        QCOMPARE(child<QComboBox>(dialog, "comboInstitution")->currentText(), QStringLiteral("Clinic A"));
        QVERIFY(OptionsDialog::defaultFacilityListPath().endsWith(QLatin1String("/facilityList.csv")));
    }

    // The build places a facility list beside the program holding its header line alone: the
    // dialog opens without an error box, offers no facility and takes typed names.
    void facilityListBesideTheProgram()
    {
        // Reads the list file copied beside the program.
        QFile file(OptionsDialog::defaultFacilityListPath());
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), QByteArray("Facility,Subdistrict,District,Province\n"));
        OptionsDialogContext beside = context();
        // An empty path makes the dialog use the default list beside the program.
        beside.facilityListPath.clear();
        OptionsValues values = completeValues();
        values.institution.clear();
        OptionsDialog dialog(nullptr, values, beside);
        QVERIFY(m_prompter.calls.isEmpty());
        // All three combos start empty and stay editable, so names can be typed.
        for (const char* name : {"comboInstitution", "comboSubdistrict", "comboDistrict"}) {
            auto* combo = child<QComboBox>(dialog, name);
            QCOMPARE(combo->count(), 0);
            QVERIFY(combo->isEditable());
        }
        QTest::keyClicks(child<QComboBox>(dialog, "comboDistrict")->lineEdit(), "West");
        QCOMPARE(child<QComboBox>(dialog, "comboDistrict")->currentText(), QStringLiteral("West"));
    }

    // Each row gives a stored colour range and the slider position, label text and value expected.
    void colorRange_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("returned");
        // Zero, negative values and NaN all fall back to 5.
        QTest::newRow("zero") << 0.0 << 5 << "5" << 5.0;
        QTest::newRow("negative") << -3.0 << 5 << "5" << 5.0;
        QTest::newRow("not_a_number") << std::numeric_limits<double>::quiet_NaN() << 5 << "5" << 5.0;
        QTest::newRow("default") << 25.0 << 25 << "25" << 25.0;
        // The slider takes the whole number, while the label and value keep the fraction.
        QTest::newRow("fraction_kept") << 25.5 << 25 << "25.5" << 25.5;
        // Values outside the slider's 1 to 200 range are clamped, both on the slider and in the
        // returned value.
        QTest::newRow("below_slider") << 0.5 << 1 << "1" << 1.0;
        QTest::newRow("above_slider") << 300.0 << 200 << "200" << 200.0;
        QTest::newRow("huge") << 1e300 << 200 << "200" << 200.0;
        // The label shows six significant digits; the value returned keeps the full number.
        QTest::newRow("six_digits") << 25.123456789 << 25 << "25.1235" << 25.123456789;
    }

    void colorRange()
    {
        QFETCH(double, stored);
        QFETCH(int, slider);
        QFETCH(QString, label);
        QFETCH(double, returned);
        OptionsValues values = completeValues();
        values.colorRange = stored;
        OptionsDialog dialog(nullptr, values, context());
        QCOMPARE(child<QSlider>(dialog, "sliderColorRange")->value(), slider);
        QCOMPARE(child<QLabel>(dialog, "lblColorRangeValue")->text(), label);
        QCOMPARE(dialog.values().colorRange, returned);
    }

    // Moving the slider sets the value and label at once; the reset button brings both back to 5.
    void colorRangeEdits()
    {
        OptionsDialog dialog(nullptr, completeValues(), context());
        QSlider* slider = child<QSlider>(dialog, "sliderColorRange");
        slider->setValue(80);
        QCOMPARE(dialog.values().colorRange, 80.0);
        QCOMPARE(child<QLabel>(dialog, "lblColorRangeValue")->text(), QStringLiteral("80"));
        child<QToolButton>(dialog, "btnResetColorRange")->click();
        QCOMPARE(slider->value(), 5);
        QCOMPARE(dialog.values().colorRange, 5.0);
        QCOMPARE(child<QLabel>(dialog, "lblColorRangeValue")->text(), QStringLiteral("5"));
    }

    // Each row gives a stored palette index, the radio button expected to be ticked and the index
    // returned.
    void paletteChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<int>("returned");
        QTest::newRow("blue") << 0 << "rbtnFacebook" << 0;
        QTest::newRow("green") << 1 << "rbtnWhatsApp" << 1;
        QTest::newRow("dark") << 2 << "rbtnDark" << 2;
        // Unknown and negative indices fall back to the first palette, index 0.
        QTest::newRow("unknown") << 7 << "rbtnFacebook" << 0;
        QTest::newRow("negative") << -1 << "rbtnFacebook" << 0;
    }

    void paletteChoice()
    {
        QFETCH(int, stored);
        QFETCH(QString, ticked);
        QFETCH(int, returned);
        OptionsValues values = completeValues();
        values.palette = stored;
        OptionsDialog dialog(nullptr, values, context());
        QVERIFY(child<QRadioButton>(dialog, qPrintable(ticked))->isChecked());
        QCOMPARE(dialog.values().palette, returned);
    }

    // Each row gives the installed printers, the stored printer, the combo text expected and the
    // printer returned.
    void printers_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("returned");
        QTest::newRow("still_installed") << QStringList{"Ward B", "Reception"} << "Reception" << "Reception" << "Reception";
        // A stored printer that is no longer installed falls back to "Print to file", which is
        // returned as an empty name.
        QTest::newRow("vanished") << QStringList{"Ward B"} << "Reception" << "Print to file" << "";
        QTest::newRow("none_installed") << QStringList() << "Reception" << "Print to file" << "";
        QTest::newRow("print_to_file") << QStringList{"Ward B"} << "" << "Print to file" << "";
        // Matching is case-sensitive, so "ward b" does not pick "Ward B".
        QTest::newRow("case_differs") << QStringList{"Ward B"} << "ward b" << "Print to file" << "";
    }

    void printers()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        Printers::offerForTesting(installed);
        OptionsValues values = completeValues();
        values.printer = stored;
        OptionsDialog dialog(nullptr, values, context());
        QComboBox* combo = child<QComboBox>(dialog, "cBoxPrinter");
        // "Print to file" always comes first, followed by the installed printers in their order.
        QCOMPARE(items(combo), QStringList{"Print to file"} + installed);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(dialog.values().printer, returned);
        // Picking the last item returns the last printer, or an empty name when only "Print to
        // file" is listed.
        combo->setCurrentIndex(combo->count() - 1);
        QCOMPARE(dialog.values().printer, installed.isEmpty() ? QString() : installed.last());
    }

    // Each row gives what is typed into the password prompt, an invalid variant meaning cancelled,
    // and the expected state.
    void cloudPassword_data()
    {
        QTest::addColumn<QVariant>("typed"); // invalid: cancelled
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("denied");
        // Only the exact password hashed in context() turns the option off; a wrong case or an
        // empty entry is denied.
        QTest::newRow("right") << QVariant("Kaf23 x") << false << false;
        QTest::newRow("wrong") << QVariant("kaf23 x") << true << true;
        QTest::newRow("empty") << QVariant("") << true << true;
        // Cancelling leaves the option on without a denial message.
        QTest::newRow("cancelled") << QVariant() << true << false;
    }

    void cloudPassword()
    {
        QFETCH(QVariant, typed);
        QFETCH(bool, enabled);
        QFETCH(bool, denied);
        OptionsDialog dialog(nullptr, completeValues(), context());
        QCheckBox* box = child<QCheckBox>(dialog, "check_cloudConnectEnabled");
        QVERIFY(box->isChecked());
        // Queues the single answer for the password prompt; nullopt stands for cancelling.
        m_prompter.passwords.push_back(typed.isValid() ? std::optional<QString>(typed.toString()) : std::nullopt);
        box->click();
        QStringList asked{"Change cloud connectivity setting|Enter Password:"};
        // A wrong password adds a second prompt after the question.
        if (denied)
            asked << "Denied|Incorrect password.";
        QCOMPARE(m_prompter.asked(), asked);
        // The password prompt is shown without a parent widget.
        QVERIFY(!m_prompter.calls.first().parented);
        QCOMPARE(box->isChecked(), enabled);
        QCOMPARE(dialog.values().cloudEnabled, enabled);

        // Ticking needs no password.
        m_prompter.calls.clear();
        // Only an unticked box is tried, since a denied or cancelled row left it ticked.
        if (!enabled) {
            box->click();
            QVERIFY(box->isChecked());
            QVERIFY(dialog.values().cloudEnabled);
            QVERIFY(m_prompter.calls.isEmpty());
        }
    }

    // Ticking a box that starts unticked asks for nothing.
    void disabledCloudCanBeEnabled()
    {
        OptionsValues values = completeValues();
        values.cloudEnabled = false;
        OptionsDialog dialog(nullptr, values, context());
        QCheckBox* box = child<QCheckBox>(dialog, "check_cloudConnectEnabled");
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(dialog.values().cloudEnabled);
        QVERIFY(m_prompter.calls.isEmpty());
    }

    // The test-sound button plays the selected device through the context callback.
    void soundDevices()
    {
        OptionsDialogContext withTone = context();
        QList<int> played;
        withTone.playTestSound = [&played](int device) { played << device; };
        OptionsDialog dialog(nullptr, completeValues(), withTone);
        QPushButton* test = child<QPushButton>(dialog, "btnTestSound");
        // With no devices the selection is -1, and the button plays nothing.
        QCOMPARE(dialog.selectedSoundDevice(), -1);
        test->click();
        QVERIFY(played.isEmpty());

        // The first device listed becomes the selection.
        dialog.setSoundDevices({{3, "Speakers"}, {7, "Kopfh\xc3\xb6rer"}});
        QCOMPARE(items(child<QComboBox>(dialog, "comboBoxSoundDevices")), QStringList({"Speakers", "Kopfhörer"}));
        QCOMPARE(dialog.selectedSoundDevice(), 3);
        dialog.setCurrentSoundDevice(7);
        QCOMPARE(dialog.selectedSoundDevice(), 7);
        test->click();
        // An unknown id falls back to the first device, 3, so the two clicks play 7 and then 3.
        dialog.setCurrentSoundDevice(99);
        QCOMPARE(dialog.selectedSoundDevice(), 3);
        test->click();
        QCOMPARE(played, QList<int>({7, 3}));

        // Emptying the list brings the selection back to -1, whatever id is asked for.
        dialog.setSoundDevices({});
        dialog.setCurrentSoundDevice(3);
        QCOMPARE(dialog.selectedSoundDevice(), -1);
    }

    // The prompter's path stands for the folder the user picks; an empty path means the choice was
    // cancelled.
    void directories()
    {
        OptionsDialog dialog(nullptr, completeValues(), context());
        QSignalSpy changed(&dialog, &OptionsDialog::loggingDirChanged);
        // A cancelled choice keeps the directory and emits no signal.
        m_prompter.pathOtherwise = QString();
        child<QPushButton>(dialog, "btnSelectLoggingDir")->click();
        QCOMPARE(dialog.values().loggingDirectory, QStringLiteral("/srv/pelorian"));
        QCOMPARE(changed.count(), 0);

        m_prompter.pathOtherwise = QStringLiteral("/data/logs");
        child<QPushButton>(dialog, "btnSelectLoggingDir")->click();
        child<QPushButton>(dialog, "btnPrintDirectory")->click();
        // Each prompt records its title and the current folder it opens at.
        QCOMPARE(m_prompter.asked(),
                 QStringList({"Select Logging Directory|/srv/pelorian",
                              "Select Logging Directory|/srv/pelorian",
                              "Select Print Directory|/srv/print"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dialog.values().loggingDirectory, QStringLiteral("/data/logs"));
        QCOMPARE(child<QLabel>(dialog, "lblLoggingDirectory")->text(), QStringLiteral("/data/logs"));
        // The print folder takes the same scripted path, and only the logging folder emits
        // loggingDirChanged, once.
        QCOMPARE(dialog.values().printDirectory, QStringLiteral("/data/logs"));
        QCOMPARE(child<QLabel>(dialog, "lblPrintDirectory")->text(), QStringLiteral("/data/logs"));
    }

    void acceptWithEdits()
    {
        OptionsDialog dialog(nullptr, completeValues(), context());
        // Typed keys go after the existing text, so the two letters are added to the end of the
        // stored operator name.
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEditOperator"), "ni");
        // The click turns the wall-thump filter on in the returned values.
        child<QCheckBox>(dialog, "cBoxWallThumpFilter")->click();
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const OptionsValues values = dialog.values();
        QCOMPARE(values.operatorName, QStringLiteral("N. Dlaminini"));
        QVERIFY(values.wallThump);
        QCOMPARE(values.institution, completeValues().institution);
        QCOMPARE(values.colormap, QStringLiteral("grey"));
        QVERIFY(m_prompter.calls.isEmpty());
    }
};

// QTEST_MAIN builds a QApplication, which the dialog needs.
QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"

/*
 * Runs AppSettings against a throwaway home folder: each case starts with no application data
 * folder, writes or damages settings.json, constructs AppSettings (which loads the file and saves
 * on save() and on destruction) and reads back what was stored. It pins the exact default file,
 * how wrong types and out-of-range values fall back, where relative logging folders resolve, that
 * damaged or unreadable files are set aside as settings.json.bad or left alone rather than
 * overwritten, owner-only modes and reported save failures. m_defaults comes from
 * firstStartWritesDefaults, so that test must run before loadFromJson and damagedFileIsKept.
 */
#include "app/appsettings.h"
#include "app/messagelog.h"
#include "tests/support/filemode.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    // Fake home; the environment set in initTestCase points the standard locations into it, so no
    // real user settings are touched.
    QTemporaryDir m_home;
    QString m_appData;
    QString m_path;
    // The defaults as first saved, the baseline that other tests lay their expected changes over;
    // empty until firstStartWritesDefaults has run.
    QJsonObject m_defaults;

    void writeSettingsFile(const QByteArray& content)
    {
        // init deletes the folder, so it is recreated before every write.
        QDir().mkpath(m_appData);
        QFile file(m_path);
        // A failed QVERIFY records the failure but returns only from this helper.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    static QJsonObject savedObject(const QString& path)
    {
        QFile file(path);
        // A missing or unopenable file gives an empty object, as does text that is not a JSON
        // object.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the first standard path lookup, so AppDataLocation falls under the fake home.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("NOLU"));
        QCoreApplication::setApplicationName(QStringLiteral("Pelorian_v1"));
        m_appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Guards the redirection: without it init would delete the real settings folder.
        QCOMPARE(m_appData, m_home.filePath(QStringLiteral("data/NOLU/Pelorian_v1")));
        m_path = m_appData + QStringLiteral("/settings.json");
    }

    void init()
    {
        // QtTest calls init before every test function and every data row, so each one is a first
        // start.
        QDir(m_appData).removeRecursively();
    }

    void firstStartWritesDefaults()
    {
        {
            // A bare file name is placed in the application data folder.
            AppSettings settings(QStringLiteral("settings.json"));
            QCOMPARE(settings.filePath, m_path);
            // Checked while the object is still alive: loading alone writes the missing file.
            QVERIFY(QFile::exists(m_path));
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString home = m_home.path();
        // Exact bytes: keys in alphabetical order, four-space indentation, a closing newline, and
        // the folder defaults built from the fake home.
        const QString expected = QStringLiteral(
            "{\n"
            "    \"AdvancedUIVisible\": false,\n"
            "    \"BasicPlotStyle\": 0,\n"
            "    \"CloudEnabled\": true,\n"
            "    \"ColorRange\": 25,\n"
            "    \"Colormap\": \"grey\",\n"
            "    \"FirstRun\": true,\n"
            "    \"Institution\": \"\",\n"
            "    \"LoggingDirectory\": \"%1/data/NOLU/Pelorian_v1\",\n"
            "    \"Mute\": false,\n"
            "    \"OpenDirectory\": \"%1/Desktop\",\n"
            "    \"OperatorName\": \"\",\n"
            "    \"Palette\": 0,\n"
            "    \"PlotType\": 0,\n"
            "    \"PrintDirectory\": \"%1/Documents/PelorianPrintedDocuments\",\n"
            "    \"Printer\": \"\",\n"
            "    \"ResultHistoryVisible\": false,\n"
            "    \"SerialNumber\": \"\",\n"
            "    \"Volume\": 33,\n"
            "    \"WallThump\": false\n"
            "}\n")
                                     .arg(home);
        QCOMPARE(QString::fromUtf8(file.readAll()), expected);
        m_defaults = savedObject(m_path);
        // Every default key is written, 19 in all.
        QCOMPARE(m_defaults.size(), 19);
    }

    void loadFromJson_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QJsonObject>("changes"); // against the defaults, as saved again

        QTest::newRow("only_volume") << QByteArray("{\"Volume\": 50}") << QJsonObject{{"Volume", 50}};
        // A value of the wrong type reads as 0, not as the default 33.
        QTest::newRow("volume_as_text") << QByteArray("{\"Volume\": \"50\"}") << QJsonObject{{"Volume", 0}};
        // Integer keys take only whole numbers: 50.5 reads as 0.
        QTest::newRow("volume_with_fraction") << QByteArray("{\"Volume\": 50.5}") << QJsonObject{{"Volume", 0}};
        // 1e12 does not fit an int, so it reads as 0 too.
        QTest::newRow("palette_beyond_int") << QByteArray("{\"Palette\": 1e12}") << QJsonObject{{"Palette", 0}};
        QTest::newRow("whole_colour_range") << QByteArray("{\"ColorRange\": 40}") << QJsonObject{{"ColorRange", 40}};
        // ColorRange keeps fractions, unlike the integer keys.
        QTest::newRow("fractional_colour_range") << QByteArray("{\"ColorRange\": 25.5}")
                                                 << QJsonObject{{"ColorRange", 25.5}};
        QTest::newRow("colour_range_as_text") << QByteArray("{\"ColorRange\": \"40\"}")
                                              << QJsonObject{{"ColorRange", 0}};
        // A number is not a flag: both read as false, and Mute's false equals its default, so only
        // CloudEnabled changes.
        QTest::newRow("number_for_true_flag") << QByteArray("{\"CloudEnabled\": 1, \"Mute\": 1}")
                                              << QJsonObject{{"CloudEnabled", false}};
        // null reads as an empty text, which is the default, so nothing changes.
        QTest::newRow("institution_null") << QByteArray("{\"Institution\": null}") << QJsonObject{};
        // A Colormap of the wrong type is empty, which names no map: it takes its default.
        QTest::newRow("printer_as_number") << QByteArray("{\"Printer\": 5, \"Colormap\": 3}")
                                           << QJsonObject{};
        // Unknown keys are not saved back; only the known keys appear.
        QTest::newRow("extra_keys_dropped") << QByteArray("{\"Extra\": 1, \"Palette\": 2, \"FirstRun\": false}")
                                            << QJsonObject{{"Palette", 2}, {"FirstRun", false}};
        // Texts are kept verbatim, with spaces, '#' and '/'.
        QTest::newRow("every_text_field")
            << QByteArray("{\"Institution\": \"Gauteng_West#North_Clinic A\", \"SerialNumber\": \"PX_12\", \"OperatorName\": \"N. Dlamini\", \"Printer\": \"Ward B\", \"LoggingDirectory\": \"/srv/log\", \"OpenDirectory\": \"/o\", \"PrintDirectory\": \"/p\", \"Colormap\": \"viridis\"}")
            << QJsonObject{{"Institution", "Gauteng_West#North_Clinic A"}, {"SerialNumber", "PX_12"},
                           {"OperatorName", "N. Dlamini"}, {"Printer", "Ward B"}, {"LoggingDirectory", "/srv/log"},
                           {"OpenDirectory", "/o"}, {"PrintDirectory", "/p"}, {"Colormap", "viridis"}};
        QTest::newRow("every_flag_and_number")
            << QByteArray("{\"PlotType\": 1, \"BasicPlotStyle\": 1, \"Volume\": 0, \"Mute\": true, \"WallThump\": true, \"ResultHistoryVisible\": true, \"AdvancedUIVisible\": true}")
            << QJsonObject{{"PlotType", 1}, {"BasicPlotStyle", 1}, {"Volume", 0}, {"Mute", true},
                           {"WallThump", true}, {"ResultHistoryVisible", true}, {"AdvancedUIVisible", true}};
    }

    void loadFromJson()
    {
        QFETCH(QByteArray, content);
        QFETCH(QJsonObject, changes);
        // Fails rather than compare against nothing when firstStartWritesDefaults has not run
        // first.
        QVERIFY(!m_defaults.isEmpty());
        writeSettingsFile(content);
        {
            AppSettings settings(QStringLiteral("settings.json"));
        }
        QJsonObject expected = m_defaults;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            expected.insert(it.key(), it.value());
        // The whole object is compared, so a dropped or added key fails too.
        QCOMPARE(savedObject(m_path), expected);
        // A readable file is never set aside.
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".bad")));
    }

    // Every enumerated key over its range and just beyond: a value that names nothing takes
    // the key's default, as it is read and as it is saved again.
    void enumeratedKeysOutOfRangeTakeTheirDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QJsonValue>("read");
        // The highest valid value of each key; the loop adds one value below 0 and one above it,
        // so Palette -1 and 3 read 0 while 0, 1 and 2 are kept.
        const std::pair<const char*, int> lasts[] = {{"PlotType", 1}, {"BasicPlotStyle", 1}, {"Palette", 2}};
        for (const auto& [key, last] : lasts) {
            for (int value = -1; value <= last + 1; ++value)
                QTest::addRow("%s_%d", key, value)
                    << QString(key) << QJsonValue(value) << QJsonValue(value > last || value < 0 ? 0 : value);
            QTest::addRow("%s_largest", key) << QString(key) << QJsonValue(2147483647) << QJsonValue(0);
            QTest::addRow("%s_smallest", key) << QString(key) << QJsonValue(-2147483647 - 1) << QJsonValue(0);
        }
        QTest::newRow("PlotType_7") << "PlotType" << QJsonValue(7) << QJsonValue(0);
        QTest::newRow("BasicPlotStyle_-3") << "BasicPlotStyle" << QJsonValue(-3) << QJsonValue(0);
        for (const char* name : {"pink", "magma", "viridis", "hot", "parula", "inferno", "grey", "hotpink",
                                 "whitehot"})
            QTest::addRow("Colormap_%s", name) << "Colormap" << QJsonValue(name) << QJsonValue(name);
        // Names must match exactly: another case, another spelling, blanks and an empty name all
        // give the default grey.
        for (const char* name : {"jet", "", "Grey", "gray", " "})
            QTest::addRow("Colormap_unknown_%s", name) << "Colormap" << QJsonValue(name) << QJsonValue("grey");
        QTest::newRow("Colormap_null") << "Colormap" << QJsonValue(QJsonValue::Null) << QJsonValue("grey");
    }
    void enumeratedKeysOutOfRangeTakeTheirDefault()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonValue, read);
        writeSettingsFile(QJsonDocument(QJsonObject{{key, stored}}).toJson());
        {
            AppSettings settings(QStringLiteral("settings.json"));
            // Picks the loaded field for the row's key; every other key is Colormap.
            const QJsonValue field = key == "PlotType" ? QJsonValue(settings.plotType)
                : key == "BasicPlotStyle"              ? QJsonValue(settings.basicPlotStyle)
                : key == "Palette"                     ? QJsonValue(settings.palette)
                                                       : QJsonValue(settings.colormap);
            // First the value as loaded, then, after the destructor has saved, as stored.
            QCOMPARE(field, read);
        }
        QCOMPARE(savedObject(m_path).value(key), read);
    }

    // A relative logging directory lies inside the application data folder, never beside it
    // or above it; an absolute one is taken as it is.
    void dataFolderForTheLoggingDirectory_data()
    {
        QTest::addColumn<QString>("loggingDirectory");
        QTest::addColumn<QString>("underAppData"); // null: not under it
        QTest::addColumn<QString>("absolute");
        // Empty, blank, dot and climbing out all give the data folder itself; "" is empty but not
        // null, so it selects m_appData + "".
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("blank") << "   " << "" << "";
        QTest::newRow("relative") << "relative_dir" << "/relative_dir" << "";
        QTest::newRow("relative_with_slash") << "relative_dir/" << "/relative_dir" << "";
        QTest::newRow("dot_relative") << "./a/./b" << "/a/b" << "";
        QTest::newRow("climbs_back_in") << "a/../b" << "/b" << "";
        QTest::newRow("dot") << "." << "" << "";
        QTest::newRow("dot_dot") << ".." << "" << "";
        QTest::newRow("climbs_out") << "../x" << "" << "";
        QTest::newRow("climbs_out_deeper") << "a/../../x" << "" << "";
        // Leaving the folder and re-entering it by its own name is inside again.
        QTest::newRow("climbs_out_and_in") << "../Pelorian_v1/x" << "/x" << "";
        // A sibling whose name merely starts with the folder's name is outside; a plain
        // string-prefix test would take it for inside.
        QTest::newRow("sibling_with_same_start") << "../Pelorian_v1x" << "" << "";
        // Only an all-blank text counts as empty; a leading blank is kept in the name.
        QTest::newRow("leading_blank") << " x" << "/ x" << "";
        QTest::newRow("absolute") << "/srv/log" << QString() << "/srv/log";
        // An absolute path is returned unnormalised, dots and all.
        QTest::newRow("absolute_with_dots") << "/srv/../log" << QString() << "/srv/../log";
    }
    void dataFolderForTheLoggingDirectory()
    {
        QFETCH(QString, loggingDirectory);
        QFETCH(QString, underAppData);
        QFETCH(QString, absolute);
        // Only a null underAppData, QString() in the absolute rows, selects the absolute column.
        QCOMPARE(dataFolderFor(loggingDirectory), underAppData.isNull() ? absolute : m_appData + underAppData);
    }

    void damagedFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut off mid-file, a top-level array and an empty file: none of them is a JSON object.
        QTest::newRow("syntax_error") << QByteArray("{\"FirstRun\": false, \"CloudEnabled\": fa");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("truncated_to_nothing") << QByteArray();
    }

    void damagedFileIsKept()
    {
        QFETCH(QByteArray, content);
        writeSettingsFile(content);
        {
            // The warning naming the set-aside file must be expected before the constructor emits
            // it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings\\.json\\.bad")));
            AppSettings settings(QStringLiteral("settings.json"));
            // The defaults hold even though the cut-off text began with FirstRun false.
            QVERIFY(settings.firstRun);
            QVERIFY(settings.cloudEnabled);
        }
        QFile bad(m_path + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        // The set-aside copy keeps the exact original bytes.
        QCOMPARE(bad.readAll(), content);
        // A fresh default file takes its place.
        QCOMPARE(savedObject(m_path), m_defaults);

        // repeatEarlyWarnings is expected to emit the set-aside warning once more, so it is
        // expected again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings\\.json\\.bad")));
        repeatEarlyWarnings();
    }

    // The file names the clinic, the operator and the probe: owner-only from the start, also
    // where an older version left it and its folder readable by all; the folder is the owner's
    // alone.
    void storedFileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("first_start") << false;
        QTest::newRow("older_world_readable_file") << true;
    }

    void storedFileIsOwnerOnly()
    {
        QFETCH(bool, olderFile);
        if (olderFile) {
            // A file from an earlier start with only Institution set.
            writeSettingsFile("{\"Institution\": \"Old Clinic\"}");
            QVERIFY(QFile::setPermissions(m_path, QFile::Permissions(0x6644)));
        }
        {
            AppSettings settings(QStringLiteral("settings.json"));
            // Before any save (the first load writes a missing file).
            QCOMPARE(fileMode(m_path), QStringLiteral("0600"));
            QCOMPARE(fileMode(m_appData), QStringLiteral("0700"));
            // The older file's content is still read despite its wrong mode.
            QCOMPARE(settings.institution, olderFile ? QStringLiteral("Old Clinic") : QString());
            settings.institution = QStringLiteral("Bethany Clinic");
            settings.operatorName = QStringLiteral("A. Examiner");
            settings.serialNumber = QStringLiteral("PL-0042");
            QVERIFY(settings.save());
        }
        QCOMPARE(fileMode(m_appData), QStringLiteral("0700"));
        QCOMPARE(fileMode(m_path), QStringLiteral("0600"));
        const QJsonObject saved = savedObject(m_path);
        QCOMPARE(saved.value(QStringLiteral("Institution")).toString(),
                 QStringLiteral("Bethany Clinic"));
        QCOMPARE(saved.value(QStringLiteral("OperatorName")).toString(),
                 QStringLiteral("A. Examiner"));
        QCOMPARE(saved.value(QStringLiteral("SerialNumber")).toString(), QStringLiteral("PL-0042"));
        // Hidden files are listed too, so no temporary or backup file may be left beside the
        // settings.
        QCOMPARE(QDir(m_appData).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"settings.json"});
    }

    void failedSaveIsReported()
    {
        // Held by pointer, so the destructor's save can be triggered at a chosen point.
        auto settings = std::make_unique<AppSettings>(QStringLiteral("settings.json"));
        settings->volume = 80;
        // A folder in the file's place: nothing can be written there, not even by root.
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir().mkpath(m_path));
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral(
                "^Failed to open the settings file for writing: .*/settings\\.json$")));
        // The failure is reported both by the return value and by the critical message expected
        // above.
        QVERIFY(!settings->save());
        // rmdir succeeds only on the empty folder; the path is free again.
        QVERIFY(QDir().rmdir(m_path));

        settings->volume = 81;
        // A failed save does not stop a later one.
        QVERIFY(settings->save());
        settings->volume = 82;
        settings.reset(); // the destructor saves too
        // 82, not 81: the destructor saved the last value.
        QCOMPARE(savedObject(m_path).value(QStringLiteral("Volume")).toInt(), 82);
    }

    // An existing file that cannot be opened still holds the user's settings (cloud upload
    // off, first run done): it is set aside, or left alone when that fails, never replaced.
    void unreadableFileIsNeverWrittenOver_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::addColumn<bool>("setAsideBlocked");
        QTest::newRow("folder_in_place") << true << false;
        QTest::newRow("no_read_permission") << false << false;
        QTest::newRow("folder_in_place_set_aside_blocked") << true << true;
    }

    void unreadableFileIsNeverWrittenOver()
    {
        QFETCH(bool, folderInPlace);
        QFETCH(bool, setAsideBlocked);
        const QByteArray stored("{\"CloudEnabled\": false, \"FirstRun\": false, \"Volume\": 50}");
        if (folderInPlace) {
            // A non-empty folder stands where the file should be; its inner file holds the user's
            // settings.
            QVERIFY(QDir().mkpath(m_path));
            QFile inner(m_path + QStringLiteral("/inner"));
            QVERIFY(inner.open(QIODevice::WriteOnly));
            inner.write(stored);
        } else {
            writeSettingsFile(stored);
            QVERIFY(QFile::setPermissions(m_path, QFileDevice::WriteOwner));
            // A user such as root can read the file anyway, so the unreadable case cannot be set
            // up.
            if (QFile(m_path).open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission");
        }
        const QString badPath = m_path + QStringLiteral(".bad");
        if (setAsideBlocked) {
            // A non-empty folder at the .bad path makes setting aside fail.
            QVERIFY(QDir().mkpath(badPath + QStringLiteral("/taken")));
        }
        // The original ends up at .bad when it is set aside, or stays at settings.json when that
        // is blocked.
        const QString kept = setAsideBlocked ? m_path : badPath;
        // In the folder cases the bytes are in the inner file.
        const QString storedAt = folderInPlace ? kept + QStringLiteral("/inner") : kept;

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to open the settings file for reading:")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The settings file .*could not be read")));
        if (setAsideBlocked) {
            // Expected twice: once for the explicit save and once for the destructor's.
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not written over: .*settings\\.json$")));
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not written over: .*settings\\.json$")));
        }
        {
            AppSettings settings(QStringLiteral("settings.json"));
            // Defaults are used; the stored Volume 50 was never read.
            QCOMPARE(settings.volume, 33);
            settings.volume = 60;
            // Saving works only when the original was moved out of the way.
            QCOMPARE(settings.save(), !setAsideBlocked);
        }
        // Read permission is restored so that the kept original can be checked.
        QFile::setPermissions(storedAt, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile original(storedAt);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The user's original bytes survive unchanged.
        QCOMPARE(original.readAll(), stored);
        if (!setAsideBlocked)
            QCOMPARE(savedObject(m_path).value(QStringLiteral("Volume")).toInt(), 60);

        // The same read warning comes once more from repeatEarlyWarnings.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The settings file .*could not be read")));
        repeatEarlyWarnings();
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"

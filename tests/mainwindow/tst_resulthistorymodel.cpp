/*
 * Checks ResultHistoryModel, the table of stored results, and HistoryFilterProxy, which filters
 * and sorts it. Each test starts from a fresh database file in its own temporary directory,
 * holding four results for three patients. The model loads these rows from the database, and the
 * proxy sits on top sorted newest first. applyHistorySearch filters by a chosen column. Several
 * tests compare its rows and order against a plain QSortFilterProxyModel using a wildcard filter.
 * Others reload the model after database changes or after a failing query.
 */
#include "database/peloriandatabase.h"
#include "mainwindow/historyfilterproxy.h"
#include "mainwindow/resulthistorymodel.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One fixture result. The patient fields repeat on every result of that patient, and init adds
// each folder's patient only once.
struct StoredResult {
    const char* folder;
    const char* name;
    const char* surname;
    QDate date;
    QTime time;
    const char* file;
};

// Three patients; two results on one day, so that the time decides their order.
const StoredResult kResults[] = {
    {"F001", "Anna", "Smith", QDate(2024, 3, 5), QTime(10, 15), "F001_20240305_101500.wav"},
    {"F001", "Anna", "Smith", QDate(2024, 4, 2), QTime(8, 30), "F001_20240402_083000.wav"},
    {"F002", "Bea", "SMITS", QDate(2024, 4, 2), QTime(14, 5), "F002_20240402_140500.wav"},
    {"F003", "Cleo", "Goldsmith", QDate(2024, 1, 20), QTime(9, 0), "F003_20240120_090000.wav"},
};

} // namespace

class TestResultHistoryModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsEveryResultWithItsColumns();
    void newestFirstByDateAndTime();
    void search_data();
    void search();
    void searchTypeAloneDoesNotRefilter();
    void filterAndSortSurviveAReload();
    void sameRowsAsThePlainWildcardFilter_data();
    void sameRowsAsThePlainWildcardFilter();
    void sameOrderAsThePlainSort_data();
    void sameOrderAsThePlainSort();
    void searchFollowsTheDatabase_data();
    void searchFollowsTheDatabase();
    void failingQueryLeavesItEmpty();

private:
    QStringList surnames() const;
    static QList<int> resultIds(const QAbstractItemModel& rows);
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PelorianDatabase> db;
    std::unique_ptr<ResultHistoryModel> model;
    std::unique_ptr<HistoryFilterProxy> proxy;
};

void TestResultHistoryModel::initTestCase()
{
    // The key variable is set once, before init opens any database file.
    qputenv("PELORIAN_DATABASE_KEY", "tstkeyab");
}

void TestResultHistoryModel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Each test gets a new file in a new directory, and the schema upgrade must succeed before any
    // rows are added.
    db = std::make_unique<PelorianDatabase>(dir->filePath(QStringLiteral("pelorian.sqlite3")));
    QVERIFY(db->upgrade());
    // Maps each folder to its patient id, so the two F001 results share one patient.
    QMap<QString, int> patients;
    for (const StoredResult& r : kResults) {
        const QString folder = QString::fromLatin1(r.folder);
        if (!patients.contains(folder)) {
            const AddResult p = db->addPatient(folder, QString::fromLatin1(r.name), QString::fromLatin1(r.surname),
                                               QDate(1990, 1, 1), QString(), QString(), 0);
            QVERIFY2(p.success, qPrintable(p.message));
            patients[folder] = p.id;
        }
        // A session is reused for the same patient and date. kInvalidId means none exists yet, so
        // F001's two dates get two sessions.
        int session = db->getSessionId(patients[folder], r.date);
        if (session == DopplerDatabase::kInvalidId) {
            const AddResult s = db->addSession(patients[folder], r.date, QDate(), QStringLiteral("N/A"), 0.0);
            QVERIFY2(s.success, qPrintable(s.message));
            session = s.id;
        }
        // Every fixture result is stored with an RI of 0.61, which the test of the hidden RI
        // column relies on.
        const AddResult a = db->addResult(session, QString::fromLatin1(r.file), r.time, 0.61, 1.1, 2.6, 140,
                                          QString(), -1, QString(), QString(), QString(), QString(), 4.0, 0.0);
        QVERIFY2(a.success, qPrintable(a.message));
    }
    model = std::make_unique<ResultHistoryModel>(db.get());
    model->refresh();
    proxy = std::make_unique<HistoryFilterProxy>();
    proxy->setSourceModel(model.get());
    // The proxy starts with the window's default order: date and time, newest first.
    proxy->sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
}

void TestResultHistoryModel::cleanup()
{
    // Teardown runs in reverse order of use: the proxy reads the model, and the model reads the
    // database. The default connection is removed only after the database object is gone, so the
    // next init can open it afresh.
    proxy.reset();
    model.reset();
    db.reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

// Lists the proxy's rows as "Surname@hh:mm". mid(11, 5) takes the time from the "yyyy-MM-dd
// hh:mm:ss" text, so "2024-01-20 09:00:00" gives "09:00".
QStringList TestResultHistoryModel::surnames() const
{
    QStringList names;
    for (int row = 0; row < proxy->rowCount(); ++row)
        names << proxy->index(row, ResultHistoryModel::Surname).data().toString() + QLatin1Char('@')
                     + proxy->index(row, ResultHistoryModel::DateTime).data().toString().mid(11, 5);
    return names;
}

void TestResultHistoryModel::loadsEveryResultWithItsColumns()
{
    // Four stored results give four rows, each with nine columns.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 9);
    const QStringList headers = {"Patient ID", "Session ID", "Result ID", "Name", "Surname",
                                 "Date Time", "Filename", "Folder", "RI"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers.at(c));
    const int row = proxy->rowCount() - 1; // the oldest: Goldsmith, 2024-01-20
    const auto cell = [&](int column) { return proxy->index(row, column).data(); };
    const int resultId = cell(ResultHistoryModel::ResultId).toInt();
    // The result id read from the view is looked up in the database, which ties the row to the
    // stored record.
    const QVariantMap stored = db->getResult(resultId);
    QCOMPARE(stored.value("filename").toString(), QStringLiteral("F003_20240120_090000.wav"));
    QCOMPARE(cell(ResultHistoryModel::DateTime).toString(), QStringLiteral("2024-01-20 09:00:00"));
    QCOMPARE(cell(ResultHistoryModel::FileName).toString(), QStringLiteral("F003_20240120_090000.wav"));
    QCOMPARE(cell(ResultHistoryModel::Folder).toString(), QStringLiteral("F003"));
    QCOMPARE(cell(ResultHistoryModel::Name).toString(), QStringLiteral("Cleo"));
    QCOMPARE(cell(ResultHistoryModel::ResistanceIndex).toDouble(), 0.61);
    // The row's session must belong to the patient shown in the PatientId column.
    QCOMPARE(db->getSession(cell(ResultHistoryModel::SessionId).toInt()).value("patient_id").toInt(),
             cell(ResultHistoryModel::PatientId).toInt());
}

// Result ids in view order, so two models can be compared row by row.
QList<int> TestResultHistoryModel::resultIds(const QAbstractItemModel& rows)
{
    QList<int> ids;
    for (int row = 0; row < rows.rowCount(); ++row)
        ids << rows.index(row, ResultHistoryModel::ResultId).data().toInt();
    return ids;
}

void TestResultHistoryModel::newestFirstByDateAndTime()
{
    // SMITS 14:05 and Smith 08:30 fall on the same day, so the later time comes first. Smith on
    // 2024-03-05 follows, and Goldsmith on 2024-01-20 comes last.
    QCOMPARE(surnames(), QStringList({"SMITS@14:05", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"}));
}

void TestResultHistoryModel::search_data()
{
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    const QStringList all = {"SMITS@14:05", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"};
    // Matching is case-insensitive and can hit anywhere in the text: "smi" also matches Goldsmith.
    // The type numbers follow the row names: 0 any, 1 name, 2 surname, 3 folder, 4 date.
    QTest::newRow("surname_any_case") << 2 << "smi" << all;
    // "*" spans any run of characters but still needs an "h" after "smi", which SMITS lacks.
    QTest::newRow("surname_wildcard_star") << 2 << "smi*h" << QStringList{"Smith@08:30", "Smith@10:15", "Goldsmith@09:00"};
    QTest::newRow("surname_wildcard_one") << 2 << "sm?ts" << QStringList{"SMITS@14:05"};
    QTest::newRow("surname_set") << 2 << "smit[sx]" << QStringList{"SMITS@14:05"};
    QTest::newRow("name") << 1 << "ANN" << QStringList{"Smith@08:30", "Smith@10:15"};
    QTest::newRow("name_ignores_surname") << 1 << "smith" << QStringList{};
    QTest::newRow("folder") << 3 << "f002" << QStringList{"SMITS@14:05"};
    QTest::newRow("date") << 4 << "2024-04" << QStringList{"SMITS@14:05", "Smith@08:30"};
    // The date search matches the full date-time text, so a part of the date plus the hour narrows
    // it to the 14:05 result.
    QTest::newRow("date_with_time") << 4 << "04-02 14" << QStringList{"SMITS@14:05"};
    // Any-column search also reads columns the window does not show, such as the file name and
    // folder.
    QTest::newRow("any_finds_hidden_file_name") << 0 << "20240120_09" << QStringList{"Goldsmith@09:00"};
    QTest::newRow("any_finds_hidden_folder") << 0 << "F001" << QStringList{"Smith@08:30", "Smith@10:15"};
    // A type number outside the known ones searches like type 0.
    QTest::newRow("unknown_type_is_any") << 7 << "Cleo" << QStringList{"Goldsmith@09:00"};
    QTest::newRow("empty_keeps_all") << 2 << "" << all;
    QTest::newRow("nothing_matches") << 0 << "zz" << QStringList{};
}

void TestResultHistoryModel::search()
{
    QFETCH(int, searchType);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    applyHistorySearch(*proxy, searchType, text);
    QCOMPARE(surnames(), rows);
}

void TestResultHistoryModel::searchTypeAloneDoesNotRefilter()
{
    // "anna" matches the two F001 results by name.
    applyHistorySearch(*proxy, 1, QStringLiteral("anna"));
    QCOMPARE(proxy->rowCount(), 2);
    // Only the next text change applies another type; clearing shows every row in order.
    applyHistorySearch(*proxy, 2, QStringLiteral("anna"));
    QCOMPARE(proxy->rowCount(), 0);
    applyHistorySearch(*proxy, 2, QString());
    QCOMPARE(surnames(), QStringList({"SMITS@14:05", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"}));
}

void TestResultHistoryModel::filterAndSortSurviveAReload()
{
    // The filter and the sort are set before the reload; both must still apply afterwards.
    applyHistorySearch(*proxy, 2, QStringLiteral("smith"));
    // Patient 1 is F001, the first patient added. The new result at 23:59:59 on its 2024-04-02
    // session must come first among the matches.
    const AddResult a = db->addResult(db->getSessionId(1, QDate(2024, 4, 2)), QStringLiteral("F001_late.wav"),
                                      QTime(23, 59, 59), 0.5, 1, 2, 140, QString(), -1, QString(), QString(),
                                      QString(), QString(), 4.0, 0.0);
    QVERIFY(a.success);
    model->refresh();
    QCOMPARE(surnames(), QStringList({"Smith@23:59", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"}));
}

void TestResultHistoryModel::sameRowsAsThePlainWildcardFilter_data()
{
    QTest::addColumn<int>("searchType");
    QTest::newRow("any") << 0;
    QTest::newRow("name") << 1;
    QTest::newRow("surname") << 2;
    QTest::newRow("folder") << 3;
    QTest::newRow("date") << 4;
}

// The search keeps exactly the rows that the proxy's own wildcard filter, reading every cell
// per keystroke, kept before: texts with the pattern's own characters, with characters a
// regular expression would read as operators, and "0.61", the hidden RI column's text.
void TestResultHistoryModel::sameRowsAsThePlainWildcardFilter()
{
    QFETCH(int, searchType);
    // The reference proxy uses the same sort, the same case rule and the key column that
    // historySearchColumn picks for the type.
    QSortFilterProxyModel plain;
    plain.setSourceModel(model.get());
    plain.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    plain.setFilterCaseSensitivity(Qt::CaseInsensitive);
    plain.setFilterKeyColumn(historySearchColumn(searchType));
    // The texts are applied one after another to the same two proxies, as keystrokes would be, so
    // each step also checks the change from the previous filter.
    for (const char* text :
         {"smi",      "SMI*H", "s?it", "[gs]m", "[!s]mith", "*",       "?",    "[",
          "]",        "\\",    "a.b",  "(",     "ann|bea",  "f00[12]", "0.61", "2024-04-02 14",
          "09:00:00", "^S",    "h$",   ""}) {
        plain.setFilterWildcard(QString::fromLatin1(text));
        applyHistorySearch(*proxy, searchType, QString::fromLatin1(text));
        QVERIFY2(resultIds(*proxy) == resultIds(plain), text);
    }
}

void TestResultHistoryModel::sameOrderAsThePlainSort_data()
{
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("ascending") << Qt::AscendingOrder;
    QTest::newRow("descending") << Qt::DescendingOrder;
}

// A click on a header sorts by that column: texts as texts (case-sensitive, so SMITS before
// Smith), ids and the RI as numbers, also while a search brings rows back.
void TestResultHistoryModel::sameOrderAsThePlainSort()
{
    // Two more results are added on Cleo's session, at 09:09 and 09:12. As text "12" sorts before
    // "9", so a text sort of the RI column would differ from the reference.
    QFETCH(Qt::SortOrder, order);
    // RIs of 9 and 12 order differently as numbers and as texts.
    for (double ri : {9.0, 12.0})
        QVERIFY(db->addResult(db->getSessionId(3, QDate(2024, 1, 20)),
                              QStringLiteral("F003_%1.wav").arg(ri), QTime(9, int(ri)), ri, 1, 2,
                              140, QString(), -1, QString(), QString(), QString(), QString(), 4.0,
                              0.0)
                    .success);
    model->refresh();
    QSortFilterProxyModel plain;
    plain.setSourceModel(model.get());
    plain.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    plain.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Every column is sorted in turn, both on the reference and on the proxy under test.
    for (int column = 0; column < model->columnCount(); ++column) {
        // Equal keys keep the order the rows had, so both go through the same steps.
        for (QString text : {QStringLiteral("zz"), QString()}) {
            plain.setFilterWildcard(text);
            applyHistorySearch(*proxy, 0, text);
        }
        // Sorting happens between two filter passes, so the order is checked after a search hides
        // every row and then brings them back.
        plain.sort(column, order);
        proxy->sort(column, order);
        for (QString text : {QStringLiteral("zz"), QString()}) {
            plain.setFilterWildcard(text);
            applyHistorySearch(*proxy, 0, text);
        }
        // The column number is the failure message.
        QVERIFY2(resultIds(*proxy) == resultIds(plain), qPrintable(QString::number(column)));
    }
}

void TestResultHistoryModel::searchFollowsTheDatabase_data()
{
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    // A new result on F001 at 23:59:59 matches "smit" and becomes the newest row.
    QTest::newRow("result_added_matches")
        << 2 << "smit"
        << "add"
        << QStringList{"Smith@23:59", "SMITS@14:05", "Smith@08:30", "Smith@10:15",
                       "Goldsmith@09:00"};
    // The new file name contains "late", which only the any-column search can see.
    QTest::newRow("result_added_by_file_name") << 0 << "late"
                                               << "add" << QStringList{"Smith@23:59"};
    QTest::newRow("result_deleted")
        << 2 << "smit"
        << "delete" << QStringList{"Smith@08:30", "Smith@10:15", "Goldsmith@09:00"};
    // After the surname changes to JONES, the earlier "smits" search no longer finds the row.
    QTest::newRow("patient_renamed_leaves") << 2 << "smits"
                                            << "rename" << QStringList{};
    QTest::newRow("patient_renamed_found") << 0 << "jones"
                                           << "rename" << QStringList{"JONES@14:05"};
}

// The window reloads the history on the database's change signals; the search typed before
// applies to the rows as they are after the reload.
void TestResultHistoryModel::searchFollowsTheDatabase()
{
    QFETCH(int, searchType);
    QFETCH(QString, text);
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    // The model is the receiver context, so these connections end when the model is destroyed at
    // cleanup.
    for (auto signal : {&DopplerDatabase::resultAdded, &DopplerDatabase::resultDeleted,
                        &DopplerDatabase::patientUpdated})
        connect(db.get(), signal, model.get(), [this] { model->refresh(); });
    applyHistorySearch(*proxy, searchType, text);
    // The session of patient 2, F002, on 2024-04-02, which holds the SMITS result.
    const int smits = db->getSessionId(2, QDate(2024, 4, 2));
    if (change == QLatin1String("add")) {
        QVERIFY(db->addResult(db->getSessionId(1, QDate(2024, 4, 2)),
                              QStringLiteral("F001_late.wav"), QTime(23, 59, 59), 0.5, 1, 2, 140,
                              QString(), -1, QString(), QString(), QString(), QString(), 4.0, 0.0)
                    .success);
    } else if (change == QLatin1String("delete")) {
        // The fixture keeps no result ids, so the id to delete is read straight from the result
        // table.
        QSqlQuery query(db->database());
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM result WHERE session_id = %1").arg(smits))
                && query.next());
        QVERIFY(db->deleteResult(query.value(0).toInt()));
    } else {
        // Only the surname changes; folder, name and date of birth stay as the fixture stored
        // them.
        QVERIFY(db->updatePatient(2, QStringLiteral("F002"), QStringLiteral("Bea"),
                                  QStringLiteral("JONES"), QDate(1990, 1, 1), QString(), QString(),
                                  0)
                    .success);
    }
    QCOMPARE(surnames(), rows);
    // Cleared, every row is back in order.
    applyHistorySearch(*proxy, searchType, QString());
    // With the search cleared, the proxy shows every row the model holds after the change.
    QCOMPARE(proxy->rowCount(), model->rowCount());
}

void TestResultHistoryModel::failingQueryLeavesItEmpty()
{
    // The new file has not been upgraded, so the model's query fails on it. The refresh must leave
    // no rows rather than keep the old ones.
    QVERIFY(db->changeDatabase(dir->filePath(QStringLiteral("unversioned.sqlite3"))));
    model->refresh();
    QCOMPARE(model->rowCount(), 0);
}

// QTEST_MAIN creates an application object before the tests run, which Qt's SQL driver plugins
// need.
QTEST_MAIN(TestResultHistoryModel)
#include "tst_resulthistorymodel.moc"

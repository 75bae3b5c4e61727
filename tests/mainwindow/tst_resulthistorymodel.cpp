#include "database/peloriandatabase.h"
#include "mainwindow/resulthistorymodel.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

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
    void failingQueryLeavesItEmpty();

private:
    QStringList surnames() const;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PelorianDatabase> db;
    std::unique_ptr<ResultHistoryModel> model;
    std::unique_ptr<QSortFilterProxyModel> proxy;
};

void TestResultHistoryModel::initTestCase()
{
    qputenv("PELORIAN_DATABASE_KEY", "tstkeyab");
}

void TestResultHistoryModel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    db = std::make_unique<PelorianDatabase>(dir->filePath(QStringLiteral("pelorian.sqlite3")));
    QVERIFY(db->upgrade());
    QMap<QString, int> patients;
    for (const StoredResult& r : kResults) {
        const QString folder = QString::fromLatin1(r.folder);
        if (!patients.contains(folder)) {
            const AddResult p = db->addPatient(folder, QString::fromLatin1(r.name), QString::fromLatin1(r.surname),
                                               QDate(1990, 1, 1), QString(), QString(), 0);
            QVERIFY2(p.success, qPrintable(p.message));
            patients[folder] = p.id;
        }
        int session = db->getSessionId(patients[folder], r.date);
        if (session == DopplerDatabase::kInvalidId) {
            const AddResult s = db->addSession(patients[folder], r.date, QDate(), QStringLiteral("N/A"), 0.0);
            QVERIFY2(s.success, qPrintable(s.message));
            session = s.id;
        }
        const AddResult a = db->addResult(session, QString::fromLatin1(r.file), r.time, 0.61, 1.1, 2.6, 140,
                                          QString(), -1, QString(), QString(), QString(), QString(), 4.0, 0.0);
        QVERIFY2(a.success, qPrintable(a.message));
    }
    model = std::make_unique<ResultHistoryModel>(db.get());
    model->refresh();
    proxy = std::make_unique<QSortFilterProxyModel>();
    proxy->setSourceModel(model.get());
    proxy->sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
}

void TestResultHistoryModel::cleanup()
{
    proxy.reset();
    model.reset();
    db.reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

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
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 9);
    const QStringList headers = {"Patient ID", "Session ID", "Result ID", "Name", "Surname",
                                 "Date Time", "Filename", "Folder", "RI"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers.at(c));
    const int row = proxy->rowCount() - 1; // the oldest: Goldsmith, 2024-01-20
    const auto cell = [&](int column) { return proxy->index(row, column).data(); };
    const int resultId = cell(ResultHistoryModel::ResultId).toInt();
    const QVariantMap stored = db->getResult(resultId);
    QCOMPARE(stored.value("filename").toString(), QStringLiteral("F003_20240120_090000.wav"));
    QCOMPARE(cell(ResultHistoryModel::DateTime).toString(), QStringLiteral("2024-01-20 09:00:00"));
    QCOMPARE(cell(ResultHistoryModel::FileName).toString(), QStringLiteral("F003_20240120_090000.wav"));
    QCOMPARE(cell(ResultHistoryModel::Folder).toString(), QStringLiteral("F003"));
    QCOMPARE(cell(ResultHistoryModel::Name).toString(), QStringLiteral("Cleo"));
    QCOMPARE(cell(ResultHistoryModel::ResistanceIndex).toDouble(), 0.61);
    QCOMPARE(db->getSession(cell(ResultHistoryModel::SessionId).toInt()).value("patient_id").toInt(),
             cell(ResultHistoryModel::PatientId).toInt());
}

void TestResultHistoryModel::newestFirstByDateAndTime()
{
    QCOMPARE(surnames(), QStringList({"SMITS@14:05", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"}));
}

void TestResultHistoryModel::search_data()
{
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    const QStringList all = {"SMITS@14:05", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"};
    QTest::newRow("surname_any_case") << 2 << "smi" << all;
    QTest::newRow("surname_wildcard_star") << 2 << "smi*h" << QStringList{"Smith@08:30", "Smith@10:15", "Goldsmith@09:00"};
    QTest::newRow("surname_wildcard_one") << 2 << "sm?ts" << QStringList{"SMITS@14:05"};
    QTest::newRow("surname_set") << 2 << "smit[sx]" << QStringList{"SMITS@14:05"};
    QTest::newRow("name") << 1 << "ANN" << QStringList{"Smith@08:30", "Smith@10:15"};
    QTest::newRow("name_ignores_surname") << 1 << "smith" << QStringList{};
    QTest::newRow("folder") << 3 << "f002" << QStringList{"SMITS@14:05"};
    QTest::newRow("date") << 4 << "2024-04" << QStringList{"SMITS@14:05", "Smith@08:30"};
    QTest::newRow("date_with_time") << 4 << "04-02 14" << QStringList{"SMITS@14:05"};
    QTest::newRow("any_finds_hidden_file_name") << 0 << "20240120_09" << QStringList{"Goldsmith@09:00"};
    QTest::newRow("any_finds_hidden_folder") << 0 << "F001" << QStringList{"Smith@08:30", "Smith@10:15"};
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
    applyHistorySearch(*proxy, 2, QStringLiteral("smith"));
    const AddResult a = db->addResult(db->getSessionId(1, QDate(2024, 4, 2)), QStringLiteral("F001_late.wav"),
                                      QTime(23, 59, 59), 0.5, 1, 2, 140, QString(), -1, QString(), QString(),
                                      QString(), QString(), 4.0, 0.0);
    QVERIFY(a.success);
    model->refresh();
    QCOMPARE(surnames(), QStringList({"Smith@23:59", "Smith@08:30", "Smith@10:15", "Goldsmith@09:00"}));
}

void TestResultHistoryModel::failingQueryLeavesItEmpty()
{
    QVERIFY(db->changeDatabase(dir->filePath(QStringLiteral("unversioned.sqlite3"))));
    model->refresh();
    QCOMPARE(model->rowCount(), 0);
}

QTEST_MAIN(TestResultHistoryModel)
#include "tst_resulthistorymodel.moc"

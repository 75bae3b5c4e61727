#include "mainwindow/mainwindow.h"

#include "app/startup.h"
#include "resources/pelorianresources.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The window offscreen, on settings prepared in the test-mode application data folder:
// an institution is set and the first run is over, so the start-up sequence only tries
// the probe.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir logDir;

    void writeSettings(const QJsonObject& changes)
    {
        QJsonObject object{{"FirstRun", false},
                           {"Institution", "Gauteng,Tshwane,Clinic A"},
                           {"CloudEnabled", false},
                           {"LoggingDirectory", logDir.path()}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        QFile file(folder + "/settings.json");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
    }

    static QString state(MainWindow& window)
    {
        return window.findChild<QLabel*>("lblCurrentState")->text();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("NOLU");
        QCoreApplication::setApplicationName("Pelorian_v1");
        initPelorianResources();
        registerDoubleMapMetaType();
        QVERIFY(logDir.isValid());
    }

    void init() { writeSettings({}); }

    void constructionLoadsTheSettingsAndKeepsTheStyle()
    {
        const AppStyle style = makeGreenStyle();
        MainWindow window(style);
        QCOMPARE(window.style().name, style.name);
        QCOMPARE(window.loggingDirectory(), logDir.path());
    }

    void initialiseEntersStartup()
    {
        MainWindow window(AppStyle{});
        window.initialise();
        QTRY_COMPARE(state(window), QStringLiteral("Startup"));
        QVERIFY(!window.findChild<QAbstractButton*>("btnSave")->isEnabled());
        QVERIFY(!window.findChild<QAbstractButton*>("btnPlay")->isEnabled());
        QVERIFY(!window.findChild<QAbstractButton*>("btnPrint")->isEnabled());
        QCOMPARE(window.findChild<QLabel*>("lblAddInfo")->text(),
                 QStringLiteral("Connect probe, select a patient & record"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

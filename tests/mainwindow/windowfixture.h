#pragma once
// A main window over a private home folder: its settings, database and recordings live in a
// temporary application data folder, its questions go to a scripted prompter, and opening a
// file with the desktop is only recorded.

#include "mainwindow/mainwindow.h"
#include "tests/support/scriptedprompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

/// Receives what the window opens with the desktop (manuals, workbooks, the nomogram tool).
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

class WindowFixture
{
public:
    QTemporaryDir home;
    ScriptedPrompter prompter;
    OpenedUrls opened;
    std::unique_ptr<MainWindow> window;

    /// The settings the window starts with, beside the defaults; Institution is set, so that
    /// start-up does not ask for it, and the first-run set-up is done.
    QJsonObject settings{{"Institution", "Western_Central#North_Clinic"},
                         {"OperatorName", "Sister A"},
                         {"FirstRun", false},
                         {"CloudEnabled", false}};

    /// `ownPlatform`: the stand-in platform's devices live in the private home too; a test
    /// with a simulated probe keeps the folder it registered the probe in.
    explicit WindowFixture(bool ownPlatform = true)
    {
        qputenv("HOME", home.path().toUtf8());
        if (ownPlatform) {
            QDir().mkpath(home.filePath(QStringLiteral("platform")));
            qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(home.filePath(QStringLiteral("platform"))));
        }
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    ~WindowFixture()
    {
        close();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    static QString dataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    static QString audioFilesDir() { return dataDir() + QStringLiteral("/AudioFiles"); }
    static QString settingsPath() { return dataDir() + QStringLiteral("/settings.json"); }

    /// Writes the settings, builds and initialises the window and lets its start-up run.
    MainWindow& open()
    {
        QDir().mkpath(dataDir());
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(settings).toJson());
        file.close();
        window = std::make_unique<MainWindow>(makeBlueStyle());
        window->setPrompter(prompter);
        window->initialise();
        window->show();
        QTest::qWait(300);
        return *window;
    }

    /// Destroys the window (which saves its settings) and the database connection.
    void close()
    {
        window.reset();
        QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    }

    /// The saved settings file.
    static QJsonObject savedSettings()
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    template <typename T>
    T* widget(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QString state() const { return widget<QLabel>("lblCurrentState")->text(); }

    /// Calls a slot of the window by name, private ones included.
    template <typename... Args>
    bool call(const char* slot, Args... args) const
    {
        return QMetaObject::invokeMethod(window.get(), slot, Qt::DirectConnection, args...);
    }
};

#pragma once

#include "app/appstyle.h"
#include "app/messagelog.h"
#include "app/pelorianapplication.h"
#include "app/singleinstance.h"
#include "app/styleimagecache.h"
#include "app/stylesheet.h"
#include "resources/pelorianresources.h"

#include <QIcon>
#include <QPalette>
#include <QStandardPaths>
#include <QString>

#include <exception>

/// The program's start-up and its fatal-error path. The real program runs
/// startPelorian<MainWindow>(argc, argv); tests run the same sequence with a stand-in.
/// A Window offers: Window(AppStyle, QWidget* parent), initialise(), loggingDirectory(),
/// setVersion(QString), style() -> AppStyle, and QWidget's setWindowIcon, setStyleSheet, show.
/// GUI thread only.

/// "1.14.0.250404": the application version, logged at start-up.
QString appVersion();

/// "1.14.0": the version the main window shows in its title.
QString windowVersion();

/// Sets the application version, the organisation "NOLU" and the application name
/// "Pelorian_v1"; the application data location follows from the last two.
void nameApplication(QCoreApplication& application);

/// Registers the cross-thread type doubleMap under the name "doubleMap" (once); its id.
int registerDoubleMapMetaType();

/// Logs the version line and the start-up time line.
void logStartUp();

/// Qt's palette generated from the style's background as button colour, with Text and
/// WindowText of every colour group in the style's text colour.
QPalette applicationPalette(const AppStyle& style);

/// Logs "Exception caught in main: <message>" as critical, returns the application palette
/// to the widget style's standard one and shows the modal "Error!!" box.
void showFatalError(const QString& message);

/// Takes the one running copy for this start (a restarted copy waits for the copy that
/// started it to end). When another copy runs, asks it to show its window, or tells the user that
/// Pelorian is already running when it does not answer, and returns false. Where no lock can
/// keep a second copy out, tells the user why Pelorian cannot start and returns false.
bool claimSingleInstance(SingleInstance& instance);

/// Restores the window from the task bar, raises and activates it.
void bringToFront(QWidget& window);

/// `main` from the construction of the window on, inside the guard that turns any
/// exception (also one escaping an event handler) into the fatal-error box. Returns the
/// event loop's exit code, or 1 after an exception. Every object built here is destroyed
/// before the box shows, the recoloured style-sheet images with their folder included.
template <class Window>
int runMainWindow(PelorianApplication& application, SingleInstance& instance)
{
    try {
        registerDoubleMapMetaType();
        Window window(AppStyle(), nullptr);
        QObject::connect(&instance, &SingleInstance::showRequested, &window,
                         [&window] { bringToFront(window); });
        openLogFile(logFile(), window.loggingDirectory());
        repeatEarlyWarnings();
        logStartUp();
        window.initialise();
        window.setWindowIcon(QIcon(QStringLiteral(":/images/pelorian.ico")));
        window.setVersion(windowVersion());
        const AppStyle style = window.style();
        application.setPalette(applicationPalette(style));
        StyleImageCache images;
        const QString sheet = prepareStyleSheet(style, images);
        if (!sheet.isNull())
            window.setStyleSheet(sheet);
        window.show();
        // An event handler may already have failed in a call that sent its event directly.
        application.rethrowPendingException();
        const int exitCode = application.exec();
        application.rethrowPendingException();
        return exitCode;
    } catch (const std::exception& error) {
        showFatalError(QString::fromUtf8(error.what()));
    } catch (...) {
        showFatalError(QStringLiteral("Unknown"));
    }
    return 1;
}

/// The whole of `main`: the message handler first, then the application object, its
/// version and names, the claim of the one running copy (held until the window is gone),
/// then runMainWindow.
template <class Window>
int startPelorian(int& argc, char** argv)
{
    qInstallMessageHandler(messageHandler);
    initPelorianResources();
    PelorianApplication application(argc, argv);
    nameApplication(application);
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!claimSingleInstance(instance))
        return 0;
    return runMainWindow<Window>(application, instance);
}

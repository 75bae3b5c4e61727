/*
 * Start-up helpers that the header's runMainWindow and startPelorian templates call in turn:
 * naming the application, registering the map type, claiming the single running copy, logging the
 * start, building the palette and showing the fatal-error box. Every message to the user goes
 * through Prompter::standard(), because no main window exists yet when these run.
 */
#include "app/programstart.h"

#include "app/prompter.h"
#include "signal/clock.h"
#include "signal/doublemap.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QStyle>
#include <QTime>
#include <QWidget>

QString appVersion()
{
    // The four numbers joined by dots; windowVersion below gives only the first three.
    return QStringLiteral("%1.%2.%3.%4").arg(1).arg(14).arg(0).arg(250404);
}

QString windowVersion()
{
    return QStringLiteral("%1.%2.%3").arg(1).arg(14).arg(0);
}

void nameApplication(QCoreApplication& application)
{
    // The organisation and application names decide QStandardPaths' AppDataLocation, which
    // startPelorian reads for the lock folder, so this must run before SingleInstance is built.
    application.setApplicationVersion(appVersion());
    application.setOrganizationName(QStringLiteral("NOLU"));
    application.setApplicationName(QStringLiteral("Pelorian_v%1").arg(1));
}

int registerDoubleMapMetaType()
{
    // qRegisterMetaType also registers the associative-iterable view of the std::map.
    static const int id = qRegisterMetaType<doubleMap>("doubleMap");
    // The function-local static registers on the first call only; later calls return the same id.
    return id;
}

bool claimSingleInstance(SingleInstance& instance)
{
    // restartedFrom() reads and clears the restart variable, so only this first claim waits for
    // the copy that restarted this one.
    switch (instance.claim(SingleInstance::restartedFrom())) {
    case SingleInstance::Claim::Taken:
        return true;
    case SingleInstance::Claim::HeldByRunningCopy:
        qInfo().noquote() << "Pelorian is already running.";
        // Waits up to 5000 ms for the running copy to answer; the user is told only when it does
        // not answer.
        if (!instance.askRunningCopyToShow(5000)) {
            Prompter::standard().information(nullptr, QStringLiteral("Pelorian"),
                                             QStringLiteral("Pelorian is already running."));
        }
        // Both ways end this start, and startPelorian then returns 0.
        return false;
    // Falls through to the explanation below the switch.
    case SingleInstance::Claim::CannotBeTaken:
        break;
    }
    // Unguarded, a second copy could open the same database and settle the recordings that the
    // first is still saving.
    const QString text =
        QStringLiteral("Pelorian cannot start: it cannot make sure that it runs only once, "
                       "because its folder %1 is not yours alone or holds a lock file of another "
                       "user.\nPlease ask the administrator to give this folder to your user only.")
            .arg(QDir::toNativeSeparators(instance.folder()));
    qCritical().noquote() << text;
    Prompter::standard().warning(nullptr, QStringLiteral("Pelorian"), text);
    return false;
}

void bringToFront(QWidget& window)
{
    qInfo().noquote() << "A second start brought the window to the front.";
    // Clears only the minimised bit, so a maximised or full-screen state is kept.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    QApplication::alert(&window);
}

void logStartUp()
{
    qInfo().noquote() << "App version: " << appVersion();
    qInfo().noquote() << "App started up at" << QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) << "on"
                      << currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QPalette applicationPalette(const AppStyle& style)
{
    // Qt derives the whole palette from this one colour, used as the button colour.
    QPalette palette(style.background);
    const QBrush text(style.text, Qt::SolidPattern);
    // Setting all three colour groups keeps the text colour the same in inactive windows and
    // disabled widgets.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Text, text);
        palette.setBrush(group, QPalette::WindowText, text);
    }
    return palette;
}

void showFatalError(const QString& message)
{
    qCritical().noquote() << "Exception caught in main:" << message;
    // The box then shows in the widget style's own colours, not in the palette that runMainWindow
    // set.
    QApplication::setPalette(QApplication::style()->standardPalette());
    Prompter::standard().critical(
        nullptr, QStringLiteral("Error!!"),
        QStringLiteral("Sorry, but something went wrong in the application.\n"
                       "Please contact the administrator.\n\nError message: ")
            + message);
}

// The program's start exactly as its `main` runs it, with the milestones marked for
// bench_startup: the application object built, the window constructed (database and settings)
// and initialised, the style applied, the window's first paint and the probe connected, after
// which it ends itself.
#include "app/programstart.h"
#include "bench/mainwindow/stagemark.h"
#include "mainwindow/mainwindow.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

void markApplication()
{
    stage::mark("application");
}
Q_COREAPP_STARTUP_FUNCTION(markApplication)

class TimedWindow : public stage::FirstPaintMarked<MainWindow>
{
public:
    TimedWindow(AppStyle style, QWidget* parent)
        : FirstPaintMarked(std::move(style), parent)
    {
        stage::mark("constructed");
    }

    void initialise()
    {
        MainWindow::initialise();
        stage::mark("initialised");
        QObject::connect(findChild<PelorianManager*>()->probe(), &Probe::probeConnected, this, [] {
            stage::mark("connected");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        // A probe that is never found ends the start without its last milestone.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(2); });
    }

    void show()
    {
        stage::mark("styled");
        MainWindow::show();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    stage::mark("main");
    return startPelorian<TimedWindow>(argc, argv);
}

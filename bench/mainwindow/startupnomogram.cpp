// The nomogram tool's start as its `main` runs it (Qt and Qwt, one window), with the
// milestones marked for bench_startup; it ends itself after the window's first paint.
#include "bench/mainwindow/stagemark.h"
#include "nomogramtool/mainwindow.h"
#include "resources/pelorianresources.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace {

void markApplication()
{
    stage::mark("application");
}
Q_COREAPP_STARTUP_FUNCTION(markApplication)

} // namespace

int main(int argc, char** argv)
{
    stage::mark("main");
    initPelorianResources();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    stage::FirstPaintMarked<MainWindow> window;
    window.quitWhenShown = true;
    window.setWindowIcon(QIcon(QStringLiteral(":/images/Medical-report.ico")));
    window.show();
    return app.exec();
}

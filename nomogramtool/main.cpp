/*
 * Registers the resources, builds the application with the Fusion style, and runs the main window
 * with its icon until the event loop returns.
 */
#include "nomogramtool/mainwindow.h"
#include "resources/pelorianresources.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    initPelorianResources();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    MainWindow window;
    window.setWindowIcon(QIcon(QStringLiteral(":/images/Medical-report.ico")));
    window.show();
    return app.exec();
}

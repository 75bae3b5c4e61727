/*
 * Hands the arguments to startPelorian with MainWindow as the window type; its result is the exit
 * code.
 */
#include "app/programstart.h"
#include "mainwindow/mainwindow.h"

int main(int argc, char* argv[]) { return startPelorian<MainWindow>(argc, argv); }

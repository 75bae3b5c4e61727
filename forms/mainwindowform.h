#pragma once

// The main window's designer form. uic generates Ui_MainWindow from mainwindow.ui;
// this header is how other targets reach it. Its icons and style-sheet images are
// compiled-in resources: call initPelorianResources() once before setupUi.
#include "ui_mainwindow.h"

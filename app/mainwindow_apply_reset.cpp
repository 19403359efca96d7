#include "mainwindow.h"

// Applying and resetting the parameters, and saving the configuration.

void MainWindow::ResetParamsUser() {}

void MainWindow::ApplyParamsUser() {}

void MainWindow::ApplyParamsExpert() {}

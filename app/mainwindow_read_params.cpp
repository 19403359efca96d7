#include "mainwindow.h"

// Reading the camera's parameters into the widgets.

bool MainWindow::ReadParamsUser() {
  return false;
}

void MainWindow::ReadParamsExpert() {}

void MainWindow::getTemperature() {}

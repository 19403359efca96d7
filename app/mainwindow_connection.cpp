#include "mainwindow.h"

// Port listing, connection, disconnection and the one-second monitoring.

bool MainWindow::openCommunication(std::string) {
  return false;
}

void MainWindow::monitoringSystem() {}

void MainWindow::scanDevice() {}

void MainWindow::connectDevice() {}

void MainWindow::disconnectDevice() {}

void MainWindow::ChangeBaudRate() {}

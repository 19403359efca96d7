#include "mainwindow.h"

// The camera's bad-pixel table: read, write, reset, declare and undeclare.

void MainWindow::readBPRTable() {}

void MainWindow::writeBPRTable() {}

void MainWindow::resetBPRTable() {}

void MainWindow::addBadPixel() {}

void MainWindow::addBadPixelColumn() {}

void MainWindow::addBadPixelLine() {}

void MainWindow::removeBadPixel() {}

void MainWindow::removeBadPixelColumn() {}

void MainWindow::removeBadPixelLine() {}

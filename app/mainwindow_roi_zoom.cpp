#include "mainwindow.h"

// Regions of interest and zoom.

void MainWindow::roi0IncX1Changed() {}

void MainWindow::roi0IncX2Changed() {}

void MainWindow::roi0IncY1Changed() {}

void MainWindow::roi0IncY2Changed() {}

void MainWindow::roi1IncX1Changed() {}

void MainWindow::roi1IncX2Changed() {}

void MainWindow::roi1IncY1Changed() {}

void MainWindow::roi1IncY2Changed() {}

void MainWindow::roi0ExcX1Changed() {}

void MainWindow::roi0ExcX2Changed() {}

void MainWindow::roi0ExcY1Changed() {}

void MainWindow::roi0ExcY2Changed() {}

void MainWindow::roi1ExcX1Changed() {}

void MainWindow::roi1ExcX2Changed() {}

void MainWindow::roi1ExcY1Changed() {}

void MainWindow::roi1ExcY2Changed() {}

void MainWindow::configureZoom() {}

void MainWindow::configureZoomResolution() {}

void MainWindow::roi1IncCheck() {}

void MainWindow::roi0ExcCheck() {}

void MainWindow::roi1ExcCheck() {}

void MainWindow::x1RoiUserValueChanged(int) {}

void MainWindow::x2RoiUserValueChanged(int) {}

void MainWindow::y1RoiUserValueChanged(int) {}

void MainWindow::y2RoiUserValueChanged(int) {}

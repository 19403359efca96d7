#pragma once

#include <QTimer>

#include "mainwindow.h"
#include "ui_mainwindow.h"

// Lets GUI tests reach what the window keeps private: its form, its connection and the result
// of the last command.
class MainWindowProbe {
 public:
  explicit MainWindowProbe(MainWindow& window) : _window(window) {}

  Ui_MainWindow& ui() { return *_window._ui; }
  vantorix_sdk::ICamera*& camera() { return _window._camera; }
  vantorix_sdk::ICameraCommand*& command() { return _window._command; }
  bool lastResult() const { return _window._lastResult; }
  QTimer* timer() { return _window._timer; }
  const std::string& serialPortName() const { return _window._serialPortName; }
  const QStringList& ports() const { return _window._ports; }

 private:
  MainWindow& _window;
};

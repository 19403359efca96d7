#pragma once

#include <QAbstractSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "mainwindow.h"

// Small helpers shared by the main window's source files (mainwindow_*.cpp).

// Frame rates in hertz by the index of frameRateCB's items.
inline constexpr std::uint8_t kFrameRates[] = {9, 25, 30, 50, 60};
inline constexpr int kFrameRateCount = sizeof kFrameRates / sizeof kFrameRates[0];

// The rate of an item; an index outside the box gives 0.
inline std::uint8_t frameRateOfIndex(int index) {
  return index >= 0 && index < kFrameRateCount ? kFrameRates[index] : 0;
}

// The item of a rate; a rate that is not listed gives `fallback`, which each caller chooses.
inline int indexOfFrameRate(unsigned rate, int fallback) {
  for (int i = 0; i < kFrameRateCount; ++i) {
    if (kFrameRates[i] == rate) return i;
  }
  return fallback;
}

// Camera values are unsigned 32-bit; widgets take an int and clamp to their range, so a value
// past INT_MAX must arrive as a large value rather than wrap to a negative one.
inline int clampToInt(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// Truncation toward zero, stopping at the int's ends.
inline int truncateToInt(double value) {
  return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// Nearest integer, halves away from zero. A box may reach further than an int (GMS goes to
// 2^32): such values stop at the int's ends, and a slider clamps them to its own range anyway.
inline int nearestInt(double value) {
  const double r = std::round(value);
  if (!(r > INT_MIN)) return INT_MIN;
  if (!(r < INT_MAX)) return INT_MAX;
  return static_cast<int>(r);
}

// A toggle button's caption: its feature followed by ": Activated" or ": Deactivated".
inline QString toggleCaption(const char* feature, bool on) {
  return QString::fromLatin1(feature) + (on ? ": Activated" : ": Deactivated");
}

inline void setToggle(QPushButton* button, bool on, const char* feature) {
  button->setChecked(on);
  button->setText(toggleCaption(feature, on));
}

// The text a spin box last sent to the camera or was given by a read. Leaving a box sends only
// when it shows something else, such as a value its slider put there without a release.
inline constexpr char kSentTextProperty[] = "sentText";

inline void takeAsSent(QAbstractSpinBox* box) {
  box->setProperty(kSentTextProperty, box->text());
}

inline QString sentText(const QAbstractSpinBox* box) {
  return box->property(kSentTextProperty).toString();
}

// The box of a handler that needs a camera when none is connected.
inline void showNotConnected(QWidget* parent, const std::string& portName) {
  QMessageBox::about(
      parent, MainWindow::tr("Camera not connected"),
      MainWindow::tr("Unable to connect to %1").arg(QString::fromStdString(portName)));
}

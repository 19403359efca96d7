#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "mainwindow.h"
#include "mainwindow_helpers.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"
#include "vantorix_sdk/camera_command.h"

// Regions of interest and zoom.

using vantorix_sdk::ICameraCommand;

namespace {

// The four corner boxes of one region, by region number: 0 ROI 0 inclusive, 1 ROI 0
// exclusive, 2 ROI 1 inclusive, 3 ROI 1 exclusive (the camera's region types).
struct RoiBoxes {
  QSpinBox* x1 = nullptr;
  QSpinBox* x2 = nullptr;
  QSpinBox* y1 = nullptr;
  QSpinBox* y2 = nullptr;
};

RoiBoxes roiBoxes(const Ui_MainWindow& ui, int roiNumber) {
  switch (roiNumber) {
    case 0:
      return {ui.Roi0IncX1, ui.Roi0IncX2, ui.Roi0IncY1, ui.Roi0IncY2};
    case 1:
      return {ui.Roi0ExcX1, ui.Roi0ExcX2, ui.Roi0ExcY1, ui.Roi0ExcY2};
    case 2:
      return {ui.Roi1IncX1, ui.Roi1IncX2, ui.Roi1IncY1, ui.Roi1IncY2};
    case 3:
      return {ui.Roi1ExcX1, ui.Roi1ExcX2, ui.Roi1ExcY1, ui.Roi1ExcY2};
    default:
      return {};
  }
}

using RoiSetter = bool (ICameraCommand::*)(int, int, bool, bool, bool);

// One coordinate of one region, with the three optional regions' switches the camera needs.
struct Coordinate {
  RoiSetter setter;
  const char* name;  // "X1", "X2", "Y1" or "Y2"
};

const Coordinate kX1{&ICameraCommand::set_roi_x1, "X1"};
const Coordinate kX2{&ICameraCommand::set_roi_x2, "X2"};
const Coordinate kY1{&ICameraCommand::set_roi_y1, "Y1"};
const Coordinate kY2{&ICameraCommand::set_roi_y2, "Y2"};

void enableBoxes(const RoiBoxes& boxes, bool enabled) {
  for (QSpinBox* box : {boxes.x1, boxes.x2, boxes.y1, boxes.y2}) box->setEnabled(enabled);
}

// Pulls the lower corner down to the upper one when it stands above it and tells the operator;
// true when it did. The check runs whether or not a camera is connected.
bool orderCorners(MainWindow* window, QSpinBox* lower, QSpinBox* upper, int roiNumber,
                  const QString& message) {
  if (lower->value() <= upper->value()) return false;
  lower->setValue(upper->value());
  QMessageBox::about(window, MainWindow::tr("ROI"),
                     MainWindow::tr("ROI ") + QString::number(roiNumber) + message);
  return true;
}

// Sends one coordinate of one region and logs its line; returns the camera's answer.
bool sendCoordinate(MainWindow* window, ICameraCommand* command, const Ui_MainWindow& ui,
                    const Coordinate& coordinate, QSpinBox* box, int roiNumber) {
  const bool ok = (command->*coordinate.setter)(
      truncateToInt(valueToSend(box)), roiNumber, ui.roi1IncEnable->isChecked(),
      ui.roi0ExcEnable->isChecked(), ui.roi1ExcEnable->isChecked());
  takeAsSent(box);
  window->logMessage(ok ? "Set ROI " + std::to_string(roiNumber) + " " + coordinate.name +
                              " value OK"
                        : std::string("Set ROI ") + coordinate.name + " value KO");
  return ok;
}

// The two corners of one axis of a region and the operator's message when they are out of order.
struct Axis {
  QSpinBox* RoiBoxes::*lower;
  QSpinBox* RoiBoxes::*upper;
  const Coordinate& lowerCoordinate;
  const Coordinate& upperCoordinate;
  const char* message;
};

const Axis kXAxis{&RoiBoxes::x1, &RoiBoxes::x2, kX1, kX2, " X1 must be lower than ROI X2"};
const Axis kYAxis{&RoiBoxes::y1, &RoiBoxes::y2, kY1, kY2, " Y1 must be lower than ROI Y2"};

}  // namespace

// A lower corner pulled down to a new upper one goes to the camera first, so that the camera
// holds the rectangle the window shows.
void MainWindow::roiCornerChanged(int roiNumber, bool vertical, bool upperCorner) {
  const Axis& axis = vertical ? kYAxis : kXAxis;
  const RoiBoxes boxes = roiBoxes(*_ui, roiNumber);
  QSpinBox* lower = boxes.*axis.lower;
  QSpinBox* upper = boxes.*axis.upper;
  if (lower == nullptr) return;
  const bool corrected = orderCorners(this, lower, upper, roiNumber, tr(axis.message));
  if (_command == nullptr) return;
  if (!upperCorner || corrected) {
    _lastResult = sendCoordinate(this, _command, *_ui, axis.lowerCoordinate, lower, roiNumber);
  }
  if (upperCorner) {
    _lastResult = sendCoordinate(this, _command, *_ui, axis.upperCoordinate, upper, roiNumber);
  }
}

void MainWindow::x1RoiUserValueChanged(int roiNumber) {
  roiCornerChanged(roiNumber, false, false);
}

void MainWindow::x2RoiUserValueChanged(int roiNumber) {
  roiCornerChanged(roiNumber, false, true);
}

void MainWindow::y1RoiUserValueChanged(int roiNumber) {
  roiCornerChanged(roiNumber, true, false);
}

void MainWindow::y2RoiUserValueChanged(int roiNumber) {
  roiCornerChanged(roiNumber, true, true);
}

void MainWindow::roi0IncX1Changed() {
  x1RoiUserValueChanged(0);
}

void MainWindow::roi0IncX2Changed() {
  x2RoiUserValueChanged(0);
}

void MainWindow::roi0IncY1Changed() {
  y1RoiUserValueChanged(0);
}

void MainWindow::roi0IncY2Changed() {
  y2RoiUserValueChanged(0);
}

void MainWindow::roi0ExcX1Changed() {
  x1RoiUserValueChanged(1);
}

void MainWindow::roi0ExcX2Changed() {
  x2RoiUserValueChanged(1);
}

void MainWindow::roi0ExcY1Changed() {
  y1RoiUserValueChanged(1);
}

void MainWindow::roi0ExcY2Changed() {
  y2RoiUserValueChanged(1);
}

void MainWindow::roi1IncX1Changed() {
  x1RoiUserValueChanged(2);
}

void MainWindow::roi1IncX2Changed() {
  x2RoiUserValueChanged(2);
}

void MainWindow::roi1IncY1Changed() {
  y1RoiUserValueChanged(2);
}

void MainWindow::roi1IncY2Changed() {
  y2RoiUserValueChanged(2);
}

void MainWindow::roi1ExcX1Changed() {
  x1RoiUserValueChanged(3);
}

void MainWindow::roi1ExcX2Changed() {
  x2RoiUserValueChanged(3);
}

void MainWindow::roi1ExcY1Changed() {
  y1RoiUserValueChanged(3);
}

void MainWindow::roi1ExcY2Changed() {
  y2RoiUserValueChanged(3);
}

// The switches reach the camera with the region's next coordinate command.
void MainWindow::roi1IncCheck() {
  enableBoxes(roiBoxes(*_ui, 2), _ui->roi1IncEnable->isChecked());
}

void MainWindow::roi0ExcCheck() {
  enableBoxes(roiBoxes(*_ui, 1), _ui->roi0ExcEnable->isChecked());
}

void MainWindow::roi1ExcCheck() {
  enableBoxes(roiBoxes(*_ui, 3), _ui->roi1ExcEnable->isChecked());
}

namespace {

// What the zoom boxes send, read from what was typed in them.
struct ZoomEntries {
  double factor = 0.0;
  double xCenter = 0.0;
  double yCenter = 0.0;
  double xResolution = 0.0;
  double yResolution = 0.0;
};

// The zoom boxes' entries; none while one of them is refused, with the line that names each
// such box by its label and says why.
std::optional<ZoomEntries> zoomEntries(const Ui_MainWindow& ui, std::string* refusedLine) {
  ZoomEntries entries;
  const struct {
    const QAbstractSpinBox* box;
    const QLabel* label;
    double* value;
  } boxes[] = {{ui.factorZoomEdit, ui.factorZoomLabel, &entries.factor},
               {ui.xCenterZoomEdit, ui.xCenterZoomLabel, &entries.xCenter},
               {ui.yCenterZoomEdit, ui.yCenterZoomLabel, &entries.yCenter},
               {ui.xResolutionZoomEdit, ui.xResolutionZoomLabel, &entries.xResolution},
               {ui.yResolutionZoomEdit, ui.yResolutionZoomLabel, &entries.yResolution}};
  QStringList refused;
  for (const auto& b : boxes) {
    QString why;
    const std::optional<double> typed = typedNumber(b.box, &why);
    if (typed) {
      *b.value = valueToSend(b.box, *typed);
    } else {
      refused << b.label->text() + " " + why;
    }
  }
  if (refused.isEmpty()) return entries;
  *refusedLine = "Zoom not configured: " + refused.join("; ").toStdString();
  return std::nullopt;
}

}  // namespace

// One click sends the resolution, then the zoom: while a zoom box is refused neither goes, and
// the zoom's handler, which comes second, says why.
void MainWindow::configureZoomResolution() {
  if (_command == nullptr) return;
  std::string refused;
  const std::optional<ZoomEntries> entries = zoomEntries(*_ui, &refused);
  if (!entries) return;
  _lastResult = _command->set_zoom_resolution(static_cast<std::uint32_t>(entries->xResolution),
                                              static_cast<std::uint32_t>(entries->yResolution));
  logMessage(_lastResult ? "Configure ZOOM RESOLUTION OK" : "Configure ZOOM RESOLUTION KO");
}

// A fresh record every time: the command object scales the caller's factor in place.
void MainWindow::configureZoom() {
  if (_command == nullptr) return;
  std::string refused;
  const std::optional<ZoomEntries> entries = zoomEntries(*_ui, &refused);
  if (!entries) {
    logMessage(refused);
    return;
  }
  vantorix_sdk::ZoomParameters zoom;
  zoom.factor = static_cast<float>(entries->factor);
  zoom.xCenter = truncateToInt(entries->xCenter);
  zoom.yCenter = truncateToInt(entries->yCenter);
  zoom.method = static_cast<std::uint8_t>(_ui->methodZoomEdit->currentIndex());
  _lastResult = _command->set_zoom(&zoom);
  logMessage(_lastResult ? "Configure Zoom OK" : "Configure Zoom KO");
}

/*
 * Gives each numeric box of the window the entry guard from value_box_input, together with what to
 * log when that guard refuses an entry. Boxes that feed a command log that command's fixed failure
 * line and ignore the typed text. The two bad-pixel boxes build their line from whyRefused. Each
 * guardValueBox call creates a new guard owned by the box, so this should run once, after the
 * form's widgets exist.
 */
#include <QAbstractSpinBox>
#include <QSpinBox>
#include <QString>
#include <string>
#include <utility>

#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"

// Every numeric box of the parameter, region and zoom settings takes only a number of its own
// kind and range; a refused entry leaves the failure line of the command the box feeds.
void MainWindow::guardValueBoxes() {
  Ui_MainWindow* ui = _ui;
  // Several boxes share one line; for example, both sharpening boxes log "Configure EDGE
  // CORRECTION KO", so the log does not say which box refused. The ROI lines omit the region
  // number, like the KO line sendCoordinate logs.
  const std::pair<QAbstractSpinBox*, const char*> boxes[] = {
      {ui->gammaEdit, "Set GAMMA value KO"},
      {ui->clheEdit, "Set CLHE value KO"},
      {ui->sharpeningGainEdit, "Configure EDGE CORRECTION KO"},
      {ui->SharpeningTHEdit, "Configure EDGE CORRECTION KO"},
      {ui->AhcBlackGainLimSpin, "Set AHC GAINS LIMITATION values KO"},
      {ui->AhcWhiteGainLimSpin, "Set AHC GAINS LIMITATION values KO"},
      {ui->TempoFilterSpin, "Set LUT TEMPORAL FILTER value KO"},
      {ui->gskEdit, "Set GSK value KO"},
      {ui->gfidEdit, "Set GFID value KO"},
      {ui->gmsEdit, "Set GMS value KO"},
      {ui->tintEdit, "Set TINT value KO"},
      {ui->Roi0IncX1, "Set ROI X1 value KO"},
      {ui->Roi0IncX2, "Set ROI X2 value KO"},
      {ui->Roi0IncY1, "Set ROI Y1 value KO"},
      {ui->Roi0IncY2, "Set ROI Y2 value KO"},
      {ui->Roi1IncX1, "Set ROI X1 value KO"},
      {ui->Roi1IncX2, "Set ROI X2 value KO"},
      {ui->Roi1IncY1, "Set ROI Y1 value KO"},
      {ui->Roi1IncY2, "Set ROI Y2 value KO"},
      {ui->Roi0ExcX1, "Set ROI X1 value KO"},
      {ui->Roi0ExcX2, "Set ROI X2 value KO"},
      {ui->Roi0ExcY1, "Set ROI Y1 value KO"},
      {ui->Roi0ExcY2, "Set ROI Y2 value KO"},
      {ui->Roi1ExcX1, "Set ROI X1 value KO"},
      {ui->Roi1ExcX2, "Set ROI X2 value KO"},
      {ui->Roi1ExcY1, "Set ROI Y1 value KO"},
      {ui->Roi1ExcY2, "Set ROI Y2 value KO"},
      {ui->factorZoomEdit, "Configure Zoom KO"},
      {ui->xCenterZoomEdit, "Configure Zoom KO"},
      {ui->yCenterZoomEdit, "Configure Zoom KO"},
      {ui->xResolutionZoomEdit, "Configure ZOOM RESOLUTION KO"},
      {ui->yResolutionZoomEdit, "Configure ZOOM RESOLUTION KO"},
  };
  for (const auto& [box, refusedLine] : boxes) {
    // Copying the pointer is enough, because string literals live for the whole program.
    guardValueBox(box, [this, line = refusedLine](const QString&) { logMessage(line); });
  }
  // The bad-pixel coordinates feed no command of their own; their line says what was refused.
  const std::pair<QSpinBox*, const char*> coordinates[] = {{ui->xBadPixelCoordinate, "X"},
                                                           {ui->yBadPixelCoordinate, "Y"}};
  for (const auto& [box, axis] : coordinates) {
    // The init-captures copy the bindings, since C++17 lambdas cannot capture structured bindings.
    guardValueBox(box, [this, box = box, axis = axis](const QString& text) {
      // The line names the axis and the typed text, then the box's range and, for decimal boxes,
      // the allowed decimals.
      logMessage(std::string("Bad pixel ") + axis +
                 " coordinate KO: " + whyRefused(box, text).toStdString());
    });
  }
}

#include <QMessageBox>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "mainwindow.h"
#include "mainwindow_helpers.h"
#include "mainwindow_link.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"
#include "vantorix_sdk/vantorix_sdk.h"

// Applying and resetting the parameters, and saving the configuration.

using vantorix_sdk::Configuration;
using vantorix_sdk::VantorixSdk;

namespace {

// A rate that the box does not list shows its second item.
constexpr int kResetRateFallback = 1;

}  // namespace

bool MainWindow::configurationIncomplete(const char* operation) {
  const std::string loadError = VantorixSdk::get_instance()->getConfiguration()->getLoadError();
  if (loadError.empty()) return false;
  _lastResult = false;
  logMessage(std::string(operation) +
             " KO: configuration.ini did not load completely, nothing sent");
  return true;
}

// Each step is the handler the user would trigger on that widget: the same command, the same
// caption rule for toggles and the same OK or KO line. A camera that stops answering ends the
// sequence after the step that made it two commands without an answer.
void MainWindow::ApplyParamsUser() {
  if (_command == nullptr || configurationIncomplete("Apply parameters")) return;

  logMessage("Start applying camera parameters");

  using Step = void (MainWindow::*)();
  const Step before[] = {
      &MainWindow::frameRateChanged,        &MainWindow::vignettingCorrectionChanged,
      &MainWindow::columnCorrectionChanged, &MainWindow::testPatternChanged,
      &MainWindow::videoOutputChanged,      &MainWindow::sdiOutputChanged,
      &MainWindow::parallelOutputChanged,   &MainWindow::mipiOutputChanged,
      &MainWindow::polarityChanged,         &MainWindow::gammaUserSendCommand};
  for (Step step : before) {
    (this->*step)();
    if (cameraStoppedAnswering()) return;
  }

  using Corner = void (MainWindow::*)(int);
  const Corner corners[] = {&MainWindow::x1RoiUserValueChanged, &MainWindow::x2RoiUserValueChanged,
                            &MainWindow::y1RoiUserValueChanged, &MainWindow::y2RoiUserValueChanged};
  for (int region = 0; region < 4; ++region) {
    for (Corner corner : corners) {
      (this->*corner)(region);
      if (cameraStoppedAnswering()) return;
    }
  }

  // A region handler may have asked the user about a region's corners; the monitoring runs
  // while its box is open and may disconnect a camera whose port went away, after which the
  // handlers below send nothing.
  const Step after[] = {&MainWindow::contrastTypeChanged,  &MainWindow::lutColorChanged,
                        &MainWindow::clheSendCommand,      &MainWindow::tempoFilterSendCommand,
                        &MainWindow::ahcGainSendCommand,   &MainWindow::configureZoomResolution,
                        &MainWindow::configureZoom,        &MainWindow::horizontalFlipChanged,
                        &MainWindow::sharpeningSendCommand};
  for (Step step : after) {
    (this->*step)();
    if (cameraStoppedAnswering()) return;
  }

  VantorixSdk::get_instance()->saveConfiguration();
  logMessage("End applying camera parameters");
}

void MainWindow::ApplyParamsExpert() {
  Ui_MainWindow* ui = _ui;
  if (_command != nullptr && configurationIncomplete("Apply expert parameters")) return;
  logMessage("Start applying camera expert parameters");

  if (_command != nullptr) {
    auto report = [this](bool ok, const char* what) {
      _lastResult = ok;
      logMessage(std::string(what) + (ok ? " OK" : " KO"));
    };
    // The boxes' own handlers: a value with no 32-bit word (GMS at 2^32) is refused, not clamped.
    using Step = void (MainWindow::*)();
    for (Step step :
         {&MainWindow::gskSendCommand, &MainWindow::gfiSendCommand, &MainWindow::tintSendCommand,
          &MainWindow::gmsSendCommand, &MainWindow::bprControlChanged,
          &MainWindow::offsetControlChanged, &MainWindow::gainControlChanged}) {
      (this->*step)();
      if (cameraStoppedAnswering()) return;
    }

    const int baudRate = ui->BaudRateCB->currentText().toInt(nullptr, 10);
    // The correction handlers talk to the camera themselves; guard against one of them having
    // closed the connection.
    if (_command != nullptr) {
      report(
          _command->set_baudrate(static_cast<uint32_t>(baudRate), ui->PermanentButton->isChecked()),
          "Set Mavlink baud rate value");
    } else {
      _lastResult = false;
    }
    if (cameraStoppedAnswering()) return;

    if (_lastResult) {
      VantorixSdk::get_instance()->saveConfiguration();
      // The camera now talks at its new rate while this port keeps the rate it opened with:
      // without a word, the next exchanges would just fail.
      tellWhereTheCameraIsNow(this, baudRate);
    } else {
      QMessageBox::warning(this, QString(), "Problem transmitting expert parameters values\n");
    }
  } else {
    Configuration* configuration = VantorixSdk::get_instance()->getConfiguration();
    configuration->GSK = ui->gskSlider->value();
    configuration->GFID = ui->gfidSlider->value();
    configuration->TINT = ui->tintSlider->value();
    configuration->GMS = truncateToInt(ui->gmsEdit->value());
  }

  logMessage("End applying camera expert parameters");
}

void MainWindow::ResetParamsUser() {
  Ui_MainWindow* ui = _ui;
  // Before any widget moves: a moved combo sends its setting at once.
  if (configurationIncomplete("Reset parameters")) return;
  const Configuration* c = VantorixSdk::get_instance()->getConfiguration();

  // The combo boxes send their settings as they change: a camera gone silent ends the reset
  // there.
  ui->frameRateCB->setCurrentIndex(indexOfFrameRate(c->getFrameRate(), kResetRateFallback));
  if (cameraStoppedAnswering()) return;

  // The defaults are chosen for the camera, also where a box already shows the same number in
  // place of a camera value it could not show. The sharpening boxes keep theirs until set below:
  // the edge type's own command goes out before.
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
           ui->Roi0IncX1,       ui->Roi0IncY1,           ui->Roi0IncX2,
           ui->Roi0IncY2,       ui->Roi0ExcX1,           ui->Roi0ExcX2,
           ui->Roi0ExcY1,       ui->Roi0ExcY2,           ui->Roi1IncX1,
           ui->Roi1IncX2,       ui->Roi1IncY1,           ui->Roi1IncY2,
           ui->Roi1ExcX1,       ui->Roi1ExcX2,           ui->Roi1ExcY1,
           ui->Roi1ExcY2,       ui->factorZoomEdit,      ui->xCenterZoomEdit,
           ui->yCenterZoomEdit, ui->xResolutionZoomEdit, ui->yResolutionZoomEdit,
           ui->TempoFilterSpin, ui->AhcBlackGainLimSpin, ui->AhcWhiteGainLimSpin}) {
    forgetCameraValue(box);
  }
  ui->Roi0IncX1->setValue(truncateToInt(c->getRoiX1Default()));
  ui->Roi0IncY1->setValue(truncateToInt(c->getRoiY1Default()));
  ui->Roi0IncX2->setValue(truncateToInt(c->getRoiX2Default()));
  ui->Roi0IncY2->setValue(truncateToInt(c->getRoiY2Default()));

  ui->roi0ExcEnable->setChecked(c->getRoi0ExcEnable());
  ui->Roi0ExcX1->setValue(truncateToInt(c->getRoi0ExcX1D()));
  ui->Roi0ExcX2->setValue(truncateToInt(c->getRoi0ExcX2D()));
  ui->Roi0ExcY1->setValue(truncateToInt(c->getRoi0ExcY1D()));
  ui->Roi0ExcY2->setValue(truncateToInt(c->getRoi0ExcY2D()));

  ui->roi1IncEnable->setChecked(c->getRoi1IncEnable());
  ui->Roi1IncX1->setValue(truncateToInt(c->getRoi1IncX1D()));
  ui->Roi1IncX2->setValue(truncateToInt(c->getRoi1IncX2D()));
  ui->Roi1IncY1->setValue(truncateToInt(c->getRoi1IncY1D()));
  ui->Roi1IncY2->setValue(truncateToInt(c->getRoi1IncY2D()));

  ui->roi1ExcEnable->setChecked(c->getRoi1ExcEnable());
  ui->Roi1ExcX1->setValue(truncateToInt(c->getRoi1ExcX1D()));
  ui->Roi1ExcX2->setValue(truncateToInt(c->getRoi1ExcX2D()));
  ui->Roi1ExcY1->setValue(truncateToInt(c->getRoi1ExcY1D()));
  ui->Roi1ExcY2->setValue(truncateToInt(c->getRoi1ExcY2D()));

  ui->polarityButton->setChecked(c->getPolarityDefault());
  ui->factorZoomEdit->setValue(static_cast<double>(c->getZoomFactorD()));
  ui->methodZoomEdit->setCurrentIndex(c->getZoomMethodD());
  ui->xCenterZoomEdit->setValue(clampToInt(c->getZoomXCenterD()));
  ui->yCenterZoomEdit->setValue(clampToInt(c->getZoomYCenterD()));
  ui->xResolutionZoomEdit->setValue(clampToInt(c->getZoomXres()));
  ui->yResolutionZoomEdit->setValue(clampToInt(c->getZoomYres()));

  ui->contrastTypeEdit->setCurrentIndex(c->getContrastTypeDefault());
  if (cameraStoppedAnswering()) return;
  ui->contrastTypeEdit->setCurrentText("CLHE (ROI)");
  if (cameraStoppedAnswering()) return;
  ui->lutColorEdit->setCurrentIndex(c->getLutColor());
  if (cameraStoppedAnswering()) return;

  ui->horizontalFlipButton->setChecked(c->getFlipH());
  ui->verticalFlipButton->setChecked(c->getFlipV());
  ui->VignettingCorrectionButton->setChecked(c->getVignettingCor());
  ui->ColumnCorrectionButton->setChecked(c->getColumnCor());

  ui->EdgeCorrectionCB->setCurrentIndex(c->getEdgeFilter());
  if (cameraStoppedAnswering()) return;
  forgetCameraValue(ui->sharpeningGainEdit);
  forgetCameraValue(ui->SharpeningTHEdit);
  ui->sharpeningGainEdit->setValue(static_cast<double>(c->getEdgeGain()));
  ui->SharpeningTHEdit->setValue(static_cast<double>(c->getEdgeTH1()));

  ui->VideoOutputCB->setCurrentIndex(c->getVideoOutput());
  if (cameraStoppedAnswering()) return;
  ui->sdiOutputButton->setChecked(c->getSDIOutput());
  ui->parallelOutputButton->setChecked(c->getParaOutput());
  ui->mipiOutputButton->setChecked(c->getMIPIOutput());
  ui->TestPatternButton->setChecked(c->getTestPatternD());

  ui->TempoFilterSpin->setValue(c->getTemporalFilter());
  ui->AhcBlackGainLimSpin->setValue(c->getBlackAhcLim());
  ui->AhcWhiteGainLimSpin->setValue(c->getWhiteAhcLim());

  ApplyParamsUser();
}

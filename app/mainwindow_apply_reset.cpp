#include <QMessageBox>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "mainwindow.h"
#include "mainwindow_link.h"
#include "ui_mainwindow.h"
#include "vantorix_sdk/vantorix_sdk.h"

// Applying and resetting the parameters, and saving the configuration.

using vantorix_sdk::Configuration;
using vantorix_sdk::ICameraCommand;
using vantorix_sdk::VantorixSdk;
using vantorix_sdk::ZoomParameters;

namespace {

// Truncation toward zero into the command's unsigned range; a double outside it would make the
// conversion undefined (the GMS box reaches 2^32).
uint32_t toUnsigned(double value) {
  return static_cast<uint32_t>(std::clamp(std::trunc(value), 0.0, double(UINT32_MAX)));
}

int toInt(double value) {
  return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

int toInt(unsigned value) {
  return static_cast<int>(std::min<unsigned>(value, INT_MAX));
}

uint8_t lowByte(int value) {
  return static_cast<uint8_t>(value & 0xFF);
}

uint8_t frameRateOfIndex(int index) {
  static const uint8_t rates[] = {9, 25, 30, 50, 60};
  return index >= 0 && index < 5 ? rates[index] : 0;
}

int indexOfFrameRate(unsigned rate) {
  switch (rate) {
    case 9:
      return 0;
    case 30:
      return 2;
    case 50:
      return 3;
    case 60:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

void MainWindow::ApplyParamsUser() {
  if (_command == nullptr) return;
  Ui_MainWindow* ui = _ui;

  auto report = [this](bool ok, const char* what) {
    _lastResult = ok;
    logMessage(std::string(what) + (ok ? " OK" : " KO"));
  };
  // A toggle's caption follows its state only once the camera took it.
  // `send` is the command's setter; the button's state is what it sends.
  auto sendToggle = [report](QPushButton* button, const QString& feature,
                             const std::function<bool(bool)>& send, const char* what) {
    const bool on = button->isChecked();
    const bool ok = send(on);
    if (ok) {
      const QString activated = feature + ": Activated";
      const QString deactivated = feature + ": Deactivated";
      if (on && button->text() == deactivated) button->setText(activated);
      if (!on && button->text() == activated) button->setText(deactivated);
    }
    report(ok, what);
  };

  logMessage("Start applying camera parameters");

  const uint8_t rate = frameRateOfIndex(ui->frameRateCB->currentIndex());
  if (rate != _command->get_frame_rate()) {
    report(_command->set_frame_rate(rate), "Set FRAME RATE value");
    ui->TestPatternButton->setChecked(false);
    ui->TestPatternButton->setText("Test Pattern: Deactivated");
  }

  sendToggle(
      ui->VignettingCorrectionButton, "Vignetting Correction",
      [this](bool on) { return _command->set_vignetting_correction(on); },
      "Set vignetting correction value");
  sendToggle(
      ui->ColumnCorrectionButton, "Column Correction",
      [this](bool on) { return _command->set_column_correction(on); },
      "Set column correction value");
  sendToggle(
      ui->TestPatternButton, "Test Pattern",
      [this](bool on) { return _command->set_test_pattern(on); }, "Set TEST PATTERN value");
  report(_command->set_video_output(lowByte(ui->VideoOutputCB->currentIndex())),
         "Set VIDEO OUTPUT value");
  sendToggle(
      ui->sdiOutputButton, "BT656/SDI Output",
      [this](bool on) { return _command->set_sdi_output(on); }, "Set BT656/SDI OUTPUT value");
  sendToggle(
      ui->parallelOutputButton, "Parallel Output",
      [this](bool on) { return _command->set_parallel_output(on); }, "Set PARALLEL OUTPUT value");
  sendToggle(
      ui->mipiOutputButton, "MIPI Output",
      [this](bool on) { return _command->set_mipi_output(on); }, "Set MIPI OUTPUT value");
  sendToggle(
      ui->polarityButton, "Invert Polarity", [this](bool on) { return _command->set_polarity(on); },
      "Set POLARITY value");
  report(_command->set_gamma(toUnsigned(ui->gammaEdit->value() * 65536.0)), "Set GAMMA value");

  for (int region = 0; region < 4; ++region) {
    x1RoiUserValueChanged(region);
    x2RoiUserValueChanged(region);
    y1RoiUserValueChanged(region);
    y2RoiUserValueChanged(region);
  }

  // A region handler may have asked the user about a region's corners; the monitoring runs
  // while its box is open and disconnects a camera whose port went away.
  if (_command != nullptr) {
    report(_command->set_contrast_type(lowByte(ui->contrastTypeEdit->currentIndex())),
           "Configure contrast type");
    report(_command->set_color_lut(lowByte(ui->lutColorEdit->currentIndex())),
           "Set COLOR LUT value");
    report(_command->set_clhe(toUnsigned(ui->clheEdit->value())), "Set CLHE value");
    report(_command->set_lut_temporal_filter(lowByte(ui->TempoFilterSpin->value())),
           "Set LUT TEMPORAL FILTER value");
    report(_command->set_ahc_gain_limitation(lowByte(ui->AhcBlackGainLimSpin->value()),
                                             lowByte(ui->AhcWhiteGainLimSpin->value())),
           "Set AHC GAINS LIMITATION values");
    report(_command->set_zoom_resolution(static_cast<uint32_t>(ui->xResolutionZoomEdit->value()),
                                         static_cast<uint32_t>(ui->yResolutionZoomEdit->value())),
           "Configure ZOOM RESOLUTION");

    ZoomParameters zoom;
    zoom.factor = static_cast<float>(ui->factorZoomEdit->value());
    zoom.xCenter = ui->xCenterZoomEdit->value();
    zoom.yCenter = ui->yCenterZoomEdit->value();
    zoom.method = lowByte(ui->methodZoomEdit->currentIndex());
    report(_command->set_zoom(&zoom), "Configure Zoom");

    sendToggle(
        ui->horizontalFlipButton, "Horizontal Flip",
        [this](bool on) { return _command->set_horizontal_flip(on); }, "Set HORIZONTAL FLIP value");
    report(_command->set_edge_correction(lowByte(ui->EdgeCorrectionCB->currentIndex()),
                                         toUnsigned(ui->sharpeningGainEdit->value()),
                                         toUnsigned(ui->SharpeningTHEdit->value())),
           "Configure EDGE CORRECTION");
  }

  VantorixSdk::get_instance()->saveConfiguration();
  logMessage("End applying camera parameters");
}

void MainWindow::ApplyParamsExpert() {
  Ui_MainWindow* ui = _ui;
  logMessage("Start applying camera expert parameters");

  if (_command != nullptr) {
    auto report = [this](bool ok, const char* what) {
      _lastResult = ok;
      logMessage(std::string(what) + (ok ? " OK" : " KO"));
    };
    report(_command->set_gsk(toUnsigned(ui->gskEdit->value())), "Set GSK value");
    report(_command->set_gfid(toUnsigned(ui->gfidEdit->value())), "Set GFID value");
    report(_command->set_integration_time(toUnsigned(ui->tintEdit->value())), "Set TINT value");
    report(_command->set_gms(toUnsigned(ui->gmsEdit->value())), "Set GMS value");

    bprControlChanged();
    offsetControlChanged();
    gainControlChanged();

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

    if (_lastResult) {
      VantorixSdk::get_instance()->saveConfiguration();
      // The camera now talks at its new rate while this port keeps the rate it opened with:
      // without a word, the next exchanges would just fail.
      const int linkRate = linkBaudRate(this);
      if (linkRate != 0 && linkRate != baudRate) {
        const std::string notice = "Camera baud rate is now " + std::to_string(baudRate) +
                                   " while this connection runs at " + std::to_string(linkRate) +
                                   ": select " + std::to_string(baudRate) +
                                   " beside Connect and connect again";
        logMessage(notice);
        QMessageBox::warning(this, QString(), QString::fromStdString(notice));
      }
    } else {
      QMessageBox::warning(this, QString(), "Problem transmitting expert parameters values\n");
    }
  } else {
    Configuration* configuration = VantorixSdk::get_instance()->getConfiguration();
    configuration->GSK = ui->gskSlider->value();
    configuration->GFID = ui->gfidSlider->value();
    configuration->TINT = ui->tintSlider->value();
    configuration->GMS = toInt(ui->gmsEdit->value());
  }

  logMessage("End applying camera expert parameters");
}

void MainWindow::ResetParamsUser() {
  Ui_MainWindow* ui = _ui;
  const Configuration* c = VantorixSdk::get_instance()->getConfiguration();

  ui->frameRateCB->setCurrentIndex(indexOfFrameRate(c->getFrameRate()));

  ui->Roi0IncX1->setValue(toInt(c->getRoiX1Default()));
  ui->Roi0IncY1->setValue(toInt(c->getRoiY1Default()));
  ui->Roi0IncX2->setValue(toInt(c->getRoiX2Default()));
  ui->Roi0IncY2->setValue(toInt(c->getRoiY2Default()));

  ui->roi0ExcEnable->setChecked(c->getRoi0ExcEnable());
  ui->Roi0ExcX1->setValue(toInt(c->getRoi0ExcX1D()));
  ui->Roi0ExcX2->setValue(toInt(c->getRoi0ExcX2D()));
  ui->Roi0ExcY1->setValue(toInt(c->getRoi0ExcY1D()));
  ui->Roi0ExcY2->setValue(toInt(c->getRoi0ExcY2D()));

  ui->roi1IncEnable->setChecked(c->getRoi1IncEnable());
  ui->Roi1IncX1->setValue(toInt(c->getRoi1IncX1D()));
  ui->Roi1IncX2->setValue(toInt(c->getRoi1IncX2D()));
  ui->Roi1IncY1->setValue(toInt(c->getRoi1IncY1D()));
  ui->Roi1IncY2->setValue(toInt(c->getRoi1IncY2D()));

  ui->roi1ExcEnable->setChecked(c->getRoi1ExcEnable());
  ui->Roi1ExcX1->setValue(toInt(c->getRoi1ExcX1D()));
  ui->Roi1ExcX2->setValue(toInt(c->getRoi1ExcX2D()));
  ui->Roi1ExcY1->setValue(toInt(c->getRoi1ExcY1D()));
  ui->Roi1ExcY2->setValue(toInt(c->getRoi1ExcY2D()));

  ui->polarityButton->setChecked(c->getPolarityDefault());
  ui->factorZoomEdit->setValue(static_cast<double>(c->getZoomFactorD()));
  ui->methodZoomEdit->setCurrentIndex(c->getZoomMethodD());
  ui->xCenterZoomEdit->setValue(toInt(c->getZoomXCenterD()));
  ui->yCenterZoomEdit->setValue(toInt(c->getZoomYCenterD()));
  ui->xResolutionZoomEdit->setValue(toInt(c->getZoomXres()));
  ui->yResolutionZoomEdit->setValue(toInt(c->getZoomYres()));

  ui->contrastTypeEdit->setCurrentIndex(c->getContrastTypeDefault());
  ui->contrastTypeEdit->setCurrentText("CLHE (ROI)");
  ui->lutColorEdit->setCurrentIndex(c->getLutColor());

  ui->horizontalFlipButton->setChecked(c->getFlipH());
  ui->verticalFlipButton->setChecked(c->getFlipV());
  ui->VignettingCorrectionButton->setChecked(c->getVignettingCor());
  ui->ColumnCorrectionButton->setChecked(c->getColumnCor());

  ui->EdgeCorrectionCB->setCurrentIndex(c->getEdgeFilter());
  ui->sharpeningGainEdit->setValue(static_cast<double>(c->getEdgeGain()));
  ui->SharpeningTHEdit->setValue(static_cast<double>(c->getEdgeTH1()));

  ui->VideoOutputCB->setCurrentIndex(c->getVideoOutput());
  ui->sdiOutputButton->setChecked(c->getSDIOutput());
  ui->parallelOutputButton->setChecked(c->getParaOutput());
  ui->mipiOutputButton->setChecked(c->getMIPIOutput());
  ui->TestPatternButton->setChecked(c->getTestPatternD());

  ui->TempoFilterSpin->setValue(c->getTemporalFilter());
  ui->AhcBlackGainLimSpin->setValue(c->getBlackAhcLim());
  ui->AhcWhiteGainLimSpin->setValue(c->getWhiteAhcLim());

  ApplyParamsUser();
}

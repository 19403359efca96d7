#include <QAbstractSlider>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <limits>

#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "vantorix_sdk/camera_command.h"

// Parameter handlers: slider and spin-box pairs, toggles, combo boxes, NUC and shutter.

namespace {

// Nearest integer, halves away from zero. A box may reach further than an int (GMS goes to
// 2^32): such values stop at the int's ends, and the slider clamps them to its own range anyway.
int nearest(double x) {
  const double r = std::round(x);
  if (!(r > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(r < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

// A box value as the camera's unsigned 32-bit word, truncated toward zero. False for a value
// that has no such word (the GMS box goes one past the largest), which is then not sent.
bool toCameraWord(double value, std::uint32_t* word) {
  const double t = std::trunc(value);
  if (!(t >= 0.0 && t <= 4294967295.0)) return false;
  *word = static_cast<std::uint32_t>(t);
  return true;
}

// Slider-to-box half of a pair: the box moves only when it shows something else, so the
// reverse slot finds its partner in place and stops.
void syncBox(QDoubleSpinBox* box, double value) {
  if (box->value() != value) box->setValue(value);
}

void syncSlider(QAbstractSlider* slider, int value) {
  if (slider->value() != value) slider->setValue(value);
}

// A toggle's two captions and its two log lines.
struct Toggle {
  const char* activated;
  const char* deactivated;
  const char* ok;
  const char* ko;
};

const Toggle kColumnCorrection{"Column Correction: Activated", "Column Correction: Deactivated",
                               "Set column correction value OK", "Set column correction value KO"};
const Toggle kVignettingCorrection{
    "Vignetting Correction: Activated", "Vignetting Correction: Deactivated",
    "Set vignetting correction value OK", "Set vignetting correction value KO"};
const Toggle kTestPattern{"Test Pattern: Activated", "Test Pattern: Deactivated",
                          "Set TEST PATTERN value OK", "Set TEST PATTERN value KO"};
const Toggle kSdiOutput{"BT656/SDI Output: Activated", "BT656/SDI Output: Deactivated",
                        "Set BT656/SDI OUTPUT value OK", "Set BT656/SDI OUTPUT value KO"};
const Toggle kParallelOutput{"Parallel Output: Activated", "Parallel Output: Deactivated",
                             "Set PARALLEL OUTPUT value OK", "Set PARALLEL OUTPUT value KO"};
const Toggle kMipiOutput{"MIPI Output: Activated", "MIPI Output: Deactivated",
                         "Set MIPI OUTPUT value OK", "Set MIPI OUTPUT value KO"};
const Toggle kPolarity{"Invert Polarity: Activated", "Invert Polarity: Deactivated",
                       "Set POLARITY value OK", "Set POLARITY value KO"};
const Toggle kHorizontalFlip{"Horizontal Flip: Activated", "Horizontal Flip: Deactivated",
                             "Set HORIZONTAL FLIP value OK", "Set HORIZONTAL FLIP value KO"};
const Toggle kVerticalFlip{"Vertical flip: Activated", "Vertical flip: Deactivated",
                           "Set VERTICAL FLIP value OK", "Set VERTICAL FLIP value KO"};
const Toggle kBpr{"BPR Correction: Activated", "BPR Correction: Deactivated",
                  "Set BPR correction value OK", "Set BPR correction value KO"};
const Toggle kOffset{"Offset Correction: Activated", "Offset Correction: Deactivated",
                     "Set Offset correction value OK", "Set Offset correction value KO"};
const Toggle kGain{"Gain Correction: Activated", "Gain Correction: Deactivated",
                   "Set Gain correction value OK", "Set Gain correction value KO"};
const Toggle kNucControl{"NUC: Activated", "NUC: Deactivated", "Set NUC control OK",
                         "Set NUC control value KO"};
const Toggle kShutter{"Shutter closed", "Shutter opened", "Set shutter position OK",
                      "Set shutter position KO"};

// The caption changes only once the camera acknowledged, and only when it is one of the two
// labels; a refused command leaves the button as the click left it.
void reportToggle(MainWindow* window, QPushButton* button, const Toggle& toggle,
                  bool acknowledged) {
  if (!acknowledged) {
    window->logMessage(toggle.ko);
    return;
  }
  const QString text = button->text();
  if (button->isChecked() && text == toggle.deactivated) {
    button->setText(toggle.activated);
  } else if (!button->isChecked() && text == toggle.activated) {
    button->setText(toggle.deactivated);
  }
  window->logMessage(toggle.ok);
}

constexpr const char kNucError[] = "Error on processing the NUC request";

}  // namespace

// --- Slider and box pairs ---------------------------------------------------------------

void MainWindow::GammaUserSliderChanged(int value) {
  syncBox(_ui->gammaEdit, value * 0.1 + 0.5);
}

void MainWindow::GammaUserValueChanged(double value) {
  syncSlider(_ui->gammaSlider, nearest((value - 0.5) * 10));
}

void MainWindow::ClheUserSliderChanged(int value) {
  syncBox(_ui->clheEdit, value);
}

void MainWindow::ClheUserValueChanged(double value) {
  syncSlider(_ui->clheSlider, nearest(value));
}

void MainWindow::SharpeningUserSliderChanged(int value) {
  syncBox(_ui->sharpeningGainEdit, value * 0.1);
}

void MainWindow::SharpeningUserValueChanged(double value) {
  syncSlider(_ui->sharpeningGainSlider, nearest(value * 10));
}

void MainWindow::SharpeningTHSliderChanged(int value) {
  syncBox(_ui->SharpeningTHEdit, value * 0.1);
}

void MainWindow::SharpeningTHValueChanged(double value) {
  syncSlider(_ui->SharpeningTHSlider, nearest(value * 10));
}

void MainWindow::AhcBlackGainlimSliderChanged(int value) {
  if (_ui->AhcBlackGainLimSpin->value() != value) _ui->AhcBlackGainLimSpin->setValue(value);
}

void MainWindow::AhcBlackGainLimSpinValueChanged(int value) {
  syncSlider(_ui->AhcBlackGainLimSlider, value);
}

void MainWindow::AhcWhiteGainlimSliderChanged(int value) {
  if (_ui->AhcWhiteGainLimSpin->value() != value) _ui->AhcWhiteGainLimSpin->setValue(value);
}

void MainWindow::AhcWhiteGainLimSpinValueChanged(int value) {
  syncSlider(_ui->AhcWhiteGainLimSlider, value);
}

void MainWindow::TempoFilterSliderChanged(int value) {
  if (_ui->TempoFilterSpin->value() != value) _ui->TempoFilterSpin->setValue(value);
}

void MainWindow::TempoFiltSpinValueChanged(int value) {
  syncSlider(_ui->TempoFilterSlider, value);
}

void MainWindow::GSKExpertSliderChanged(int value) {
  syncBox(_ui->gskEdit, value);
}

void MainWindow::GSKExpertValueChanged(double value) {
  syncSlider(_ui->gskSlider, nearest(value));
}

void MainWindow::GFIDExpertSliderChanged(int value) {
  syncBox(_ui->gfidEdit, value);
}

void MainWindow::GFIDExpertValueChanged(double value) {
  syncSlider(_ui->gfidSlider, nearest(value));
}

void MainWindow::GMSExpertSliderChanged(int value) {
  syncBox(_ui->gmsEdit, value);
}

void MainWindow::GMSExpertValueChanged(double value) {
  syncSlider(_ui->gmsSlider, nearest(value));
}

void MainWindow::TINTExpertSliderChanged(int value) {
  syncBox(_ui->tintEdit, value);
}

void MainWindow::TINTExpertValueChanged(double value) {
  syncSlider(_ui->tintSlider, nearest(value));
}

// --- Send slots -------------------------------------------------------------------------

void MainWindow::gammaUserSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t fixed = 0;
  // Unsigned 16.16 fixed point.
  _lastResult =
      toCameraWord(_ui->gammaEdit->value() * 65536.0, &fixed) && _command->set_gamma(fixed);
  logMessage(_lastResult ? "Set GAMMA value OK" : "Set GAMMA value KO");
}

void MainWindow::clheSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t clhe = 0;
  _lastResult = toCameraWord(_ui->clheEdit->value(), &clhe) && _command->set_clhe(clhe);
  logMessage(_lastResult ? "Set CLHE value OK" : "Set CLHE value KO");
}

void MainWindow::sharpeningSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t gain = 0;
  std::uint32_t threshold = 0;
  _lastResult =
      toCameraWord(_ui->sharpeningGainEdit->value(), &gain) &&
      toCameraWord(_ui->SharpeningTHEdit->value(), &threshold) &&
      _command->set_edge_correction(
          static_cast<std::uint8_t>(_ui->EdgeCorrectionCB->currentIndex()), gain, threshold);
  logMessage(_lastResult ? "Configure EDGE CORRECTION OK" : "Configure EDGE CORRECTION KO");
}

void MainWindow::ahcGainSendCommand() {
  if (_command == nullptr) return;
  _lastResult = _command->set_ahc_gain_limitation(
      static_cast<std::uint8_t>(_ui->AhcBlackGainLimSpin->value()),
      static_cast<std::uint8_t>(_ui->AhcWhiteGainLimSpin->value()));
  logMessage(_lastResult ? "Set AHC GAINS LIMITATION values OK"
                         : "Set AHC GAINS LIMITATION values KO");
}

void MainWindow::tempoFilterSendCommand() {
  if (_command == nullptr) return;
  _lastResult =
      _command->set_lut_temporal_filter(static_cast<std::uint8_t>(_ui->TempoFilterSpin->value()));
  logMessage(_lastResult ? "Set LUT TEMPORAL FILTER value OK" : "Set LUT TEMPORAL FILTER value KO");
}

void MainWindow::gskSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t gsk = 0;
  _lastResult = toCameraWord(_ui->gskEdit->value(), &gsk) && _command->set_gsk(gsk);
  logMessage(_lastResult ? "Set GSK value OK" : "Set GSK value KO");
}

void MainWindow::gfiSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t gfid = 0;
  _lastResult = toCameraWord(_ui->gfidEdit->value(), &gfid) && _command->set_gfid(gfid);
  logMessage(_lastResult ? "Set GFID value OK" : "Set GFID value KO");
}

void MainWindow::gmsSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t gms = 0;
  // The box reaches 2^32, one past the camera's largest word: that value is refused here.
  _lastResult = toCameraWord(_ui->gmsEdit->value(), &gms) && _command->set_gms(gms);
  logMessage(_lastResult ? "Set GMS value OK" : "Set GMS value KO");
}

void MainWindow::tintSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t tint = 0;
  _lastResult = toCameraWord(_ui->tintEdit->value(), &tint) && _command->set_integration_time(tint);
  logMessage(_lastResult ? "Set TINT value OK" : "Set TINT value KO");
}

// --- Toggles ----------------------------------------------------------------------------

void MainWindow::columnCorrectionChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_column_correction(_ui->ColumnCorrectionButton->isChecked());
  reportToggle(this, _ui->ColumnCorrectionButton, kColumnCorrection, _lastResult);
}

void MainWindow::vignettingCorrectionChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_vignetting_correction(_ui->VignettingCorrectionButton->isChecked());
  reportToggle(this, _ui->VignettingCorrectionButton, kVignettingCorrection, _lastResult);
}

void MainWindow::testPatternChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_test_pattern(_ui->TestPatternButton->isChecked());
  reportToggle(this, _ui->TestPatternButton, kTestPattern, _lastResult);
}

void MainWindow::sdiOutputChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_sdi_output(_ui->sdiOutputButton->isChecked());
  reportToggle(this, _ui->sdiOutputButton, kSdiOutput, _lastResult);
}

void MainWindow::parallelOutputChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_parallel_output(_ui->parallelOutputButton->isChecked());
  reportToggle(this, _ui->parallelOutputButton, kParallelOutput, _lastResult);
}

void MainWindow::mipiOutputChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_mipi_output(_ui->mipiOutputButton->isChecked());
  reportToggle(this, _ui->mipiOutputButton, kMipiOutput, _lastResult);
}

void MainWindow::polarityChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_polarity(_ui->polarityButton->isChecked());
  reportToggle(this, _ui->polarityButton, kPolarity, _lastResult);
}

void MainWindow::horizontalFlipChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_horizontal_flip(_ui->horizontalFlipButton->isChecked());
  reportToggle(this, _ui->horizontalFlipButton, kHorizontalFlip, _lastResult);
}

void MainWindow::verticalFlipChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_vertical_flip(_ui->verticalFlipButton->isChecked());
  reportToggle(this, _ui->verticalFlipButton, kVerticalFlip, _lastResult);
}

void MainWindow::bprControlChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->enable_bpr(_ui->enableBprPB->isChecked());
  reportToggle(this, _ui->enableBprPB, kBpr, _lastResult);
}

void MainWindow::offsetControlChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->enable_offset(_ui->enableOffsetPB->isChecked());
  reportToggle(this, _ui->enableOffsetPB, kOffset, _lastResult);
}

void MainWindow::gainControlChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->enable_gain(_ui->enableGainPB->isChecked());
  reportToggle(this, _ui->enableGainPB, kGain, _lastResult);
}

void MainWindow::nucControlRequest() {
  if (_command == nullptr) return;
  _lastResult = _command->set_nuc_mode(_ui->nucEnablingButton->isChecked() ? 2 : 0);
  reportToggle(this, _ui->nucEnablingButton, kNucControl, _lastResult);
}

// A checked button means a closed shutter; a refused command leaves it unchecked.
void MainWindow::shutterPositionChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_shutter(_ui->shutterCtrlPB->isChecked() ? 1 : 0);
  reportToggle(this, _ui->shutterCtrlPB, kShutter, _lastResult);
  if (!_lastResult) _ui->shutterCtrlPB->setChecked(false);
}

// --- Combo boxes ------------------------------------------------------------------------

void MainWindow::videoOutputChanged() {
  if (_command == nullptr) return;
  _lastResult =
      _command->set_video_output(static_cast<std::uint8_t>(_ui->VideoOutputCB->currentIndex()));
  logMessage(_lastResult ? "Set VIDEO OUTPUT value OK" : "Set VIDEO OUTPUT value KO");
}

void MainWindow::contrastTypeChanged() {
  if (_command == nullptr) return;
  _lastResult =
      _command->set_contrast_type(static_cast<std::uint8_t>(_ui->contrastTypeEdit->currentIndex()));
  logMessage(_lastResult ? "Configure contrast type OK" : "Configure contrast type KO");
}

void MainWindow::lutColorChanged() {
  if (_command == nullptr) return;
  _lastResult =
      _command->set_color_lut(static_cast<std::uint8_t>(_ui->lutColorEdit->currentIndex()));
  logMessage(_lastResult ? "Set COLOR LUT value OK" : "Set COLOR LUT value KO");
}

// The same command as the sharpening pairs' release.
void MainWindow::edgeCorrectionChanged() {
  sharpeningSendCommand();
}

void MainWindow::frameRateChanged() {
  if (_command == nullptr) return;
  // Hertz by the box's items; another index means 0.
  static constexpr std::uint8_t kRates[] = {9, 25, 30, 50, 60};
  const std::uint8_t index = static_cast<std::uint8_t>(_ui->frameRateCB->currentIndex());
  const std::uint8_t rate = index < sizeof kRates ? kRates[index] : 0;
  // The camera already runs at that rate: nothing to do.
  if (_command->get_frame_rate() == rate) return;
  _lastResult = _command->set_frame_rate(rate);
  logMessage(_lastResult ? "Set FRAME RATE value OK" : "Set FRAME RATE value KO");
  // The camera drops its test pattern on a rate change, whatever the answer.
  _ui->TestPatternButton->setChecked(false);
  _ui->TestPatternButton->setText("Test Pattern: Deactivated");
}

// --- NUC, shutter, baud rate ------------------------------------------------------------

void MainWindow::ApplyNucRequest() {
  if (_command == nullptr) return;
  _lastResult = _command->request_nuc(0);
  if (_lastResult) {
    _ui->nucEnablingButton->setChecked(true);
    _ui->nucEnablingButton->setText("NUC: Activated");
    logMessage("NUC applied");
  } else {
    // The failure goes to the log as well as to the operator.
    logMessage(kNucError);
    QMessageBox::warning(this, QString(), tr(kNucError), QMessageBox::Ok);
  }
}

void MainWindow::AutoNucRequest() {
  if (_command != nullptr) {
    _lastResult = _command->request_nuc(1);
    if (_lastResult) {
      _ui->nucEnablingButton->setChecked(true);
      _ui->nucEnablingButton->setText("NUC: Activated");
      logMessage("NUC applied");
    } else {
      logMessage(kNucError);
      QMessageBox::warning(this, QString(), tr(kNucError), QMessageBox::Ok);
    }
  }
  // The routine moves the shutter; its position is read once it has had time to finish.
  QThread::msleep(1600);
  updateShutterState();
}

void MainWindow::updateShutterState() {
  if (_command == nullptr) return;
  std::uint8_t position = 0;
  _lastResult = _command->get_shutter_position(&position);
  if (!_lastResult) {
    logMessage("Unable to get shutter position");
    return;
  }
  const bool closed = position != 0;
  _ui->shutterCtrlPB->setChecked(closed);
  _ui->shutterCtrlPB->setText(closed ? "Shutter closed" : "Shutter opened");
  logMessage(closed ? "Shutter closed" : "Shutter opened");
}

// The application's own port keeps its rate; the connect bar chooses the next one.
void MainWindow::changeCameraBaudRate() {
  if (_command == nullptr) return;
  const std::uint32_t baud = _ui->BaudRateCB->currentText().toUInt();
  _lastResult = _command->set_baudrate(baud, _ui->PermanentButton->isChecked());
  logMessage(_lastResult ? "Set baud rate value OK" : "Set baud rate value KO");
}

void MainWindow::changePermanentButtonText() {
  _ui->PermanentButton->setText(_ui->PermanentButton->isChecked() ? "Permanent" : "Not Permanent");
}

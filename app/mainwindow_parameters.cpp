#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QThread>
#include <cmath>
#include <cstdint>

#include "mainwindow.h"
#include "mainwindow_helpers.h"
#include "mainwindow_link.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"
#include "vantorix_sdk/camera_command.h"

// Parameter handlers: slider and spin-box pairs, toggles, combo boxes, NUC and shutter.

using vantorix_sdk::ICameraCommand;

// A toggle button, the command that sends its state, its feature and its two log lines.
struct ToggleCommand {
  QPushButton* Ui_MainWindow::*button;
  bool (ICameraCommand::*set)(bool);
  const char* feature;
  const char* ok;
  const char* ko;
};

namespace {

// A box value as the camera's unsigned 32-bit word, truncated toward zero. False for a value
// that has no such word (the GMS box goes one past the largest), which is then not sent.
bool toCameraWord(double value, std::uint32_t* word) {
  const double t = std::trunc(value);
  if (!(t >= 0.0 && t <= 4294967295.0)) return false;
  *word = static_cast<std::uint32_t>(t);
  return true;
}

// True while a box's own change moves its slider. That move never writes back into the box: a
// slider stops at its ends, and pulling the box to an end while the user types in it would put
// other digits before the ones still to come. The box shows what was typed or put into it.
bool boxMovesSlider = false;

// Slider-to-box half of a pair: the box moves only when it shows something else, so the
// reverse slot finds its partner in place and stops.
void syncBox(QDoubleSpinBox* box, double value) {
  if (!boxMovesSlider && box->value() != value) box->setValue(value);
}

void syncBox(QSpinBox* box, int value) {
  if (!boxMovesSlider && box->value() != value) box->setValue(value);
}

// `fromBox`: the box's own change asks for the move (a read may also call the slot directly,
// and then relies on the slider to fill the box).
void syncSlider(QAbstractSlider* slider, int value, bool fromBox) {
  if (slider->value() == value) return;
  const QScopedValueRollback<bool> moving(boxMovesSlider, fromBox);
  slider->setValue(value);
}

const ToggleCommand kColumnCorrection{
    &Ui_MainWindow::ColumnCorrectionButton, &ICameraCommand::set_column_correction,
    "Column Correction", "Set column correction value OK", "Set column correction value KO"};
const ToggleCommand kVignettingCorrection{
    &Ui_MainWindow::VignettingCorrectionButton, &ICameraCommand::set_vignetting_correction,
    "Vignetting Correction", "Set vignetting correction value OK",
    "Set vignetting correction value KO"};
const ToggleCommand kTestPattern{&Ui_MainWindow::TestPatternButton,
                                 &ICameraCommand::set_test_pattern, "Test Pattern",
                                 "Set TEST PATTERN value OK", "Set TEST PATTERN value KO"};
const ToggleCommand kSdiOutput{&Ui_MainWindow::sdiOutputButton, &ICameraCommand::set_sdi_output,
                               "BT656/SDI Output", "Set BT656/SDI OUTPUT value OK",
                               "Set BT656/SDI OUTPUT value KO"};
const ToggleCommand kParallelOutput{&Ui_MainWindow::parallelOutputButton,
                                    &ICameraCommand::set_parallel_output, "Parallel Output",
                                    "Set PARALLEL OUTPUT value OK", "Set PARALLEL OUTPUT value KO"};
const ToggleCommand kMipiOutput{&Ui_MainWindow::mipiOutputButton, &ICameraCommand::set_mipi_output,
                                "MIPI Output", "Set MIPI OUTPUT value OK",
                                "Set MIPI OUTPUT value KO"};
const ToggleCommand kPolarity{&Ui_MainWindow::polarityButton, &ICameraCommand::set_polarity,
                              "Invert Polarity", "Set POLARITY value OK", "Set POLARITY value KO"};
const ToggleCommand kHorizontalFlip{&Ui_MainWindow::horizontalFlipButton,
                                    &ICameraCommand::set_horizontal_flip, "Horizontal Flip",
                                    "Set HORIZONTAL FLIP value OK", "Set HORIZONTAL FLIP value KO"};
const ToggleCommand kVerticalFlip{&Ui_MainWindow::verticalFlipButton,
                                  &ICameraCommand::set_vertical_flip, "Vertical flip",
                                  "Set VERTICAL FLIP value OK", "Set VERTICAL FLIP value KO"};
const ToggleCommand kBpr{&Ui_MainWindow::enableBprPB, &ICameraCommand::enable_bpr, "BPR Correction",
                         "Set BPR correction value OK", "Set BPR correction value KO"};
const ToggleCommand kOffset{&Ui_MainWindow::enableOffsetPB, &ICameraCommand::enable_offset,
                            "Offset Correction", "Set Offset correction value OK",
                            "Set Offset correction value KO"};
const ToggleCommand kGain{&Ui_MainWindow::enableGainPB, &ICameraCommand::enable_gain,
                          "Gain Correction", "Set Gain correction value OK",
                          "Set Gain correction value KO"};

// The caption changes only once the camera acknowledged, and only when it is one of the two
// labels; a refused command leaves the button as the click left it.
void reportToggle(MainWindow* window, QPushButton* button, const QString& activated,
                  const QString& deactivated, const char* ok, const char* ko, bool acknowledged) {
  if (!acknowledged) {
    window->logMessage(ko);
    return;
  }
  const QString text = button->text();
  if (button->isChecked() && text == deactivated) {
    button->setText(activated);
  } else if (!button->isChecked() && text == activated) {
    button->setText(deactivated);
  }
  window->logMessage(ok);
}

constexpr const char kNucError[] = "Error on processing the NUC request";

}  // namespace

void MainWindow::sendWord(QDoubleSpinBox* box, double scale,
                          bool (ICameraCommand::*set)(std::uint32_t), const char* ok,
                          const char* ko) {
  if (_command == nullptr) return;
  std::uint32_t word = 0;
  _lastResult = toCameraWord(valueToSend(box) * scale, &word) && (_command->*set)(word);
  takeAsSent(box);
  logMessage(_lastResult ? ok : ko);
}

void MainWindow::sendIndex(QComboBox* box, bool (ICameraCommand::*set)(std::uint8_t),
                           const char* ok, const char* ko) {
  if (_command == nullptr) return;
  // A blank box (a camera value it does not list) has no index to send.
  const int index = box->currentIndex();
  _lastResult = index >= 0 && (_command->*set)(static_cast<std::uint8_t>(index));
  logMessage(_lastResult ? ok : ko);
}

void MainWindow::sendToggle(const ToggleCommand& toggle) {
  if (_command == nullptr) return;
  QPushButton* button = _ui->*toggle.button;
  _lastResult = (_command->*toggle.set)(button->isChecked());
  reportToggle(this, button, toggleCaption(toggle.feature, true),
               toggleCaption(toggle.feature, false), toggle.ok, toggle.ko, _lastResult);
}

// --- Slider and box pairs ---------------------------------------------------------------

void MainWindow::GammaUserSliderChanged(int value) {
  syncBox(_ui->gammaEdit, value * 0.1 + 0.5);
}

void MainWindow::GammaUserValueChanged(double value) {
  syncSlider(_ui->gammaSlider, nearestInt((value - 0.5) * 10), sender() == _ui->gammaEdit);
}

void MainWindow::ClheUserSliderChanged(int value) {
  syncBox(_ui->clheEdit, value);
}

void MainWindow::ClheUserValueChanged(double value) {
  syncSlider(_ui->clheSlider, nearestInt(value), sender() == _ui->clheEdit);
}

void MainWindow::SharpeningUserSliderChanged(int value) {
  syncBox(_ui->sharpeningGainEdit, value * 0.1);
}

void MainWindow::SharpeningUserValueChanged(double value) {
  syncSlider(_ui->sharpeningGainSlider, nearestInt(value * 10),
             sender() == _ui->sharpeningGainEdit);
}

void MainWindow::SharpeningTHSliderChanged(int value) {
  syncBox(_ui->SharpeningTHEdit, value * 0.1);
}

void MainWindow::SharpeningTHValueChanged(double value) {
  syncSlider(_ui->SharpeningTHSlider, nearestInt(value * 10), sender() == _ui->SharpeningTHEdit);
}

void MainWindow::AhcBlackGainlimSliderChanged(int value) {
  syncBox(_ui->AhcBlackGainLimSpin, value);
}

void MainWindow::AhcBlackGainLimSpinValueChanged(int value) {
  syncSlider(_ui->AhcBlackGainLimSlider, value, sender() == _ui->AhcBlackGainLimSpin);
}

void MainWindow::AhcWhiteGainlimSliderChanged(int value) {
  syncBox(_ui->AhcWhiteGainLimSpin, value);
}

void MainWindow::AhcWhiteGainLimSpinValueChanged(int value) {
  syncSlider(_ui->AhcWhiteGainLimSlider, value, sender() == _ui->AhcWhiteGainLimSpin);
}

void MainWindow::TempoFilterSliderChanged(int value) {
  syncBox(_ui->TempoFilterSpin, value);
}

void MainWindow::TempoFiltSpinValueChanged(int value) {
  syncSlider(_ui->TempoFilterSlider, value, sender() == _ui->TempoFilterSpin);
}

void MainWindow::GSKExpertSliderChanged(int value) {
  syncBox(_ui->gskEdit, value);
}

void MainWindow::GSKExpertValueChanged(double value) {
  syncSlider(_ui->gskSlider, nearestInt(value), sender() == _ui->gskEdit);
}

void MainWindow::GFIDExpertSliderChanged(int value) {
  syncBox(_ui->gfidEdit, value);
}

void MainWindow::GFIDExpertValueChanged(double value) {
  syncSlider(_ui->gfidSlider, nearestInt(value), sender() == _ui->gfidEdit);
}

void MainWindow::GMSExpertSliderChanged(int value) {
  syncBox(_ui->gmsEdit, value);
}

void MainWindow::GMSExpertValueChanged(double value) {
  syncSlider(_ui->gmsSlider, nearestInt(value), sender() == _ui->gmsEdit);
}

void MainWindow::TINTExpertSliderChanged(int value) {
  syncBox(_ui->tintEdit, value);
}

void MainWindow::TINTExpertValueChanged(double value) {
  syncSlider(_ui->tintSlider, nearestInt(value), sender() == _ui->tintEdit);
}

// --- Send slots -------------------------------------------------------------------------

// Unsigned 16.16 fixed point.
void MainWindow::gammaUserSendCommand() {
  sendWord(_ui->gammaEdit, 65536.0, &ICameraCommand::set_gamma, "Set GAMMA value OK",
           "Set GAMMA value KO");
}

void MainWindow::clheSendCommand() {
  sendWord(_ui->clheEdit, 1.0, &ICameraCommand::set_clhe, "Set CLHE value OK", "Set CLHE value KO");
}

void MainWindow::sharpeningSendCommand() {
  if (_command == nullptr) return;
  std::uint32_t gain = 0;
  std::uint32_t threshold = 0;
  const int type = _ui->EdgeCorrectionCB->currentIndex();
  _lastResult = type >= 0 && toCameraWord(valueToSend(_ui->sharpeningGainEdit), &gain) &&
                toCameraWord(valueToSend(_ui->SharpeningTHEdit), &threshold) &&
                _command->set_edge_correction(static_cast<std::uint8_t>(type), gain, threshold);
  takeAsSent(_ui->sharpeningGainEdit);
  takeAsSent(_ui->SharpeningTHEdit);
  logMessage(_lastResult ? "Configure EDGE CORRECTION OK" : "Configure EDGE CORRECTION KO");
}

void MainWindow::ahcGainSendCommand() {
  if (_command == nullptr) return;
  _lastResult = _command->set_ahc_gain_limitation(
      static_cast<std::uint8_t>(truncateToInt(valueToSend(_ui->AhcBlackGainLimSpin))),
      static_cast<std::uint8_t>(truncateToInt(valueToSend(_ui->AhcWhiteGainLimSpin))));
  takeAsSent(_ui->AhcBlackGainLimSpin);
  takeAsSent(_ui->AhcWhiteGainLimSpin);
  logMessage(_lastResult ? "Set AHC GAINS LIMITATION values OK"
                         : "Set AHC GAINS LIMITATION values KO");
}

void MainWindow::tempoFilterSendCommand() {
  if (_command == nullptr) return;
  _lastResult = _command->set_lut_temporal_filter(
      static_cast<std::uint8_t>(truncateToInt(valueToSend(_ui->TempoFilterSpin))));
  takeAsSent(_ui->TempoFilterSpin);
  logMessage(_lastResult ? "Set LUT TEMPORAL FILTER value OK" : "Set LUT TEMPORAL FILTER value KO");
}

void MainWindow::gskSendCommand() {
  sendWord(_ui->gskEdit, 1.0, &ICameraCommand::set_gsk, "Set GSK value OK", "Set GSK value KO");
}

void MainWindow::gfiSendCommand() {
  sendWord(_ui->gfidEdit, 1.0, &ICameraCommand::set_gfid, "Set GFID value OK", "Set GFID value KO");
}

// The box reaches 2^32, one past the camera's largest word: that value is refused.
void MainWindow::gmsSendCommand() {
  sendWord(_ui->gmsEdit, 1.0, &ICameraCommand::set_gms, "Set GMS value OK", "Set GMS value KO");
}

void MainWindow::tintSendCommand() {
  sendWord(_ui->tintEdit, 1.0, &ICameraCommand::set_integration_time, "Set TINT value OK",
           "Set TINT value KO");
}

// --- Toggles ----------------------------------------------------------------------------

void MainWindow::columnCorrectionChanged() {
  sendToggle(kColumnCorrection);
}

void MainWindow::vignettingCorrectionChanged() {
  sendToggle(kVignettingCorrection);
}

void MainWindow::testPatternChanged() {
  sendToggle(kTestPattern);
}

void MainWindow::sdiOutputChanged() {
  sendToggle(kSdiOutput);
}

void MainWindow::parallelOutputChanged() {
  sendToggle(kParallelOutput);
}

void MainWindow::mipiOutputChanged() {
  sendToggle(kMipiOutput);
}

void MainWindow::polarityChanged() {
  sendToggle(kPolarity);
}

void MainWindow::horizontalFlipChanged() {
  sendToggle(kHorizontalFlip);
}

void MainWindow::verticalFlipChanged() {
  sendToggle(kVerticalFlip);
}

void MainWindow::bprControlChanged() {
  sendToggle(kBpr);
}

void MainWindow::offsetControlChanged() {
  sendToggle(kOffset);
}

void MainWindow::gainControlChanged() {
  sendToggle(kGain);
}

void MainWindow::nucControlRequest() {
  if (_command == nullptr) return;
  _lastResult = _command->set_nuc_mode(_ui->nucEnablingButton->isChecked() ? 2 : 0);
  reportToggle(this, _ui->nucEnablingButton, toggleCaption("NUC", true),
               toggleCaption("NUC", false), "Set NUC control OK", "Set NUC control value KO",
               _lastResult);
}

// A checked button means a closed shutter; a refused command leaves it unchecked.
void MainWindow::shutterPositionChanged() {
  if (_command == nullptr) return;
  _lastResult = _command->set_shutter(_ui->shutterCtrlPB->isChecked() ? 1 : 0);
  reportToggle(this, _ui->shutterCtrlPB, "Shutter closed", "Shutter opened",
               "Set shutter position OK", "Set shutter position KO", _lastResult);
  if (!_lastResult) _ui->shutterCtrlPB->setChecked(false);
}

// --- Combo boxes ------------------------------------------------------------------------

void MainWindow::videoOutputChanged() {
  sendIndex(_ui->VideoOutputCB, &ICameraCommand::set_video_output, "Set VIDEO OUTPUT value OK",
            "Set VIDEO OUTPUT value KO");
}

void MainWindow::contrastTypeChanged() {
  sendIndex(_ui->contrastTypeEdit, &ICameraCommand::set_contrast_type, "Configure contrast type OK",
            "Configure contrast type KO");
}

void MainWindow::lutColorChanged() {
  sendIndex(_ui->lutColorEdit, &ICameraCommand::set_color_lut, "Set COLOR LUT value OK",
            "Set COLOR LUT value KO");
}

// The same command as the sharpening pairs' release.
void MainWindow::edgeCorrectionChanged() {
  sharpeningSendCommand();
}

void MainWindow::frameRateChanged() {
  if (_command == nullptr) return;
  const std::uint8_t rate = frameRateOfIndex(_ui->frameRateCB->currentIndex());
  // The camera already runs at that rate: nothing to do.
  if (_command->get_frame_rate() == rate) return;
  _lastResult = _command->set_frame_rate(rate);
  logMessage(_lastResult ? "Set FRAME RATE value OK" : "Set FRAME RATE value KO");
  // The camera drops its test pattern on a rate change, whatever the answer.
  setToggle(_ui->TestPatternButton, false, "Test Pattern");
}

// --- NUC, shutter, baud rate ------------------------------------------------------------

void MainWindow::requestNuc(std::uint8_t mode) {
  if (_command == nullptr) return;
  _lastResult = _command->request_nuc(mode);
  if (_lastResult) {
    setToggle(_ui->nucEnablingButton, true, "NUC");
    logMessage("NUC applied");
  } else {
    // The failure goes to the log as well as to the operator.
    logMessage(kNucError);
    QMessageBox::warning(this, QString(), tr(kNucError), QMessageBox::Ok);
  }
}

void MainWindow::ApplyNucRequest() {
  requestNuc(0);
}

void MainWindow::AutoNucRequest() {
  requestNuc(1);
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

// The application's own port keeps its rate; the connect bar chooses the next one, and offers
// every rate the camera can be given.
void MainWindow::changeCameraBaudRate() {
  if (_command == nullptr) return;
  const std::uint32_t baud = _ui->BaudRateCB->currentText().toUInt();
  _lastResult = _command->set_baudrate(baud, _ui->PermanentButton->isChecked());
  logMessage(_lastResult ? "Set baud rate value OK" : "Set baud rate value KO");
  if (_lastResult) tellWhereTheCameraIsNow(this, static_cast<int>(baud));
}

void MainWindow::changePermanentButtonText() {
  _ui->PermanentButton->setText(_ui->PermanentButton->isChecked() ? "Permanent" : "Not Permanent");
}

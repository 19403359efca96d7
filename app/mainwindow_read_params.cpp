#include <QComboBox>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

#include "mainwindow.h"
#include "mainwindow_helpers.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"
#include "vantorix_sdk/vantorix_sdk.h"

// Reading the camera's parameters into the widgets.

using vantorix_sdk::EdgeCorrection;
using vantorix_sdk::ICameraCommand;
using vantorix_sdk::ZoomParameters;

namespace {

const char* enabledText(bool on) {
  return on ? "Enabled" : "Disabled";
}

const char* activatedText(bool on) {
  return on ? "Activated" : "Deactivated";
}

// A toggle read from the camera into its button, with its log line: the label and the state's
// text.
struct ToggleRead {
  bool (ICameraCommand::*get)();
  QPushButton* Ui_MainWindow::*button;
  const char* feature;
  const char* label;
  const char* (*state)(bool);
};

// The name of the value a label introduces: the label without its " = " (and " value").
std::string valueName(std::string label) {
  for (const char* end : {" value = ", " = "}) {
    const std::size_t length = std::strlen(end);
    if (label.size() >= length && label.compare(label.size() - length, length, end) == 0) {
      label.erase(label.size() - length);
      break;
    }
  }
  return label;
}

// The line that stands in for a value line whose read failed.
std::string readErrorLine(const std::string& label) {
  return valueName(label) + " read error";
}

// Whether the last read got its value; when not, its read-error line stands in for the value
// line.
bool readGiven(MainWindow* window, ICameraCommand* command, const char* label) {
  if (vantorix_sdk::lastExchangeAccepted(command)) return true;
  window->logMessage(readErrorLine(label));
  return false;
}

// Reads the toggles in turn; `given` tells whether a read got its value and logs the read-error
// line when not, `stopped` whether the read must end there. False when it ended.
template <typename Given, typename Stopped>
bool readToggles(MainWindow* window, ICameraCommand* command, Ui_MainWindow* ui,
                 std::initializer_list<ToggleRead> toggles, Given given, Stopped stopped) {
  for (const ToggleRead& toggle : toggles) {
    const bool on = (command->*toggle.get)();
    if (given(toggle.label)) {
      setToggle(ui->*toggle.button, on, toggle.feature);
      window->logMessage(std::string(toggle.label) + toggle.state(on));
    }
    if (stopped()) return false;
  }
  return true;
}

// One corner coordinate of a region: X1, Y1, X2, Y2 in that order.
uint32_t readCorner(ICameraCommand* command, int region, int corner) {
  switch (corner) {
    case 0:
      return command->get_roi_x1(region);
    case 1:
      return command->get_roi_y1(region);
    case 2:
      return command->get_roi_x2(region);
    default:
      return command->get_roi_y2(region);
  }
}

// A rate that the box does not list shows its first item.
constexpr int kReadRateFallback = 0;

// Three 4-bit digits, most significant first, in lower-case hexadecimal.
std::string versionDigits(uint32_t half) {
  std::ostringstream text;
  text << std::hex << ((half >> 8) & 0xF) << "." << ((half >> 4) & 0xF) << "." << (half & 0xF);
  return text.str();
}

std::string versionText(uint32_t word) {
  const uint32_t riscv = word & 0xFFFF;
  const uint32_t fpga = word >> 16;
  const bool bit12 = (fpga & 0x1000) != 0;
  const bool bit13 = (fpga & 0x2000) != 0;
  const char* suffix = bit12 ? (bit13 ? " MIPI 9Hz" : " 9Hz") : (bit13 ? " MIPI 60Hz" : " 60Hz");
  return "RISC-V version = " + versionDigits(riscv) + "\n" +
         "FPGA version = " + versionDigits(fpga) + suffix;
}

template <typename... Parts>
std::string line(const Parts&... parts) {
  std::ostringstream text;
  (text << ... << parts);
  return text.str();
}

// The item the combo shows, or the camera's number when the combo lists no such item.
std::string shownOrNumber(const QComboBox* combo, unsigned value) {
  return combo->currentIndex() < 0 ? std::to_string(value) : combo->currentText().toStdString();
}

// A camera value that its box cannot show stays the one the box's commands send, and the log
// says so after the value's own line (`say`), unless the box stands for something the camera
// does not use.
template <typename Value>
void keepUnshown(MainWindow* window, QAbstractSpinBox* box, Value value, const std::string& what,
                 bool say = true, double scale = 1.0) {
  if (!holdCameraValue(box, static_cast<double>(value), scale) || !say) return;
  window->logMessage(line(what, ": the box shows ", box->text().toStdString(), " for the camera's ",
                          value, ", which commands keep until another value is entered"));
}

QString temperatureText(float milliKelvin) {
  const float celsius = (milliKelvin - 273000.0f) / 1000.0f;
  return QString::number(celsius, 'g', 6) + " C";
}

}  // namespace

bool MainWindow::ReadParamsUser() {
  if (_command == nullptr) {
    showNotConnected(this, _serialPortName);
    return false;
  }
  Ui_MainWindow* ui = _ui;
  logMessage("Start reading camera parameters");

  // The single-value getters give their last good value when the camera stays silent, and the
  // version word too once it has been read: one checked exchange first tells a camera that went
  // away from one that answers, before stale values reach the widgets.
  uint32_t version = 0;
  bool answers = _command->check_connection(_connectionState);
  if (answers) {
    _command->get_firmware_version(&version);
    answers = vantorix_sdk::lastExchangeAccepted(_command);
  }
  if (!answers || version == 0) {
    showNotConnected(this, _serialPortName);
    logMessage("End Read camera parameters : COM Error");
    return false;
  }

  // A value the camera did not give is not shown as one: its read-error line stands in for the
  // value line and the widgets keep what they showed. A camera gone silent ends the read.
  const auto given = [this](const char* label) { return readGiven(this, _command, label); };
  const auto stopped = [this] { return cameraStoppedAnswering(); };

  _command->update_status();
  if (stopped()) return false;
  logMessage(versionText(version));

  const uint32_t serial = _command->get_serial_number();
  if (given("Serial number = ")) logMessage(line("Serial number = ", serial));
  if (stopped()) return false;
  const uint32_t sensorSerial = _command->get_sensor_serial_number();
  if (given("Sensor serial number = ")) logMessage(line("Sensor serial number = ", sensorSerial));
  if (stopped()) return false;

  uint32_t operating[2] = {0, 0};
  _command->get_operating_time(operating);
  if (given("Operating time = ")) {
    logMessage(line("Operating time = ", operating[0], " min"));
    logMessage(line("Startup number = ", operating[1]));
  }
  if (stopped()) return false;

  if (!readToggles(
          this, _command, ui,
          {{&ICameraCommand::get_vignetting_correction, &Ui_MainWindow::VignettingCorrectionButton,
            "Vignetting Correction", "Vignetting Correction state = ", enabledText},
           {&ICameraCommand::get_column_correction, &Ui_MainWindow::ColumnCorrectionButton,
            "Column Correction", "Column Correction state = ", enabledText},
           {&ICameraCommand::get_nuc_mode, &Ui_MainWindow::nucEnablingButton, "NUC",
            "NUC state = ", activatedText},
           {&ICameraCommand::get_test_pattern, &Ui_MainWindow::TestPatternButton, "Test Pattern",
            "Test pattern value = ", enabledText},
           {&ICameraCommand::get_sdi_output, &Ui_MainWindow::sdiOutputButton, "BT656/SDI Output",
            "BT656/SDI output value = ", enabledText},
           {&ICameraCommand::get_parallel_output, &Ui_MainWindow::parallelOutputButton,
            "Parallel Output", "Parallel output value = ", enabledText},
           {&ICameraCommand::get_mipi_output, &Ui_MainWindow::mipiOutputButton, "MIPI Output",
            "MIPI output value = ", enabledText}},
          given, stopped)) {
    return false;
  }

  // A read shows what the camera holds and changes nothing in it: the combo boxes take the
  // camera's values without their handlers sending them back (or sending a blank one as 255).
  const QSignalBlocker videoOutputQuiet(ui->VideoOutputCB);
  const QSignalBlocker frameRateQuiet(ui->frameRateCB);
  const QSignalBlocker lutColorQuiet(ui->lutColorEdit);
  const QSignalBlocker contrastTypeQuiet(ui->contrastTypeEdit);
  const QSignalBlocker edgeCorrectionQuiet(ui->EdgeCorrectionCB);

  const unsigned videoOutput = _command->get_video_output();
  if (given("Video output = ")) {
    ui->VideoOutputCB->setCurrentIndex(videoOutput);
    logMessage("Video output = " + shownOrNumber(ui->VideoOutputCB, videoOutput));
  }
  if (stopped()) return false;
  const unsigned frameRate = _command->get_frame_rate();
  if (given("Frame rate = ")) {
    ui->frameRateCB->setCurrentIndex(indexOfFrameRate(frameRate, kReadRateFallback));
    logMessage("Frame rate = " + ui->frameRateCB->currentText().toStdString());
  }
  if (stopped()) return false;

  bool on = _command->get_polarity();
  if (given("Polarity value = ")) {
    setToggle(ui->polarityButton, on, "Invert Polarity");
    logMessage(line("Polarity value = ", on ? "1" : "0"));
  }
  if (stopped()) return false;

  const double gamma = _command->get_gamma() / 65536.0;
  if (given("Gamma value = ")) {
    GammaUserValueChanged(gamma);
    takeAsSent(ui->gammaEdit);
    logMessage(line("Gamma value = ", gamma));
    keepUnshown(this, ui->gammaEdit, gamma, "Gamma", true, 65536.0);
  }
  if (stopped()) return false;

  uint32_t regions[4][4];  // X1, Y1, X2, Y2 by region type
  bool regionGiven[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      regions[r][c] = readCorner(_command, r, c);
      regionGiven[r][c] = vantorix_sdk::lastExchangeAccepted(_command);
      if (stopped()) return false;
    }
  }
  struct RegionWidgets {
    QSpinBox* boxes[4];
    QCheckBox* enable;
    const char* label;
  };
  const RegionWidgets regionWidgets[4] = {
      {{ui->Roi0IncX1, ui->Roi0IncY1, ui->Roi0IncX2, ui->Roi0IncY2}, nullptr, "ROI0 inclusive"},
      {{ui->Roi0ExcX1, ui->Roi0ExcY1, ui->Roi0ExcX2, ui->Roi0ExcY2},
       ui->roi0ExcEnable,
       "ROI0 exclusive"},
      {{ui->Roi1IncX1, ui->Roi1IncY1, ui->Roi1IncX2, ui->Roi1IncY2},
       ui->roi1IncEnable,
       "ROI1 inclusive"},
      {{ui->Roi1ExcX1, ui->Roi1ExcY1, ui->Roi1ExcX2, ui->Roi1ExcY2},
       ui->roi1ExcEnable,
       "ROI1 exclusive"},
  };
  const char* coordinateNames[4] = {" X1 value = ", " Y1 value = ", " X2 value = ", " Y2 value = "};
  for (int r = 0; r < 4; ++r) {
    const RegionWidgets& w = regionWidgets[r];
    if (w.enable != nullptr && regionGiven[r][0]) w.enable->setChecked(regions[r][0] != 0);
    // A region switched off goes to the camera as zeros whatever its boxes show.
    const bool inUse = w.enable == nullptr || w.enable->isChecked();
    for (int c = 0; c < 4; ++c) {
      const std::string label = std::string(w.label) + coordinateNames[c];
      if (!regionGiven[r][c]) {
        logMessage(readErrorLine(label));
        continue;
      }
      w.boxes[c]->setValue(clampToInt(regions[r][c]));
      takeAsSent(w.boxes[c]);
      logMessage(line(label, regions[r][c]));
      keepUnshown(this, w.boxes[c], regions[r][c], valueName(label), inUse);
    }
  }

  const double clhe = _command->get_clhe();
  if (given("CLHE value = ")) {
    if (ui->clheSlider->value() != nearestInt(clhe)) ui->clheSlider->setValue(nearestInt(clhe));
    takeAsSent(ui->clheEdit);
    logMessage(line("CLHE value = ", clhe));
    keepUnshown(this, ui->clheEdit, clhe, "CLHE");
  }
  if (stopped()) return false;

  const unsigned colorLut = _command->get_color_lut() & 0xFF;
  if (given("Color Lut = ")) {
    ui->lutColorEdit->setCurrentIndex(colorLut);
    logMessage("Color Lut = " + shownOrNumber(ui->lutColorEdit, colorLut));
  }
  if (stopped()) return false;

  const uint8_t contrast = _command->get_contrast_type();
  if (given("Contrast type = ")) {
    ui->contrastTypeEdit->setCurrentIndex(contrast);
    logMessage(line("Contrast type = ", contrast != 0 ? "CLAHE (LOCAL)" : "CLHE (ROI)"));
  }
  if (stopped()) return false;

  const unsigned temporalFilter = _command->get_lut_temporal_filter();
  if (given("LUT temporal filter = ")) {
    ui->TempoFilterSpin->setValue(static_cast<int>(temporalFilter));
    takeAsSent(ui->TempoFilterSpin);
    logMessage(line("LUT temporal filter = ", temporalFilter));
    keepUnshown(this, ui->TempoFilterSpin, temporalFilter, "LUT temporal filter");
  }
  if (stopped()) return false;

  uint8_t ahc[2] = {0, 0};
  if (_command->get_ahc_gain_limitation(ahc)) {
    ui->AhcBlackGainLimSpin->setValue(ahc[0]);
    ui->AhcWhiteGainLimSpin->setValue(ahc[1]);
    takeAsSent(ui->AhcBlackGainLimSpin);
    takeAsSent(ui->AhcWhiteGainLimSpin);
    logMessage(line("AHC black gain limitation = ", unsigned(ahc[0])));
    keepUnshown(this, ui->AhcBlackGainLimSpin, unsigned(ahc[0]), "AHC black gain limitation");
    logMessage(line("AHC white gain limitation = ", unsigned(ahc[1])));
    keepUnshown(this, ui->AhcWhiteGainLimSpin, unsigned(ahc[1]), "AHC white gain limitation");
  } else {
    logMessage("AHC gain limitation read error");
  }
  if (stopped()) return false;

  getTemperature();
  if (stopped()) return false;

  // Without an answer the zoom widgets keep what they showed, rather than the record's defaults.
  ZoomParameters zoom;
  _command->get_zoom(&zoom);
  if (given("ZOOM factor value = ")) {
    ui->factorZoomEdit->setValue(zoom.factor);
    ui->methodZoomEdit->setCurrentIndex(zoom.method);
    ui->xCenterZoomEdit->setValue(zoom.xCenter);
    ui->yCenterZoomEdit->setValue(zoom.yCenter);
    logMessage(line("ZOOM factor value = ", zoom.factor));
    // The camera takes the factor in 16.16 fixed point.
    keepUnshown(this, ui->factorZoomEdit, zoom.factor, "ZOOM factor", true, 65536.0);
    keepUnshown(this, ui->xCenterZoomEdit, zoom.xCenter, "ZOOM X center");
    keepUnshown(this, ui->yCenterZoomEdit, zoom.yCenter, "ZOOM Y center");
  }
  if (stopped()) return false;

  uint32_t resolution[2] = {0, 0};
  _command->get_zoom_resolution(resolution);
  if (given("Zoom resolution")) {
    ui->xResolutionZoomEdit->setValue(clampToInt(resolution[0]));
    logMessage(line("X zoom resolution = ", resolution[0]));
    keepUnshown(this, ui->xResolutionZoomEdit, resolution[0], "X zoom resolution");
    ui->yResolutionZoomEdit->setValue(clampToInt(resolution[1]));
    logMessage(line("Y zoom resolution = ", resolution[1]));
    keepUnshown(this, ui->yResolutionZoomEdit, resolution[1], "Y zoom resolution");
  }
  if (stopped()) return false;

  on = _command->get_horizontal_flip();
  if (given("Horizontal flip value = ")) {
    setToggle(ui->horizontalFlipButton, on, "Horizontal Flip");
    logMessage(line("Horizontal flip value = ", on ? "1" : "0"));
  }
  if (stopped()) return false;

  const EdgeCorrection edge = _command->get_edge_correction();
  const bool edgeGiven = given("Edge correction");
  if (edgeGiven) {
    ui->EdgeCorrectionCB->setCurrentIndex(edge.type);
    ui->sharpeningGainSlider->setValue(clampToInt(uint64_t{edge.gain} * 10));
    ui->SharpeningTHSlider->setValue(clampToInt(uint64_t{edge.threshold1} * 10));
    takeAsSent(ui->sharpeningGainEdit);
    takeAsSent(ui->SharpeningTHEdit);
  }
  if (stopped()) return false;

  updateShutterState();
  if (stopped()) return false;

  // The camera keeps the second threshold 40 above the first; below that, show the difference
  // as the negative number it is rather than a wrapped unsigned one.
  if (edgeGiven) {
    logMessage(line("Correction type = ", unsigned(edge.type), "\n", "Correction gain = ",
                    edge.gain, "\n", "First threshold = ", int64_t{edge.threshold2} - 40, "\n",
                    "Second threshold = ", edge.threshold2));
    keepUnshown(this, ui->sharpeningGainEdit, edge.gain, "Correction gain");
    keepUnshown(this, ui->SharpeningTHEdit, edge.threshold1, "First threshold");
  }

  logMessage("End reading camera parameters");
  return true;
}

void MainWindow::ReadParamsExpert() {
  if (_command == nullptr) return;
  Ui_MainWindow* ui = _ui;
  logMessage("Start reading camera expert parameters");

  const auto given = [this](const char* label) { return readGiven(this, _command, label); };
  const auto stopped = [this] { return cameraStoppedAnswering(); };

  struct Value {
    uint32_t (ICameraCommand::*get)();
    QSlider* slider;
    QDoubleSpinBox* box;
    const char* text;
  };
  const Value values[] = {
      {&ICameraCommand::get_gsk, ui->gskSlider, ui->gskEdit, "GSK value = "},
      {&ICameraCommand::get_gfid, ui->gfidSlider, ui->gfidEdit, "GFID value = "},
      {&ICameraCommand::get_gms, ui->gmsSlider, ui->gmsEdit, "GMS value = "},
      {&ICameraCommand::get_integration_time, ui->tintSlider, ui->tintEdit, "TINT value = "},
  };
  for (const Value& v : values) {
    const uint32_t value = (_command->*v.get)();
    if (given(v.text)) {
      v.slider->setValue(clampToInt(value));
      v.box->setValue(static_cast<double>(value));
      takeAsSent(v.box);
      logMessage(line(v.text, value));
      keepUnshown(this, v.box, value, valueName(v.text));
    }
    if (stopped()) return;
  }

  if (!readToggles(this, _command, ui,
                   {{&ICameraCommand::is_bpr_enabled, &Ui_MainWindow::enableBprPB, "BPR Correction",
                     "BPR state = ", enabledText},
                    {&ICameraCommand::is_offset_enabled, &Ui_MainWindow::enableOffsetPB,
                     "Offset Correction", "OFFSET state = ", enabledText},
                    {&ICameraCommand::is_gain_enabled, &Ui_MainWindow::enableGainPB,
                     "Gain Correction", "GAIN state = ", enabledText},
                    {&ICameraCommand::get_vertical_flip, &Ui_MainWindow::verticalFlipButton,
                     "Vertical flip", "vertical flip = ", activatedText}},
                   given, stopped)) {
    return;
  }

  logMessage("End reading camera expert parameters");
}

void MainWindow::getTemperature() {
  if (_command == nullptr) return;
  float temperatures[2] = {0.0f, 0.0f};
  _lastResult = _command->get_temperature(temperatures);
  if (!_lastResult) {
    // No old value stands for a current one; the monitoring decides when the camera is gone.
    _ui->FpgaTempTextEdit->clear();
    _ui->SensorTempTextEdit->clear();
    return;
  }
  _ui->FpgaTempTextEdit->clear();
  _ui->FpgaTempTextEdit->insertPlainText(temperatureText(temperatures[1]));
  _ui->SensorTempTextEdit->clear();
  _ui->SensorTempTextEdit->insertPlainText(temperatureText(temperatures[0]));
}

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "camera_window_fixture.h"
#include "linked_camera_fixture.h"
#include "simulated_camera.h"
#include "vantorix_sdk/camera_command.h"

namespace steward_test {
namespace {

using vantorix_sim::CameraState;

// The camera's own state before any request changes it.
const CameraState kCamera{};

QString celsius(uint32_t milliKelvin) {
  return QString::number((float(milliKelvin) - 273000.0f) / 1000.0f, 'g', 6);
}

// The temperature panes show "<degrees> C", within the simulator's drift around its base.
void expectTemperature(QPlainTextEdit* pane, uint32_t base) {
  const QString text = pane->toPlainText();
  QRegularExpressionMatch match = QRegularExpression("^(-?[0-9]+(\\.[0-9]+)?) C$").match(text);
  ASSERT_TRUE(match.hasMatch()) << text.toStdString();
  const double shown = match.captured(1).toDouble();
  EXPECT_NEAR(shown, celsius(base).toDouble(), 0.5 + 1e-6) << text.toStdString();
}

QString versionDigits(uint16_t half) {
  return QString("%1.%2.%3")
      .arg((half >> 8) & 0xF, 0, 16)
      .arg((half >> 4) & 0xF, 0, 16)
      .arg(half & 0xF, 0, 16);
}

// Every line that reading the user tabs logs, for the simulator's state.
QStringList expectedReadLog(const CameraState& c) {
  auto n = [](double v) { return QString::number(v); };
  auto ed = [](bool on) { return QString(on ? "Enabled" : "Disabled"); };
  QStringList lines = {
      "Start reading camera parameters",
      "RISC-V version = " + versionDigits(c.riscvVersion),
      "FPGA version = " + versionDigits(c.fpgaVersion) + " 60Hz",
      "Serial number = " + n(c.serialNumber),
      "Sensor serial number = " + n(c.sensorSerialNumber),
      "Operating time = " + n(c.operatingMinutes) + " min",
      "Startup number = " + n(c.startups),
      "Vignetting Correction state = " + ed(c.vignettingCorrection),
      "Column Correction state = " + ed(c.columnCorrection),
      QString("NUC state = ") + (c.nucMode ? "Activated" : "Deactivated"),
      "Test pattern value = " + ed(c.testPattern),
      "BT656/SDI output value = " + ed(c.sdiOutput),
      "Parallel output value = " + ed(c.parallelOutput),
      "MIPI output value = " + ed(c.mipiOutput),
      "Video output = RAW",
      "Frame rate = " + n(c.frameRate) + "Hz",
      "Polarity value = " + n(c.invertedPolarity),
      "Gamma value = " + n(c.gamma / 65536.0),
  };
  // After a value's line, the note of a value its box cannot show (none for a region that is
  // switched off).
  auto value = [&lines, n](const QString& what, double v, double low, double high,
                           bool inUse = true) {
    lines << what + (what.startsWith("ROI") ? " value = " : " = ") + n(v);
    if (inUse && (v < low || v > high)) {
      lines << what + ": the box shows " + n(std::clamp(v, low, high)) + " for the camera's " +
                   n(v) + ", which commands keep until another value is entered";
    }
  };
  const char* labels[] = {"ROI0 inclusive", "ROI0 exclusive", "ROI1 inclusive", "ROI1 exclusive"};
  for (int r = 0; r < 4; ++r) {
    const CameraState::Region& region = c.regions[r];
    const bool inUse = r == 0 || region.x1 != 0;
    const QString label = labels[r];
    value(label + " X1", region.x1, 5, 635, inUse);
    value(label + " Y1", region.y1, 5, 475, inUse);
    value(label + " X2", region.x2, 5, 635, inUse);
    value(label + " Y2", region.y2, 5, 475, inUse);
  }
  lines << "CLHE value = " + n(c.clhe) << "Color Lut = GREYSCALE"
        << QString("Contrast type = ") + (c.contrastType ? "CLAHE (LOCAL)" : "CLHE (ROI)")
        << "LUT temporal filter = " + n(c.lutTemporalFilter);
  value("AHC black gain limitation", c.ahcBlackLimit, 0, 100);
  value("AHC white gain limitation", c.ahcWhiteLimit, 0, 100);
  lines << "ZOOM factor value = " + n(c.zoomFactor / 65536.0)
        << "X zoom resolution = " + n(c.zoomResolutionX)
        << "Y zoom resolution = " + n(c.zoomResolutionY)
        << "Horizontal flip value = " + n(c.horizontalFlip)
        << (c.shutterPosition ? "Shutter closed" : "Shutter opened")
        << "Correction type = " + n(c.edgeType) << "Correction gain = " + n(c.edgeGain)
        << "First threshold = " + n(double(c.edgeThreshold2) - 40)
        << "Second threshold = " + n(c.edgeThreshold2) << "End reading camera parameters";
  return lines;
}

TEST_F(ConnectionTest, ScanConnectWatchAndDisconnect) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  const std::string link = startCamera().link();

  scanAndChoose(probe, link);
  expectLook(ui, kListedLook);
  EXPECT_EQ(probe.ports().last(), QString::fromStdString(link));

  ui.connectDeviceButton->click();
  ASSERT_NE(probe.command(), nullptr);
  const QStringList log = logLines(probe);
  EXPECT_TRUE(log.contains(QString::fromStdString("ALTERNATIVE SERIAL PORT : " + link)));
  EXPECT_EQ(probe.serialPortName(), link);
  const QStringList expected = expectedReadLog(kCamera);
  const int start = log.indexOf(expected.first());
  ASSERT_GE(start, 0);
  EXPECT_EQ(log.mid(start, expected.size()).join('\n').toStdString(),
            expected.join('\n').toStdString());
  EXPECT_EQ(log.mid(start + expected.size(), 10),
            QStringList({"Start reading camera expert parameters",
                         "GSK value = " + QString::number(kCamera.gsk),
                         "GFID value = " + QString::number(kCamera.gfid),
                         "GMS value = " + QString::number(kCamera.gms),
                         "TINT value = " + QString::number(kCamera.tint), "BPR state = Enabled",
                         "OFFSET state = Enabled", "GAIN state = Enabled",
                         "vertical flip = Deactivated", "End reading camera expert parameters"}));
  expectLook(ui, kConnectedLook);
  EXPECT_TRUE(probe.timer()->isActive());
  EXPECT_EQ(probe.timer()->interval(), 1000);

  // The user tabs show the camera's settings.
  auto expectToggle = [](QPushButton* button, bool on, const QString& feature) {
    EXPECT_EQ(button->isChecked(), on) << feature.toStdString();
    EXPECT_EQ(button->text(), feature + (on ? ": Activated" : ": Deactivated"));
  };
  expectToggle(ui.VignettingCorrectionButton, kCamera.vignettingCorrection,
               "Vignetting Correction");
  expectToggle(ui.ColumnCorrectionButton, kCamera.columnCorrection, "Column Correction");
  expectToggle(ui.nucEnablingButton, kCamera.nucMode, "NUC");
  expectToggle(ui.TestPatternButton, kCamera.testPattern, "Test Pattern");
  expectToggle(ui.sdiOutputButton, kCamera.sdiOutput, "BT656/SDI Output");
  expectToggle(ui.parallelOutputButton, kCamera.parallelOutput, "Parallel Output");
  expectToggle(ui.mipiOutputButton, kCamera.mipiOutput, "MIPI Output");
  expectToggle(ui.polarityButton, kCamera.invertedPolarity, "Invert Polarity");
  expectToggle(ui.horizontalFlipButton, kCamera.horizontalFlip, "Horizontal Flip");
  EXPECT_EQ(ui.VideoOutputCB->currentIndex(), kCamera.videoOutput);
  EXPECT_EQ(ui.frameRateCB->currentText(), QString::number(kCamera.frameRate) + "Hz");
  EXPECT_EQ(ui.lutColorEdit->currentIndex(), int(kCamera.colorLut));
  EXPECT_EQ(ui.contrastTypeEdit->currentIndex(), kCamera.contrastType);
  EXPECT_EQ(ui.clheSlider->value(), int(kCamera.clhe));
  EXPECT_EQ(ui.TempoFilterSpin->value(), kCamera.lutTemporalFilter);
  EXPECT_EQ(ui.AhcBlackGainLimSpin->value(), kCamera.ahcBlackLimit);
  // Past the box's end, the box stops at 100 while the log above keeps the camera's value.
  EXPECT_EQ(ui.AhcWhiteGainLimSpin->value(), std::min<int>(kCamera.ahcWhiteLimit, 100));
  EXPECT_DOUBLE_EQ(ui.factorZoomEdit->value(), kCamera.zoomFactor / 65536.0);
  EXPECT_EQ(ui.methodZoomEdit->currentIndex(), kCamera.zoomMethod);
  EXPECT_EQ(ui.xCenterZoomEdit->value(), kCamera.zoomXCenter);
  EXPECT_EQ(ui.yCenterZoomEdit->value(), kCamera.zoomYCenter);
  EXPECT_EQ(ui.xResolutionZoomEdit->value(), int(kCamera.zoomResolutionX));
  EXPECT_EQ(ui.yResolutionZoomEdit->value(), int(kCamera.zoomResolutionY));
  EXPECT_EQ(ui.EdgeCorrectionCB->currentIndex(), kCamera.edgeType);
  EXPECT_EQ(ui.sharpeningGainSlider->value(), int(kCamera.edgeGain * 10));
  EXPECT_EQ(ui.SharpeningTHSlider->value(), int(kCamera.edgeThreshold1 * 10));

  // Regions: ROI 0 inclusive covers the frame, which the boxes clamp to their 5-pixel margin;
  // the others are off.
  const CameraState::Region& roi0 = kCamera.regions[0];
  EXPECT_EQ(ui.Roi0IncX1->value(), std::clamp<int>(roi0.x1, 5, 635));
  EXPECT_EQ(ui.Roi0IncX2->value(), std::clamp<int>(roi0.x2, 5, 635));
  EXPECT_EQ(ui.Roi0IncY1->value(), std::clamp<int>(roi0.y1, 5, 475));
  EXPECT_EQ(ui.Roi0IncY2->value(), std::clamp<int>(roi0.y2, 5, 475));
  EXPECT_EQ(ui.roi0ExcEnable->isChecked(), kCamera.regions[1].x1 != 0);
  EXPECT_EQ(ui.roi1IncEnable->isChecked(), kCamera.regions[2].x1 != 0);
  EXPECT_EQ(ui.roi1ExcEnable->isChecked(), kCamera.regions[3].x1 != 0);

  // The expert tab: raw values, the sliders within the configured ranges.
  EXPECT_DOUBLE_EQ(ui.gskEdit->value(), kCamera.gsk);
  EXPECT_EQ(ui.gskSlider->value(), int(kCamera.gsk));
  EXPECT_DOUBLE_EQ(ui.gfidEdit->value(), kCamera.gfid);
  EXPECT_DOUBLE_EQ(ui.gmsEdit->value(), kCamera.gms);
  EXPECT_EQ(ui.gmsSlider->value(), ui.gmsSlider->maximum());
  EXPECT_DOUBLE_EQ(ui.tintEdit->value(), kCamera.tint);
  expectToggle(ui.enableBprPB, kCamera.bprOn, "BPR Correction");
  expectToggle(ui.enableOffsetPB, kCamera.offsetOn, "Offset Correction");
  expectToggle(ui.enableGainPB, kCamera.gainOn, "Gain Correction");
  expectToggle(ui.verticalFlipButton, kCamera.verticalFlip, "Vertical flip");

  // Temperatures in degrees Celsius, refreshed by each monitoring tick.
  expectTemperature(ui.FpgaTempTextEdit, kCamera.fpgaTemperature);
  expectTemperature(ui.SensorTempTextEdit, kCamera.sensorTemperature);
  ui.FpgaTempTextEdit->clear();
  window->monitoringSystem();
  EXPECT_TRUE(probe.lastResult());
  expectTemperature(ui.FpgaTempTextEdit, kCamera.fpgaTemperature);
  EXPECT_TRUE(probe.timer()->isActive());
  expectLook(ui, kConnectedLook);

  ui.disconnectDeviceButton->click();
  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  expectLook(ui, kListedLook);

  // The port is free again: a second connection works.
  ui.connectDeviceButton->click();
  EXPECT_NE(probe.command(), nullptr);
  expectLook(ui, kConnectedLook);
  window->disconnectDevice();
}

TEST_F(ConnectionTest, ScanWithoutAnyPortWarnsAndChangesNothing) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  auto box = catchBox();
  probe.ui().scanDeviceButton->click();
  EXPECT_EQ(box->title, "");
  EXPECT_EQ(box->text, "No COM port found!\nPlease, plug a COM port ans scan again.");
  EXPECT_EQ(probe.ui().selectDeviceComboBox->count(), 0);
  EXPECT_FALSE(probe.ui().connectDeviceButton->isEnabled());
}

TEST_F(ConnectionTest, SilentCameraIsNotConnected) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  scanAndChoose(probe, startCamera({"--silent"}).link());
  probe.ui().connectDeviceButton->click();
  EXPECT_EQ(logLines(probe).filter("No camera connected").size(), 1);
  EXPECT_FALSE(logLines(probe).contains("Start reading camera parameters"));
  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  expectLook(probe.ui(), kListedLook);
}

// The camera goes away while connected: the next monitoring tick finds its port missing,
// disconnects and lists the ports again.
TEST_F(ConnectionTest, UnpluggedCameraDisconnectsAndRescans) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  vantorix_test::SimProcess& camera = startCamera();
  const QString link = QString::fromStdString(camera.link());
  scanAndChoose(probe, camera.link());
  probe.ui().connectDeviceButton->click();
  ASSERT_TRUE(probe.timer()->isActive());

  camera.stop();
  auto box = catchBox();
  window->monitoringSystem();

  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  EXPECT_FALSE(probe.ports().contains(link));
  EXPECT_EQ(probe.ui().selectDeviceComboBox->findText(link), -1);
  expectLook(probe.ui(), kListedLook);
  EXPECT_EQ(box->text, "No COM port found!\nPlease, plug a COM port ans scan again.");

  // Connecting with the empty list names no port and opens nothing.
  box = catchBox();
  probe.ui().connectDeviceButton->click();
  EXPECT_EQ(logLines(probe).filter("ALTERNATIVE SERIAL PORT : ").last(),
            "ALTERNATIVE SERIAL PORT : ");
  EXPECT_EQ(box->title, "Invalid communication");
  EXPECT_EQ(probe.camera(), nullptr);
}

TEST_F(ConnectionTest, PortTypeOtherThanUartIsRefusedBeforeAnyCamera) {
  auto window = makeWindow({{"CONFIGURATION.portType", "uart"}});
  MainWindowProbe probe(*window);
  scanAndChoose(probe, startCamera().link());
  auto box = catchBox();
  probe.ui().connectDeviceButton->click();
  EXPECT_EQ(box->title, "Invalid communication");
  EXPECT_EQ(box->text, "Select an other serial port");
  EXPECT_TRUE(logLines(probe).filter("ALTERNATIVE SERIAL PORT").isEmpty());
  EXPECT_EQ(probe.camera(), nullptr);
  expectLook(probe.ui(), kListedLook);
}

// A listed path that is no serial line: the port does not open, and the camera object made
// for it is let go.
TEST_F(ConnectionTest, PortThatDoesNotOpenLeavesNoCameraBehind) {
  const std::string notALine = (_folder.path() / "not-a-line").string();
  vantorix_test::writeFile(notALine, "");
  offer(notALine);
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  scanAndChoose(probe, notALine);
  auto box = catchBox();
  probe.ui().connectDeviceButton->click();
  EXPECT_EQ(box->title, "Invalid communication");
  EXPECT_EQ(box->text, "Select an other serial port");
  EXPECT_TRUE(
      logLines(probe).contains(QString::fromStdString("ALTERNATIVE SERIAL PORT : " + notALine)));
  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_EQ(probe.command(), nullptr);
  expectLook(probe.ui(), kListedLook);
}

// The camera answers the connection check but not the parameter read: the window shows why,
// keeps the disconnected look and lets the camera and its port go.
TEST_F(ConnectionTest, ReadFailureAfterAGoodCheckReleasesTheCamera) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  const std::string link = startCamera(refusing(vantorix_sdk::MSG_ID_FIRMWARE_VERSION)).link();
  scanAndChoose(probe, link);
  auto box = catchBox();
  probe.ui().connectDeviceButton->click();
  EXPECT_EQ(box->title, "Camera not connected");
  EXPECT_EQ(box->text, QString::fromStdString("Unable to connect to " + link));
  const QStringList log = logLines(probe);
  const int start = log.indexOf("Start reading camera parameters");
  ASSERT_GE(start, 0);
  EXPECT_EQ(log.at(start + 1), "End Read camera parameters : COM Error");
  // The expert values are still read before the camera goes.
  EXPECT_TRUE(log.contains("End reading camera expert parameters"));
  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  expectLook(probe.ui(), kListedLook);
}

// A camera that stops answering after a good read: the next read reports it instead of
// showing the values of the last good answers.
TEST_F(ConnectionTest, ReadNoticesACameraThatStoppedAnswering) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  vantorix_test::SimProcess& camera = startCamera();
  scanAndChoose(probe, camera.link());
  probe.ui().connectDeviceButton->click();
  ASSERT_NE(probe.command(), nullptr);
  probe.ui().logView->clear();
  probe.ui().parallelOutputButton->setChecked(false);
  // No monitoring tick while the camera is held still.
  probe.timer()->stop();
  // One answered exchange first, so the camera has finished with every earlier request.
  uint8_t state = 0;
  ASSERT_TRUE(probe.command()->check_connection(&state));

  ASSERT_TRUE(camera.pause());
  auto box = catchBox();
  probe.ui().readParamButtonUser->click();
  ASSERT_TRUE(camera.resume());

  EXPECT_EQ(box->title, "Camera not connected");
  EXPECT_EQ(logLines(probe), QStringList({"Start reading camera parameters",
                                          "End Read camera parameters : COM Error", ""}));
  EXPECT_FALSE(probe.ui().parallelOutputButton->isChecked());
  window->disconnectDevice();
}

TEST_F(ConnectionTest, ReadWithoutConnectionNamesThePort) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  auto box = catchBox();
  EXPECT_FALSE(window->ReadParamsUser());
  EXPECT_EQ(box->title, "Camera not connected");
  EXPECT_EQ(box->text, "Unable to connect to ");
  EXPECT_EQ(probe.ui().logView->toPlainText(), "");
}

// The gamma read goes through the pair's own synchronisation (the slider to the nearest step, the
// box after the slider), and the shutter button shows where the camera's shutter stands; the
// read sends neither back.
TEST_F(LinkedCameraTest, ReadPutsGammaIntoItsPairAndTheShutterButtonFollowsTheCamera) {
  struct Case {
    uint32_t gamma;  // 16.16
    uint8_t shutter;
    int slider;
    double box;
    QString gammaLine;
  };
  const Case cases[] = {
      {98304, 1, 10, 1.5, "Gamma value = 1.5"},
      // Half-way between two steps: the slider goes away from zero, the box follows it.
      {81920, 0, 8, 1.3, "Gamma value = 1.25"},
      {0, 1, 0, 0.5, "Gamma value = 0"},
      // Past the slider's end: it stops there and the box shows that end.
      {196608, 0, 20, 2.5, "Gamma value = 3"},
  };
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gammaLine.toStdString());
    changeCamera([&](CameraState& s) {
      s.gamma = c.gamma;
      s.shutterPosition = c.shutter;
    });
    ui.logView->clear();
    const std::size_t before = requestTotal();
    if (first) {
      connect(probe);  // the first read comes with the connection
      first = false;
    } else {
      ui.readParamButtonUser->click();
    }
    EXPECT_EQ(ui.gammaSlider->value(), c.slider);
    EXPECT_DOUBLE_EQ(ui.gammaEdit->value(), c.box);
    const QString shutter = c.shutter ? "Shutter closed" : "Shutter opened";
    EXPECT_EQ(ui.shutterCtrlPB->isChecked(), c.shutter != 0);
    EXPECT_EQ(ui.shutterCtrlPB->text(), shutter);
    expectInOrder(logLines(probe), {c.gammaLine, "Horizontal flip value = 0", shutter,
                                    "Correction type = 0", "End reading camera parameters"});
    EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{});
  }

  // A shutter position the camera does not give leaves the button as it was.
  vantorix_sim::Faults faults;
  faults.refuseIds = {vantorix_sdk::MSG_ID_SHUTTER_POSITION};
  _sim.setFaults(faults);
  changeCamera([](CameraState& s) { s.shutterPosition = 1; });
  ui.readParamButtonUser->click();
  EXPECT_FALSE(ui.shutterCtrlPB->isChecked());
  EXPECT_EQ(ui.shutterCtrlPB->text(), "Shutter opened");
  expectInOrder(logLines(probe), {"Horizontal flip value = 0", "Unable to get shutter position",
                                  "End reading camera parameters"});
  _sim.setFaults({});
  window->disconnectDevice();
}

// Reading fills the combo boxes from code without their handlers sending anything back: the
// camera keeps its own edge gain and threshold, and a value outside a combo's items leaves the
// combo blank, which no handler sends afterwards (each logs its KO line instead).
TEST_F(LinkedCameraTest, ReadChangesNothingInTheCamera) {
  using namespace vantorix_sdk;
  changeCamera([](CameraState& s) {
    s.videoOutput = 2;
    s.contrastType = 1;
    s.colorLut = 3;
    s.edgeType = 1;
    s.edgeGain = 20;
    s.edgeThreshold1 = 30;
    s.edgeThreshold2 = 70;
  });
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);

  EXPECT_EQ(ids(changesSince(0)), std::vector<uint32_t>{});
  const QStringList log = logLines(probe);
  expectInOrder(log,
                {"Video output = " + ui.VideoOutputCB->itemText(2),
                 "Color Lut = " + ui.lutColorEdit->itemText(3), "Contrast type = CLAHE (LOCAL)",
                 "Correction type = 1", "Correction gain = 20", "First threshold = 30",
                 "End reading camera parameters"});
  EXPECT_TRUE(log.filter(QRegularExpression(" (OK|KO)$")).isEmpty())
      << log.join('\n').toStdString();
  EXPECT_EQ(ui.VideoOutputCB->currentIndex(), 2);
  EXPECT_EQ(ui.lutColorEdit->currentIndex(), 3);
  EXPECT_EQ(ui.contrastTypeEdit->currentIndex(), 1);
  EXPECT_EQ(ui.EdgeCorrectionCB->currentIndex(), 1);
  EXPECT_DOUBLE_EQ(ui.sharpeningGainEdit->value(), 20.0);
  EXPECT_DOUBLE_EQ(ui.SharpeningTHEdit->value(), 30.0);
  CameraState held = camera();
  EXPECT_EQ(held.edgeGain, 20u);
  EXPECT_EQ(held.edgeThreshold1, 30u);

  // Values the combos do not list, and a rate outside the list (shown as its first item): the
  // combos go blank (the read's line gives the camera's number) or to "9Hz", the camera keeps
  // every value, the test pattern stays as read.
  changeCamera([](CameraState& s) {
    s.videoOutput = 9;
    s.colorLut = 200;
    s.contrastType = 2;
    s.edgeType = 3;
    s.frameRate = 15;
    s.testPattern = 1;
  });
  ui.logView->clear();
  std::size_t before = requestTotal();
  ui.readParamButtonUser->click();
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{});
  for (QComboBox* combo :
       {ui.VideoOutputCB, ui.lutColorEdit, ui.contrastTypeEdit, ui.EdgeCorrectionCB}) {
    EXPECT_EQ(combo->currentIndex(), -1) << combo->objectName().toStdString();
    EXPECT_EQ(combo->currentText(), "");
  }
  EXPECT_EQ(ui.frameRateCB->currentText(), "9Hz");
  EXPECT_TRUE(ui.TestPatternButton->isChecked());
  expectInOrder(logLines(probe),
                {"Test pattern value = Enabled", "Video output = 9", "Frame rate = 9Hz",
                 "Color Lut = 200", "Contrast type = CLAHE (LOCAL)", "Correction type = 3"});
  EXPECT_TRUE(logLines(probe).filter(QRegularExpression(" (OK|KO)$")).isEmpty());
  held = camera();
  EXPECT_EQ(held.frameRate, 15);
  EXPECT_EQ(held.testPattern, 1);

  // A blank combo is never sent as an index: its handler and apply log the KO line.
  ui.logView->clear();
  before = requestTotal();
  ui.sharpeningGainSlider->setSliderDown(true);
  ui.sharpeningGainSlider->setSliderDown(false);
  EXPECT_EQ(logLines(probe), QStringList({"Configure EDGE CORRECTION KO", ""}));
  EXPECT_FALSE(probe.lastResult());
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  expectInOrder(logLines(probe), {"Set VIDEO OUTPUT value KO", "Configure contrast type KO",
                                  "Set COLOR LUT value KO", "Configure EDGE CORRECTION KO",
                                  "End applying camera parameters"});
  for (uint32_t id : ids(changesSince(before))) {
    EXPECT_NE(id, MSG_ID_SET_VIDEO_OUTPUT);
    EXPECT_NE(id, MSG_ID_SET_CONTRAST_TYPE);
    EXPECT_NE(id, MSG_ID_SET_COLOR_LUT);
    EXPECT_NE(id, MSG_ID_SET_EDGE_CORRECTION);
  }
  held = camera();
  EXPECT_EQ(held.videoOutput, 9);
  EXPECT_EQ(held.colorLut, 200u);
  EXPECT_EQ(held.contrastType, 2);
  EXPECT_EQ(held.edgeType, 3);

  // Read again with nothing changed in the camera: nothing goes back.
  before = requestTotal();
  ui.readParamButtonUser->click();
  EXPECT_GT(requestTotal(), before);
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{});
  window->disconnectDevice();
}

// One lost temperature answer leaves the window watching, its temperature panes cleared rather
// than frozen; a camera that answers on the next tick goes on being watched. A read that fails
// on two ticks in a row disconnects, as a failed connection check does.
TEST_F(LinkedCameraTest, MonitoringOutlivesOneMissedTickAndEndsAfterTwo) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);
  ASSERT_TRUE(probe.timer()->isActive());
  QSignalSpy tick(probe.timer(), &QTimer::timeout);

  // Silent for one tick's three attempts.
  vantorix_sim::Faults silent;
  silent.silent = true;
  _sim.setFaults(silent);
  ASSERT_TRUE(tick.wait(6000));
  _sim.setFaults({});
  EXPECT_FALSE(probe.lastResult());
  EXPECT_TRUE(probe.timer()->isActive());
  EXPECT_NE(probe.command(), nullptr);
  EXPECT_EQ(ui.FpgaTempTextEdit->toPlainText(), "");
  EXPECT_EQ(ui.SensorTempTextEdit->toPlainText(), "");
  expectLook(ui, kConnectedLook);

  // Answering again: the next ticks ask and show the temperatures.
  for (int i = 0; i < 2; ++i) {
    const std::size_t before = requestTotal();
    ASSERT_TRUE(tick.wait(3000));
    EXPECT_EQ(ids(requestsSince(before)), std::vector<uint32_t>{MSG_ID_TEMPERATURE});
    EXPECT_TRUE(ui.FpgaTempTextEdit->toPlainText().endsWith(" C"));
    EXPECT_TRUE(ui.SensorTempTextEdit->toPlainText().endsWith(" C"));
  }

  // Refused on two ticks in a row: the first is forgiven, the second disconnects.
  vantorix_sim::Faults noTemperature;
  noTemperature.refuseIds = {MSG_ID_TEMPERATURE};
  _sim.setFaults(noTemperature);
  ASSERT_TRUE(tick.wait(3000));
  EXPECT_NE(probe.command(), nullptr);
  EXPECT_TRUE(probe.timer()->isActive());
  EXPECT_FALSE(logLines(probe).contains("No camera connected"));
  ASSERT_TRUE(tick.wait(3000));
  EXPECT_EQ(logLines(probe).filter("No camera connected").size(), 1);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_EQ(probe.camera(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  expectLook(ui, kListedLook);
  _sim.setFaults({});
}

// A window destroyed while connected, as closing the program's window does, lets its camera and
// port go as Disconnect does and sends nothing: the port, held for one user at a time, is free
// for the next window, and in a sanitized build the leak check at the end of the test's own
// process finds nothing left of it.
TEST_F(LinkedCameraTest, AWindowDestroyedWhileConnectedLetsItsCameraGo) {
  std::size_t sent = 0;
  {
    auto window = makeWindow();
    MainWindowProbe probe(*window);
    connect(probe);
    ASSERT_TRUE(probe.timer()->isActive());
    sent = requestTotal();
  }
  EXPECT_EQ(requestTotal(), sent) << "sent to the camera on closing";

  ModalWatcher modals;  // a port still held would be told in a box
  auto next = makeWindow();
  MainWindowProbe probe(*next);
  connect(probe);
  EXPECT_TRUE(modals.boxes().empty()) << modals.boxes().front().title.toStdString();
  next->disconnectDevice();
}

// A zoom read that fails leaves the four zoom widgets as they were and logs its read-error line
// in place of the zoom factor; the read's other lines stay.
TEST_F(LinkedCameraTest, FailedZoomReadKeepsTheZoomWidgets) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);
  ui.factorZoomEdit->setValue(2.5);
  ui.methodZoomEdit->setCurrentIndex(1);
  ui.xCenterZoomEdit->setValue(100);
  ui.yCenterZoomEdit->setValue(200);
  ui.logView->clear();

  vantorix_sim::Faults noZoom;
  noZoom.refuseIds = {MSG_ID_ZOOM};
  _sim.setFaults(noZoom);
  ui.readParamButtonUser->click();
  _sim.setFaults({});

  EXPECT_DOUBLE_EQ(ui.factorZoomEdit->value(), 2.5);
  EXPECT_EQ(ui.methodZoomEdit->currentIndex(), 1);
  EXPECT_EQ(ui.xCenterZoomEdit->value(), 100);
  EXPECT_EQ(ui.yCenterZoomEdit->value(), 200);
  const QStringList log = logLines(probe);
  EXPECT_TRUE(log.filter("ZOOM factor value = ").isEmpty());
  const CameraState c = camera();
  const int resolution = log.indexOf("X zoom resolution = " + QString::number(c.zoomResolutionX));
  ASSERT_GT(resolution, 1);
  EXPECT_EQ(log.at(resolution - 1), "ZOOM factor read error");
  EXPECT_EQ(log.at(resolution - 3),
            "AHC white gain limitation = " + QString::number(c.ahcWhiteLimit));
  EXPECT_TRUE(log.at(resolution - 2).startsWith("AHC white gain limitation: the box shows 100"));
  expectInOrder(log, {"Y zoom resolution = " + QString::number(c.zoomResolutionY),
                      "End reading camera parameters"});

  // With an answer, the widgets show the camera's zoom and its line is back.
  ui.logView->clear();
  ui.readParamButtonUser->click();
  EXPECT_DOUBLE_EQ(ui.factorZoomEdit->value(), c.zoomFactor / 65536.0);
  EXPECT_EQ(ui.methodZoomEdit->currentIndex(), c.zoomMethod);
  EXPECT_EQ(ui.xCenterZoomEdit->value(), c.zoomXCenter);
  EXPECT_EQ(ui.yCenterZoomEdit->value(), c.zoomYCenter);
  EXPECT_TRUE(
      logLines(probe).contains("ZOOM factor value = " + QString::number(c.zoomFactor / 65536.0)));
  window->disconnectDevice();
}

// A camera that hears only its own baud rate, as a UART does.
class CameraRateTest : public LinkedCameraTest {
 protected:
  void cameraAt(uint32_t rate) {
    vantorix_sim::Faults ownRateOnly;
    ownRateOnly.matchBaudRate = true;
    _sim.setFaults(ownRateOnly);
    changeCamera([rate](CameraState& c) { c.baudRate = rate; });
  }
  static void chooseRate(Ui_MainWindow& ui, const QString& rate) {
    const int index = ui.BaudRateConnectCB->findText(rate);
    ASSERT_GE(index, 0) << rate.toStdString() << " is not offered beside Connect";
    ui.BaudRateConnectCB->setCurrentIndex(index);
  }
};

// Every rate the Expert tab can give the camera is offered beside Connect; chosen there, the
// port opens at it and the camera answers.
TEST_F(CameraRateTest, ConnectsToACameraAtEveryRateItCanBeGiven) {
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  for (int i = 0; i < ui.BaudRateCB->count(); ++i) {
    const QString rate = ui.BaudRateCB->itemText(i);
    SCOPED_TRACE(rate.toStdString());
    cameraAt(rate.toUInt());
    ui.logView->clear();
    chooseRate(ui, rate);
    connect(probe);
    EXPECT_EQ(_sim.lineRate(), rate.toUInt());
    expectLook(ui, kConnectedLook);
    EXPECT_FALSE(logLines(probe).contains("No camera connected"));
    window->disconnectDevice();
  }
}

// The box beside Connect keeps its item for a configured rate it does not offer: 0 after a load
// that stopped before [PORT], or a rate not in its list. Connect opens the port at the rate the
// box shows, and the camera at that rate answers.
TEST_F(CameraRateTest, ConnectOpensThePortAtTheRateTheBoxShows) {
  const std::map<std::string, std::string> cases[] = {
      {{"CONFIGURATION.lutColor", "300"}},
      {{"PORT.bulkBaudRate", "57600"}},
  };
  for (const auto& changes : cases) {
    SCOPED_TRACE(changes.begin()->first + "=" + changes.begin()->second);
    cameraAt(115200);
    // As a program that starts has it: a load that stops before [PORT] leaves it so.
    vantorix_sdk::VantorixSdk::get_instance()->getConfiguration()->setBulkBaudRate(0);
    auto window = makeWindow(changes);
    MainWindowProbe probe(*window);
    Ui_MainWindow& ui = probe.ui();
    ASSERT_EQ(ui.BaudRateConnectCB->currentText(), "115200");
    ModalWatcher boxes;
    connect(probe);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    EXPECT_EQ(_sim.lineRate(), 115200u);
    expectLook(ui, kConnectedLook);
    EXPECT_FALSE(logLines(probe).contains("No camera connected"));
    EXPECT_TRUE(logLines(probe).contains("End reading camera parameters"));
    // The rate the box could not offer is named once, from the start; a load that stopped is
    // named by its own line instead.
    const bool offered = changes.begin()->first != "PORT.bulkBaudRate";
    EXPECT_EQ(logLines(probe).filter("is not a rate offered beside Connect").size(),
              offered ? 0 : 1);
    window->disconnectDevice();
  }
}

// After "Set baud rate value OK" at another rate the window lets the old link go, tells the user
// where the camera went, and reaches it there.
TEST_F(CameraRateTest, ACameraGivenANewRateIsReachedAtIt) {
  cameraAt(115200);
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);
  ASSERT_EQ(_sim.lineRate(), 115200u);

  ui.logView->clear();
  ui.BaudRateCB->setCurrentText("921600");
  auto box = catchBox();
  ui.applyBaudrateBP->click();
  const QString notice =
      "Camera baud rate is now 921600 while this connection runs at 115200: select 921600 "
      "beside Connect and connect again";
  expectInOrder(logLines(probe), {"Set baud rate value OK", notice});
  EXPECT_EQ(box->text, notice);
  EXPECT_EQ(camera().baudRate, 921600u);
  EXPECT_EQ(_sim.lineRate(), 115200u);  // the port kept its rate until it closed
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  expectLook(ui, kListedLook);

  // As told.
  chooseRate(ui, "921600");
  connect(probe);
  EXPECT_EQ(_sim.lineRate(), 921600u);
  expectLook(ui, kConnectedLook);
  window->disconnectDevice();
}

}  // namespace
}  // namespace steward_test

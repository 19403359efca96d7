#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "connection_fixture.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {
namespace {

using vantorix_sdk::MSG_ID_SET_BAUDRATE;
using vantorix_sdk::MSG_ID_SET_COLUMN_CORRECTION;
using vantorix_sdk::VantorixSdk;

// Each line of `expected` appears in `log`, in this order (other lines may stand between).
void expectInOrder(const QStringList& log, const QStringList& expected) {
  int at = 0;
  for (const QString& line : expected) {
    const int found = log.indexOf(line, at);
    ASSERT_GE(found, 0) << "missing, or out of order: " << line.toStdString() << "\nlog:\n"
                        << log.join('\n').toStdString();
    at = found + 1;
  }
}

// Closes every modal box that opens while it lives, keeping their texts: the region handlers
// that apply calls may question the order of a region's corners.
class BoxCloser {
 public:
  BoxCloser() {
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        _texts << box->text();
        box->close();
      }
    });
    _timer.start(10);
  }
  const QStringList& texts() const { return _texts; }

 private:
  QTimer _timer;
  QStringList _texts;
};

std::string configurationFile() {
  return vantorix_test::readFile("configuration.ini");
}

class ApplyResetTest : public ConnectionTest {
 protected:
  // A connected window on a fresh simulated camera.
  std::unique_ptr<MainWindow> connected(const std::map<std::string, std::string>& changes = {},
                                        const std::vector<std::string>& faults = {}) {
    auto window = makeWindow(changes);
    MainWindowProbe probe(*window);
    scanAndChoose(probe, startCamera(faults).link());
    probe.ui().connectDeviceButton->click();
    EXPECT_NE(probe.command(), nullptr);
    probe.ui().logView->clear();
    return window;
  }
};

TEST_F(ApplyResetTest, ResetSendsTheConfiguredDefaultsAndSaves) {
  auto window = connected({{"CONFIGURATION.FrameRate", "25"},
                           {"CONFIGURATION.VignettingCor", "true"},
                           {"CONFIGURATION.blackAhcLim", "20"},
                           {"CONFIGURATION.whiteAhcLim", "80"},
                           {"CONFIGURATION.temporalFilter", "3"},
                           {"CONFIGURATION.zoomXres", "700"},
                           {"CONFIGURATION.EdgeFilter", "1"},
                           {"CONFIGURATION.EdgeGain", "16"},
                           {"CONFIGURATION.EdgeTH1", "10"},
                           {"CONFIGURATION.lutColor", "2"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  // The rate beside Connect is kept in memory until the next save.
  ui.BaudRateConnectCB->setCurrentText("9600");
  ASSERT_EQ(configurationFile().find("bulkBaudRate=9600"), std::string::npos);

  BoxCloser regionBoxes;
  ui.resetParamButtonUser->click();

  const QStringList log = logLines(probe);
  expectInOrder(log, {"Start applying camera parameters",
                      "Set vignetting correction value OK",
                      "Set column correction value OK",
                      "Set TEST PATTERN value OK",
                      "Set VIDEO OUTPUT value OK",
                      "Set BT656/SDI OUTPUT value OK",
                      "Set PARALLEL OUTPUT value OK",
                      "Set MIPI OUTPUT value OK",
                      "Set POLARITY value OK",
                      "Set GAMMA value OK",
                      "Configure contrast type OK",
                      "Set COLOR LUT value OK",
                      "Set CLHE value OK",
                      "Set LUT TEMPORAL FILTER value OK",
                      "Set AHC GAINS LIMITATION values OK",
                      "Configure ZOOM RESOLUTION OK",
                      "Configure Zoom OK",
                      "Set HORIZONTAL FLIP value OK",
                      "Configure EDGE CORRECTION OK",
                      "End applying camera parameters"});
  EXPECT_EQ(log.at(log.size() - 2), "End applying camera parameters");
  EXPECT_TRUE(probe.lastResult());

  // The widgets show the defaults, and the camera has them.
  vantorix_sdk::ICameraCommand* camera = probe.command();
  EXPECT_EQ(ui.frameRateCB->currentText(), "25Hz");
  EXPECT_EQ(camera->get_frame_rate(), 25);
  EXPECT_TRUE(camera->get_vignetting_correction());
  EXPECT_EQ(ui.VignettingCorrectionButton->text(), "Vignetting Correction: Activated");
  uint8_t ahc[2] = {0, 0};
  ASSERT_TRUE(camera->get_ahc_gain_limitation(ahc));
  EXPECT_EQ(ahc[0], 20);
  EXPECT_EQ(ahc[1], 80);
  EXPECT_EQ(camera->get_lut_temporal_filter(), 3);
  uint32_t resolution[2] = {0, 0};
  camera->get_zoom_resolution(resolution);
  EXPECT_EQ(resolution[0], 700u);
  EXPECT_EQ(camera->get_color_lut(), 2u);
  const vantorix_sdk::EdgeCorrection edge = camera->get_edge_correction();
  EXPECT_EQ(edge.type, 1);
  EXPECT_EQ(edge.gain, 16u);
  EXPECT_EQ(edge.threshold1, 10u);
  // Whatever the configuration holds, reset ends on the first contrast type.
  EXPECT_EQ(ui.contrastTypeEdit->currentText(), "CLHE (ROI)");
  EXPECT_EQ(camera->get_contrast_type(), 0);

  EXPECT_NE(configurationFile().find("bulkBaudRate=9600"), std::string::npos);
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, AnotherFrameRateTurnsTheTestPatternOff) {
  auto window = connected();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  {
    // Set the widgets without their own handlers, as a user's earlier choices left them.
    const QSignalBlocker quiet(ui.frameRateCB);
    ui.frameRateCB->setCurrentText("60Hz");
  }
  ui.TestPatternButton->setChecked(true);
  ui.TestPatternButton->setText("Test Pattern: Activated");

  BoxCloser regionBoxes;
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  const QStringList log = logLines(probe);
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log.at(0), "Start applying camera parameters");
  EXPECT_EQ(log.at(1), "Set FRAME RATE value OK");
  EXPECT_FALSE(ui.TestPatternButton->isChecked());
  EXPECT_EQ(ui.TestPatternButton->text(), "Test Pattern: Deactivated");
  EXPECT_EQ(probe.command()->get_frame_rate(), 60);
  EXPECT_FALSE(probe.command()->get_test_pattern());

  // Applied again at the camera's rate: no frame-rate step.
  ui.logView->clear();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  EXPECT_EQ(logLines(probe).at(1), "Set vignetting correction value OK");
  window->disconnectDevice();
}

// A refused command logs KO, keeps its toggle's caption and stops nothing; the file is saved.
TEST_F(ApplyResetTest, ARefusedCommandDoesNotStopTheSequence) {
  auto window = connected({}, refusing(MSG_ID_SET_COLUMN_CORRECTION));
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  ui.ColumnCorrectionButton->setChecked(true);
  ui.ColumnCorrectionButton->setText("Column Correction: Deactivated");
  ui.BaudRateConnectCB->setCurrentText("9600");

  BoxCloser regionBoxes;
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  const QStringList log = logLines(probe);
  expectInOrder(log, {"Set vignetting correction value OK", "Set column correction value KO",
                      "Set TEST PATTERN value OK", "End applying camera parameters"});
  EXPECT_EQ(ui.ColumnCorrectionButton->text(), "Column Correction: Deactivated");
  EXPECT_NE(configurationFile().find("bulkBaudRate=9600"), std::string::npos);
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, ApplyWithoutCameraDoesNothing) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  const std::string before = configurationFile();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  EXPECT_EQ(probe.ui().logView->toPlainText(), "");
  EXPECT_EQ(configurationFile(), before);
}

TEST_F(ApplyResetTest, ExpertApplyWithARefusedBaudRateWarnsAndDoesNotSave) {
  auto window = connected({}, refusing(MSG_ID_SET_BAUDRATE));
  MainWindowProbe probe(*window);
  probe.ui().BaudRateConnectCB->setCurrentText("9600");  // what a save would write
  const std::string before = configurationFile();
  auto box = catchBox();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  EXPECT_EQ(box->title, "");
  EXPECT_EQ(box->text, "Problem transmitting expert parameters values\n");
  const QStringList log = logLines(probe);
  expectInOrder(log, {"Start applying camera expert parameters", "Set GSK value OK",
                      "Set GFID value OK", "Set TINT value OK", "Set GMS value OK",
                      "Set Mavlink baud rate value KO", "End applying camera expert parameters"});
  EXPECT_FALSE(probe.lastResult());
  EXPECT_EQ(configurationFile(), before);
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, ExpertApplySendsSavesAndTellsWhenTheCameraRateChanges) {
  auto window = connected();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  ui.gskEdit->setValue(2500000);
  ui.tintEdit->setValue(700);
  // A save writes the rate chosen beside Connect; the open link keeps the one it opened with.
  ui.BaudRateConnectCB->setCurrentText("9600");
  BoxCloser boxes;

  // The camera keeps the link's rate: nothing to tell.
  ui.BaudRateCB->setCurrentText("115200");
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  expectInOrder(logLines(probe),
                {"Start applying camera expert parameters", "Set GSK value OK",
                 "Set Mavlink baud rate value OK", "End applying camera expert parameters"});
  EXPECT_TRUE(boxes.texts().isEmpty());
  EXPECT_EQ(probe.command()->get_gsk(), 2500000u);
  EXPECT_EQ(probe.command()->get_integration_time(), 700u);
  EXPECT_NE(configurationFile().find("bulkBaudRate=9600"), std::string::npos);

  // A new camera rate: the link keeps its own, and the user is told how to follow.
  ui.logView->clear();
  ui.BaudRateCB->setCurrentText("9600");
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  const QString notice =
      "Camera baud rate is now 9600 while this connection runs at 115200: select 9600 beside "
      "Connect and connect again";
  expectInOrder(logLines(probe), {"Set Mavlink baud rate value OK", notice,
                                  "End applying camera expert parameters"});
  EXPECT_EQ(boxes.texts(), QStringList{notice});
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, ExpertApplyWithoutCameraKeepsTheValuesInTheConfiguration) {
  auto window = makeWindow({{"CONFIGURATION.maxGMS", "4000"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  const std::string before = configurationFile();
  ui.gskSlider->setValue(2000000);
  ui.gfidSlider->setValue(1000000);
  ui.tintSlider->setValue(42);
  // With the slider already at its end, a larger box value stays in the box.
  ui.gmsSlider->setValue(ui.gmsSlider->maximum());
  ui.gmsEdit->setValue(5000);

  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  const vantorix_sdk::Configuration* c = VantorixSdk::get_instance()->getConfiguration();
  EXPECT_EQ(c->GSK, ui.gskSlider->value());
  EXPECT_EQ(c->GFID, ui.gfidSlider->value());
  EXPECT_EQ(c->TINT, ui.tintSlider->value());
  // The GMS box reaches past the slider's end, and its value is the one kept.
  EXPECT_EQ(c->GMS, 5000);
  EXPECT_EQ(logLines(probe), QStringList({"Start applying camera expert parameters",
                                          "End applying camera expert parameters", ""}));
  EXPECT_EQ(configurationFile(), before);

  // The box's top end, 2^32, is past what the member holds: it keeps the largest it can.
  ui.gmsEdit->setValue(ui.gmsEdit->maximum());
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  EXPECT_EQ(c->GMS, INT_MAX);
}

}  // namespace
}  // namespace steward_test

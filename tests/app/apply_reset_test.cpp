/*
 * Tests the main window's apply, reset and expert apply against a simulated camera. Each test
 * connects a window to a fresh camera, optionally with configuration overrides or with commands
 * the camera refuses, triggers the action, then checks the log lines, the widgets, the state the
 * camera holds and whether configuration.ini was rewritten. BoxCloser dismisses the message boxes
 * that region and baud-rate handlers open, so invoked slots return without user input.
 * applySequence and expectCameraHoldsTheWindow give the expected command order and the expected
 * camera state for the user tab.
 */
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <array>
#include <utility>

#include "linked_camera_fixture.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {
namespace {

using vantorix_sdk::MSG_ID_SET_BAUDRATE;
using vantorix_sdk::MSG_ID_SET_COLUMN_CORRECTION;
using vantorix_sdk::VantorixSdk;
using vantorix_sim::CameraState;

// Closes every modal box that opens while it lives, keeping their texts: the region handlers
// that apply calls may question the order of a region's corners.
class BoxCloser {
 public:
  // A modal box runs its own event loop, so this timer keeps firing while a slot is blocked in the
  // box and can close it from inside.
  BoxCloser() {
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      // qobject_cast yields null when nothing modal is open or the modal is not a QMessageBox, so
      // other dialogs are left alone.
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

// Reads the file anew on each call, so comparing two reads shows whether a save happened in
// between.
std::string configurationFile() {
  return vantorix_test::readFile("configuration.ini");
}

class ApplyResetTest : public ConnectionTest {
 protected:
  // A connected window on a fresh simulated camera.
  std::unique_ptr<MainWindow> connected(const std::map<std::string, std::string>& changes = {},
                                        const std::vector<std::string>& faults = {}) {
    // changes override configuration entries before the window reads them; faults go to the
    // simulated camera, for example refusing(id) so it rejects that command.
    auto window = makeWindow(changes);
    MainWindowProbe probe(*window);
    scanAndChoose(probe, startCamera(faults).link());
    probe.ui().connectDeviceButton->click();
    EXPECT_NE(probe.command(), nullptr);
    // Clearing the log drops the connection's lines, so later log checks see only the action under
    // test.
    probe.ui().logView->clear();
    return window;
  }
};

TEST_F(ApplyResetTest, ResetSendsTheConfiguredDefaultsAndSaves) {
  // Each override should come back from the camera after reset, proving reset sends configured
  // defaults rather than built-in ones.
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
  // Precondition for the save check below: choosing the rate does not write the file by itself.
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
  // logLines ends with an empty entry, as the expert test below shows, so the second-to-last line
  // is the real last one.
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
  // invokeMethod finds the slot by name and returns false if none exists, hence the assertion.
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  const QStringList log = logLines(probe);
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log.at(0), "Start applying camera parameters");
  // The frame-rate step appears only when the shown rate differs from the camera's, as the second
  // apply checks; here it also clears the test pattern.
  EXPECT_EQ(log.at(1), "Set FRAME RATE value OK");
  EXPECT_FALSE(ui.TestPatternButton->isChecked());
  EXPECT_EQ(ui.TestPatternButton->text(), "Test Pattern: Deactivated");
  EXPECT_EQ(probe.command()->get_frame_rate(), 60);
  EXPECT_FALSE(probe.command()->get_test_pattern());

  // Applied again at the camera's rate: no frame-rate step.
  ui.logView->clear();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  // Second apply at the same rate: the first step after Start is vignetting, so no rate was sent.
  EXPECT_EQ(logLines(probe).at(1), "Set vignetting correction value OK");
  window->disconnectDevice();
}

// A refused command logs KO, keeps its toggle's caption and stops nothing; the file is saved.
TEST_F(ApplyResetTest, ARefusedCommandDoesNotStopTheSequence) {
  auto window = connected({}, refusing(MSG_ID_SET_COLUMN_CORRECTION));
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  ui.ColumnCorrectionButton->setChecked(true);
  // The caption disagrees with the checked state on purpose, so a KO that rewrote the caption
  // would show.
  ui.ColumnCorrectionButton->setText("Column Correction: Deactivated");
  ui.BaudRateConnectCB->setCurrentText("9600");

  BoxCloser regionBoxes;
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  const QStringList log = logLines(probe);
  expectInOrder(log, {"Set vignetting correction value OK", "Set column correction value KO",
                      "Set TEST PATTERN value OK", "End applying camera parameters"});
  EXPECT_EQ(ui.ColumnCorrectionButton->text(), "Column Correction: Deactivated");
  // Despite the KO, apply still saved the rate chosen beside Connect.
  EXPECT_NE(configurationFile().find("bulkBaudRate=9600"), std::string::npos);
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, ApplyWithoutCameraDoesNothing) {
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  const std::string before = configurationFile();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  // Without a connected camera apply neither logs nor saves.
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
  // A refused baud rate makes the whole expert apply fail: an untitled warning box, lastResult
  // false and an unchanged file.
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
  // The save writes the rate beside Connect, 9600, not the camera rate chosen in BaudRateCB.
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
  // The notice is both logged and shown in exactly one box.
  EXPECT_EQ(boxes.texts(), QStringList{notice});
  window->disconnectDevice();
}

TEST_F(ApplyResetTest, ExpertApplyWithoutCameraKeepsTheValuesInTheConfiguration) {
  // maxGMS 4000 sets the GMS slider's end below what the GMS box accepts.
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
  // Only Start and End are logged, since nothing is sent without a camera; the values still land
  // in the in-memory Configuration.
  EXPECT_EQ(logLines(probe), QStringList({"Start applying camera expert parameters",
                                          "End applying camera expert parameters", ""}));
  EXPECT_EQ(configurationFile(), before);

  // The box's top end, 2^32, is past what the member holds: it keeps the largest it can.
  ui.gmsEdit->setValue(ui.gmsEdit->maximum());
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsExpert"));
  // INT_MAX is the largest value the int member can hold, so the oversize box value is clamped to
  // it.
  EXPECT_EQ(c->GMS, INT_MAX);
}

// Every user-tab setting that apply sends, as the camera holds it, against what the window shows.
void expectCameraHoldsTheWindow(const CameraState& s, Ui_MainWindow& ui) {
  // Maps frameRateCB's index to hertz; the order must match the combo's entries, e.g. index 1
  // shows "25Hz" and the camera holds 25.
  static const int kRates[] = {9, 25, 30, 50, 60};
  EXPECT_EQ(s.frameRate, kRates[ui.frameRateCB->currentIndex()]);
  // Each held byte paired with its toggle; any nonzero byte counts as on.
  const std::pair<uint8_t, QPushButton*> toggles[] = {
      {s.vignettingCorrection, ui.VignettingCorrectionButton},
      {s.columnCorrection, ui.ColumnCorrectionButton},
      {s.testPattern, ui.TestPatternButton},
      {s.sdiOutput, ui.sdiOutputButton},
      {s.parallelOutput, ui.parallelOutputButton},
      {s.mipiOutput, ui.mipiOutputButton},
      {s.invertedPolarity, ui.polarityButton},
      {s.horizontalFlip, ui.horizontalFlipButton}};
  for (const auto& [held, button] : toggles)
    EXPECT_EQ(held != 0, button->isChecked()) << button->objectName().toStdString();
  EXPECT_EQ(s.videoOutput, ui.VideoOutputCB->currentIndex());
  // Mirrors apply's conversion to 16.16 with truncation, so 1.3 gives 85196 rather than 85197.
  EXPECT_EQ(s.gamma, uint32_t(ui.gammaEdit->value() * 65536.0));

  // Rows follow the region type order of CameraState::regions; columns are x1, x2, y1, y2 as
  // Region stores them.
  const QSpinBox* boxes[4][4] = {{ui.Roi0IncX1, ui.Roi0IncX2, ui.Roi0IncY1, ui.Roi0IncY2},
                                 {ui.Roi0ExcX1, ui.Roi0ExcX2, ui.Roi0ExcY1, ui.Roi0ExcY2},
                                 {ui.Roi1IncX1, ui.Roi1IncX2, ui.Roi1IncY1, ui.Roi1IncY2},
                                 {ui.Roi1ExcX1, ui.Roi1ExcX2, ui.Roi1ExcY1, ui.Roi1ExcY2}};
  // ROI 0 inclusive has no enable box and so always counts as on.
  const QCheckBox* enabled[4] = {nullptr, ui.roi0ExcEnable, ui.roi1IncEnable, ui.roi1ExcEnable};
  for (int r = 0; r < 4; ++r) {
    // A region switched off reaches the camera as zeros.
    const bool on = enabled[r] == nullptr || enabled[r]->isChecked();
    auto shown = [&](int c) { return on ? boxes[r][c]->value() : 0; };
    const CameraState::Region& held = s.regions[r];
    EXPECT_EQ((std::vector<int>{held.x1, held.x2, held.y1, held.y2}),
              (std::vector<int>{shown(0), shown(1), shown(2), shown(3)}))
        << "region " << r;
  }

  EXPECT_EQ(s.contrastType, ui.contrastTypeEdit->currentIndex());
  EXPECT_EQ(s.colorLut, uint32_t(ui.lutColorEdit->currentIndex()));
  EXPECT_EQ(s.clhe, uint32_t(ui.clheEdit->value()));
  EXPECT_EQ(s.lutTemporalFilter, ui.TempoFilterSpin->value());
  EXPECT_EQ(s.ahcBlackLimit, ui.AhcBlackGainLimSpin->value());
  EXPECT_EQ(s.ahcWhiteLimit, ui.AhcWhiteGainLimSpin->value());
  EXPECT_EQ(s.zoomResolutionX, uint32_t(ui.xResolutionZoomEdit->value()));
  EXPECT_EQ(s.zoomResolutionY, uint32_t(ui.yResolutionZoomEdit->value()));
  // The factor goes through float before scaling, so the expected value rounds the same way the
  // sent one does.
  EXPECT_EQ(s.zoomFactor, uint32_t(double(float(ui.factorZoomEdit->value())) * 65536.0));
  EXPECT_EQ(s.zoomXCenter, ui.xCenterZoomEdit->value());
  EXPECT_EQ(s.zoomYCenter, ui.yCenterZoomEdit->value());
  EXPECT_EQ(s.zoomMethod, ui.methodZoomEdit->currentIndex());
  EXPECT_EQ(s.edgeType, ui.EdgeCorrectionCB->currentIndex());
  EXPECT_EQ(s.edgeGain, uint32_t(ui.sharpeningGainEdit->value()));
  EXPECT_EQ(s.edgeThreshold1, uint32_t(ui.SharpeningTHEdit->value()));
  // threshold2 is never shown in the window; the camera is expected to keep it 40 above
  // threshold1.
  EXPECT_EQ(s.edgeThreshold2, s.edgeThreshold1 + 40);
}

// What apply sends after the frame rate, in its order: each setting once.
std::vector<uint32_t> applySequence() {
  using namespace vantorix_sdk;
  // The frame rate is left out because apply sends it only when it differs; callers prepend it
  // when it does.
  std::vector<uint32_t> ids = {
      MSG_ID_SET_VIGNETTING_CORRECTION, MSG_ID_SET_COLUMN_CORRECTION, MSG_ID_SET_TEST_PATTERN,
      MSG_ID_SET_VIDEO_OUTPUT,          MSG_ID_SET_SDI_OUTPUT,        MSG_ID_SET_PARALLEL_OUTPUT,
      MSG_ID_SET_MIPI_OUTPUT,           MSG_ID_SET_POLARITY,          MSG_ID_SET_GAMMA};
  for (uint32_t region : {MSG_ID_SET_ROI0_INCLUSIVE, MSG_ID_SET_ROI0_EXCLUSIVE,
                          MSG_ID_SET_ROI1_INCLUSIVE, MSG_ID_SET_ROI1_EXCLUSIVE})
    ids.insert(ids.end(), 4, region);
  ids.insert(ids.end(), {MSG_ID_SET_CONTRAST_TYPE, MSG_ID_SET_COLOR_LUT, MSG_ID_SET_CLHE,
                         MSG_ID_SET_LUT_TEMPORAL_FILTER, MSG_ID_SET_AHC_GAIN_LIMITATION,
                         MSG_ID_SET_ZOOM_RESOLUTION, MSG_ID_SET_ZOOM_METHOD, MSG_ID_SET_ZOOM,
                         MSG_ID_SET_HORIZONTAL_FLIP, MSG_ID_SET_EDGE_CORRECTION});
  return ids;
}

TEST_F(LinkedCameraTest, ApplyPutsEverySettingTheWindowShowsIntoTheCamera) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);
  {
    // The combos as the user's earlier choices left them: here only apply sends them.
    const QSignalBlocker rate(ui.frameRateCB), video(ui.VideoOutputCB),
        contrast(ui.contrastTypeEdit), lut(ui.lutColorEdit), edge(ui.EdgeCorrectionCB);
    ui.frameRateCB->setCurrentText("30Hz");
    ui.VideoOutputCB->setCurrentIndex(7);
    ui.contrastTypeEdit->setCurrentIndex(1);
    ui.lutColorEdit->setCurrentIndex(4);
    ui.EdgeCorrectionCB->setCurrentIndex(2);
  }
  // The vertical flip is checked too, yet apply must not send it, as checked after apply.
  for (QPushButton* button :
       {ui.VignettingCorrectionButton, ui.ColumnCorrectionButton, ui.sdiOutputButton,
        ui.mipiOutputButton, ui.polarityButton, ui.horizontalFlipButton, ui.verticalFlipButton})
    button->setChecked(true);
  ui.parallelOutputButton->setChecked(false);
  ui.gammaEdit->setValue(1.3);
  ui.clheEdit->setValue(1234);
  ui.TempoFilterSpin->setValue(6);
  ui.AhcBlackGainLimSpin->setValue(20);
  ui.AhcWhiteGainLimSpin->setValue(80);
  // The lambda takes boxes in x1, y1, x2, y2 order, unlike the x1, x2, y1, y2 order of Region and
  // the boxes table.
  auto corners = [](QSpinBox* x1, QSpinBox* y1, QSpinBox* x2, QSpinBox* y2,
                    std::array<int, 4> values) {
    x1->setValue(values[0]);
    y1->setValue(values[1]);
    x2->setValue(values[2]);
    y2->setValue(values[3]);
  };
  corners(ui.Roi0IncX1, ui.Roi0IncY1, ui.Roi0IncX2, ui.Roi0IncY2, {10, 20, 600, 400});
  ui.roi0ExcEnable->setChecked(true);
  corners(ui.Roi0ExcX1, ui.Roi0ExcY1, ui.Roi0ExcX2, ui.Roi0ExcY2, {100, 110, 200, 210});
  // ROI 1 inclusive is switched off, so its nonzero corners must reach the camera as zeros;
  // regions[2].x2 checks this.
  ui.roi1IncEnable->setChecked(false);
  corners(ui.Roi1IncX1, ui.Roi1IncY1, ui.Roi1IncX2, ui.Roi1IncY2, {50, 60, 70, 80});
  ui.roi1ExcEnable->setChecked(true);
  // X1 300 above X2 250 is reversed on purpose: it raises the one box below and lowers X1 to 250.
  corners(ui.Roi1ExcX1, ui.Roi1ExcY1, ui.Roi1ExcX2, ui.Roi1ExcY2, {300, 30, 250, 40});
  ui.factorZoomEdit->setValue(2.345);
  ui.xCenterZoomEdit->setValue(100);
  ui.yCenterZoomEdit->setValue(200);
  ui.methodZoomEdit->setCurrentIndex(1);
  ui.xResolutionZoomEdit->setValue(320);
  ui.yResolutionZoomEdit->setValue(240);
  ui.sharpeningGainEdit->setValue(25.7);
  ui.SharpeningTHEdit->setValue(12.9);
  // Precondition: nothing reached the camera before apply, so every change counted below comes
  // from apply.
  ASSERT_EQ(ids(changesSince(0)), std::vector<uint32_t>{}) << "setting widgets from code sent";

  BoxCloser boxes;
  std::size_t before = requestTotal();
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ApplyParamsUser"));
  // ROI 1 exclusive had its corners the wrong way round: X1 comes down to X2 first.
  EXPECT_EQ(boxes.texts(), QStringList{"ROI 3 X1 must be lower than ROI X2"});
  EXPECT_EQ(ui.Roi1ExcX1->value(), 250);

  std::vector<uint32_t> expected = applySequence();
  expected.insert(expected.begin(), MSG_ID_SET_FRAME_RATE);
  EXPECT_EQ(ids(changesSince(before)), expected);
  const CameraState held = camera();
  expectCameraHoldsTheWindow(held, ui);
  EXPECT_EQ(held.gamma, 85196u);  // 1.3 x 65536 = 85196.8, truncated
  EXPECT_EQ(held.regions[2].x2, 0);
  // 25.7 is truncated to 25 on the way to the camera.
  EXPECT_EQ(held.edgeGain, 25u);
  EXPECT_EQ(held.verticalFlip, 0) << "the vertical flip belongs to the expert tab";

  // Reading it all back changes nothing in either.
  before = requestTotal();
  // Reading back must send no changes and must leave each shown value as it was.
  ui.readParamButtonUser->click();
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{});
  EXPECT_DOUBLE_EQ(ui.gammaEdit->value(), 1.3);
  EXPECT_EQ(ui.Roi0ExcX2->value(), 200);
  EXPECT_EQ(ui.EdgeCorrectionCB->currentIndex(), 2);
  expectCameraHoldsTheWindow(camera(), ui);
  window->disconnectDevice();
}

// Reset puts the defaults into the widgets; each combo whose index moves sends its setting at
// once (the edge correction with the sharpening values shown before they are reset), and apply
// then sends every setting again.
TEST_F(LinkedCameraTest, ResetSendsEachMovedComboAtOnceThenAppliesTheDefaults) {
  using namespace vantorix_sdk;
  // The camera starts on contrast type 1, so reset's move to type 0 is a change that is sent at
  // once as sent[1].
  changeCamera([](CameraState& s) { s.contrastType = 1; });
  auto window = makeWindow(
      {{"CONFIGURATION.FrameRate", "30"},       {"CONFIGURATION.lutColor", "4"},
       {"CONFIGURATION.EdgeFilter", "2"},       {"CONFIGURATION.VideoOutput", "5"},
       {"CONFIGURATION.TestPatternD", "true"},  {"CONFIGURATION.polarityDefault", "true"},
       {"CONFIGURATION.FlipH", "true"},         {"CONFIGURATION.FlipV", "true"},
       {"CONFIGURATION.roiX1Default", "10.7"},  {"CONFIGURATION.roi0ExcEnable", "true"},
       {"CONFIGURATION.roi0ExcX1D", "100"},     {"CONFIGURATION.roi0ExcX2D", "200"},
       {"CONFIGURATION.roi0ExcY1D", "110"},     {"CONFIGURATION.roi0ExcY2D", "210"},
       {"CONFIGURATION.roi1ExcEnable", "true"}, {"CONFIGURATION.roi1ExcX1D", "700"},
       {"CONFIGURATION.roi1ExcX2D", "700"},     {"CONFIGURATION.roi1ExcY1D", "20"},
       {"CONFIGURATION.roi1ExcY2D", "30"},      {"CONFIGURATION.zoomFactorD", "2"},
       {"CONFIGURATION.zoomMethodD", "1"},      {"CONFIGURATION.zoomXCenterD", "100"},
       {"CONFIGURATION.zoomYCenterD", "120"},   {"CONFIGURATION.zoomXres", "320"},
       {"CONFIGURATION.zoomYres", "240"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  connect(probe);
  // These sharpening values ride along in the immediate edge-correction send (gain 3, threshold
  // 4); apply later sends the reset defaults 16 and 10.
  ui.sharpeningGainEdit->setValue(3);
  ui.SharpeningTHEdit->setValue(4);
  ui.logView->clear();

  BoxCloser boxes;
  const std::size_t before = requestTotal();
  ui.resetParamButtonUser->click();
  EXPECT_TRUE(boxes.texts().isEmpty());

  const std::vector<Request> sent = changesSince(before);
  // The combos, in the order reset sets them; apply finds the rate already in place.
  const std::vector<uint32_t> immediate = {MSG_ID_SET_FRAME_RATE, MSG_ID_SET_CONTRAST_TYPE,
                                           MSG_ID_SET_COLOR_LUT, MSG_ID_SET_EDGE_CORRECTION,
                                           MSG_ID_SET_VIDEO_OUTPUT};
  std::vector<uint32_t> expected = immediate;
  const std::vector<uint32_t> applied = applySequence();
  expected.insert(expected.end(), applied.begin(), applied.end());
  ASSERT_EQ(ids(sent), expected);
  // u8 and u32 read fields at byte offsets in a request's payload; for edge correction the type
  // sits at byte 12, gain at 0 and threshold1 at 4.
  EXPECT_EQ(sent[0].u8(0), 30);
  EXPECT_EQ(sent[1].u8(0), 0);
  EXPECT_EQ(sent[2].u32(0), 4u);
  EXPECT_EQ((std::vector<uint32_t>{sent[3].u8(12), sent[3].u32(0), sent[3].u32(4)}),
            (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(sent[4].u8(0), 5);
  const Request& lastEdge = sent.back();
  EXPECT_EQ((std::vector<uint32_t>{lastEdge.u8(12), lastEdge.u32(0), lastEdge.u32(4)}),
            (std::vector<uint32_t>{2, 16, 10}));
  expectInOrder(logLines(probe),
                {"Set FRAME RATE value OK", "Configure contrast type OK", "Set COLOR LUT value OK",
                 "Configure EDGE CORRECTION OK", "Set VIDEO OUTPUT value OK",
                 "Start applying camera parameters", "End applying camera parameters"});

  // The window shows the defaults (clamped and truncated by its boxes), and the camera has them.
  EXPECT_EQ(ui.Roi0IncX1->value(), 10);
  // The configured 700 is clamped to the boxes' maximum of 635, and that clamped value is what the
  // camera receives.
  EXPECT_EQ(ui.Roi1ExcX1->value(), 635);
  EXPECT_EQ(ui.Roi1ExcX2->value(), 635);
  EXPECT_TRUE(ui.Roi0ExcX1->isEnabled());
  // ROI 1 inclusive's boxes stay disabled because its enable flag is not set in the configuration.
  EXPECT_FALSE(ui.Roi1IncX1->isEnabled());
  EXPECT_DOUBLE_EQ(ui.factorZoomEdit->value(), 2.0);
  EXPECT_EQ(ui.methodZoomEdit->currentIndex(), 1);
  // The frame-rate change dropped the test pattern; the default then set it again.
  EXPECT_TRUE(ui.TestPatternButton->isChecked());
  EXPECT_EQ(ui.TestPatternButton->text(), "Test Pattern: Activated");
  EXPECT_EQ(ui.polarityButton->text(), "Invert Polarity: Activated");
  EXPECT_TRUE(ui.verticalFlipButton->isChecked());
  const CameraState held = camera();
  expectCameraHoldsTheWindow(held, ui);
  EXPECT_EQ(held.frameRate, 30);
  EXPECT_EQ(held.regions[3].x1, 635);
  // A zoom factor of 2 in 16.16 fixed point is 2 x 65536 = 131072.
  EXPECT_EQ(held.zoomFactor, 131072u);
  EXPECT_EQ(held.verticalFlip, 0) << "reset shows the vertical flip but does not send it";
  window->disconnectDevice();
}

}  // namespace
}  // namespace steward_test

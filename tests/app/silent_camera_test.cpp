// A camera that stops answering in the middle of a read, an apply or a reset: the sequence ends
// after two commands in a row without any answer, says so once and disconnects, instead of
// waiting out three attempts for every command left. A refusing camera still answers: its
// sequence runs to the end with its KO and read-error lines.
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <string>
#include <vector>

#include "camera_window_fixture.h"
#include "linked_camera_fixture.h"
#include "sim_faults.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {
namespace {

using namespace vantorix_sdk;

const QString kStopLine = "No answer to two commands in a row: the remaining commands are not sent";

struct Sequence {
  std::string name;
  std::function<void(MainWindow&, Ui_MainWindow&)> run;
  QString endLine;     // what a sequence that ran to its end logs last
  int answeredBefore;  // requests the camera answers before it goes silent
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
  *out << sequence.name;
}

std::function<void(MainWindow&, Ui_MainWindow&)> invoke(const char* slot) {
  return [slot](MainWindow& window, Ui_MainWindow&) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, slot));
  };
}

const Sequence kReset{"reset",
                      [](MainWindow&, Ui_MainWindow& ui) { ui.resetParamButtonUser->click(); },
                      "End applying camera parameters", 10};
const Sequence kRead{"read",
                     [](MainWindow&, Ui_MainWindow& ui) { ui.readParamButtonUser->click(); },
                     "End reading camera parameters", 10};
const Sequence kApply{"apply", invoke("ApplyParamsUser"), "End applying camera parameters", 10};
const Sequence kExpertRead{"expert_read", invoke("ReadParamsExpert"),
                           "End reading camera expert parameters", 3};
const Sequence kExpertApply{"expert_apply", invoke("ApplyParamsExpert"),
                            "End applying camera expert parameters", 3};

// The longest the requests may take: each its whole start-byte budget (500 time-outs of 2 ms),
// the length byte's 100 ms and the rest's 500 ms; twice that, for a loaded machine.
qint64 boundMs(std::size_t requests) {
  return 2 * qint64(requests) * (500 * 2 + 100 + 500) + 1000;
}

// A connected window, its expert tab shown, on the simulated camera served in-process.
class WindowOnCameraTest : public LinkedCameraTest {
 protected:
  void SetUp() override {
    LinkedCameraTest::SetUp();
    _window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
    _probe = std::make_unique<MainWindowProbe>(*_window);
    connect(*_probe);
    _probe->ui().logView->clear();
  }
  void TearDown() override {
    if (_probe->command() != nullptr) _window->disconnectDevice();
    _window.reset();
    LinkedCameraTest::TearDown();
  }

  Ui_MainWindow& ui() { return _probe->ui(); }

  // The sequence stopped after `requests` requests from `before` on, within their bound: the
  // stop line once, then the disconnection, and never the sequence's end line.
  void expectStopped(const Sequence& sequence, std::size_t before, std::size_t requests,
                     qint64 elapsed) {
    EXPECT_EQ(requestTotal() - before, requests);
    EXPECT_LE(elapsed, boundMs(requests));
    const QStringList log = logLines(*_probe);
    EXPECT_EQ(log.count(kStopLine), 1);
    const int stop = log.indexOf(kStopLine);
    ASSERT_GE(stop, 0);
    EXPECT_EQ(log.mid(stop), QStringList({kStopLine, "No camera connected", ""}));
    EXPECT_FALSE(log.contains(sequence.endLine));
  }

  std::unique_ptr<MainWindow> _window;
  std::unique_ptr<MainWindowProbe> _probe;
  ModalWatcher _boxes;
};

class SilentCameraTest : public WindowOnCameraTest,
                         public ::testing::WithParamInterface<Sequence> {};

// Switched off after the sequence's first requests: the two commands that follow wait out
// their three attempts each, and nothing is sent after them.
TEST_P(SilentCameraTest, StopsAfterTwoUnansweredCommandsAndDisconnects) {
  const Sequence& sequence = GetParam();
  ASSERT_FALSE(ui().FpgaTempTextEdit->toPlainText().isEmpty());
  const std::size_t before = requestTotal();
  _sim.setFaults(vantorix_test::switchedOff(static_cast<int>(before) + sequence.answeredBefore));
  QElapsedTimer clock;
  clock.start();
  sequence.run(*_window, ui());
  const qint64 elapsed = clock.elapsed();

  ASSERT_NO_FATAL_FAILURE(
      expectStopped(sequence, before, sequence.answeredBefore + 2 * 3, elapsed));
  const QStringList log = logLines(*_probe);
  const int stop = log.indexOf(kStopLine);
  EXPECT_TRUE(_boxes.boxes().empty());

  EXPECT_EQ(_probe->command(), nullptr);
  EXPECT_EQ(_probe->camera(), nullptr);
  EXPECT_FALSE(_probe->timer()->isActive());
  expectLook(ui(), kListedLook);
  EXPECT_EQ(ui().FpgaTempTextEdit->toPlainText(), "");
  EXPECT_EQ(ui().SensorTempTextEdit->toPlainText(), "");

  // A read shows no value after its first failed request: only read-error lines follow.
  const int firstError = log.indexOf(QRegularExpression(".* read error$"));
  if (firstError >= 0) {
    for (const QString& line : log.mid(firstError, stop - firstError)) {
      EXPECT_TRUE(line.endsWith(" read error")) << line.toStdString();
    }
  }

  // The camera back on: connecting again works.
  _sim.setFaults({});
  connect(*_probe);
  expectLook(ui(), kConnectedLook);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SilentCameraTest,
                         ::testing::Values(kReset, kRead, kApply, kExpertRead, kExpertApply),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                           return info.param.name;
                         });

// Behind a cable whose noise carries every byte value, start bytes among them, a camera switched
// off is silent all the same: a Reset stops after its first two commands, as on a quiet line.
TEST_F(WindowOnCameraTest, StopsBehindNoiseThatCarriesStartBytesAsOnAQuietLine) {
  const std::size_t before = requestTotal();
  _sim.setFaults(vantorix_test::noisyLineOfAnyByte(1500, vantorix_test::silent()));
  QElapsedTimer clock;
  clock.start();
  kReset.run(*_window, ui());
  const qint64 elapsed = clock.elapsed();
  _sim.setFaults({});

  ASSERT_NO_FATAL_FAILURE(expectStopped(kReset, before, 2 * 3, elapsed));
  EXPECT_EQ(_probe->command(), nullptr);
}

// A camera that refuses every command answers every one of them: the whole sequence runs with
// its KO lines, the window stays connected.
TEST_F(WindowOnCameraTest, ARefusingCameraRunsEverySequenceToItsEnd) {
  for (const Sequence& sequence : {kReset, kApply, kExpertRead, kExpertApply}) {
    SCOPED_TRACE(sequence.name);
    ui().logView->clear();
    _probe->timer()->stop();
    _sim.setFaults(vantorix_test::refusing());
    sequence.run(*_window, ui());
    _sim.setFaults({});
    const QStringList log = logLines(*_probe);
    EXPECT_FALSE(log.contains(kStopLine));
    EXPECT_TRUE(log.contains(sequence.endLine)) << log.join('\n').toStdString();
    EXPECT_NE(_probe->command(), nullptr);
    expectLook(ui(), kConnectedLook);
  }
  // Every step of the apply logged its own KO line.
  EXPECT_GE(logLines(*_probe).filter(QRegularExpression(" KO$")).size(), 8);
}

// Every read of the user tabs refused but the connection check and the version: each read logs
// its read-error line in place of its value line, and the widgets keep what they showed.
TEST_F(WindowOnCameraTest, ARefusedReadLeavesItsReadErrorLineAndTheWidgets) {
  _probe->timer()->stop();
  ui().Roi0IncX2->setValue(123);
  ui().TempoFilterSpin->setValue(7);
  ui().xResolutionZoomEdit->setValue(321);
  ui().sharpeningGainSlider->setValue(55);
  ui().sdiOutputButton->setChecked(true);
  ui().sdiOutputButton->setText("BT656/SDI Output: Activated");
  ui().horizontalFlipButton->setChecked(true);
  ui().clheSlider->setValue(77);
  const double clhe = ui().clheEdit->value();
  ui().logView->clear();

  vantorix_sim::Faults faults;
  faults.refuseIds = {MSG_ID_STATUS,
                      MSG_ID_SERIAL_NUMBER,
                      MSG_ID_SENSOR_SERIAL_NUMBER,
                      MSG_ID_OPERATING_TIME,
                      MSG_ID_VIGNETTING_CORRECTION,
                      MSG_ID_COLUMN_CORRECTION,
                      MSG_ID_TEST_PATTERN,
                      MSG_ID_SDI_OUTPUT,
                      MSG_ID_PARALLEL_OUTPUT,
                      MSG_ID_MIPI_OUTPUT,
                      MSG_ID_VIDEO_OUTPUT,
                      MSG_ID_FRAME_RATE,
                      MSG_ID_ROI0_INCLUSIVE,
                      MSG_ID_ROI0_EXCLUSIVE,
                      MSG_ID_ROI1_INCLUSIVE,
                      MSG_ID_ROI1_EXCLUSIVE,
                      MSG_ID_COLOR_LUT,
                      MSG_ID_CONTRAST_TYPE,
                      MSG_ID_LUT_TEMPORAL_FILTER,
                      MSG_ID_AHC_GAIN_LIMITATION,
                      MSG_ID_TEMPERATURE,
                      MSG_ID_ZOOM,
                      MSG_ID_ZOOM_RESOLUTION,
                      MSG_ID_HORIZONTAL_FLIP,
                      MSG_ID_EDGE_CORRECTION,
                      MSG_ID_SHUTTER_POSITION};
  _sim.setFaults(faults);
  const std::size_t before = requestTotal();
  ui().readParamButtonUser->click();
  _sim.setFaults({});
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{});

  QStringList expected = {"Start reading camera parameters"};
  const QStringList log = logLines(*_probe);
  ASSERT_GE(log.size(), 3);
  expected << log.at(1) << log.at(2);  // the version's two lines
  expected << "Serial number read error"
           << "Sensor serial number read error"
           << "Operating time read error"
           << "Vignetting Correction state read error"
           << "Column Correction state read error"
           << "NUC state read error"
           << "Test pattern read error"
           << "BT656/SDI output read error"
           << "Parallel output read error"
           << "MIPI output read error"
           << "Video output read error"
           << "Frame rate read error"
           << "Polarity read error"
           << "Gamma read error";
  for (const char* region :
       {"ROI0 inclusive", "ROI0 exclusive", "ROI1 inclusive", "ROI1 exclusive"})
    for (const char* corner : {"X1", "Y1", "X2", "Y2"})
      expected << QString("%1 %2 read error").arg(region, corner);
  expected << "CLHE read error"
           << "Color Lut read error"
           << "Contrast type read error"
           << "LUT temporal filter read error"
           << "AHC gain limitation read error"
           << "ZOOM factor read error"
           << "Zoom resolution read error"
           << "Horizontal flip read error"
           << "Edge correction read error"
           << "Unable to get shutter position"
           << "End reading camera parameters"
           << "";
  EXPECT_EQ(log.join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_TRUE(log.at(1).startsWith("RISC-V version = "));

  EXPECT_EQ(ui().Roi0IncX2->value(), 123);
  EXPECT_EQ(ui().TempoFilterSpin->value(), 7);
  EXPECT_EQ(ui().xResolutionZoomEdit->value(), 321);
  EXPECT_EQ(ui().sharpeningGainSlider->value(), 55);
  EXPECT_TRUE(ui().sdiOutputButton->isChecked());
  EXPECT_EQ(ui().sdiOutputButton->text(), "BT656/SDI Output: Activated");
  EXPECT_TRUE(ui().horizontalFlipButton->isChecked());
  EXPECT_EQ(ui().clheSlider->value(), 77);
  EXPECT_DOUBLE_EQ(ui().clheEdit->value(), clhe);
  EXPECT_NE(_probe->command(), nullptr);
}

// The temperatures of a camera no longer watched are not shown, whichever way it went.
TEST_F(WindowOnCameraTest, DisconnectingClearsTheTemperatures) {
  struct Way {
    const char* name;
    std::function<void()> disconnect;
  };
  const Way ways[] = {
      {"disconnect_button", [this] { ui().disconnectDeviceButton->click(); }},
      {"port_pulled",
       [this] {
         _sim.stop();
         _window->monitoringSystem();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (_probe->command() == nullptr) connect(*_probe);
    ASSERT_TRUE(ui().FpgaTempTextEdit->toPlainText().endsWith(" C"));
    ASSERT_TRUE(ui().SensorTempTextEdit->toPlainText().endsWith(" C"));
    way.disconnect();
    EXPECT_EQ(_probe->command(), nullptr);
    EXPECT_EQ(ui().FpgaTempTextEdit->toPlainText(), "");
    EXPECT_EQ(ui().SensorTempTextEdit->toPlainText(), "");
  }
}

}  // namespace
}  // namespace steward_test

// Command-set behaviour beyond one operation against a willing or refusing camera: a silent
// camera, partial refusals, the zoom factor on the wire, values kept across failed reads, the
// bad-pixel operations, and the whole road from the library's root to the camera program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "command/camera_command_uart.h"
#include "command_probe.h"
#include "command_set_support.h"
#include "fresh_process.h"
#include "sim_faults.h"
#include "sim_process.h"
#include "temp_workdir.h"
#include "vantorix_sdk/vantorix_sdk.h"

using namespace command_set_test;

namespace {

using vantorix_test::refusing;
using vantorix_test::silent;

class CommandCaseTest : public ::testing::Test {
 protected:
  void open(const vantorix_sim::Faults& faults = {}) {
    ASSERT_TRUE(link.open(faults));
    seed(config);
    command = std::make_unique<CameraCommand_Uart>(nullptr, link.port.get(), &config, nullptr);
  }
  void setFaults(const vantorix_sim::Faults& faults) { link.camera->setFaults(faults); }
  CameraCommandUartProbe probe() { return CameraCommandUartProbe{*command}; }
  Lines logged() { return withoutByteEchoes(log.lines()); }

  SeverityLog log;
  SimulatedLink link;
  Configuration config;
  std::unique_ptr<CameraCommand_Uart> command;
};

// What each attempt at a silent camera leaves in the log before the operation's own line.
Lines threeSilentAttempts() {
  Lines out;
  for (int i = 0; i < 3; ++i) {
    out.push_back(inf("Timeout"));
    out.push_back(inf("parse camera answser : but no answer - timeout "));
  }
  return out;
}

// A silent camera is waited for three times; set_clhe then reports the failure.
TEST_F(CommandCaseTest, SetClheWithNoCameraAnsweringFails) {
  open(silent());
  EXPECT_FALSE(command->set_clhe(4321));
  EXPECT_EQ(link.requestsSince(0), std::vector<Request>(3, req(MSG_ID_SET_CLHE, le32(4321))));
  EXPECT_EQ(probe().clhe(), 0u);
  Lines expected = threeSilentAttempts();
  expected.push_back(err("Unable to set CLHE value"));
  EXPECT_EQ(logged(), expected);
}

TEST_F(CommandCaseTest, TemperatureWithNoCameraAnsweringLeavesTheOutput) {
  open(silent());
  float out[2] = {-5.0f, -6.0f};
  EXPECT_FALSE(command->get_temperature(out));
  EXPECT_EQ(out[0], -5.0f);
  EXPECT_EQ(out[1], -6.0f);
  EXPECT_EQ(link.requestsSince(0).size(), 3u);
  EXPECT_EQ(logged(), threeSilentAttempts());
}

TEST_F(CommandCaseTest, CameraParametersGoOnAfterARefusedGsk) {
  open(refusing({MSG_ID_SET_GSK}));
  EXPECT_FALSE(command->set_camera_parameters());
  std::vector<Request> expected(3, req(MSG_ID_SET_GSK, le32(2000000)));
  expected.push_back(req(MSG_ID_SET_GFID, le32(1700000)));
  expected.push_back(req(MSG_ID_SET_GMS, le32(2500000)));
  expected.push_back(req(MSG_ID_SET_INTEGRATION_TIME, le32(90)));
  expected.push_back(req(MSG_ID_SET_HORIZONTAL_FLIP, {1}));
  EXPECT_EQ(link.requestsSince(0), expected);
  EXPECT_EQ(logged(), (Lines{err("Unable to set gsk old value=2000000"), inf("gfid=1700000"),
                             inf("gms=2500000"), inf("integration_time=90"),
                             inf("Horizontal flip status set")}));
  EXPECT_EQ(config.GSK, 2000000);
  EXPECT_TRUE(probe().horizontalFlip());
}

TEST_F(CommandCaseTest, ZoomRefusedAfterItsMethodKeepsOnlyTheMethod) {
  open(refusing({MSG_ID_SET_ZOOM}));
  ZoomParameters zoom{1.5f, 100, -20, 1};
  EXPECT_FALSE(command->set_zoom(&zoom));
  EXPECT_EQ(logged(), (Lines{inf("Zoom method=1"), err("Unable to set zoom parameters")}));
  EXPECT_EQ(probe().zoomMethod(), 1u);
  EXPECT_EQ(probe().zoomFactor(), 0.0f);
  EXPECT_EQ(zoom.factor, 1.5f);
}

// The caller's record is left as given, so sending it twice sends the same zoom twice.
TEST_F(CommandCaseTest, SameZoomRecordTwiceSendsTheSameFactor) {
  open();
  ZoomParameters zoom{1.5f, 320, 240, 0};
  ASSERT_TRUE(command->set_zoom(&zoom));
  ASSERT_TRUE(command->set_zoom(&zoom));
  const auto sent = link.requestsSince(0);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1], sent[3]);
  EXPECT_EQ(get_u32(sent[3].payload.data(), 0), 98304u);
  EXPECT_EQ(zoom.factor, 1.5f);
}

TEST_F(CommandCaseTest, ZoomFactorOnTheWire) {
  open();
  struct Case {
    float factor;
    uint32_t wire;
    std::string logged;
  };
  const Case cases[] = {
      {1.5f, 98304, "Zoom factor=98304.000000"},
      {1.3f, 85196, "Zoom factor=85196.796875"},  // truncated, not rounded
      {1.0f / 65536, 1, "Zoom factor=1.000000"},  // the smallest the field carries
      {1e6f, std::numeric_limits<uint32_t>::max(), "Zoom factor=4294967296.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    const size_t before = link.camera->requests().size();
    log.clear();
    ZoomParameters zoom{c.factor, 0, 0, 0};
    ASSERT_TRUE(command->set_zoom(&zoom));
    const auto sent = link.requestsSince(before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(get_u32(sent[1].payload.data(), 0), c.wire);
    EXPECT_EQ(get_u32(sent[1].payload.data(), 4), c.wire);
    EXPECT_EQ(logged().at(1), inf(c.logged));
  }
}

// An argument the camera's field cannot carry is refused before anything is sent: one error line
// and false, the camera and the values kept as they were.
TEST_F(CommandCaseTest, ArgumentsOutsideTheFieldAreRefusedUnsent) {
  open();
  struct Case {
    const char* name;
    std::function<bool(ICameraCommand&)> call;
    std::string logged;
  };
  auto zoom = [](float factor) {
    return [factor](ICameraCommand& c) {
      ZoomParameters z{factor, 320, 240, 1};
      return c.set_zoom(&z);
    };
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"x1 -5", [](ICameraCommand& c) { return c.set_roi_x1(-5, 0, true, true, true); },
       "Unable to set ROI0_INCLUSIVE X1: -5 is outside 0 to 65535"},
      {"x2 70000", [](ICameraCommand& c) { return c.set_roi_x2(70000, 1, true, true, true); },
       "Unable to set ROI0_EXCLUSIVE X2: 70000 is outside 0 to 65535"},
      {"y1 65536", [](ICameraCommand& c) { return c.set_roi_y1(65536, 2, true, true, true); },
       "Unable to set ROI1_INCLUSIVE Y1: 65536 is outside 0 to 65535"},
      // Refused also while the region is switched off, when 0 would go instead.
      {"y2 min, off",
       [](ICameraCommand& c) {
         return c.set_roi_y2(std::numeric_limits<int>::min(), 3, true, true, false);
       },
       "Unable to set ROI1_EXCLUSIVE Y2: -2147483648 is outside 0 to 65535"},
      {"zoom nan", zoom(std::nanf("")),
       "Unable to set zoom: factor nan is not a finite number of at least 1/65536"},
      {"zoom -2", zoom(-2.0f),
       "Unable to set zoom: factor -2 is not a finite number of at least 1/65536"},
      {"zoom 0", zoom(0.0f),
       "Unable to set zoom: factor 0 is not a finite number of at least 1/65536"},
      {"zoom inf", zoom(inf),
       "Unable to set zoom: factor inf is not a finite number of at least 1/65536"},
      {"zoom -inf", zoom(-inf),
       "Unable to set zoom: factor -inf is not a finite number of at least 1/65536"},
      {"zoom tiny", zoom(1e-6f),
       "Unable to set zoom: factor 1e-06 is not a finite number of at least 1/65536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_FALSE(c.call(*command));
    EXPECT_EQ(logged(), (Lines{err(c.logged)}));
  }
  EXPECT_TRUE(link.requestsSince(0).empty());
  EXPECT_EQ(probe().zoomMethod(), 0u);

  // The edges of the field go through, with the camera's other coordinates beside them.
  ASSERT_TRUE(command->set_roi_x2(65535, 0, false, false, false));
  ASSERT_TRUE(command->set_roi_x1(0, 0, false, false, false));
  EXPECT_EQ(link.requestsSince(0).back(), req(MSG_ID_SET_ROI0_INCLUSIVE, u16s({0, 65535, 5, 475})));
}

// A failed read gives the last value known: from the camera's last answer or from the last
// accepted setter.
TEST_F(CommandCaseTest, FailedReadsKeepTheLastKnownValue) {
  open();
  EXPECT_EQ(command->get_width(), 640u);
  EXPECT_TRUE(command->get_horizontal_flip());
  EXPECT_EQ(command->get_gsk(), 2200000u);
  EXPECT_EQ(command->get_roi_y2(3), 120u);
  ASSERT_TRUE(command->set_frame_rate(30));
  ASSERT_TRUE(command->set_contrast_type(2));
  ASSERT_TRUE(command->set_zoom_resolution(1024, 768));

  setFaults(refusing());
  EXPECT_EQ(command->get_width(), 640u);
  EXPECT_TRUE(command->get_horizontal_flip());
  EXPECT_EQ(command->get_gsk(), 2200000u);
  EXPECT_EQ(command->get_roi_y2(3), 120u);
  EXPECT_EQ(command->get_frame_rate(), 30);
  uint32_t resolution[2] = {0, 0};
  command->get_zoom_resolution(resolution);
  EXPECT_EQ(resolution[0], 1024u);
  EXPECT_EQ(resolution[1], 768u);
  // The contrast type just set survives a failed read, in the result and in the configuration.
  EXPECT_EQ(command->get_contrast_type(), 2);
  EXPECT_EQ(config.contrastType, 2);
}

// The status getters read one STATUS answer each; a refused one leaves the cached status.
TEST_F(CommandCaseTest, StatusGettersShareTheStatusAnswer) {
  open();
  EXPECT_EQ(command->get_gamma(), 0x18000u);
  link.camera->withCamera([](vantorix_sim::SimulatedCamera& cam) {
    cam.state().clhe = 77;
    cam.state().nucMode = 0;
  });
  EXPECT_EQ(command->get_clhe(), 77u);
  EXPECT_FALSE(command->get_nuc_mode());
  EXPECT_TRUE(command->get_polarity());
  setFaults(refusing());
  EXPECT_FALSE(command->update_status());
  EXPECT_EQ(command->get_clhe(), 77u);
  EXPECT_EQ(command->get_gamma(), 0x18000u);
}

TEST_F(CommandCaseTest, BadPixelOperationsEditTheMapFile) {
  open();
  vantorix_test::TempWorkdir folder;
  const std::string map = (folder.path() / "bpr_SN20231.bin").string();
  {
    std::ofstream out(map, std::ios::binary);
    out << std::string(640 * 480, '\0');
  }
  auto byteAt = [&](int x, int y) {
    std::ifstream in(map, std::ios::binary);
    in.seekg(y * 640 + x);
    return in.get();
  };
  ASSERT_TRUE(command->add_bad_pixel(map, 3, 4));
  EXPECT_EQ(byteAt(3, 4), 1);
  int rows = 480, cols = 640, count = 0;
  EXPECT_TRUE(command->compute_bad_pixels(map, &rows, &cols, &count));
  EXPECT_EQ(count, 1);
  std::vector<BadPixel> pixels;
  EXPECT_TRUE(command->compute_bpr(map, &pixels, &rows, &cols));
  EXPECT_EQ(pixels.size(), 1u);
  EXPECT_TRUE(command->remove_bad_pixel(map, 3, 4));
  EXPECT_EQ(byteAt(3, 4), 0);
  EXPECT_TRUE(command->fits_bpr_limit(cv::Mat::zeros(480, 640, CV_8UC1), 1));
  EXPECT_FALSE(command->add_bad_pixel((folder.path() / "missing.bin").string(), 1, 1));
  EXPECT_TRUE(link.requestsSince(0).empty());
}

// From the root through the camera hub to the camera program on its pty: the configuration's
// GSK follows an accepted set_gsk and the log file holds the success line. The bytes the port
// skipped before each answer's start byte are in it as hex digits, and the file stays plain
// text: printable characters and line feeds only.
TEST(CommandSetEndToEnd, RootCameraAndCameraProgram) {
  vantorix_test::SimProcess sim({"--noise", "7"});  // "noise\r\n" before each answer
  vantorix_test::TempWorkdir folder;
  std::filesystem::copy_file(
      std::filesystem::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini",
      folder.path() / "configuration.ini");
  const std::string link = sim.link();
  ASSERT_EQ(0, vantorix_test::runInFreshProcess(folder.path(), [&link] {
              IVantorixSdk* root = VantorixSdk::get_instance();
              root->init();
              ICamera* camera = root->createCamera();
              ICameraCommand* command = camera->createCameraCommand(link.c_str());
              if (command == nullptr) return 1;
              uint8_t state = 0;
              if (!command->check_connection(&state) || state != 1) return 2;
              if (!command->set_gsk(2170000)) return 3;
              if (root->getConfiguration()->GSK != 2170000) return 4;
              if (command->get_width() != 640) return 5;
              root->deleteCamera(camera);
              return 0;
            }));
  const auto lines = vantorix_test::readLines(folder.path() / "vantorix_0.log");
  int found = 0;
  for (const std::string& line : lines)
    found += line.size() > 10 && line.substr(10) == "<info> gsk=2170000";
  EXPECT_EQ(found, 1);

  const std::string text = vantorix_test::readFile(folder.path() / "vantorix_0.log");
  for (const char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  std::string skipped;
  for (const std::string& line : lines) {
    if (line.size() > 10 && line.compare(10, 7, "<info> ") == 0 && line.size() == 19)
      skipped += line.substr(17) + " ";
  }
  EXPECT_NE(skipped.find("6E 6F 69 73 65 0D 0A FD "), std::string::npos) << skipped;
}

// The port's speed and the values set_camera_parameters sends come from the configuration that
// init loads: before init no command object is made and nothing reaches the camera; after it,
// the file's values do.
TEST(CommandSetEndToEnd, NothingReachesTheCameraBeforeInit) {
  vantorix_sim::PtyCamera sim;
  ASSERT_TRUE(sim.open());
  vantorix_test::TempWorkdir folder;
  std::filesystem::copy_file(
      std::filesystem::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini",
      folder.path() / "configuration.ini");
  const std::string port = sim.slavePath();
  // The camera's thread starts after the fork: a child must not inherit a lock another thread
  // holds.
  const pid_t child = vantorix_test::startInFreshProcess(folder.path(), [&port] {
    IVantorixSdk* root = VantorixSdk::get_instance();
    ICamera* camera = root->createCamera();
    {
      vantorix_test::LogCapture log;
      if (ICameraCommand* early = camera->createCameraCommand(port.c_str())) {
        early->set_camera_parameters();
        return 1;
      }
      const std::string refusal =
          "Cannot open the command channel before init: configuration.ini is not loaded";
      if (log.lines() != std::vector<std::string>{refusal}) return 2;
    }
    root->init();
    ICameraCommand* command = camera->createCameraCommand(port.c_str());
    if (command == nullptr) return 3;
    if (!command->set_camera_parameters()) return 4;
    root->deleteCamera(camera);
    return 0;
  });
  sim.start();
  EXPECT_EQ(0, vantorix_test::waitFreshProcess(child));
  std::vector<Request> sent;
  for (const Bytes& frame : sim.requests()) sent.push_back(decode(frame));
  EXPECT_EQ(sent, (std::vector<Request>{
                      req(MSG_ID_SET_GSK, le32(2170000)), req(MSG_ID_SET_GFID, le32(2130000)),
                      req(MSG_ID_SET_GMS, le32(2048)), req(MSG_ID_SET_INTEGRATION_TIME, le32(623)),
                      req(MSG_ID_SET_HORIZONTAL_FLIP, {0})}));
}

}  // namespace

// Values a command object sends or gives back as the camera has them: a region setter on a fresh
// object leaves the corners it was not given as they were, and with two cameras in one process
// each one's getters give that camera's bias and integration time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command/camera_command_uart.h"
#include "command_probe.h"
#include "command_set_support.h"
#include "initialised_root.h"
#include "sim_faults.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/sdk_root.h"

using namespace command_set_test;

namespace {

using Region = CameraCommandUartProbe::Region;
using Setter = bool (ICameraCommand::*)(int, int, bool, bool, bool);
using Getter = uint32_t (ICameraCommand::*)(int);

struct Corner {
  const char* name;
  Setter set;
  Getter get;
};
const Corner kCorners[4] = {
    {"X1", &ICameraCommand::set_roi_x1, &ICameraCommand::get_roi_x1},
    {"X2", &ICameraCommand::set_roi_x2, &ICameraCommand::get_roi_x2},
    {"Y1", &ICameraCommand::set_roi_y1, &ICameraCommand::get_roi_y1},
    {"Y2", &ICameraCommand::set_roi_y2, &ICameraCommand::get_roi_y2},
};
const uint32_t kReadIds[4] = {MSG_ID_ROI0_INCLUSIVE, MSG_ID_ROI0_EXCLUSIVE, MSG_ID_ROI1_INCLUSIVE,
                              MSG_ID_ROI1_EXCLUSIVE};
const uint32_t kSetIds[4] = {MSG_ID_SET_ROI0_INCLUSIVE, MSG_ID_SET_ROI0_EXCLUSIVE,
                             MSG_ID_SET_ROI1_INCLUSIVE, MSG_ID_SET_ROI1_EXCLUSIVE};

Region held(vantorix_sim::PtyCamera& camera, int type) {
  const auto& r = camera.state().regions[type];
  return {r.x1, r.x2, r.y1, r.y2};
}

Bytes corners(const Region& r) {
  return u16s({static_cast<uint16_t>(r[0]), static_cast<uint16_t>(r[1]),
               static_cast<uint16_t>(r[2]), static_cast<uint16_t>(r[3])});
}

class RegionCornerTest : public ::testing::Test {
 protected:
  void open(const vantorix_sim::Faults& faults = {}) { ASSERT_TRUE(link.open(faults)); }
  // A command object as an integrator's program has it first: no region read yet.
  std::unique_ptr<CameraCommand_Uart> fresh() {
    return std::make_unique<CameraCommand_Uart>(nullptr, link.port.get(), &config, nullptr);
  }

  SeverityLog log;
  SimulatedLink link;
  Configuration config;
};

// Every corner of every region type, each the first call of its object: the camera's region is
// read, and the set carries the other three corners as the camera had them.
TEST_F(RegionCornerTest, OneCornerSetOnAFreshObjectLeavesTheOtherThree) {
  open();
  for (int type = 0; type < 4; ++type) {
    for (int corner = 0; corner < 4; ++corner) {
      const Corner& c = kCorners[corner];
      SCOPED_TRACE(std::string("type ") + std::to_string(type) + " " + c.name);
      link.camera->withCamera([](vantorix_sim::SimulatedCamera& cam) { seed(cam.state()); });
      const Region before = held(*link.camera, type);
      Region expected = before;
      expected[corner] = 333;
      const size_t from = link.camera->requestCount();

      auto command = fresh();
      ICameraCommand& api = *command;
      ASSERT_TRUE((api.*c.set)(333, type, true, true, true));
      EXPECT_EQ(link.requestsSince(from),
                (std::vector<Request>{req(kReadIds[type]), req(kSetIds[type], corners(expected))}));
      EXPECT_EQ(held(*link.camera, type), expected);
      Region readBack{};
      for (int k = 0; k < 4; ++k) readBack[k] = (api.*kCorners[k].get)(type);
      EXPECT_EQ(readBack, expected);
    }
  }
}

// A switched-off region still keeps the corners it was not given: only the named one goes as 0.
TEST_F(RegionCornerTest, SwitchedOffRegionKeepsTheOtherThree) {
  open();
  link.camera->withCamera([](vantorix_sim::SimulatedCamera& cam) { seed(cam.state()); });
  auto command = fresh();
  ASSERT_TRUE(command->set_roi_x1(100, 1, true, false, true));
  EXPECT_EQ(held(*link.camera, 1), (Region{0, 20, 30, 40}));
  EXPECT_EQ(CameraCommandUartProbe{*command}.roi0Exclusive(), (Region{0, 20, 30, 40}));
}

// Once the region is known the setter reads it no more; where the camera does not give it,
// nothing is set: the camera keeps its region and the log says why.
TEST_F(RegionCornerTest, RegionThatCannotBeReadIsNotSet) {
  open(vantorix_test::refusing({MSG_ID_ROI1_INCLUSIVE}));
  auto command = fresh();
  log.clear();
  EXPECT_FALSE(command->set_roi_y1(200, 2, true, true, true));
  const std::vector<Request> sent = link.requestsSince(0);
  EXPECT_EQ(sent, std::vector<Request>(3, req(MSG_ID_ROI1_INCLUSIVE)));
  EXPECT_EQ(held(*link.camera, 2), (Region{50, 60, 70, 80}));
  EXPECT_EQ(withoutByteEchoes(log.lines()).back(),
            err("Unable to set ROI1_INCLUSIVE Y1: the region's other corners could not be read"));

  // Another region, read once, then set corner after corner from what the camera gave.
  ASSERT_TRUE(command->set_roi_x2(600, 0, false, false, false));
  ASSERT_TRUE(command->set_roi_y2(470, 0, false, false, false));
  EXPECT_EQ(link.requestsSince(sent.size()),
            (std::vector<Request>{req(MSG_ID_ROI0_INCLUSIVE),
                                  req(MSG_ID_SET_ROI0_INCLUSIVE, u16s({5, 600, 5, 475})),
                                  req(MSG_ID_SET_ROI0_INCLUSIVE, u16s({5, 600, 5, 470}))}));
  EXPECT_EQ(held(*link.camera, 0), (Region{5, 600, 5, 470}));

  // A known region whose set is refused: the set alone goes, with no new read.
  link.camera->setFaults(vantorix_test::refusing({MSG_ID_SET_ROI0_INCLUSIVE}));
  const size_t from = link.camera->requestCount();
  log.clear();
  EXPECT_FALSE(command->set_roi_x1(9, 0, false, false, false));
  EXPECT_EQ(link.requestsSince(from),
            std::vector<Request>(3, req(MSG_ID_SET_ROI0_INCLUSIVE, u16s({9, 600, 5, 470}))));
  EXPECT_EQ(withoutByteEchoes(log.lines()).back(), err("Unable to set ROI0_INCLUSIVE X1"));
  EXPECT_EQ(CameraCommandUartProbe{*command}.roi0Inclusive(), (Region{5, 600, 5, 470}));
}

// A rate of 0 never reaches the camera: it would stop answering anyone. A real rate still goes.
TEST_F(RegionCornerTest, BaudRateOfZeroIsRefusedAndTheCameraStillAnswers) {
  vantorix_sim::Faults ownRateOnly;
  ownRateOnly.matchBaudRate = true;  // the camera answers only at the rate it was set to
  open(ownRateOnly);
  auto command = fresh();
  log.clear();
  EXPECT_FALSE(command->set_baudrate(0, false));
  EXPECT_FALSE(command->set_baudrate(0, true));
  EXPECT_EQ(link.camera->requestCount(), 0);
  EXPECT_EQ(
      withoutByteEchoes(log.lines()),
      std::vector<Line>(2, err("Unable to set mavlink baudrate value: 0 is not a baud rate")));
  EXPECT_EQ(link.camera->state().baudRate, 115200u);

  uint8_t state = 0;
  EXPECT_TRUE(command->check_connection(&state));
  EXPECT_TRUE(command->set_baudrate(115200, false));
  EXPECT_EQ(link.requestsSince(0).back(), req(MSG_ID_SET_BAUDRATE, cat({le32(115200), {0}})));
}

// ---- Two cameras in one process -----------------------------------------------------------

struct Values {
  uint32_t gsk, gfid, gms, tint;
  bool operator==(const Values& o) const {
    return gsk == o.gsk && gfid == o.gfid && gms == o.gms && tint == o.tint;
  }
};

std::ostream& operator<<(std::ostream& os, const Values& v) {
  return os << v.gsk << " " << v.gfid << " " << v.gms << " " << v.tint;
}

Values read(ICameraCommand& command) {
  return {command.get_gsk(), command.get_gfid(), command.get_gms(), command.get_integration_time()};
}

bool set(ICameraCommand& command, const Values& v) {
  bool ok = command.set_gsk(v.gsk);
  ok = command.set_gfid(v.gfid) && ok;
  ok = command.set_gms(v.gms) && ok;
  return command.set_integration_time(v.tint) && ok;
}

Values stored(const Configuration& c) {
  return {static_cast<uint32_t>(c.GSK), static_cast<uint32_t>(c.GFID), static_cast<uint32_t>(c.GMS),
          static_cast<uint32_t>(c.TINT)};
}

// Both cameras opened through the library's root, so they share its one configuration.
class TwoCamerasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _root = vantorix_test::initialisedRoot();
    config = _root->getConfiguration();
    seed(*config);
    ASSERT_TRUE(simA.open());
    ASSERT_TRUE(simB.open());
    simA.start();
    simB.start();
    cameraA = _root->createCamera();
    cameraB = _root->createCamera();
    a = cameraA->createCameraCommand(simA.slavePath().c_str());
    b = cameraB->createCameraCommand(simB.slavePath().c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    if (cameraA != nullptr) _root->deleteCamera(cameraA);
    if (cameraB != nullptr) _root->deleteCamera(cameraB);
  }

  SeverityLog log;
  IVantorixSdk* _root = nullptr;
  Configuration* config = nullptr;
  // A never answers the settings read: its getters give what it last accepted.
  vantorix_sim::PtyCamera simA{vantorix_test::refusing({MSG_ID_SETTINGS})};
  vantorix_sim::PtyCamera simB;
  ICamera* cameraA = nullptr;
  ICamera* cameraB = nullptr;
  ICameraCommand* a = nullptr;
  ICameraCommand* b = nullptr;
};

TEST_F(TwoCamerasTest, EachCamerasGettersGiveItsOwnValues) {
  // Before A has a value of its own, the configuration's.
  EXPECT_EQ(read(*a), stored(*config));
  EXPECT_FALSE(lastExchangeAccepted(a));

  const Values valuesA{1700001, 541001, 2000001, 11};
  const Values valuesB{2900002, 2800002, 3000002, 22};
  ASSERT_TRUE(set(*a, valuesA));
  ASSERT_TRUE(set(*b, valuesB));
  // The configuration still takes every accepted value: the last camera's.
  EXPECT_EQ(stored(*config), valuesB);

  EXPECT_EQ(read(*a), valuesA);
  EXPECT_FALSE(lastExchangeAccepted(a));
  EXPECT_EQ(read(*b), valuesB);
  EXPECT_TRUE(lastExchangeAccepted(b));

  // What B's camera reports is B's alone.
  const Values reportedB{2500003, 1500003, 2200003, 33};
  simB.changeState([&](vantorix_sim::CameraState& s) {
    s.gsk = reportedB.gsk;
    s.gfid = reportedB.gfid;
    s.gms = reportedB.gms;
    s.tint = reportedB.tint;
  });
  EXPECT_EQ(read(*b), reportedB);
  EXPECT_EQ(stored(*config), reportedB);
  EXPECT_EQ(read(*a), valuesA);

  // A setter A's camera refuses names A's value as the one kept.
  simA.setFaults(vantorix_test::refusing({MSG_ID_SETTINGS, MSG_ID_SET_GSK}));
  log.clear();
  EXPECT_FALSE(a->set_gsk(1800000));
  EXPECT_EQ(withoutByteEchoes(log.lines()).back(), err("Unable to set gsk old value=1700001"));
  EXPECT_EQ(read(*a), valuesA);
}

}  // namespace

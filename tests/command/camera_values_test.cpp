// Values a command object sends as the camera has them: a region setter on a fresh object leaves
// the corners it was not given as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command/camera_command_uart.h"
#include "command_probe.h"
#include "command_set_support.h"
#include "sim_faults.h"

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

}  // namespace

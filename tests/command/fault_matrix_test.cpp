// Every kind of camera operation against every way the line or the camera can fail, through the
// library's own road (root, camera, command object, serial port) to the simulated camera on a
// pty: what the operation returns, what it logs, how many requests it made and how long it
// took, what the camera holds afterwards, and that the same operation works once the fault
// is gone (a new camera plugged in, after an unplug).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command_probe.h"
#include "command_set_support.h"
#include "core/configuration_manager.h"
#include "fresh_process.h"
#include "imaging/correction_file_writer.h"
#include "initialised_root.h"
#include "log_capture.h"
#include "pty_camera.h"
#include "sim_faults.h"
#include "temp_workdir.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace {

using namespace command_set_test;
using vantorix_sim::CameraState;
using vantorix_sim::Faults;
using namespace vantorix_test;
using vantorix_sim::PtyCamera;
using vantorix_sim::SimulatedCamera;

constexpr int kBudget = CameraCommand_Uart::kBudget;
// Start-byte budget of the memory transfers in the rows of a silent camera: 50 ms an attempt.
constexpr int kShortBudget = 25;
constexpr uint32_t kArea = SimulatedCamera::kBadPixelTableAddress;
constexpr uint32_t kAreaSize = SimulatedCamera::kBadPixelTableSize;
// Open, announce, 33 chunks, CRC, close.
constexpr int kTransferRequests = 37;

// ---- Log lines of a failed exchange ----------------------------------------------------------

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Lines times(int n, const Lines& lines) {
  Lines out;
  for (int i = 0; i < n; ++i) out = out + lines;
  return out;
}

// Nothing came back within the budget (or the length byte never came).
Lines noAnswer(int attempts) {
  return times(attempts, {inf("Timeout"), inf("parse camera answser : but no answer - timeout ")});
}

// The line hung up: one record of the lost port, then each exchange fails at its first attempt.
Lines lineGone(int exchanges) {
  return Lines{err("Serial port lost")} +
         times(exchanges, {inf("parse camera answser : but no answer - timeout ")});
}

// The answer stopped after its start and length bytes.
Lines cutAnswer(int attempts, int frameLength) {
  return times(attempts, {inf("Timeout"),
                          inf("Only received 2 out of " + std::to_string(frameLength) + " bytes"),
                          inf("parse camera answser : but no answer - timeout ")});
}

// The request came back instead of an acknowledgement.
Lines echoed(int attempts, uint32_t msgid) {
  return times(attempts, {inf("message unknown : " + std::to_string(msgid))});
}

// ---- The operations -------------------------------------------------------------------------

struct Ctx {
  ICameraCommand& api;
  CameraCommand_Uart& uart;
  Configuration& config;
  PtyCamera& camera;
  int transferBudget;
};

struct Expect {
  std::string result;  // what the call returned, with what the library keeps of it
  std::string held;    // what the camera holds afterwards
  Lines log;           // the library's log, without the port's byte echoes
  int requests;        // requests the camera received: attempts over every exchange
};

struct Operation {
  const char* name;
  std::function<void(Ctx&)> prepare;  // the camera's and the library's state before the call
  std::function<std::string(Ctx&)> call;
  std::function<std::string(SimulatedCamera&)> held;
  Expect willing;  // with a sound line and camera
};

uint8_t before(uint32_t i) {
  return static_cast<uint8_t>((i * 7 + 3) % 251);  // never 0xFF, the unread filler
}
uint8_t after(uint32_t i) {
  return static_cast<uint8_t>((i * 13 + 5) % 251);
}

// How many leading bytes of `bytes` follow `pattern`.
template <typename Pattern>
uint32_t leading(const uint8_t* bytes, uint32_t size, Pattern pattern) {
  uint32_t n = 0;
  while (n < size && bytes[n] == pattern(n)) ++n;
  return n;
}

void withCamera(Ctx& c, const std::function<void(SimulatedCamera&)>& change) {
  c.camera.withCamera(change);
}

const Operation kSetter{"set_gsk",
                        [](Ctx& c) {
                          c.config.GSK = 2000000;
                          withCamera(c, [](SimulatedCamera& cam) { cam.state().gsk = 2200000; });
                        },
                        [](Ctx& c) {
                          const bool ok = c.api.set_gsk(2170000);
                          return join(ok, c.config.GSK);
                        },
                        [](SimulatedCamera& cam) { return text(cam.state().gsk); },
                        {"1 2170000", "2170000", {inf("gsk=2170000")}, 1}};

// A good read first, then the camera changes: a failed read returns the earlier answer.
const Operation kGetter{
    "get_serial_number",
    [](Ctx& c) {
      withCamera(c, [](SimulatedCamera& cam) { cam.state().serialNumber = 20231; });
      EXPECT_EQ(c.api.get_serial_number(), 20231u);
      withCamera(c, [](SimulatedCamera& cam) { cam.state().serialNumber = 5555; });
    },
    [](Ctx& c) { return text(c.api.get_serial_number()); },
    [](SimulatedCamera& cam) { return text(cam.state().serialNumber); },
    {"5555", "5555", {}, 1}};

const Operation kRecordGetter{
    "get_shutter_position",
    [](Ctx& c) { withCamera(c, [](SimulatedCamera& cam) { cam.state().shutterPosition = 1; }); },
    [](Ctx& c) {
      uint8_t position = 9;
      const bool ok = c.api.get_shutter_position(&position);
      return join(ok, position);
    },
    [](SimulatedCamera& cam) { return text(cam.state().shutterPosition); },
    {"1 1", "1", {}, 1}};

void fillArea(Ctx& c) {
  withCamera(c, [](SimulatedCamera& cam) {
    for (uint32_t i = 0; i < kAreaSize; ++i) cam.memory()[kArea + i] = before(i);
  });
  CameraCommandUartProbe{c.uart}.setTransferBudget(c.transferBudget);
}

// The result code, how much of the area arrived, and whether the rest still holds the filler.
const Operation kMemoryRead{
    "read_memory",
    fillArea,
    [](Ctx& c) {
      std::vector<uint8_t> buffer(kAreaSize, 0);
      const int code = c.api.read_memory(kArea, kAreaSize, 9, buffer.data());
      const uint32_t arrived = leading(buffer.data(), kAreaSize, before);
      bool filler = true;
      for (uint32_t i = arrived; i < kAreaSize; ++i) filler = filler && buffer[i] == 0xFF;
      return join(code, arrived, filler);
    },
    [](SimulatedCamera& cam) { return text(leading(&cam.memory()[kArea], kAreaSize, before)); },
    {"0 8192 1", "8192", {}, kTransferRequests}};

// The camera stores each chunk as it comes: how much of the new area it holds.
const Operation kMemoryWrite{
    "write_memory",
    fillArea,
    [](Ctx& c) {
      std::vector<uint8_t> data(kAreaSize);
      for (uint32_t i = 0; i < kAreaSize; ++i) data[i] = after(i);
      return text(c.api.write_memory(kArea, kAreaSize, 8, data.data()));
    },
    [](SimulatedCamera& cam) { return text(leading(&cam.memory()[kArea], kAreaSize, after)); },
    {"1", "8192", {}, kTransferRequests}};

const Operation kCameraParameters{"set_camera_parameters",
                                  [](Ctx& c) {
                                    c.config.GSK = 2000000;
                                    c.config.GFID = 1700000;
                                    c.config.GMS = 2500000;
                                    c.config.TINT = 90;
                                    c.config.FLIPH = 1;
                                    withCamera(c, [](SimulatedCamera& cam) {
                                      CameraState& s = cam.state();
                                      s.gsk = 2200000;
                                      s.gfid = 1800000;
                                      s.gms = 2700000;
                                      s.tint = 100;
                                      s.horizontalFlip = 0;
                                    });
                                  },
                                  [](Ctx& c) { return text(c.api.set_camera_parameters()); },
                                  [](SimulatedCamera& cam) {
                                    const CameraState& s = cam.state();
                                    return join(s.gsk, s.gfid, s.gms, s.tint, s.horizontalFlip);
                                  },
                                  {"1",
                                   "2000000 1700000 2500000 90 1",
                                   {inf("gsk=2000000"), inf("gfid=1700000"), inf("gms=2500000"),
                                    inf("integration_time=90"), inf("Horizontal flip status set")},
                                   5}};

// ---- The rows -------------------------------------------------------------------------------

struct Row {
  std::string name;
  const Operation* op;
  Faults faults;
  Expect expect;
  int transferBudget = kBudget;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The fault is absorbed: the willing outcome, with the requests the retries took.
Row works(const Operation& op, const std::string& fault, const Faults& faults, int requests) {
  Expect e = op.willing;
  e.requests = requests;
  return {std::string(op.name) + "_" + fault, &op, faults, e};
}

Row fails(const Operation& op, const std::string& fault, const Faults& faults, Expect e,
          int transferBudget = kBudget) {
  return {std::string(op.name) + "_" + fault, &op, faults, std::move(e), transferBudget};
}

std::vector<Row> rows() {
  const Line gskKept = err("Unable to set gsk old value=2000000");
  const Line noPosition = err("Unable to get current shutter position.");
  // Frame length of an acknowledgement: 12 bytes of framing, 9 of payload.
  const int ackFrame = 21;
  const Lines paramsRefused = {err("Unable to set gsk old value=2000000"),
                               err("Unable to set gfid old value=1700000"),
                               err("Unable to set gms old value=2500000"),
                               err("Unable to set integration_time old value=90"),
                               err("Unable to set horizontal flip status")};
  Lines paramsLost, paramsEchoed;
  const uint32_t paramIds[] = {MSG_ID_SET_GSK, MSG_ID_SET_GFID, MSG_ID_SET_GMS,
                               MSG_ID_SET_INTEGRATION_TIME, MSG_ID_SET_HORIZONTAL_FLIP};
  for (int i = 0; i < 5; ++i) {
    paramsLost = paramsLost + noAnswer(3) + Lines{paramsRefused[i]};
    paramsEchoed = paramsEchoed + echoed(3, paramIds[i]) + Lines{paramsRefused[i]};
  }
  const std::string paramsNew = kCameraParameters.willing.held;
  const std::string paramsOld = "2200000 1800000 2700000 100 0";

  return {
      // A setter: the configuration keeps its value unless the camera acknowledged. A lost
      // answer (cut, echoed) leaves the camera with the value all the same.
      fails(kSetter, "silent", silent(), {"0 2000000", "2200000", noAnswer(3) + Lines{gskKept}, 3}),
      fails(kSetter, "refused", refusing(), {"0 2000000", "2200000", {gskKept}, 3}),
      works(kSetter, "noise", noisy(64), 1),
      works(kSetter, "garbled_once", garbled(1), 2),
      fails(kSetter, "truncated", truncated(2),
            {"0 2000000", "2170000", cutAnswer(3, ackFrame) + Lines{gskKept}, 3}),
      fails(kSetter, "echo", echoing(),
            {"0 2000000", "2170000", echoed(3, MSG_ID_SET_GSK) + Lines{gskKept}, 3}),
      works(kSetter, "delay", delayed(300), 1),

      // A getter of one value: the last good answer, no line of its own.
      fails(kGetter, "refused", refusing(), {"20231", "5555", {}, 3}),
      works(kGetter, "noise", noisy(64), 1),
      works(kGetter, "garbled_once", garbled(1), 2),
      fails(kGetter, "truncated", truncated(1), {"20231", "5555", noAnswer(3), 3}),
      works(kGetter, "echo", echoing(), 1),  // data answers are not echoed
      works(kGetter, "delay", delayed(300), 1),

      // A getter that fills a record: false and the output untouched.
      fails(kRecordGetter, "silent", silent(), {"0 9", "1", noAnswer(3) + Lines{noPosition}, 3}),
      fails(kRecordGetter, "refused", refusing(), {"0 9", "1", {noPosition}, 3}),
      works(kRecordGetter, "noise", noisy(64), 1),
      works(kRecordGetter, "garbled_once", garbled(1), 2),
      fails(kRecordGetter, "truncated", truncated(1),
            {"0 9", "1", noAnswer(3) + Lines{noPosition}, 3}),
      works(kRecordGetter, "echo", echoing(), 1),
      works(kRecordGetter, "delay", delayed(300), 1),

      // Reading a memory area: the code says where it stopped; what did not arrive is filler.
      fails(kMemoryRead, "silent", silent(), {"3 0 1", "8192", noAnswer(3), 3}, kShortBudget),
      fails(kMemoryRead, "refused", refusing(), {"3 0 1", "8192", {}, 3}),
      fails(kMemoryRead, "request_refused", refusing({MSG_ID_READ_REQUEST}),
            {"2 0 1", "8192", {}, 4}),
      works(kMemoryRead, "noise", noisy(16), kTransferRequests),
      // Every fifth answer spoilt: 46 requests carry the 37 exchanges.
      works(kMemoryRead, "garbled_every_5", garbled(0, 5), 46),
      fails(kMemoryRead, "truncated", truncated(1), {"3 0 1", "8192", noAnswer(3), 3}),
      fails(kMemoryRead, "echo", echoing(),
            {"3 0 1", "8192", echoed(3, MSG_ID_TRANSFER_CONTROL), 3}),
      works(kMemoryRead, "delay", delayed(10), kTransferRequests),
      // Gone after the eighth chunk: the ninth, the CRC and the closing each fail at once.
      fails(kMemoryRead, "unplugged_midway", unplugged(10), {"4 2032 1", "8192", lineGone(3), 10}),

      // Writing a memory area: false; the camera holds the chunks that reached it.
      fails(kMemoryWrite, "silent", silent(), {"0", "0", noAnswer(3), 3}, kShortBudget),
      fails(kMemoryWrite, "refused", refusing(), {"0", "0", {}, 3}),
      fails(kMemoryWrite, "crc_refused", refusing({MSG_ID_TRANSFER_CRC}),
            {"0", "8192", {}, 2 + 33 + 3}),
      works(kMemoryWrite, "noise", noisy(16), kTransferRequests),
      works(kMemoryWrite, "garbled_once", garbled(1), kTransferRequests + 1),
      fails(kMemoryWrite, "truncated", truncated(1), {"0", "0", noAnswer(3), 3}),
      fails(kMemoryWrite, "echo", echoing(), {"0", "0", echoed(3, MSG_ID_TRANSFER_CONTROL), 3}),
      works(kMemoryWrite, "delay", delayed(10), kTransferRequests),
      // Gone after the third chunk: the fourth fails and the transfer is left.
      fails(kMemoryWrite, "unplugged_midway", unplugged(5), {"0", "762", lineGone(1), 5}),

      // The five configured parameters: all five are sent whatever the others gave.
      fails(kCameraParameters, "refused", refusing(), {"0", paramsOld, paramsRefused, 15}),
      fails(kCameraParameters, "gms_refused", refusing({MSG_ID_SET_GMS}),
            {"0",
             "2000000 1700000 2700000 90 1",
             {inf("gsk=2000000"), inf("gfid=1700000"), err("Unable to set gms old value=2500000"),
              inf("integration_time=90"), inf("Horizontal flip status set")},
             7}),
      works(kCameraParameters, "noise", noisy(64), 5),
      // Every second answer spoilt: each command takes two attempts but the first.
      works(kCameraParameters, "garbled_every_2", garbled(0, 2), 9),
      fails(kCameraParameters, "truncated", truncated(1), {"0", paramsNew, paramsLost, 15}),
      fails(kCameraParameters, "echo", echoing(), {"0", paramsNew, paramsEchoed, 15}),
      works(kCameraParameters, "delay", delayed(100), 5),
  };
}

// ---- Running a row --------------------------------------------------------------------------

// The longest an operation may take for the requests it made: every attempt may use its whole
// start-byte budget (2 ms a time-out), the length byte's 100 ms and the rest's 500 ms, plus the
// camera's delay; twice that, for a loaded machine.
std::chrono::milliseconds bound(int requests, int budget, int delayMs) {
  return std::chrono::milliseconds(2 * requests * (budget * 2 + 100 + 500 + delayMs) + 500);
}

class FaultMatrixTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    _config = vantorix_test::initialisedRoot()->getConfiguration();
    seed(*_config);
    plug(std::make_unique<PtyCamera>());
  }

  void TearDown() override {
    if (_camera != nullptr) VantorixSdk::get_instance()->deleteCamera(_camera);
  }

  // A camera on a new line, opened the way a client opens it; the line of an earlier one is
  // let go first, as after an unplug.
  void plug(std::unique_ptr<PtyCamera> sim) {
    if (_camera != nullptr) VantorixSdk::get_instance()->deleteCamera(_camera);
    if (_sim != nullptr) {
      // The camera keeps its settings and memory across the unplug.
      _sim->withCamera([&](SimulatedCamera& old) {
        sim->withCamera([&](SimulatedCamera& fresh) {
          fresh.state() = old.state();
          fresh.memory() = old.memory();
        });
      });
    } else {
      sim->withCamera([](SimulatedCamera& cam) { seed(cam.state()); });
    }
    _sim = std::move(sim);
    ASSERT_TRUE(_sim->open());
    _sim->start();
    _config->bulkBaudRate = 115200;
    _camera = VantorixSdk::get_instance()->createCamera();
    ASSERT_NE(_camera, nullptr);
    _command = _camera->createCameraCommand(_sim->slavePath().c_str());
    ASSERT_NE(_command, nullptr);
  }

  struct Outcome {
    Expect got;
    std::chrono::milliseconds took;
  };

  // Prepares on a sound line, then runs the operation with the faults.
  Outcome run(const Operation& op, const Faults& faults, int transferBudget) {
    auto* uart = dynamic_cast<CameraCommand_Uart*>(_command);
    EXPECT_NE(uart, nullptr);
    Ctx ctx{*_command, *uart, *_config, *_sim, transferBudget};
    _sim->setFaults({});
    op.prepare(ctx);
    _sim->setFaults(faults);
    const size_t sentBefore = _sim->requests().size();
    _log.clear();
    const auto start = std::chrono::steady_clock::now();
    Outcome out;
    out.got.result = op.call(ctx);
    out.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    out.got.log = withoutByteEchoes(_log.lines());
    // The lost port's record names the pty and the system's error, which depend on the run.
    const std::string lost = "Serial port " + _sim->slavePath() + " lost: ";
    for (Line& line : out.got.log) {
      if (line.text.size() > lost.size() && line.text.rfind(lost, 0) == 0)
        line.text = "Serial port lost";
    }
    out.got.requests = static_cast<int>(_sim->requests().size() - sentBefore);
    _sim->withCamera([&](SimulatedCamera& cam) { out.got.held = op.held(cam); });
    return out;
  }

  static void expectOutcome(const Outcome& out, const Expect& want, int budget, int delayMs) {
    EXPECT_EQ(out.got.result, want.result);
    EXPECT_EQ(out.got.held, want.held);
    EXPECT_EQ(out.got.log, want.log);
    EXPECT_EQ(out.got.requests, want.requests);
    EXPECT_LE(out.took, bound(want.requests, budget, delayMs));
  }

  SeverityLog _log;
  Configuration* _config = nullptr;
  std::unique_ptr<PtyCamera> _sim;
  ICamera* _camera = nullptr;
  ICameraCommand* _command = nullptr;
};

TEST_P(FaultMatrixTest, FailsAsItShouldAndWorksOnceTheFaultIsGone) {
  const Row& row = GetParam();
  const Operation& op = *row.op;
  const bool transfer = &op == &kMemoryRead || &op == &kMemoryWrite;
  const int budget = transfer ? row.transferBudget : kBudget;
  {
    SCOPED_TRACE("with the fault");
    expectOutcome(run(op, row.faults, row.transferBudget), row.expect, budget, row.faults.delayMs);
  }

  if (row.faults.unplugAfter >= 0) {
    // The camera hangs up on its own thread once its last answer has drained, which can come
    // after a short budget gave up.
    for (int i = 0; i < 300 && !_sim->unplugged(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(_sim->unplugged());
    plug(std::make_unique<PtyCamera>());
  }
  SCOPED_TRACE("once the fault is gone");
  expectOutcome(run(op, {}, kBudget), op.willing, kBudget, 0);
}

// A camera slower than the budget answers each request after it was sent again; the second
// answer then arrives while a later request waits. Whatever the timing, no operation may take
// a late data answer for its own: a read gives the camera's bytes up to where it stopped and
// the filler after them, and succeeds only with all of them; a record holds the camera's value
// when the getter succeeds and is untouched when it fails.
TEST_F(FaultMatrixTest, LateAnswersAreNeverTakenForALaterRequest) {
  auto* uart = dynamic_cast<CameraCommand_Uart*>(_command);
  ASSERT_NE(uart, nullptr);
  Ctx ctx{*_command, *uart, *_config, *_sim, kShortBudget};
  kMemoryRead.prepare(ctx);
  kRecordGetter.prepare(ctx);
  _sim->setFaults(delayed(150));  // three short-budget attempts and more
  _log.clear();

  std::vector<uint8_t> buffer(kAreaSize, 0);
  const int code = _command->read_memory(kArea, kAreaSize, 9, buffer.data());
  const uint32_t arrived = leading(buffer.data(), kAreaSize, before);
  EXPECT_EQ(leading(buffer.data() + arrived, kAreaSize - arrived, [](uint32_t) { return 0xFF; }),
            kAreaSize - arrived);
  EXPECT_EQ(code == 0, arrived == kAreaSize) << "code " << code;
  uint8_t position = 9;
  const bool got = _command->get_shutter_position(&position);
  EXPECT_EQ(position, got ? 1 : 9);
  // The late answers did meet later requests, and were turned away.
  int turnedAway = 0;
  for (const auto& line : _log.lines())
    turnedAway += line.text.rfind("answer to another request : ", 0) == 0;
  EXPECT_GT(turnedAway, 0);

  // Once the camera is quick again, what it still owed has arrived before the next request.
  _sim->setFaults({});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  CameraCommandUartProbe{*uart}.setTransferBudget(kBudget);
  EXPECT_EQ(_command->read_memory(kArea, kAreaSize, 9, buffer.data()), 0);
  EXPECT_EQ(leading(buffer.data(), kAreaSize, before), kAreaSize);
  position = 9;
  EXPECT_TRUE(_command->get_shutter_position(&position));
  EXPECT_EQ(position, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// ---- Files written when the disk refuses part of them ---------------------------------------

namespace files {

using vantorix_test::readFile;
using vantorix_test::writeFile;

constexpr int kMapColumns = 640;
constexpr int kMapRows = 480;
const char* const kMap = "bpr/bpr_SN20231.bin";

// A map file with the given bad pixels.
void writeMap(const std::vector<std::pair<int, int>>& bad) {
  std::string map(kMapColumns * kMapRows, '\0');
  for (const auto& [x, y] : bad) map[y * kMapColumns + x] = 1;
  std::filesystem::create_directories("bpr");
  writeFile(kMap, map);
}

// 200 bad pixels far enough apart to find good neighbours.
std::vector<std::pair<int, int>> scattered() {
  std::vector<std::pair<int, int>> bad;
  for (int i = 0; i < 200; ++i) bad.emplace_back(5 + 10 * (i % 60), 5 + 10 * (i / 60));
  return bad;
}

struct FileRow {
  const char* name;
  const char* file;   // the file that must keep its earlier content
  size_t limit;       // largest file the process may write while the write runs
  void (*earlier)();  // puts the earlier content in place
  bool (*write)();    // the write; true when it reports success
  bool (*isNew)(const std::string& content);
};

const FileRow kFileRows[] = {
    {"bad_pixel_map", kMap, 64 * 1024,
     [] {
       writeMap({{3, 4}});
     },
     [] {
       return CameraCommand_Uart(nullptr, nullptr, nullptr, nullptr).add_bad_pixel(kMap, 100, 200);
     },
     [](const std::string& map) {
       return map.size() == size_t(kMapColumns * kMapRows) && map[200 * kMapColumns + 100] == 1 &&
              map[4 * kMapColumns + 3] == 1;
     }},
    {"replacement_table", "replbp.bin", 1024,
     [] {
       writeMap(scattered());
       writeFile("replbp.bin", "earlier table");
     },
     [] {
       std::vector<BadPixel> pixels;
       int rows = kMapRows, cols = kMapColumns;
       return CameraCommand_Uart(nullptr, nullptr, nullptr, nullptr)
           .compute_bpr(kMap, &pixels, &rows, &cols);
     },
     [](const std::string& table) { return table.size() == 200 * 8; }},
    {"configuration", "configuration.ini", 512,
     [] {
       writeFile("configuration.ini", readFile(VANTORIX_REPO_ROOT "/config/configuration.ini"));
     },
     [] {
       ConfigurationManager manager;
       manager.load();
       manager.getConfiguration()->setBulkBaudRate(921600);
       vantorix_test::LogCapture log;
       manager.save(*manager.getConfiguration());
       return !log.contains("Exception opening/writing file");
     },
     [](const std::string& text) { return text.find("bulkBaudRate=921600") != std::string::npos; }},
    {"correction_file", "nuc/offset.bin", 64 * 1024,
     [] {
       std::filesystem::create_directories("nuc");
       writeFile("nuc/offset.bin", "earlier offsets");
     },
     [] {
       const cv::Mat offsets(kMapRows, kMapColumns, CV_64FC1, cv::Scalar(1.5));
       const NucOffsetHeader header = makeNucOffsetHeader(kMapColumns, kMapRows);
       vantorix_test::LogCapture log;
       writeCorrectionFile("nuc/offset.bin", offsets, &header);
       return !log.contains("unable to write the NUC data ");
     },
     [](const std::string& file) {
       return file.size() == 56 + size_t(kMapColumns) * kMapRows * 8;
     }},
};

void PrintTo(const FileRow& row, std::ostream* out) {
  *out << row.name;
}

// What a child's exit code means.
const char* const kVerdicts[] = {
    "",
    "the write reported success although the disk refused it",
    "the file lost its earlier content",
    "a temporary file was left behind",
    "the write failed once the disk took it again",
    "the file does not hold the new content",
};

bool leftovers() {
  for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

class FileWriteFaultTest : public ::testing::TestWithParam<FileRow> {};

// The write runs in a child process whose files may not grow past the row's limit, as on a
// full disk; the child reports by its exit code.
TEST_P(FileWriteFaultTest, EarlierContentSurvivesAFailedWrite) {
  const FileRow& row = GetParam();
  vantorix_test::TempWorkdir folder;
  const int code = vantorix_test::runInFreshProcess(folder.path(), [&row] {
    // The bad-pixel code prints a line for every pixel.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 90;
    row.earlier();
    const std::string kept = readFile(row.file);
    rlimit unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = unlimited;
    small.rlim_cur = row.limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    if (row.write()) return 1;
    if (readFile(row.file) != kept) return 2;
    if (leftovers()) return 3;
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    if (!row.write()) return 4;
    if (!row.isNew(readFile(row.file))) return 5;
    return 0;
  });
  ASSERT_GE(code, 0);
  ASSERT_LT(code, 6) << "child ended with " << code;
  EXPECT_EQ(code, 0) << kVerdicts[code];
}

INSTANTIATE_TEST_SUITE_P(Files, FileWriteFaultTest, ::testing::ValuesIn(kFileRows),
                         [](const ::testing::TestParamInfo<FileRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace files
}  // namespace

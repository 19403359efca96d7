/*
 * Tests the camera simulator in two ways: as a separate program reached through its link, and as
 * an in-process camera. Client pairs the library's serial port and command object; send fills a
 * request payload and runs one exchange, and probe or answer read back the message the exchange
 * left. readArea and writeArea drive the transfer sequence: open the transfer, send the area
 * request, move 254-byte chunks, confirm the CRC, then close the transfer. Program tests start
 * SimProcess with options and check exit status, the link and the bytes on the line. Camera tests
 * use PtyCamera or SimulatedCamera directly and inspect their state through withCamera.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/crc32.h"
#include "command/mavlink_frame.h"
#include "command/mavlink_parser.h"
#include "command/serial_port_boost.h"
#include "command_probe.h"
#include "log_capture.h"
#include "pty_camera.h"
#include "sim_process.h"
#include "vantorix_sdk/configuration.h"

using namespace vantorix_sdk;
using vantorix_test::SimProcess;

namespace {

// 200 ms a start byte: short for the silent cases, long enough for a loaded, sanitized simulator.
constexpr int kShortBudget = 100;

// The library's serial port and command object on a port path.
struct Client {
  // config is declared before port, so it is already constructed when port takes its address. The
  // baud rate is written before open() is called, so the port is opened with that rate already
  // set.
  explicit Client(const std::string& path, int baudRate = 115200) : port(nullptr, path, &config) {
    config.bulkBaudRate = baudRate;
    opened = port.open();
  }
  // begin_request gives the payload buffer for msgid, and fields are copied to its start, so the
  // caller must pass no more bytes than that buffer holds. exchange runs with kShortBudget and
  // reports its attempt count through the optional pointer.
  bool send(uint32_t msgid, const std::vector<uint8_t>& fields = {}, int* attempts = nullptr) {
    uint8_t* payload = command.begin_request(msgid);
    std::copy(fields.begin(), fields.end(), payload);
    return command.exchange(kShortBudget, attempts);
  }
  // Each call wraps command in a new probe. answer() returns the payload of the message the probe
  // exposes, and the tests read it as the reply to the last successful send.
  CameraCommandUartProbe probe() { return CameraCommandUartProbe{command}; }
  const uint8_t* answer() { return probe().message().payload; }

  Configuration config;
  SerialPort_Boost port;
  // Built from port and config, both declared above it, so both exist before this member is
  // initialized.
  CameraCommand_Uart command{nullptr, &port, &config, nullptr};
  // Holds the result of port.open(); tests assert it before they send anything.
  bool opened = false;
};

// Splits a value into four bytes, low byte first, e.g. 0x12345678 gives {0x78, 0x56, 0x34, 0x12}.
std::vector<uint8_t> le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Builds a 9-byte area request: address (4 bytes), size (4 bytes), then the type byte. The tests
// pass 9 for reads and 8 for writes, and MemoryAreasMoveWithCrc expects a read request with type 8
// to be refused.
std::vector<uint8_t> areaRequest(uint32_t address, uint32_t size, uint8_t type) {
  std::vector<uint8_t> fields = le32(address);
  const auto s = le32(size);
  fields.insert(fields.end(), s.begin(), s.end());
  fields.push_back(type);
  return fields;
}

// Reads a camera memory area through the transfer messages; true when the camera confirms
// the CRC-32 of what arrived.
bool readArea(Client& client, uint32_t address, uint32_t size, std::vector<uint8_t>* out,
              int* chunks) {
  // Pre-sizing out means every copy_n below stays in range. If a step fails, the bytes not yet
  // read stay 0xFF.
  out->assign(size, 0xFF);
  *chunks = 0;
  // Order matters: the transfer is opened first, then the area is requested, and only after that
  // are chunks asked for.
  if (!client.send(MSG_ID_TRANSFER_CONTROL, {1})) return false;
  if (!client.send(MSG_ID_READ_REQUEST, areaRequest(address, size, 9))) return false;
  uint32_t crc = 0;
  // Chunks are 254 bytes. For 8192 bytes, 32 full chunks cover 8128 bytes and a 33rd carries the
  // last 64; for 600 bytes the chunks are 254, 254 and 92.
  for (uint32_t offset = 0; offset < size; offset += 254) {
    const uint32_t n = std::min<uint32_t>(254, size - offset);
    std::vector<uint8_t> request(1, 0xFF);
    if (!client.send(MSG_ID_READ_CHUNK, request)) return false;
    ++*chunks;
    // Only the first n bytes of each answer are kept and checksummed, so the filler after a short
    // last chunk never enters out or the CRC.
    std::copy_n(client.answer(), n, out->begin() + offset);
    // The CRC starts at 0 and is chained from chunk to chunk, so it covers exactly the size bytes
    // that were read.
    crc = crc32(crc, client.answer(), n);
  }
  // The probe is told the expected CRC before TRANSFER_CRC is sent. MemoryAreasMoveWithCrc shows
  // that a mismatched value makes this send fail.
  client.probe().setCrc(crc);
  // The transfer is closed even when the CRC is not confirmed. The result is true only if both the
  // confirmation and the close succeed.
  const bool confirmed = client.send(MSG_ID_TRANSFER_CRC, le32(crc));
  return client.send(MSG_ID_TRANSFER_CONTROL, {0}) && confirmed;
}

// The write counterpart of readArea, with the same open, request, chunk, CRC and close order. On
// any failure it returns at once.
bool writeArea(Client& client, uint32_t address, const std::vector<uint8_t>& data) {
  const uint32_t size = static_cast<uint32_t>(data.size());
  if (!client.send(MSG_ID_TRANSFER_CONTROL, {1})) return false;
  if (!client.send(MSG_ID_WRITE_REQUEST, areaRequest(address, size, 8))) return false;
  for (uint32_t offset = 0; offset < size; offset += 254) {
    // Each chunk is 255 bytes: up to 254 data bytes, 0xFF filler after short data, and 0xAA as the
    // last byte. For 600 bytes, the third chunk carries 92 data bytes and 162 filler bytes.
    std::vector<uint8_t> chunk(255, 0xFF);
    std::copy_n(data.begin() + offset, std::min<uint32_t>(254, size - offset), chunk.begin());
    chunk[254] = 0xAA;
    if (!client.send(MSG_ID_WRITE_CHUNK, chunk)) return false;
  }
  // Computed in one call over the whole buffer, seeded with 0, the same seed readArea starts its
  // chained CRC from.
  const uint32_t crc = crc32(0, data.data(), size);
  client.probe().setCrc(crc);
  // Unlike readArea, a failed CRC exchange returns here without closing the transfer.
  if (!client.send(MSG_ID_TRANSFER_CRC, le32(crc))) return false;
  return client.send(MSG_ID_TRANSFER_CONTROL, {0});
}

// Collects the command's standard output through popen, 256 bytes at a time. status gets pclose's
// wait status, or -1 when popen failed. Callers add 2>&1 when they need the error text.
std::string runCapture(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  *status = pipe != nullptr ? ::pclose(pipe) : -1;
  return out;
}

}  // namespace

// The help run also receives --link, and the final check shows the link is never created when
// --help is given.
TEST(SimProgram, HelpDocumentsEveryOption) {
  int status = 0;
  const std::string help =
      runCapture(SimProcess::simulatorPath() + " --link /tmp/vantorix-never-made --help", &status);
  EXPECT_EQ(status, 0);
  for (const char* option :
       {"--link", "--silent", "--refuse", "--noise", "--garble", "--truncate", "--echo", "--delay",
        "--unplug-after", "--signed", "--garble-every", "--bad-crc", "--baud", "--noise-rate",
        "--hold-once", "--hold-ms", "--noise-any-byte"}) {
    // Streaming the option name makes a failure report which option the help text lacks.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/vantorix-never-made"));
}

// Line noise as a real cable carries it: every byte value, the start byte among them.
TEST(SimProgram, NoiseOfAnyByteCarriesEveryValue) {
  // A silent camera puts only noise on the line, so every byte read here is noise.
  SimProcess sim({"--silent", "--noise-rate", "4000", "--noise-any-byte"});
  Client client(sim.link());
  ASSERT_TRUE(client.opened);
  std::array<bool, 256> seen{};
  int values = 0;
  // The 10 s deadline bounds the loop; it ends early once all 256 values have been seen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (values < 256 && std::chrono::steady_clock::now() < deadline) {
    uint8_t bytes[256];
    std::size_t n = 0;
    // A failed or timed-out read just goes round again until the deadline.
    if (!client.port.read(bytes, sizeof bytes, &n, 100)) continue;
    for (std::size_t i = 0; i < n; ++i) {
      // seen makes values count each byte value once, however often it repeats.
      if (!seen[bytes[i]]) ++values;
      seen[bytes[i]] = true;
    }
  }
  EXPECT_EQ(values, 256);
}

// Runs with default options; the link must exist as a symlink while the simulator runs.
TEST(SimProgram, RunsOnItsLinkAndRemovesItOnTerm) {
  SimProcess sim;
  ASSERT_TRUE(std::filesystem::is_symlink(sim.link()));
  {
    // The client lives in its own scope, so its port is closed before the simulator is stopped.
    Client client(sim.link());
    ASSERT_TRUE(client.opened);
    EXPECT_TRUE(client.send(MSG_ID_RESOLUTION));
    EXPECT_EQ(client.probe().width(), 640u);
    EXPECT_EQ(client.probe().height(), 480u);
  }
  // stop() returns a wait status; a clean exit with code 0 must also remove the link.
  const int status = sim.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(sim.link()));
}

TEST(SimProgram, FaultOptionsReachTheCamera) {
  SimProcess sim({"--refuse"});
  Client client(sim.link());
  ASSERT_TRUE(client.opened);
  int attempts = 0;
  // A refusing camera makes the exchange fail after 3 attempts.
  EXPECT_FALSE(client.send(MSG_ID_SET_GSK, le32(1), &attempts));
  EXPECT_EQ(attempts, 3);

  // With --unplug-after 2, the first two requests are answered and the third is not.
  SimProcess unplugging({"--unplug-after", "2"});
  Client second(unplugging.link());
  EXPECT_TRUE(second.send(MSG_ID_CAMERA_CHECK));
  EXPECT_TRUE(second.send(MSG_ID_CAMERA_CHECK));
  EXPECT_FALSE(second.send(MSG_ID_CAMERA_CHECK));
  // The camera hangs up on its own thread once its last answer has drained; give it a moment.
  for (int i = 0; i < 300 && std::filesystem::exists(unplugging.link()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists(unplugging.link()));

  // A silent camera on a noisy line: the port reads the noise and no answer.
  vantorix_test::LogCapture log;
  // The log capture was started above this camera, so records from its reads are caught; a silent
  // camera on a noisy line yields no answer.
  SimProcess noisy({"--silent", "--noise-rate", "1000"});
  Client third(noisy.link());
  EXPECT_FALSE(third.send(MSG_ID_CAMERA_CHECK));
  EXPECT_GT(log.count("6E"), 0);  // the 'n' of "noise"

  // One answer held back: it comes along with the first answer after its time, and is turned
  // away there.
  SimProcess holding({"--hold-once", std::to_string(MSG_ID_RESOLUTION), "--hold-ms", "1000"});
  Client fourth(holding.link());
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(fourth.send(MSG_ID_RESOLUTION, {}, &attempts));
  EXPECT_EQ(attempts, 2);
  std::this_thread::sleep_until(asked + std::chrono::milliseconds(1100));
  log.clear();
  EXPECT_TRUE(fourth.send(MSG_ID_CAMERA_CHECK, {}, &attempts));
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(log.count("answer to another request : " + std::to_string(MSG_ID_RESOLUTION)), 1);
}

// Each option below the least value its help allows is a usage error: nothing is linked.
TEST(SimProgram, OptionsBelowTheirRangeAreUsageErrors) {
  // Never created by a successful run, so is_symlink on it detects a simulator that wrongly
  // accepted a value.
  const std::string link = "/tmp/vantorix-sim-never-linked";
  for (const auto& [option, value] :
       std::vector<std::pair<std::string, std::string>>{{"--noise", "-1"},
                                                        {"--delay", "-1"},
                                                        {"--garble", "-1"},
                                                        {"--garble-every", "-1"},
                                                        {"--truncate", "-2"},
                                                        {"--unplug-after", "-2"},
                                                        {"--noise-rate", "-1"},
                                                        {"--hold-once", "-2"},
                                                        {"--hold-ms", "-1"}}) {
    // Each value is one below its option's floor: -1 for options whose floor is 0, and -2 for
    // truncate, unplug-after and hold-once, whose floor is -1.
    SCOPED_TRACE(option);
    int status = 0;
    // Bounded: a simulator that takes the value runs until it is stopped.
    const std::string out = runCapture("timeout 10 " + SimProcess::simulatorPath() + " --link " +
                                           link + " " + option + " " + value + " 2>&1",
                                       &status);
    // Usage errors exit with status 2. The message must name the option, and no link may be made.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("vantorix-camera-sim: " + option + " must be "), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
  }
  // The floors themselves are taken.
  SimProcess floors({"--noise", "0", "--delay", "0", "--garble", "0", "--garble-every", "0",
                     "--truncate", "-1", "--unplug-after", "-1", "--noise-rate", "0", "--hold-once",
                     "-1", "--hold-ms", "0"});
  // A simulator started with every option at its floor must still run and answer a request.
  Client client(floors.link());
  EXPECT_TRUE(client.send(MSG_ID_CAMERA_CHECK));
}

// A camera run at a baud rate answers only a line set to it, and after an acknowledged
// SET_BAUDRATE only a line set to the new one, as a camera's UART does.
TEST(SimProgram, BaudOptionAnswersOnlyALineAtTheCamerasRate) {
  // The camera runs at 230400; of the three line rates tried below, only that one gets an answer.
  SimProcess sim({"--baud", "230400"});
  const std::pair<int, bool> lines[] = {{115200, false}, {9600, false}, {230400, true}};
  for (const auto& [rate, answered] : lines) {
    SCOPED_TRACE(rate);
    // Each client opens a fresh port on the same link at the rate under test.
    Client client(sim.link(), rate);
    ASSERT_TRUE(client.opened);
    EXPECT_EQ(client.send(MSG_ID_CAMERA_CHECK), answered);
  }
  {
    Client client(sim.link(), 230400);
    // The new rate follows little-endian, then a 0 byte, which the test names not permanent. After
    // the acknowledgement, the same 230400 line gets no answer.
    std::vector<uint8_t> notPermanent = le32(921600);
    notPermanent.push_back(0);
    ASSERT_TRUE(client.send(MSG_ID_SET_BAUDRATE, notPermanent));
    EXPECT_FALSE(client.send(MSG_ID_CAMERA_CHECK));
  }
  // A new client at the new rate is answered.
  Client client(sim.link(), 921600);
  EXPECT_TRUE(client.send(MSG_ID_CAMERA_CHECK));

  int status = 0;
  const std::string out = runCapture("timeout 10 " + SimProcess::simulatorPath() +
                                         " --link /tmp/vantorix-sim-never-linked --baud 12345 2>&1",
                                     &status);
  // A rate outside the standard set is a usage error, exit 2, and no link is made.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
  EXPECT_NE(out.find("--baud must be a standard line rate"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::is_symlink("/tmp/vantorix-sim-never-linked"));
}

// "after N requests stop answering, remove the link and hang up": with 0, before any request.
TEST(SimProgram, UnplugAfterZeroAnswersNoRequest) {
  // With 0, the link is already gone before any request is sent, yet stopping still exits with
  // status 0.
  SimProcess sim({"--unplug-after", "0"});
  EXPECT_FALSE(std::filesystem::is_symlink(sim.link()));
  const int status = sim.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {

// The wire bytes of one request with an all-zero payload.
std::vector<uint8_t> requestFrame(uint32_t msgid) {
  // Builds a request with a zeroed payload, using the dialect entry's length limits and crc_extra.
  // msgid must be in the dialect, because entry is dereferenced without a check.
  MavlinkMessage message{};
  message.msgid = msgid;
  MavlinkStatus status{};
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(msgid);
  finalize_message(&message, 255, 0, &status, entry->min_msg_len, entry->max_msg_len,
                   entry->crc_extra);
  // The buffer is sized to the largest frame, then shrunk to the length the serializer returns.
  std::vector<uint8_t> wire(kMavlinkMaxFrame);
  wire.resize(mavlink_msg_to_send_buffer(wire.data(), &message));
  return wire;
}

}  // namespace

// The line's noise keeps its rate while the camera is about to answer, as a real line's does,
// and never cuts into the answer itself.
TEST(SimProgram, NoiseFlowsWhileAnAnswerIsPending) {
  // At 2000 noise bytes a second and a 400 ms delay, about 800 noise bytes should arrive before
  // the answer.
  constexpr int kDelayMs = 400;
  constexpr int kRate = 2000;
  SimProcess sim({"--delay", std::to_string(kDelayMs), "--noise-rate", std::to_string(kRate)});
  // A raw descriptor is used instead of Client, so every byte on the line is seen, noise included.
  const int fd = ::open(sim.link().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(fd, &raw), 0);
  ::cfmakeraw(&raw);
  // VMIN 0 with VTIME 1 makes each read return within 100 ms even if no bytes came, so the
  // deadline is checked regularly.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 1;  // reads return after 100 ms without a byte
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &raw), 0);
  ::tcflush(fd, TCIFLUSH);

  const std::vector<uint8_t> request = requestFrame(MSG_ID_CAMERA_CHECK);
  // Write the request first; noise and then the answer are read back after it.
  ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // This noise carries no start byte: the first one begins the answer.
  std::vector<uint8_t> line;
  // Index of the first start byte, which is where the answer begins.
  std::size_t start = std::string::npos;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    uint8_t bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) line.insert(line.end(), bytes, bytes + n);
    if (start == std::string::npos) {
      const auto at = std::find(line.begin(), line.end(), kMavlinkStx);
      if (at != line.end()) start = static_cast<std::size_t>(at - line.begin());
    }
    // Reading stops once at least kMavlinkOverhead + 1 bytes are buffered from the start byte.
    if (start != std::string::npos && line.size() >= start + kMavlinkOverhead + 1) break;
  }
  ::close(fd);
  // Require a found start byte before the later checks index from it.
  ASSERT_NE(start, std::string::npos) << "no answer";
  // About kRate * kDelayMs / 1000 bytes are due while the answer waits; nothing came before.
  EXPECT_GE(start, static_cast<std::size_t>(kRate * kDelayMs / 1000 / 4));

  // Bytes are parsed from the start byte until the parser leaves the incomplete state. A clean
  // frame with the CAMERA_CHECK id shows the noise did not cut into the answer.
  MavlinkMessage rx{}, answer{};
  MavlinkStatus status{};
  uint8_t result = MAVLINK_FRAMING_INCOMPLETE;
  for (std::size_t i = start; i < line.size() && result == MAVLINK_FRAMING_INCOMPLETE; ++i)
    result = parse_char(&rx, &status, line[i], &answer, nullptr);
  EXPECT_EQ(result, MAVLINK_FRAMING_OK);
  EXPECT_EQ(answer.msgid, MSG_ID_CAMERA_CHECK);
}

// Whatever the simulator is doing when a stop signal comes (idle, waiting out a delay, or
// blocked on a line whose reader has stopped reading), it ends and removes its link. The limit
// is far above the second it takes, so that only a simulator that does not stop fails.
TEST(SimProgram, EachStopSignalEndsItWhateverItIsDoing) {
  // One simulator state to stop from: a trace label and the options that produce that state.
  struct Busy {
    const char* what;
    std::vector<std::string> options;
  };
  // Idle, inside a 60000 ms delay, or writing a large noise burst to a reader that stops reading.
  const std::vector<Busy> busy = {
      {"idle", {}}, {"in a delay", {"--delay", "60000"}}, {"writing", {"--noise", "300000"}}};
  for (const Busy& b : busy) {
    // Three states times three signals gives nine runs, each on a new simulator.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(b.what) + " " + strsignal(signal));
      SimProcess sim(b.options);
      // Non-blocking, so neither the request write nor the polling reads can hang the test.
      const int fd = ::open(sim.link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      const std::vector<uint8_t> request = requestFrame(MSG_ID_CAMERA_CHECK);
      ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
      // When idle, the test waits up to 5 s for the answer, so the simulator has finished replying
      // before the signal.
      if (b.options.empty()) {
        std::array<uint8_t, 64> answer{};
        for (int i = 0; i < 500 && ::read(fd, answer.data(), answer.size()) <= 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else if (b.options.front() == "--noise") {
        // Unread, the noise fills the line until the simulator's write waits for room.
        int pending = 0;
        // Polls for up to 5 s until noise is waiting unread, which shows the writer is active.
        for (int i = 0; i < 500 && pending == 0; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          ::ioctl(fd, FIONREAD, &pending);
        }
        EXPECT_GT(pending, 0);
      }
      // The pause lets the simulator settle into the chosen state before the reader goes away.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::close(fd);

      // A 15 s limit. A status of -1 fails the check just as a non-zero exit would.
      const int status = sim.stopWith(signal, std::chrono::seconds(15));
      EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_FALSE(std::filesystem::is_symlink(sim.link()));
    }
  }
}

// Set requests are stored and acknowledged, get requests answer from that state.
TEST(SimCamera, SettingsRoundTrip) {
  // An in-process camera on a pseudo-terminal; it must be opened and started before a client
  // connects to slavePath().
  vantorix_sim::PtyCamera camera;
  ASSERT_TRUE(camera.open());
  camera.start();
  Client client(camera.slavePath());
  ASSERT_TRUE(client.opened);
  vantorix_test::LogCapture log;  // keeps the library's records off the console

  // One set request, the get request that reads it back, and the leading bytes the get answer must
  // start with.
  struct Case {
    uint32_t setId;
    std::vector<uint8_t> fields;
    uint32_t getId;
    std::vector<uint8_t> expected;  // leading bytes of the get answer
  };
  // Concatenates byte vectors in order to build multi-field payloads.
  auto cat = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The cases must stay in order: each SETTINGS, ZOOM and STATUS expectation includes values set
  // by earlier cases. For example, after SET_GFID the answer starts with GSK's 2170000 and then
  // 1650000. Note that SET_FRAME_RATE sends four bytes but is read back as one.
  const std::vector<Case> cases = {
      {MSG_ID_SET_GSK, le32(2170000), MSG_ID_SETTINGS, le32(2170000)},
      {MSG_ID_SET_GFID, le32(1650000), MSG_ID_SETTINGS, cat({le32(2170000), le32(1650000)})},
      {MSG_ID_SET_GMS, le32(2500000), MSG_ID_SETTINGS,
       cat({le32(2170000), le32(1650000), le32(2500000)})},
      {MSG_ID_SET_INTEGRATION_TIME, le32(321), MSG_ID_SETTINGS,
       cat({le32(2170000), le32(1650000), le32(2500000), le32(321)})},
      {MSG_ID_ENABLE_GAIN,
       {0},
       MSG_ID_SETTINGS,
       cat({le32(2170000), le32(1650000), le32(2500000), le32(321), {0, 1, 1}})},
      {MSG_ID_SET_HORIZONTAL_FLIP, {1}, MSG_ID_HORIZONTAL_FLIP, {1}},
      {MSG_ID_SET_VERTICAL_FLIP, {1}, MSG_ID_VERTICAL_FLIP, {1}},
      {MSG_ID_SET_COLUMN_CORRECTION, {1}, MSG_ID_COLUMN_CORRECTION, {1}},
      {MSG_ID_SET_VIGNETTING_CORRECTION, {1}, MSG_ID_VIGNETTING_CORRECTION, {1}},
      {MSG_ID_SET_TEST_PATTERN, {1}, MSG_ID_TEST_PATTERN, {1}},
      {MSG_ID_SET_SDI_OUTPUT, {1}, MSG_ID_SDI_OUTPUT, {1}},
      {MSG_ID_SET_PARALLEL_OUTPUT, {0}, MSG_ID_PARALLEL_OUTPUT, {0}},
      {MSG_ID_SET_MIPI_OUTPUT, {1}, MSG_ID_MIPI_OUTPUT, {1}},
      {MSG_ID_SET_FRAME_RATE, le32(30), MSG_ID_FRAME_RATE, {30}},
      {MSG_ID_SET_VIDEO_OUTPUT, {2}, MSG_ID_VIDEO_OUTPUT, {2}},
      {MSG_ID_SET_CONTRAST_TYPE, {3}, MSG_ID_CONTRAST_TYPE, {3}},
      {MSG_ID_SET_COLOR_LUT, le32(5), MSG_ID_COLOR_LUT, le32(5)},
      {MSG_ID_SET_LUT_TEMPORAL_FILTER, {4}, MSG_ID_LUT_TEMPORAL_FILTER, {4}},
      {MSG_ID_SET_AHC_GAIN_LIMITATION, {20, 230}, MSG_ID_AHC_GAIN_LIMITATION, {20, 230}},
      {MSG_ID_SET_EDGE_CORRECTION, cat({le32(7), le32(100), le32(140), {2}}),
       MSG_ID_EDGE_CORRECTION, cat({le32(7), le32(100), le32(140), {2}})},
      {MSG_ID_SET_ZOOM_RESOLUTION, cat({le32(320), le32(240)}), MSG_ID_ZOOM_RESOLUTION,
       cat({le32(320), le32(240)})},
      {MSG_ID_SET_ZOOM, cat({le32(98304), le32(98304), le32(100), le32(200)}), MSG_ID_ZOOM,
       cat({le32(98304), le32(98304), le32(100), le32(200)})},
      {MSG_ID_SET_ZOOM_METHOD,
       {1},
       MSG_ID_ZOOM,
       cat({le32(98304), le32(98304), le32(100), le32(200), {1}})},
      {MSG_ID_SET_GAMMA, le32(2 * 65536), MSG_ID_STATUS, cat({le32(0), le32(2 * 65536)})},
      {MSG_ID_SET_CLHE, le32(9), MSG_ID_STATUS, cat({le32(9), le32(2 * 65536)})},
      {MSG_ID_NUC_MODE,
       {1},
       MSG_ID_STATUS,
       cat({le32(9), le32(2 * 65536), std::vector<uint8_t>(8, 0), {1, 0, 0}})},
      {MSG_ID_SET_POLARITY,
       {1},
       MSG_ID_STATUS,
       cat({le32(9), le32(2 * 65536), std::vector<uint8_t>(8, 0), {1, 0, 1}})},
      {MSG_ID_SET_ROI0_INCLUSIVE,
       {1, 0, 2, 0, 3, 0, 4, 0},
       MSG_ID_ROI0_INCLUSIVE,
       {1, 0, 2, 0, 3, 0, 4, 0}},
      {MSG_ID_SET_ROI0_EXCLUSIVE,
       {5, 0, 6, 0, 7, 0, 8, 0},
       MSG_ID_ROI0_EXCLUSIVE,
       {5, 0, 6, 0, 7, 0, 8, 0}},
      {MSG_ID_SET_ROI1_INCLUSIVE,
       {9, 0, 10, 0, 11, 0, 12, 0},
       MSG_ID_ROI1_INCLUSIVE,
       {9, 0, 10, 0, 11, 0, 12, 0}},
      {MSG_ID_SET_ROI1_EXCLUSIVE,
       {13, 0, 14, 0, 15, 0, 16, 1},
       MSG_ID_ROI1_EXCLUSIVE,
       {13, 0, 14, 0, 15, 0, 16, 1}},
      {MSG_ID_SET_SHUTTER, {1}, MSG_ID_SHUTTER_POSITION, {1}},
  };
  // Each set is followed by its get. Only as many leading answer bytes as expected holds are
  // compared.
  for (const auto& c : cases) {
    const MavlinkMsgEntry* entry = mavlink_get_msg_entry(c.setId);
    SCOPED_TRACE(entry->name);
    ASSERT_TRUE(client.send(c.setId, c.fields));
    ASSERT_TRUE(client.send(c.getId));
    EXPECT_EQ(std::vector<uint8_t>(client.answer(), client.answer() + c.expected.size()),
              c.expected);
  }

  // Fixed and read-only values.
  ASSERT_TRUE(client.send(MSG_ID_FIRMWARE_VERSION));
  // Fixed values the camera reports, each read from the start of its answer.
  EXPECT_EQ(get_u16(client.answer(), 0), 0x0203);
  ASSERT_TRUE(client.send(MSG_ID_SERIAL_NUMBER));
  EXPECT_EQ(get_u32(client.answer(), 0), 20231u);
  ASSERT_TRUE(client.send(MSG_ID_SENSOR_SERIAL_NUMBER));
  EXPECT_EQ(get_u32(client.answer(), 0), 771042u);
  ASSERT_TRUE(client.send(MSG_ID_CAMERA_CHECK));
  EXPECT_EQ(get_u8(client.answer(), 0), 1);
  ASSERT_TRUE(client.send(MSG_ID_OPERATING_TIME));
  EXPECT_EQ(get_u32(client.answer(), 0), 17u);
  ASSERT_TRUE(client.send(MSG_ID_AUX_STATE));
  ASSERT_TRUE(client.send(MSG_ID_NUC_REQUEST, {1}));
  // Its trailing byte is 1, unlike the 0 in the baud test. Its effect is checked through the
  // camera state below.
  ASSERT_TRUE(client.send(MSG_ID_SET_BAUDRATE, cat({le32(921600), {1}})));
  // withCamera gives direct access to the simulated camera, so state not exposed on the wire can
  // be checked.
  camera.withCamera([](vantorix_sim::SimulatedCamera& cam) {
    EXPECT_EQ(cam.state().nucRequests, 1u);
    EXPECT_EQ(cam.state().baudRate, 921600u);
  });

  // Temperatures drift, but only a little.
  std::array<uint32_t, 2> first{}, last{};
  // Ten reads: the first and last must differ, and the last must stay within 500 of the given
  // values.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(client.send(MSG_ID_TEMPERATURE));
    last = {get_u32(client.answer(), 0), get_u32(client.answer(), 4)};
    if (i == 0) first = last;
  }
  EXPECT_NE(first, last);
  EXPECT_NEAR(last[0], 318150.0, 500.0);
  EXPECT_NEAR(last[1], 303150.0, 500.0);

  // Rows the camera does not take are refused.
  int attempts = 0;
  // The test expects this id to be refused.
  EXPECT_FALSE(client.send(MSG_ID_8199, le32(1), &attempts));
}

// An id outside the dialect, 0 included, is refused with an acknowledgement rather than
// answered with a data message.
TEST(SimCamera, IdsOutsideTheDialectAreRefused) {
  // handle() is called directly, with no line in between. For each id, the answer must be an ACK
  // whose payload begins with the refused id and holds 1 at byte 8.
  vantorix_sim::SimulatedCamera camera;
  for (uint32_t id : {0u, 1u, 8191u}) {
    SCOPED_TRACE(id);
    MavlinkMessage request{};
    request.msgid = id;
    const vantorix_sim::Answer answer = camera.handle(request);
    EXPECT_TRUE(answer.isAck);
    EXPECT_EQ(answer.msgid, static_cast<uint32_t>(MSG_ID_ACK));
    ASSERT_GE(answer.payload.size(), 9u);
    EXPECT_EQ(get_u32(answer.payload.data(), 0), id);
    EXPECT_EQ(answer.payload[8], 1);
  }
}

// The area at 0x1000 starts as 0xFF, is written with 600 bytes and read back. CRC mismatches and
// malformed requests are then checked.
TEST(SimCamera, MemoryAreasMoveWithCrc) {
  vantorix_sim::PtyCamera camera;
  ASSERT_TRUE(camera.open());
  camera.start();
  Client client(camera.slavePath());
  ASSERT_TRUE(client.opened);
  vantorix_test::LogCapture log;

  std::vector<uint8_t> table;
  int chunks = 0;
  ASSERT_TRUE(readArea(client, 0x1000, 8192, &table, &chunks));
  // 8192 bytes at 254 per chunk take 33 chunks.
  EXPECT_EQ(chunks, 33);
  EXPECT_EQ(table, std::vector<uint8_t>(8192, 0xFF));  // empty bad-pixel table

  // Each byte is (i * 7 + 1) mod 256, e.g. index 37 gives 260 mod 256 = 4, so a misplaced chunk
  // shows up.
  std::vector<uint8_t> data(600);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_TRUE(writeArea(client, 0x1000, data));
  std::vector<uint8_t> back;
  ASSERT_TRUE(readArea(client, 0x1000, 600, &back, &chunks));
  // 600 bytes take chunks of 254, 254 and 92.
  EXPECT_EQ(chunks, 3);
  EXPECT_EQ(back, data);
  camera.withCamera([](vantorix_sim::SimulatedCamera& cam) {
    EXPECT_EQ(cam.memory()[0x1000 + 600], 0xFF);  // the filler of the last chunk is not stored
  });

  // A CRC that does not match is answered with the camera's own, which the client rejects.
  ASSERT_TRUE(client.send(MSG_ID_TRANSFER_CONTROL, {1}));
  ASSERT_TRUE(client.send(MSG_ID_READ_REQUEST, areaRequest(0x1000, 10, 9)));
  ASSERT_TRUE(client.send(MSG_ID_READ_CHUNK, {0xFF}));
  client.probe().setCrc(0x12345678);
  EXPECT_FALSE(client.send(MSG_ID_TRANSFER_CRC, le32(0x12345678)));
  // The transfer is closed, so the out-of-order checks below start with no transfer open.
  ASSERT_TRUE(client.send(MSG_ID_TRANSFER_CONTROL, {0}));

  // Requests out of order or out of bounds are refused.
  EXPECT_FALSE(client.send(MSG_ID_READ_REQUEST, areaRequest(0x1000, 10, 9)));  // not open
  ASSERT_TRUE(client.send(MSG_ID_TRANSFER_CONTROL, {1}));
  // The transfer is open again. The test expects three refusals: a read request with the write
  // type, a write at 0xFFFF of 2 bytes, and a read of size 0.
  EXPECT_FALSE(client.send(MSG_ID_READ_REQUEST, areaRequest(0x1000, 10, 8)));
  EXPECT_FALSE(client.send(MSG_ID_WRITE_REQUEST, areaRequest(0xFFFF, 2, 8)));
  EXPECT_FALSE(client.send(MSG_ID_READ_REQUEST, areaRequest(0x1000, 0, 9)));
}

// Memory is filled before start() with bytes equal to their offset, 508 bytes in two chunks, so
// each chunk's first byte shows which chunk came back.
TEST(SimCamera, RetriedChunkIsSentAgainNotSkipped) {
  vantorix_sim::PtyCamera camera;
  ASSERT_TRUE(camera.open());
  camera.withCamera([](vantorix_sim::SimulatedCamera& cam) {
    for (uint32_t i = 0; i < 508; ++i) cam.memory()[0x1000 + i] = static_cast<uint8_t>(i);
  });
  camera.start();
  Client client(camera.slavePath());
  vantorix_test::LogCapture log;
  ASSERT_TRUE(client.send(MSG_ID_TRANSFER_CONTROL, {1}));
  ASSERT_TRUE(client.send(MSG_ID_READ_REQUEST, areaRequest(0x1000, 508, 9)));
  // Faults are set only after the transfer is open, so the chunk exchange is the first to meet
  // them.
  vantorix_sim::Faults faults;
  faults.garble = 1;
  camera.setFaults(faults);
  int attempts = 0;
  ASSERT_TRUE(client.send(MSG_ID_READ_CHUNK, {0xFF}, &attempts));
  // The garbled first answer forces a second attempt. Byte 0 still being 0 shows the retry sent
  // the first chunk again.
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(client.answer()[0], 0);  // still the first chunk
  ASSERT_TRUE(client.send(MSG_ID_READ_CHUNK, {0xFF}));
  // The next chunk starts at offset 254, whose byte is 254.
  EXPECT_EQ(client.answer()[0], 254);
}

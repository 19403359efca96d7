#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/serial_port_boost.h"
#include "fresh_process.h"
#include "log_capture.h"
#include "other_user.h"
#include "pty_camera.h"
#include "sim_process.h"
#include "temp_workdir.h"
#include "vantorix_sdk/configuration.h"

using namespace vantorix_sdk;

namespace {

// One program holds the simulated camera's port; others try to take it.
class ExclusivePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config.bulkBaudRate = 115200;
    // Opened before the holder, so that it sees the terminal's flag whoever runs the test.
    watcher = ::open(camera.link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watcher, 0);
    holder = std::make_unique<SerialPort_Boost>(nullptr, camera.link(), &config);
    ASSERT_TRUE(holder->open());
    command = std::make_unique<CameraCommand_Uart>(nullptr, holder.get(), &config, nullptr);
  }
  void TearDown() override {
    command.reset();
    holder.reset();
    if (watcher >= 0) ::close(watcher);
  }

  // The holder still has its line: one exchange answered at its first attempt.
  void expectHolderWorks() {
    int attempts = 0;
    command->begin_request(MSG_ID_SERIAL_NUMBER);
    EXPECT_TRUE(command->exchange(CameraCommand_Uart::kBudget, &attempts));
    EXPECT_EQ(attempts, 1);
  }

  bool terminalFlagged() const {
    int flagged = 0;
    return ::ioctl(watcher, TIOCGEXCL, &flagged) == 0 && flagged != 0;
  }

  std::string busyLine() const {
    return "error : port_->open() failed...com_port_name=" + camera.link() +
           ", e=Device or resource busy";
  }

  // Tries to open the port in this process; true when refused with the busy line.
  bool refusedHere() {
    vantorix_test::LogCapture log;
    SerialPort_Boost second(nullptr, camera.link(), &config);
    const bool opened = second.open();
    second.close();
    return !opened && log.contains(busyLine());
  }

  vantorix_test::SimProcess camera;
  vantorix_test::LogCapture log;  // keeps the per-byte serial log off the console
  Configuration config;
  int watcher = -1;
  std::unique_ptr<SerialPort_Boost> holder;
  std::unique_ptr<CameraCommand_Uart> command;
};

}  // namespace

TEST_F(ExclusivePortTest, SecondOpenInThisProcessIsRefused) {
  ASSERT_TRUE(terminalFlagged());
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(refusedHere()) << "round " << round;
    // The refused handle, closed and gone, took nothing from the holder.
    EXPECT_TRUE(terminalFlagged()) << "round " << round;
    expectHolderWorks();
  }
}

TEST_F(ExclusivePortTest, SecondOpenInAnotherProcessIsRefused) {
  vantorix_test::TempWorkdir folder;
  for (int round = 0; round < 3; ++round) {
    const int code =
        vantorix_test::runInFreshProcess(folder.path(), [&] { return refusedHere() ? 0 : 1; });
    EXPECT_EQ(code, 0) << "round " << round;
    EXPECT_TRUE(terminalFlagged()) << "round " << round;
    expectHolderWorks();
  }
}

TEST_F(ExclusivePortTest, ClosedHolderLeavesThePortToTheNext) {
  command.reset();
  holder->close();
  EXPECT_FALSE(terminalFlagged());
  SerialPort_Boost next(nullptr, camera.link(), &config);
  ASSERT_TRUE(next.open());
  EXPECT_TRUE(terminalFlagged());
  EXPECT_TRUE(refusedHere());
}

// A program that the holder starts does not inherit the port: once the holder closes it, the
// port is free although that program still runs.
TEST_F(ExclusivePortTest, ProgramStartedByTheHolderDoesNotKeepThePort) {
  // The pipe closes when the child has started its program, not before.
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(started[1]);
  char none;
  while (::read(started[0], &none, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  command.reset();
  holder->close();
  SerialPort_Boost next(nullptr, camera.link(), &config);
  EXPECT_TRUE(next.open());
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

// A terminal program run by root that flagged the terminal itself, without a lock: the library
// (root too) may open the port beside it, but its close leaves that program's flag alone.
TEST(ExclusiveFlagTest, FlagSetByAnotherHolderOutlivesTheLibrarysClose) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root opens a flagged terminal";
  vantorix_test::SimProcess camera;
  vantorix_test::LogCapture log;
  const int other = ::open(camera.link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  Configuration config;
  config.bulkBaudRate = 115200;
  {
    SerialPort_Boost port(nullptr, camera.link(), &config);
    ASSERT_TRUE(port.open());
    port.close();
  }
  int flagged = 0;
  ASSERT_EQ(::ioctl(other, TIOCGEXCL, &flagged), 0);
  EXPECT_EQ(flagged, 1);
  ::close(other);
}

// A holder killed while connected never closes the port. As at a real adapter's last close, the
// port is free again within a second for the next program of an ordinary user (the camera's own
// user, as when the demo runs), and that program has it to itself.
TEST(KilledHolderTest, PortIsFreeForAnOrdinaryUserWithinASecond) {
  struct Case {
    const char* name;
    int cameraDelayMs;  // > 0: the holder is killed waiting for an answer this late
  };
  const Case cases[] = {{"idle holder", 0}, {"holder waiting for an answer", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantorix_test::TempWorkdir folder;
    vantorix_test::LogCapture log;
    const int code = vantorix_test::runAsOrdinaryUser(folder.path(), [&] {
      vantorix_sim::Faults faults;
      faults.delayMs = c.cameraDelayMs;
      vantorix_sim::PtyCamera camera(faults);
      if (!camera.open()) return 10;
      camera.start();
      Configuration config;
      config.bulkBaudRate = 115200;

      int opened[2];
      if (::pipe(opened) != 0) return 11;
      const pid_t holder = ::fork();
      if (holder == 0) {
        SerialPort_Boost port(nullptr, camera.slavePath(), &config);
        const char ok = port.open() ? 1 : 0;
        if (::write(opened[1], &ok, 1) != 1 || !ok) ::_exit(1);
        if (c.cameraDelayMs > 0) {
          CameraCommand_Uart command(nullptr, &port, &config, nullptr);
          command.begin_request(MSG_ID_SERIAL_NUMBER);
          command.exchange();
        }
        ::pause();
        ::_exit(0);
      }
      char ok = 0;
      if (::read(opened[0], &ok, 1) != 1 || !ok) return 12;
      const auto sent = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (c.cameraDelayMs > 0 && camera.requestCount() == 0) {
        if (std::chrono::steady_clock::now() >= sent) return 15;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);

      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      SerialPort_Boost next(nullptr, camera.slavePath(), &config);
      while (!next.open()) {
        if (std::chrono::steady_clock::now() >= deadline) return 13;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const int other = ::open(camera.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const bool refused = other < 0 && errno == EBUSY;
      if (other >= 0) ::close(other);
      return refused ? 0 : 14;
    });
    // 13: still busy a second after the kill; 14: the next holder did not have it to itself.
    EXPECT_EQ(code, 0);
  }
}

// A holder may have the port open several times (here opened before its library port flags the
// terminal); killed, all of them close at once. Holders killed in turn, whatever each held, leave
// the port free for the next ordinary user's program, and a live holder keeps others out, also
// after it closes one of its descriptions. The simulator is held still across each kill, so that
// it meets the closes all together, as a busy one does: the system then reports them as one.
TEST(KilledHolderTest, PortIsFreeAfterEachKillWhateverTheHolderHeld) {
  // The ordinary user starts the simulator, which makes its folder in the temporary folder.
  const std::string unreachable = vantorix_test::whyOrdinaryUserCannotUseTemp(true);
  if (!unreachable.empty()) GTEST_SKIP() << unreachable;
  const int descriptions[] = {1, 2, 1, 3, 1};
  constexpr int kRounds = sizeof descriptions / sizeof descriptions[0];
  vantorix_test::TempWorkdir folder;
  vantorix_test::LogCapture log;
  const int code = vantorix_test::runAsOrdinaryUser(folder.path(), [&] {
    // The change of user made this process undumpable, which hides its children's descriptors
    // from it; a user's own programs see one another's.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0) return 2;
    vantorix_test::SimProcess camera;
    Configuration config;
    config.bulkBaudRate = 115200;
    const std::string path = camera.link();
    auto refused = [&] {
      const int other = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const bool busy = other < 0 && errno == EBUSY;
      if (other >= 0) ::close(other);
      return busy;
    };

    for (int round = 0; round < kRounds; ++round) {
      int ready[2];
      if (::pipe(ready) != 0) return 4;
      const pid_t holder = ::fork();
      if (holder == 0) {
        // One after another, so that each open is seen on its own.
        const int plain = descriptions[round] - 1;
        std::vector<int> held;
        for (int i = 0; i <= plain; ++i) {
          held.push_back(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        SerialPort_Boost port(nullptr, path, &config);
        const bool opened = std::all_of(held.begin(), held.end(), [](int fd) { return fd >= 0; });
        const char ok = port.open() && opened ? 1 : 0;
        ::close(held.back());  // the spare: a close while the port is held
        if (::write(ready[1], &ok, 1) != 1 || !ok) ::_exit(1);
        ::pause();
        ::_exit(0);
      }
      ::close(ready[1]);
      char ok = 0;
      const bool started = ::read(ready[0], &ok, 1) == 1 && ok;
      ::close(ready[0]);
      bool keptOut = started;
      for (int i = 0; i < 10 && keptOut; ++i) {
        keptOut = refused();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!camera.pause()) return 3;
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
      if (!camera.resume()) return 3;
      if (!started) return 100 + round;
      if (!keptOut) return 120 + round;

      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      SerialPort_Boost next(nullptr, path, &config);
      while (!next.open()) {
        if (std::chrono::steady_clock::now() >= deadline) return 140 + round;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!refused()) return 160 + round;
      next.close();
    }
    return 0;
  });
  // 3: the simulator could not be held still; 100 + round: the holder did not get the port;
  // 120 + round: a live holder did not keep others out; 140 + round: still busy a second after
  // the kill; 160 + round: the next holder did not have it to itself.
  EXPECT_EQ(code, 0);
}

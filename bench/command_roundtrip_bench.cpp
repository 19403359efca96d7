// One get command through the command object to the simulated camera over a pty, beside a bare
// write/read of the same byte counts over a pty pair; prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <boost/log/core/core.hpp>
#include <cstdio>
#include <map>
#include <thread>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/serial_port_boost.h"
#include "pty_camera.h"
#include "vantorix_sdk/configuration.h"

using namespace vantorix_sdk;

namespace {

constexpr size_t kRequestBytes = 13;  // a get request: one payload byte after trimming
constexpr size_t kAnswerBytes = 20;   // the TEMPERATURE answer: 8 payload bytes

void BM_GetCommandRoundTrip(benchmark::State& state) {
  vantorix_sim::PtyCamera camera;
  if (!camera.open()) {
    state.SkipWithError("no pty");
    return;
  }
  camera.start();
  Configuration config;
  config.bulkBaudRate = 115200;
  SerialPort_Boost port(nullptr, camera.slavePath(), &config);
  if (!port.open()) {
    state.SkipWithError("cannot open the pty");
    return;
  }
  CameraCommand_Uart command(nullptr, &port, &config, nullptr);
  for (auto _ : state) {
    command.begin_request(MSG_ID_TEMPERATURE);
    if (!command.exchange()) state.SkipWithError("exchange failed");
  }
}

void BM_RawPtyWriteRead(benchmark::State& state) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);
  std::atomic<bool> running{true};
  // The other end: read a request's bytes, answer with an answer's bytes.
  std::thread responder([&] {
    uint8_t in[kRequestBytes];
    const uint8_t out[kAnswerBytes] = {0xFD};
    while (running) {
      size_t got = 0;
      while (got < kRequestBytes) {
        const ssize_t n = ::read(master, in + got, kRequestBytes - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
      if (::write(master, out, kAnswerBytes) != static_cast<ssize_t>(kAnswerBytes)) return;
    }
  });
  const uint8_t request[kRequestBytes] = {0xFD};
  uint8_t answer[kAnswerBytes];
  for (auto _ : state) {
    if (::write(slave, request, kRequestBytes) != static_cast<ssize_t>(kRequestBytes)) break;
    size_t got = 0;
    while (got < kAnswerBytes) {
      const ssize_t n = ::read(slave, answer + got, kAnswerBytes - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  running = false;
  ::write(slave, request, kRequestBytes);  // wake the responder for its last round
  responder.join();
  ::close(slave);
  ::close(master);
}

BENCHMARK(BM_GetCommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawPtyWriteRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Console output plus the ratio of the two round trips at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto command = times_.find("BM_GetCommandRoundTrip");
    const auto raw = times_.find("BM_RawPtyWriteRead");
    if (command != times_.end() && raw != times_.end() && raw->second > 0) {
      std::printf("get command round trip / raw pty write-read = %.1f us / %.1f us = %.1f\n",
                  command->second, raw->second, command->second / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  boost::log::core::get()->set_logging_enabled(false);  // time the exchange, not the log
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vantorix_test {

// Runs vantorix-camera-sim as a child process with its link in a fresh temporary folder.
// Tests that use it define VANTORIX_CAMERA_SIM (the program's path) in their CMake target.
class SimProcess {
 public:
  // Starts the simulator with extra options (e.g. {"--garble", "1"}) and waits until it has
  // printed its link path, which link() then returns.
  explicit SimProcess(const std::vector<std::string>& options = {},
                      std::chrono::milliseconds startTimeout = std::chrono::seconds(5)) {
    std::string folder = (std::filesystem::temp_directory_path() / "vantorix-sim-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make the folder " + folder);
    _folder = folder;
    const std::string link = (_folder / "cam").string();

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {simulatorPath(), "--link", link};
    args.insert(args.end(), options.begin(), options.end());
    _pid = ::fork();
    if (_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    _stdout = out[0];
    const std::string line = readLine(startTimeout);
    if (line != link) {
      stop();
      throw std::runtime_error("simulator did not start: '" + line + "'");
    }
    _link = link;
  }

  ~SimProcess() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& link() const { return _link; }
  pid_t pid() const { return _pid; }

  // Holds the simulator still. Returns once the kernel reports it stopped: the signal alone
  // takes effect later, and a loaded machine lets it answer a request or two in between.
  bool pause() {
    if (_pid <= 0 || ::kill(_pid, SIGSTOP) != 0) return false;
    int status = 0;
    return ::waitpid(_pid, &status, WUNTRACED) == _pid && WIFSTOPPED(status);
  }

  bool resume() {
    if (_pid <= 0 || ::kill(_pid, SIGCONT) != 0) return false;
    int status = 0;
    return ::waitpid(_pid, &status, WCONTINUED) == _pid && WIFCONTINUED(status);
  }

  // Sends SIGTERM and waits; returns the exit status as waitpid gives it (-1 if not running).
  int stop() {
    int status = -1;
    if (_pid > 0) {
      ::kill(_pid, SIGTERM);
      ::waitpid(_pid, &status, 0);
      _pid = -1;
    }
    if (_stdout >= 0) {
      ::close(_stdout);
      _stdout = -1;
    }
    return status;
  }

  // Sends the signal and waits at most limit for the simulator to end; returns the exit status
  // as waitpid gives it, or -1 when it had to be killed at the limit.
  int stopWith(int signal, std::chrono::milliseconds limit) {
    if (_pid <= 0) return -1;
    ::kill(_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(_pid, &status, WNOHANG) != _pid) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
        status = -1;
        break;
      }
      ::usleep(20000);
    }
    _pid = -1;
    return status;
  }

  static std::string simulatorPath() {
#ifdef VANTORIX_CAMERA_SIM
    return VANTORIX_CAMERA_SIM;
#else
    const char* path = std::getenv("VANTORIX_CAMERA_SIM");
    return path != nullptr ? path : "vantorix-camera-sim";
#endif
  }

 private:
  std::string readLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{_stdout, POLLIN, 0};
      if (::poll(&pfd, 1, 50) <= 0) continue;
      char c;
      if (::read(_stdout, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }

  std::filesystem::path _folder;
  std::string _link;
  pid_t _pid = -1;
  int _stdout = -1;
};

}  // namespace vantorix_test

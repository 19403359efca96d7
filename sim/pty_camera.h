#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulated_camera.h"

namespace vantorix_sim {

// Ways the simulated camera can misbehave, for tests.
struct Faults {
  bool silent = false;   // never answer
  bool refuse = false;   // answer every request with ACK result 1
  bool echo = false;     // send the request back where an ACK would go
  bool sign = false;     // mark answers signed and append a signature block
  int noise = 0;         // bytes of line noise before each answer
  int garble = 0;        // corrupt the next N answers
  int garbleEvery = 0;   // corrupt every Nth answer, as a noisy line would (0: never)
  bool badCrc = false;   // answer TRANSFER_CRC with a CRC that does not match the data
  int truncate = -1;     // send only the first N bytes of each answer
  int delayMs = 0;       // wait before each answer
  int unplugAfter = -1;  // after N requests: stop answering, remove the link, hang up
  int silentAfter = -1;  // after N requests: never answer again, the link staying (switched off)
  // Answer only while the line is set to the camera's baud rate (CameraState::baudRate), as a
  // camera's UART does: at another rate its requests arrive as garbage. An acknowledged
  // SET_BAUDRATE moves the camera to the new rate. Off, the pseudo-terminal carries bytes at
  // whatever rate the client sets.
  bool matchBaudRate = false;
  // Bytes of line noise a second, whatever else is sent: never a start byte, unless noiseAnyByte
  // lets it carry every byte value, the start byte among them.
  int noiseRate = 0;
  bool noiseAnyByte = false;
  // The answer to the first request of this message id (-1: none) is held back holdMs, then goes
  // out just ahead of the answer to the next request: a late answer meeting a later request.
  int holdOnce = -1;
  int holdMs = 1500;

  // Answer only the requests with these ids with ACK result 1.
  std::vector<uint32_t> refuseIds;
};

// Whether rate is one that a line can be set to (a standard rate of the terminal settings).
bool isLineRate(uint32_t rate);

// A simulated camera behind a pseudo-terminal. The library opens slavePath() (or the link)
// as it would a serial port.
//
// Threads: start() launches one serving thread that owns the pty master and the camera state
// while it runs; tests reach the state through withCamera(), which takes the same mutex.
// Beside it a second thread follows who holds the port (see watchHolders), so that a slow
// answer on the serving thread does not delay it. stop() (and the destructor) ends and joins
// both.
class PtyCamera {
 public:
  explicit PtyCamera(const Faults& faults = {});
  ~PtyCamera();
  PtyCamera(const PtyCamera&) = delete;
  PtyCamera& operator=(const PtyCamera&) = delete;

  // Opens the pty pair; false (with errno set) if the system has none to give.
  bool open();
  // Makes path a symbolic link to the pty; it is removed again by stop().
  bool link(const std::string& path);
  void start();
  void stop();

  const std::string& slavePath() const { return _slavePath; }
  // The baud rate the line is set to now (the client's port sets it in the pseudo-terminal's
  // terminal settings); 0 when it is not a standard rate.
  uint32_t lineRate() const;
  bool unplugged() const { return _unplugged; }
  int requestCount() const { return _requestCount; }
  // How many requests had arrived when the held answer went out (-1 while it has not).
  int heldAnswerSentWith() const { return _heldSentWith; }
  // The raw frames received so far, in order.
  std::vector<std::vector<uint8_t>> requests() const;
  void withCamera(const std::function<void(SimulatedCamera&)>& action);
  // A copy of what the camera holds now.
  CameraState state();
  void changeState(const std::function<void(CameraState&)>& change);
  void setFaults(const Faults& faults);

 private:
  void serve();
  bool atCameraRate();
  void onFrame(const vantorix_sdk::MavlinkMessage& request, std::vector<uint8_t> raw);
  std::vector<uint8_t> encode(const Answer& answer);
  void writeAll(const std::vector<uint8_t>& bytes);
  void unplug();
  // Holds back or lets out the answer of the faults' holdOnce; out is the answer to send now.
  void holdOrRelease(const vantorix_sdk::MavlinkMessage& request, std::vector<uint8_t>& out,
                     bool* send);
  // Line noise at the faults' rate, due bytes only; returns the wait until the next byte is due.
  std::chrono::nanoseconds sendLineNoise();
  // Waits that stop() cuts short: the serving thread may be held by a slow answer or a client
  // that does not read.
  void wakeUp();
  // A wait for a late answer: the line's noise goes on at its rate meanwhile, as on a real line.
  bool sleepSendingNoise(int ms);
  bool waitWritable();
  // Drops the terminal's exclusive flag when the last program holding the port has closed it,
  // as a serial adapter's driver does; the pty keeps it while this side is open, so a holder
  // that was killed would leave the port busy for every ordinary user.
  void watchHolders();
  // Drops the flag unless a lock or another program's descriptor still holds the port; false
  // while it is held.
  bool letGoIfFree();

  Faults _faults;
  SimulatedCamera _camera;
  mutable std::mutex _mutex;
  int _master = -1;
  int _slave = -1;  // kept open so the master never sees a hang-up between clients
  int _wake = -1;   // an eventfd that stop() signals
  int _watch = -1;  // inotify on the slave: its closes
  std::string _slavePath;
  std::string _linkPath;
  std::thread _thread;
  std::thread _watchThread;
  std::atomic<bool> _running{false};
  std::atomic<bool> _unplugged{false};
  std::atomic<int> _requestCount{0};
  std::vector<std::vector<uint8_t>> _requests;
  vantorix_sdk::MavlinkStatus _txStatus{};

  // Under _mutex: the held answer and when it may go.
  bool _holdTaken = false;
  bool _holding = false;
  std::vector<uint8_t> _held;
  std::chrono::steady_clock::time_point _heldDue;
  std::atomic<int> _heldSentWith{-1};

  // Serving thread only: the noise sent since the rate last changed.
  int _noiseRate = 0;
  std::chrono::steady_clock::time_point _noiseSince;
  int64_t _noiseSent = 0;
};

}  // namespace vantorix_sim

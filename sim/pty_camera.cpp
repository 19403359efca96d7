#include "pty_camera.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "command/camera_dialect.h"
#include "command/mavlink_parser.h"

namespace vantorix_sim {

using namespace vantorix_sdk;

namespace {
constexpr uint8_t kCameraSystemId = 1;
constexpr uint8_t kCameraComponentId = 1;
constexpr int kPollMs = 20;

timespec timespecOf(std::chrono::nanoseconds wait) {
  return {static_cast<time_t>(wait.count() / 1000000000),
          static_cast<long>(wait.count() % 1000000000)};
}

struct LineRate {
  speed_t speed;
  uint32_t rate;
};
const LineRate kLineRates[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},      {B19200, 19200},
    {B38400, 38400},   {B57600, 57600},   {B115200, 115200}, {B230400, 230400},  {B460800, 460800},
    {B500000, 500000}, {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}};
}  // namespace

bool isLineRate(uint32_t rate) {
  return std::any_of(std::begin(kLineRates), std::end(kLineRates),
                     [rate](const LineRate& r) { return r.rate == rate; });
}

PtyCamera::PtyCamera(const Faults& faults) : _faults(faults) {}

PtyCamera::~PtyCamera() {
  stop();
  if (_slave >= 0) ::close(_slave);
  if (_master >= 0) ::close(_master);
  if (_wake >= 0) ::close(_wake);
  if (_watch >= 0) ::close(_watch);
}

bool PtyCamera::open() {
  _master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (_master < 0 || ::grantpt(_master) != 0 || ::unlockpt(_master) != 0) return false;
  const char* name = ::ptsname(_master);
  if (name == nullptr) return false;
  _slavePath = name;
  _slave = ::open(name, O_RDWR | O_NOCTTY);
  if (_slave < 0) return false;
  // Writes must never block for good on a client that stops reading.
  if (::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK) != 0) return false;
  _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (_wake < 0) return false;
  // Raw line: no echo, no line editing, no CR/LF translation, whoever opens the slave.
  termios tio{};
  ::tcgetattr(_slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(_slave, TCSANOW, &tio);
  // Closes of the slave are watched as cues to see whether the port is still held. Without a
  // watch (no inotify instance left) the camera still answers; only a killed holder's flag stays.
  _watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (_watch >= 0 && ::inotify_add_watch(_watch, name, IN_CLOSE) < 0) {
    ::close(_watch);
    _watch = -1;
  }
  return true;
}

bool PtyCamera::link(const std::string& path) {
  // Replace a stale link from an earlier run, never anything else.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
  if (::symlink(_slavePath.c_str(), path.c_str()) != 0) return false;
  _linkPath = path;
  return true;
}

void PtyCamera::start() {
  if (_running || _master < 0) return;
  // Unplugged after no request at all: the camera is gone before anyone asks.
  if (_faults.unplugAfter == 0) {
    unplug();
    return;
  }
  uint64_t stale = 0;  // a wake-up left by an earlier stop()
  [[maybe_unused]] const ssize_t n = ::read(_wake, &stale, sizeof stale);
  _running = true;
  _thread = std::thread([this] { serve(); });
  if (_watch >= 0) _watchThread = std::thread([this] { watchHolders(); });
}

void PtyCamera::stop() {
  _running = false;
  wakeUp();
  if (_thread.joinable()) _thread.join();
  if (_watchThread.joinable()) _watchThread.join();
  if (!_linkPath.empty()) {
    ::unlink(_linkPath.c_str());
    _linkPath.clear();
  }
}

uint32_t PtyCamera::lineRate() const {
  termios tio{};
  const int fd = _slave >= 0 ? _slave : _master;
  if (fd < 0 || ::tcgetattr(fd, &tio) != 0) return 0;
  const speed_t speed = ::cfgetospeed(&tio);
  for (const LineRate& r : kLineRates) {
    if (r.speed == speed) return r.rate;
  }
  return 0;
}

bool PtyCamera::atCameraRate() {
  std::lock_guard<std::mutex> lock(_mutex);
  return !_faults.matchBaudRate || lineRate() == _camera.state().baudRate;
}

std::vector<std::vector<uint8_t>> PtyCamera::requests() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _requests;
}

void PtyCamera::withCamera(const std::function<void(SimulatedCamera&)>& action) {
  std::lock_guard<std::mutex> lock(_mutex);
  action(_camera);
}

CameraState PtyCamera::state() {
  std::lock_guard<std::mutex> lock(_mutex);
  return _camera.state();
}

void PtyCamera::changeState(const std::function<void(CameraState&)>& change) {
  std::lock_guard<std::mutex> lock(_mutex);
  change(_camera.state());
}

void PtyCamera::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(_mutex);
  _faults = faults;
  // A new setting holds afresh; an answer still held is lost.
  _holdTaken = false;
  _holding = false;
  _held.clear();
  _heldSentWith = -1;
}

void PtyCamera::serve() {
  MavlinkMessage rx{};
  MavlinkStatus status{};
  MavlinkMessage frame{};
  std::vector<uint8_t> raw;
  uint8_t buffer[512];
  while (_running && !_unplugged) {
    const timespec timeout = timespecOf(sendLineNoise());
    pollfd pfd{_master, POLLIN, 0};
    if (::ppoll(&pfd, 1, &timeout, nullptr) <= 0 || !(pfd.revents & POLLIN)) continue;
    const ssize_t n = ::read(_master, buffer, sizeof buffer);
    if (n <= 0) continue;
    if (!atCameraRate()) {
      // Bytes sent at another rate reach a UART as garbage: nothing of them is understood.
      rx = {};
      status = {};
      raw.clear();
      continue;
    }
    for (ssize_t i = 0; i < n && !_unplugged; ++i) {
      const uint8_t c = buffer[i];
      if (status.parse_state <= MAVLINK_PARSE_STATE_IDLE) raw.clear();
      raw.push_back(c);
      const uint8_t result = parse_char(&rx, &status, c, &frame, nullptr);
      if (result == MAVLINK_FRAMING_OK) {
        onFrame(frame, raw);
        raw.clear();
      } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
        mavlink_recover_after_bad_frame(&rx, &status, c);
        raw.assign(1, c);
      }
    }
  }
}

void PtyCamera::onFrame(const MavlinkMessage& request, std::vector<uint8_t> raw) {
  std::vector<uint8_t> out;
  Faults faults;
  bool off = false;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _requests.push_back(std::move(raw));
    faults = _faults;
    off = faults.silent ||
          (faults.silentAfter >= 0 && _requests.size() > static_cast<size_t>(faults.silentAfter));
    const bool refused =
        faults.refuse || std::find(faults.refuseIds.begin(), faults.refuseIds.end(),
                                   request.msgid) != faults.refuseIds.end();
    // A camera that is off or refuses the request does not act on it; one whose answer is lost
    // on the line (garbled, truncated, late) has.
    Answer answer;
    if (!refused && !off) answer = _camera.handle(request);
    if (faults.badCrc && answer.msgid == MSG_ID_TRANSFER_CRC) {
      put_u32(answer.payload.data(), 0, ~get_u32(answer.payload.data(), 0));
    }
    if (refused) {
      answer.isAck = true;
      answer.msgid = MSG_ID_ACK;
      answer.payload.assign(9, 0);
      put_u32(answer.payload.data(), 0, request.msgid);
      answer.payload[8] = 1;
    } else if (faults.echo && answer.isAck) {
      const MavlinkMsgEntry* entry = mavlink_get_msg_entry(request.msgid);
      answer.msgid = request.msgid;
      answer.payload.assign(request.payload, request.payload + entry->max_msg_len);
    }
    out = encode(answer);
    const bool noisy = faults.garbleEvery > 0 && _requests.size() % faults.garbleEvery == 0;
    if (_faults.garble > 0 || noisy) {
      if (_faults.garble > 0) --_faults.garble;
      // Same length, wrong checksum: the flipped byte lies within what the checksum covers,
      // never in a signature block (which no checksum covers).
      const size_t covered = out.size() - (faults.sign ? kMavlinkSignatureLen : 0);
      out[covered / 2] ^= 0x5A;
    }
  }
  const int count = ++_requestCount;
  if (off) return;

  if (faults.truncate >= 0 && static_cast<size_t>(faults.truncate) < out.size()) {
    out.resize(faults.truncate);
  }
  if (faults.noise > 0) {
    std::vector<uint8_t> noisy;
    for (int i = 0; i < faults.noise; ++i)
      noisy.push_back(static_cast<uint8_t>("noise\r\n"[i % 7]));
    noisy.insert(noisy.end(), out.begin(), out.end());
    out.swap(noisy);
  }
  bool send = true;
  holdOrRelease(request, out, &send);
  if (!send) return;
  if (faults.delayMs > 0 && !sleepSendingNoise(faults.delayMs)) return;
  writeAll(out);
  if (faults.unplugAfter >= 0 && count >= faults.unplugAfter) {
    // Let the last answer reach the other side before the line goes dead: pty writes land in
    // the slave's queue a moment later, so wait to see it filled and then drained.
    bool seen = false;
    for (int i = 0; i < 150 && _running; ++i) {
      int pending = 0;
      if (::ioctl(_slave, FIONREAD, &pending) != 0) break;
      if (pending > 0) seen = true;
      if (seen && pending == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    unplug();
  }
}

std::vector<uint8_t> PtyCamera::encode(const Answer& answer) {
  // Answers go out at their full length (no trailing-zero trimming), as this camera sends them.
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(answer.msgid);
  const uint8_t length = static_cast<uint8_t>(answer.payload.size());
  const uint8_t header[kMavlinkHeaderLen] = {
      kMavlinkStx,
      length,
      static_cast<uint8_t>(_faults.sign ? kMavlinkIflagSigned : 0),
      0,
      _txStatus.current_tx_seq++,
      kCameraSystemId,
      kCameraComponentId,
      static_cast<uint8_t>(answer.msgid),
      static_cast<uint8_t>(answer.msgid >> 8),
      static_cast<uint8_t>(answer.msgid >> 16)};
  std::vector<uint8_t> out;
  out.reserve(kMavlinkMaxFrame);
  out.insert(out.end(), header, header + kMavlinkHeaderLen);
  out.insert(out.end(), answer.payload.begin(), answer.payload.end());
  uint16_t crc = crc_x25(out.data() + 1, out.size() - 1);
  crc_accumulate(entry != nullptr ? entry->crc_extra : 0, &crc);
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  if (_faults.sign) out.insert(out.end(), kMavlinkSignatureLen, 0x5C);
  return out;
}

void PtyCamera::writeAll(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(_master, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && waitWritable()) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void PtyCamera::holdOrRelease(const MavlinkMessage& request, std::vector<uint8_t>& out,
                              bool* send) {
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_holdTaken && _faults.holdOnce == static_cast<int>(request.msgid)) {
    _holdTaken = true;
    _holding = true;
    _held = out;
    _heldDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(_faults.holdMs);
    *send = false;
    return;
  }
  if (_holding && std::chrono::steady_clock::now() >= _heldDue) {
    out.insert(out.begin(), _held.begin(), _held.end());
    _holding = false;
    _heldSentWith = static_cast<int>(_requests.size());
  }
}

std::chrono::nanoseconds PtyCamera::sendLineNoise() {
  using clock = std::chrono::steady_clock;
  int rate = 0;
  bool anyByte = false;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    rate = _faults.noiseRate;
    anyByte = _faults.noiseAnyByte;
  }
  const auto now = clock::now();
  if (rate != _noiseRate) {
    _noiseRate = rate;
    _noiseSince = now;
    _noiseSent = 0;
  }
  if (rate <= 0) return std::chrono::milliseconds(kPollMs);
  const int64_t due =
      std::chrono::duration_cast<std::chrono::microseconds>(now - _noiseSince).count() * rate /
      1000000;
  std::vector<uint8_t> bytes;
  // Noise of any byte value: each run of 256 bytes carries every value once (the start byte
  // among them), in an order that changes from run to run.
  auto anyByteAt = [](int64_t n) {
    const uint64_t run = static_cast<uint64_t>(n >> 8) * 0x9E3779B97F4A7C15ull;
    const auto step = static_cast<uint8_t>((run >> 48) | 1);  // odd: a permutation of 0-255
    return static_cast<uint8_t>(static_cast<uint8_t>((n & 0xFF) * step) ^ (run >> 56));
  };
  for (; _noiseSent < due; ++_noiseSent) {
    bytes.push_back(anyByte ? anyByteAt(_noiseSent)
                            : static_cast<uint8_t>("noise\r\n"[_noiseSent % 7]));
  }
  // Noise nobody reads is lost, as on a real line: the write never waits.
  if (!bytes.empty()) {
    [[maybe_unused]] const ssize_t n = ::write(_master, bytes.data(), bytes.size());
  }
  const auto next = _noiseSince + std::chrono::microseconds((_noiseSent + 1) * 1000000 / rate);
  return std::clamp<std::chrono::nanoseconds>(next - now, std::chrono::nanoseconds(0),
                                              std::chrono::milliseconds(kPollMs));
}

void PtyCamera::wakeUp() {
  if (_wake < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(_wake, &one, sizeof one);
}

bool PtyCamera::sleepSendingNoise(int ms) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(ms);
  while (_running) {
    const auto noiseDue = sendLineNoise();
    const auto left = deadline - clock::now();
    if (left <= clock::duration::zero()) return true;
    const timespec timeout = timespecOf(std::min<std::chrono::nanoseconds>(noiseDue, left));
    pollfd pfd{_wake, POLLIN, 0};
    ::ppoll(&pfd, 1, &timeout, nullptr);
  }
  return false;
}

bool PtyCamera::waitWritable() {
  while (_running) {
    pollfd fds[2] = {{_master, POLLOUT, 0}, {_wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    if (fds[0].revents & POLLOUT) return true;
  }
  return false;
}

namespace {

// Whether a process other than this one has the terminal open, among those whose descriptors
// this user may see.
bool openElsewhere(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string self = std::to_string(::getpid());
  // Processes come and go while the folders are read: every step takes an error code.
  std::error_code ec;
  for (fs::directory_iterator p("/proc", ec), end; !ec && p != end; p.increment(ec)) {
    const std::string pid = p->path().filename();
    if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    for (fs::directory_iterator f(p->path() / "fd", fdError); !fdError && f != end;
         f.increment(fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(f->path(), linkError) == path) return true;
    }
  }
  return false;
}

}  // namespace

void PtyCamera::watchHolders() {
  // A close is only a cue to look at who holds the terminal now: inotify merges identical unread
  // events, so several closes at a kill can come as one, and a killed holder's lock goes a moment
  // after its close is reported. The port is looked at again until it is let go, or for a while
  // after the last close while someone still holds it.
  constexpr auto kRecheckFor = std::chrono::seconds(1);
  auto recheckUntil = std::chrono::steady_clock::time_point::min();
  alignas(inotify_event) char events[4096];
  while (_running && !_unplugged) {
    pollfd fds[2] = {{_watch, POLLIN, 0}, {_wake, POLLIN, 0}};
    if (::poll(fds, 2, kPollMs) > 0 && (fds[0].revents & POLLIN)) {
      while (::read(_watch, events, sizeof events) > 0) {
      }
      recheckUntil = std::chrono::steady_clock::now() + kRecheckFor;
    }
    if (std::chrono::steady_clock::now() < recheckUntil && letGoIfFree()) {
      recheckUntil = std::chrono::steady_clock::time_point::min();
    }
  }
}

bool PtyCamera::letGoIfFree() {
  // A holder whose lock is still taken keeps its flag, as does another program that has the
  // terminal open without one. The lock is tried first, as it costs nothing; reading every
  // process's descriptors can take a tenth of a second on a busy machine, so it is done without
  // the mutex the serving thread answers under (that only keeps unplug() from closing _slave).
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_slave < 0) return true;
    int flagged = 0;
    if (::ioctl(_slave, TIOCGEXCL, &flagged) != 0 || flagged == 0) return true;
    if (::flock(_slave, LOCK_EX | LOCK_NB) != 0) return false;
    ::flock(_slave, LOCK_UN);
  }
  if (openElsewhere(_slavePath)) return false;
  std::lock_guard<std::mutex> lock(_mutex);
  if (_slave < 0) return true;
  if (::flock(_slave, LOCK_EX | LOCK_NB) != 0) return false;
  // Cleared under the lock: a library program that opens now sets its flag after this.
  ::ioctl(_slave, TIOCNXCL);
  ::flock(_slave, LOCK_UN);
  return true;
}

void PtyCamera::unplug() {
  _unplugged = true;
  if (!_linkPath.empty()) {
    ::unlink(_linkPath.c_str());
    _linkPath.clear();
  }
  // Closing both ends hangs the line up for whoever still holds the slave.
  std::lock_guard<std::mutex> lock(_mutex);
  ::close(_slave);
  _slave = -1;
  ::close(_master);
  _master = -1;
}

}  // namespace vantorix_sim

#include "command/serial_port_boost.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

namespace {

constexpr uint8_t kStartByte = 0xFD;
constexpr uint8_t kFillByte = 0x55;
constexpr int kStartByteTimeoutMs = 2;
constexpr int kLengthByteTimeoutMs = 100;
constexpr int kRemainderTimeoutMs = 500;
constexpr std::size_t kFramedHeaderLen = 8;
constexpr std::size_t kFramedTrailerLen = 8;

SerialResponse* failure() {
  return new SerialResponse{-1, {}};
}

SerialResponse* lineGone() {
  return new SerialResponse{SerialResponse::kLineGone, {}};
}

std::string hexByte(uint8_t byte) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 0x0F]};
}

void logTimeout() {
  SDKLogger(info).GetILogger() << "Timeout";
}

}  // namespace

SerialPort_Boost::SerialPort_Boost(ICamera* camera, const std::string& portName,
                                   Configuration* configuration)
    : _portName(portName), _configuration(configuration), _camera(camera) {}

SerialPort_Boost::~SerialPort_Boost() {
  close();
}

std::string SerialPort_Boost::devicePath(const std::string& portName) {
  if (portName.find('/') != std::string::npos) return portName;
  return "/dev/" + portName;
}

bool SerialPort_Boost::open() {
  if (_port) {
    SDKLogger(error).GetILogger() << "error : port is already opened...";
    return false;
  }
  _port = std::make_shared<boost::asio::serial_port>(_io);
  boost::system::error_code ec;
  _port->open(devicePath(_portName), ec);
  if (!ec) ec = takeExclusiveUse();
  if (ec) {
    SDKLogger(error).GetILogger() << "error : port_->open() failed...com_port_name=" << _portName
                                  << ", e=" << ec.message();
    close();
    return false;
  }

  using boost::asio::serial_port_base;
  const int baud = _configuration != nullptr ? _configuration->bulkBaudRate : 0;
  _port->set_option(serial_port_base::baud_rate(static_cast<unsigned>(baud)), ec);
  if (!ec) _port->set_option(serial_port_base::character_size(8), ec);
  if (!ec) _port->set_option(serial_port_base::parity(serial_port_base::parity::none), ec);
  if (!ec) {
    _port->set_option(serial_port_base::stop_bits(serial_port_base::stop_bits::one), ec);
  }
  if (!ec) {
    _port->set_option(serial_port_base::flow_control(serial_port_base::flow_control::none), ec);
  }
  if (ec) {
    SDKLogger(error).GetILogger() << "error : port settings rejected...com_port_name=" << _portName
                                  << ", baudrate=" << std::to_string(baud)
                                  << ", e=" << ec.message();
    close();
    return false;
  }
  // Raise DTR and RTS as a camera on a USB adapter expects; lines without modem control
  // (a pseudo-terminal) refuse, which changes nothing.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(_port->native_handle(), TIOCMBIS, &lines);
  return true;
}

// Exclusive use: a second program must not talk over the camera's answers. The lock on this
// descriptor refuses every other opener that asks for it, root included, and goes with this
// handle's close; the terminal's flag also keeps out ordinary users' programs that do not ask.
boost::system::error_code SerialPort_Boost::takeExclusiveUse() {
  const int fd = _port->native_handle();
  auto systemError = [](int code) {
    return boost::system::error_code(code, boost::system::system_category());
  };
  // A program this one starts must not inherit the port, nor its lock.
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return systemError(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return systemError(errno == EWOULDBLOCK ? EBUSY : errno);
  }
  int flagged = 0;
  if (::ioctl(fd, TIOCGEXCL, &flagged) != 0) flagged = 0;
  if (::ioctl(fd, TIOCEXCL) != 0) return systemError(errno);
  _clearsExclusiveFlag = flagged == 0;
  return {};
}

void SerialPort_Boost::close() {
  if (!_port) return;
  boost::system::error_code ignored;
  _port->cancel(ignored);
  // A pseudo-terminal keeps the flag while its other end is open (a simulator holds it): take
  // it off only if this handle put it on, so that a refused open or a flag another holder set
  // is left alone.
  if (_port->is_open() && _clearsExclusiveFlag) ::ioctl(_port->native_handle(), TIOCNXCL);
  _clearsExclusiveFlag = false;
  _port->close(ignored);
  _port.reset();
  _io.restart();
}

bool SerialPort_Boost::lostOn(const boost::system::error_code& ec) {
  namespace errc = boost::system::errc;
  const bool gone = ec == boost::asio::error::eof || ec == errc::io_error ||
                    ec == errc::no_such_device_or_address || ec == errc::no_such_device ||
                    ec == errc::bad_file_descriptor;
  if (gone && !_lost) {
    _lost = true;
    SDKLogger(error).GetILogger() << "Serial port " << devicePath(_portName)
                                  << " lost: " << ec.message();
  }
  return gone;
}

bool SerialPort_Boost::read(uint8_t* buffer, std::size_t count, std::size_t* received,
                            int timeoutMs) {
  if (!_port || gone()) return false;
  *received = 0;
  bool result = false;
  boost::asio::steady_timer timer(_io);
  timer.expires_after(std::chrono::milliseconds(std::max(timeoutMs, 0)));
  _port->async_read_some(boost::asio::buffer(buffer, count),
                         [&](const boost::system::error_code& ec, std::size_t n) {
                           if (!ec && n > 0) {
                             *received = n;
                             result = true;
                             timer.cancel();
                           } else if (lostOn(ec)) {
                             timer.cancel();  // nothing more will come: do not wait it out
                           }
                         });
  timer.async_wait([&](const boost::system::error_code& ec) {
    if (!ec) {
      boost::system::error_code ignored;
      _port->cancel(ignored);
    }
  });
  _io.restart();
  _io.run();
  return result;
}

// POSIX reads return the first bytes that arrive, so gather until the count or the deadline.
bool SerialPort_Boost::readExactly(uint8_t* buffer, std::size_t count, std::size_t* received,
                                   int timeoutMs) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
  *received = 0;
  while (*received < count && !gone()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) break;
    std::size_t n = 0;
    if (read(buffer + *received, count - *received, &n, static_cast<int>(left))) *received += n;
  }
  return *received > 0;
}

// A signal (a client's timer installed without SA_RESTART) may interrupt the write before or
// after part of the frame went out: it carries on until the whole frame is written.
void SerialPort_Boost::purgeAndWrite(const uint8_t* bytes, std::size_t length) {
  ::tcflush(_port->native_handle(), TCIFLUSH);
  std::size_t written = 0;
  while (written < length) {
    boost::system::error_code ec;
    written += _port->write_some(boost::asio::buffer(bytes + written, length - written), ec);
    if (ec == boost::asio::error::interrupted) continue;
    if (ec) {
      lostOn(ec);
      return;
    }
  }
}

SerialResponse* SerialPort_Boost::sendCommand(const uint8_t* bytes, std::size_t length,
                                              std::size_t overhead, int budget) {
  if (!_port) {
    SDKLogger(info).GetILogger() << "Error sending data over the serial port is not opened";
    return failure();
  }
  if (gone()) return lineGone();
  purgeAndWrite(bytes, length);
  if (gone()) return lineGone();

  uint8_t buffer[kReceiveBufferSize];
  std::memset(buffer, kFillByte, sizeof buffer);

  // The budget is a time: budget start-byte time-outs of a silent line. Bytes that are not a
  // start byte do not stretch it, so noise on the line cannot hold the exchange longer.
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(budget * kStartByteTimeoutMs);
  int skipped = 0;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
    const int wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, kStartByteTimeoutMs));
    std::size_t n = 0;
    if (read(buffer, 1, &n, wait)) {
      // As hex digits: the raw byte (0xFD is no UTF-8) and a carriage return would make
      // the log a binary file.
      SDKLogger(info).GetILogger() << hexByte(buffer[0]);
      if (buffer[0] == kStartByte) break;
      if (++skipped >= kMaxSkippedBytes) {
        SDKLogger(info).GetILogger() << "No start byte in " << std::to_string(skipped) << " bytes";
        logTimeout();
        return failure();
      }
    } else if (gone()) {
      return lineGone();
    }
    // Past the deadline the read above took what had already arrived, without waiting. Each
    // skipped byte costs a log record, however slow the log is to write: a line that never
    // pauses must not keep the search past its deadline.
    if (left <= 0) {
      logTimeout();
      return failure();
    }
  }

  std::size_t n = 0;
  if (!read(buffer + 1, 1, &n, kLengthByteTimeoutMs)) {
    if (gone()) return lineGone();
    logTimeout();
    return failure();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));

  const std::size_t frameLength = overhead + buffer[1];
  const std::size_t wanted = std::min(frameLength > 2 ? frameLength - 2 : 0, sizeof buffer - 2);
  std::size_t got = 0;
  if (wanted > 0 && readExactly(buffer + 2, wanted, &got, kRemainderTimeoutMs)) {
    return new SerialResponse{0, std::vector<uint8_t>(buffer, buffer + 2 + got)};
  }
  if (gone()) return lineGone();
  logTimeout();
  SDKLogger(info).GetILogger() << "Only received " << std::to_string(2 + got) << " out of "
                               << std::to_string(frameLength) << " bytes";
  return failure();
}

SerialResponse* SerialPort_Boost::sendCommandFramed(const uint8_t* bytes, std::size_t length,
                                                    int mode, int timeoutMs) {
  if (!_port) {
    SDKLogger(info).GetILogger() << "Error sending data over the serial port is not opened";
    return failure();
  }
  if (gone()) return lineGone();
  purgeAndWrite(bytes, length);
  std::vector<uint8_t> buffer(kFramedBufferSize, kFillByte);
  uint8_t trailer[kFramedTrailerLen];
  std::memset(trailer, kFillByte, sizeof trailer);

  auto readTrailer = [&]() {
    for (std::size_t i = 0; i < kFramedTrailerLen; ++i) {
      std::size_t n = 0;
      if (!read(trailer + i, 1, &n, timeoutMs)) return false;
    }
    return true;
  };

  if (mode == 1) {
    if (!readTrailer()) return failure();
    return new SerialResponse{trailer[1], {}};
  }
  if (mode != 0) return failure();

  std::size_t have = 0;
  std::size_t n = 0;
  if (!read(buffer.data(), kFramedHeaderLen, &n, timeoutMs)) return failure();
  have = n;
  while (have < kFramedHeaderLen) {
    if (!read(buffer.data() + have, 1, &n, timeoutMs)) return failure();
    have += n;
  }
  const uint32_t payload = static_cast<uint32_t>(buffer[4]) | (buffer[5] << 8) | (buffer[6] << 16) |
                           (static_cast<uint32_t>(buffer[7]) << 24);
  if (payload > kFramedMaxPayload) {
    SDKLogger(error).GetILogger() << "Framed answer too long: " << std::to_string(payload)
                                  << " bytes";
    return failure();
  }
  const std::size_t total = kFramedHeaderLen + payload;
  while (have < total) {
    if (!read(buffer.data() + have, 1, &n, timeoutMs)) return failure();
    have += n;
  }
  if (!readTrailer()) return failure();
  buffer.resize(total);
  return new SerialResponse{trailer[1], std::move(buffer)};
}

}  // namespace vantorix_sdk

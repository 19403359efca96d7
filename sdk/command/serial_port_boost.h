#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>
#include <memory>
#include <string>

#include "command/serial_port.h"

namespace vantorix_sdk {

class ICamera;
class Configuration;

// ISerialPort over a Boost.Asio serial port.
//
// Threads: none of its own. Every read resets and runs the I/O context on the caller's
// thread until that read and its deadline timer have both finished; on Linux the timer is a
// timerfd in the same epoll loop, so Asio starts no helper thread either. One exchange at a time;
// only abandon() may come from another thread.
class SerialPort_Boost : public ISerialPort {
 public:
  // A name without '/' (as the system's port list gives it, e.g. "ttyUSB0") opens
  // /dev/<name>; a path opens as given.
  SerialPort_Boost(ICamera* camera, const std::string& portName, Configuration* configuration);
  ~SerialPort_Boost() override;
  SerialPort_Boost(const SerialPort_Boost&) = delete;
  SerialPort_Boost& operator=(const SerialPort_Boost&) = delete;

  SerialResponse* sendCommand(const uint8_t* bytes, std::size_t length, std::size_t overhead,
                              int budget) override;
  bool read(uint8_t* buffer, std::size_t count, std::size_t* received, int timeoutMs) override;
  SerialResponse* sendCommandFramed(const uint8_t* bytes, std::size_t length, int mode,
                                    int timeoutMs) override;
  bool open() override;
  void close() override;
  // From any thread, before the port is closed under a caller: every exchange fails from now on
  // as on a line gone, the one in flight at its next read (2 ms while it waits for an answer,
  // at most 500 ms within one).
  void abandon() { _abandoned = true; }

  // A start-byte search gives up after this many other bytes, or when its budget's time has
  // passed, whatever the line carries.
  static constexpr int kMaxSkippedBytes = 4096;
  static constexpr std::size_t kReceiveBufferSize = 280;
  static constexpr std::size_t kFramedBufferSize = 4105;
  static constexpr std::size_t kFramedMaxPayload = 4097;

 private:
  bool readExactly(uint8_t* buffer, std::size_t count, std::size_t* received, int timeoutMs);
  void purgeAndWrite(const uint8_t* bytes, std::size_t length);
  // Locks the freshly opened device for this handle alone; EBUSY when another holds it.
  boost::system::error_code takeExclusiveUse();
  // Whether the error says the device itself is gone; if so the port is marked lost (once
  // logged) and every later exchange on this object fails at once.
  bool lostOn(const boost::system::error_code& ec);
  bool gone() const { return _lost || _abandoned; }
  static std::string devicePath(const std::string& portName);

  std::string _portName;
  boost::asio::io_context _io;
  std::shared_ptr<boost::asio::serial_port> _port;
  Configuration* _configuration;
  ICamera* _camera;
  bool _lost = false;
  std::atomic<bool> _abandoned{false};
  // Whether this handle set the terminal's exclusive flag, and so clears it on closing.
  bool _clearsExclusiveFlag = false;
};

}  // namespace vantorix_sdk

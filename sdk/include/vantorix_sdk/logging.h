#pragma once

#include <string>

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// Numbered as Boost.Log's trivial levels, so the log prints their names.
enum severity_level : int { trace, debug, info, warning, error, fatal };

// One log record in preparation; texts are appended in order.
class VANTORIX_SDK_API ILogger {
 public:
  ILogger();
  ILogger(const ILogger&);
  virtual ~ILogger() = 0;
  ILogger& operator=(const ILogger&) = default;

  virtual ILogger& operator<<(const std::string& text) = 0;
  virtual ILogger& operator<<(const char* text) = 0;
  virtual ILogger& operator<<(char c) = 0;
  // Appends "0x" and two upper-case hex digits per byte for at most 280 bytes.
  virtual ILogger& WriteHex(const unsigned char* bytes, int count) = 0;
};

// Made on the stack for one statement; the record is written when it is destroyed:
//   SDKLogger(error).GetILogger() << "gsk=" << std::to_string(value);
class VANTORIX_SDK_API SDKLogger {
 public:
  explicit SDKLogger(severity_level level);
  ~SDKLogger();
  SDKLogger(const SDKLogger&) = delete;
  SDKLogger& operator=(const SDKLogger&) = delete;

  ILogger& GetILogger();

 private:
  ILogger* _logger;
};

}  // namespace vantorix_sdk

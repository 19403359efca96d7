/*
 * Wraps one Boost.Log record per object. The constructor opens the record, each write appends to
 * its stream, and the destructor flushes and pushes it, so a whole message must be written through
 * one object before it dies. The class is also its own unbuffered streambuf, so standard stream
 * formatting ends up in overflow. When logging is off or the record is filtered out, nothing is
 * created and every write is dropped.
 */
#include "core/boost_logger.h"

#include <algorithm>
#include <boost/log/core/core.hpp>
#include <boost/log/keywords/severity.hpp>
#include <cstring>

namespace vantorix_sdk {

namespace {
// Caps a hex dump at 280 bytes, which is at most "0x" plus 560 digits.
constexpr int kMaxHexBytes = 280;
}

ILogger::ILogger() = default;
ILogger::ILogger(const ILogger&) = default;
ILogger::~ILogger() {}

BoostLogger::BoostLogger(severity_level level)
    : std::basic_ostream<char>(static_cast<std::basic_streambuf<char>*>(this)),
      _source(boost::log::trivial::logger::get()),
      _severity(level) {
  // When the core filters this severity out, open_record yields an empty record, no stream is
  // made, and all later writes become no-ops.
  if (boost::log::core::get()->get_logging_enabled()) {
    _record = _source.open_record(boost::log::keywords::severity =
                                      static_cast<boost::log::trivial::severity_level>(level));
    if (_record) _recordStream = std::make_unique<boost::log::record_ostream>(_record);
  }
}

BoostLogger::~BoostLogger() {
  if (_recordStream) {
    // The stream is flushed before the push so that buffered text reaches the record.
    _recordStream->flush();
    _recordStream.reset();
    if (_record) _source.push_record(std::move(_record));
  }
}

ILogger& BoostLogger::operator<<(const std::string& text) {
  // The text ends at its first zero character, as a C string would.
  return *this << text.c_str();
}

ILogger& BoostLogger::operator<<(const char* text) {
  if (_recordStream) {
    if (text == nullptr) text = "(null)";
    _recordStream->write(text, static_cast<std::streamsize>(std::strlen(text)));
  }
  return *this;
}

ILogger& BoostLogger::operator<<(char c) {
  if (_recordStream) _recordStream->put(c);
  return *this;
}

ILogger& BoostLogger::WriteHex(const unsigned char* bytes, int count) {
  if (!_recordStream) return *this;
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  // A null pointer or a count of zero or less prints just "0x". For bytes {0x1A, 0xFF, 0x00} the
  // result is "0x1AFF00".
  const int n = (bytes == nullptr) ? 0 : std::min(count, kMaxHexBytes);
  // max keeps the reserve size non-negative when count is negative.
  hex.reserve(2 + 2 * std::max(n, 0));
  for (int i = 0; i < n; ++i) {
    hex.push_back(digits[bytes[i] >> 4]);
    hex.push_back(digits[bytes[i] & 0x0F]);
  }
  _recordStream->write(hex.data(), static_cast<std::streamsize>(hex.size()));
  return *this;
}

// No put area is ever set, so each character from the ostream base arrives here. Returning not_eof
// means the stream never sees a failure, even with no record.
BoostLogger::int_type BoostLogger::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof()) && _recordStream)
    _recordStream->put(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

}  // namespace vantorix_sdk

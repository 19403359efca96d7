#pragma once

#include <boost/log/core/record.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/trivial.hpp>
#include <memory>
#include <ostream>
#include <streambuf>

#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

// One Boost.Log record being filled. It is also a std::ostream writing into the same record, for
// code that formats through streams (the console harness prints option descriptions that way).
class BoostLogger : public ILogger,
                    public std::basic_ostream<char>,
                    public std::basic_streambuf<char> {
 public:
  explicit BoostLogger(severity_level level);
  ~BoostLogger() override;

  ILogger& operator<<(const std::string& text) override;
  ILogger& operator<<(const char* text) override;
  ILogger& operator<<(char c) override;
  ILogger& WriteHex(const unsigned char* bytes, int count) override;

 protected:
  using int_type = std::basic_streambuf<char>::int_type;
  using traits_type = std::basic_streambuf<char>::traits_type;
  int_type overflow(int_type c) override;

 private:
  boost::log::trivial::logger::logger_type& _source;
  int _severity;
  boost::log::record _record;
  std::unique_ptr<boost::log::record_ostream> _recordStream;
};

}  // namespace vantorix_sdk

/*
 * In-memory capture helpers for the calibration tests. LogCapture adds a synchronous Boost.Log
 * sink to the global core for as long as it lives and stores each record as "<severity> message".
 * CapturedOutput swaps std::cout's stream buffer for a string stream and puts the old buffer back
 * when it is destroyed. ProgressLog is a CalibrationData observer that keeps a clone of each
 * record it is given. The log lines sit in a Records block that the capture and the sink's backend
 * share, and one mutex guards them on both sides.
 */
#pragma once

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/make_shared_object.hpp>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace calib_test {

// Collects the library's log records in memory as "<severity> message" while it lives.
class LogCapture {
 public:
  // _records is built first because the backend takes its own share of it. Once the sink is on the
  // global core, records logged from any thread in the process are captured.
  LogCapture() : _records(std::make_shared<Records>()) {
    _sink = boost::make_shared<Sink>(boost::make_shared<Backend>(_records));
    boost::log::core::get()->add_sink(_sink);
  }
  // Removing the sink stops the capture. The shared Records block stays alive while the backend
  // still holds it.
  ~LogCapture() { boost::log::core::get()->remove_sink(_sink); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Returns a copy made under the lock, so callers can loop over it while the backend appends from
  // another thread.
  std::vector<std::string> records() const {
    std::lock_guard<std::mutex> lock(_records->mutex);
    return _records->lines;
  }
  // Counts only whole-line matches. "<error> NothingTodo" does not match "<error> NothingTodo
  // extra".
  size_t count(const std::string& record) const {
    size_t n = 0;
    for (const auto& line : records()) n += line == record;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(_records->mutex);
    _records->lines.clear();
  }

 private:
  struct Records {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  class Backend
      : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
   public:
    explicit Backend(std::shared_ptr<Records> records) : _records(std::move(records)) {}
    // Called once per record under synchronized feeding. A record with no severity is written as
    // "<?> ". A record with no message ends right after the space.
    void consume(const boost::log::record_view& record) {
      const auto severity =
          boost::log::extract<boost::log::trivial::severity_level>("Severity", record);
      const auto message = boost::log::extract<std::string>("Message", record);
      std::ostringstream line;
      line << '<' << (severity ? boost::log::trivial::to_string(*severity) : "?") << "> "
           << (message ? *message : std::string());
      std::lock_guard<std::mutex> lock(_records->mutex);
      _records->lines.push_back(line.str());
    }

   private:
    std::shared_ptr<Records> _records;
  };
  using Sink = boost::log::sinks::synchronous_sink<Backend>;

  std::shared_ptr<Records> _records;
  boost::shared_ptr<Sink> _sink;
};

// Swaps the standard output for a string while it lives.
class CapturedOutput {
 public:
  // _text is declared before _previous, so it already exists when the initializer hands its buffer
  // to std::cout.
  CapturedOutput() : _previous(std::cout.rdbuf(_text.rdbuf())) {}
  // The destructor body runs before the members are destroyed, so std::cout never points at a
  // freed buffer.
  ~CapturedOutput() { std::cout.rdbuf(_previous); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string text() const { return _text.str(); }

 private:
  std::ostringstream _text;
  std::streambuf* _previous;
};

// Keeps a copy of every progress record published to it.
class ProgressLog : public vantorix_sdk::IObserver<vantorix_sdk::CalibrationData> {
 public:
  // Stores a clone rather than the pointer, so each entry keeps the values it had when it was
  // published.
  void UpdateData(vantorix_sdk::CalibrationData* data) override { seen.push_back(data->clone()); }
  std::vector<vantorix_sdk::CalibrationData> seen;
};

}  // namespace calib_test

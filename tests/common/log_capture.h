#pragma once

#include <boost/log/core/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/smart_ptr/make_shared_object.hpp>
#include <mutex>
#include <string>
#include <vector>

namespace vantorix_test {

// Collects the library's log records (message text only) while it lives.
class LogCapture {
 public:
  LogCapture() : _backend(boost::make_shared<Backend>()) {
    _sink = boost::make_shared<Sink>(_backend);
    boost::log::core::get()->add_sink(_sink);
  }
  ~LogCapture() { boost::log::core::get()->remove_sink(_sink); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(_backend->mutex);
    return _backend->lines;
  }
  bool contains(const std::string& line) const {
    for (const auto& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }
  int count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines()) n += (l == line);
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(_backend->mutex);
    _backend->lines.clear();
  }

 private:
  struct Backend : boost::log::sinks::basic_formatted_sink_backend<char> {
    void consume(const boost::log::record_view&, const std::string& message) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(message);
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  using Sink = boost::log::sinks::synchronous_sink<Backend>;
  boost::shared_ptr<Backend> _backend;
  boost::shared_ptr<Sink> _sink;
};

}  // namespace vantorix_test

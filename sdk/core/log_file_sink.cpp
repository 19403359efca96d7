#include "core/log_file_sink.h"

#include <atomic>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <system_error>

#include "core/numbered_log_file.h"

namespace vantorix_sdk {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;

namespace {
constexpr unsigned long kRotationSize = 0x200000;  // 2 MiB

// Set once the log file proved impossible to write: the library goes on without it.
std::atomic<bool> g_noLogFile{false};

void reportNoLogFile(const std::string& folder, const std::string& reason) {
  if (g_noLogFile.exchange(true)) return;
  std::cerr << "vantorix.sdk: no log file in " << folder << ": " << reason << std::endl;
}

// Takes the records in place of the file that could not be set up, so that they do not fall
// back to the console.
struct DiscardingBackend : sinks::basic_sink_backend<sinks::concurrent_feeding> {
  void consume(const logging::record_view&) {}
};
}  // namespace

void installLogFileSink() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    std::error_code noFolder;
    const std::filesystem::path folder = std::filesystem::current_path(noFolder);
    const std::string folderName = noFolder ? "the working folder" : folder.string();
    try {
      if (noFolder) throw std::system_error(noFolder, "cannot get the working folder");
      // Each file is created under a number no file takes yet, after those already there:
      // neither an earlier run's log nor that of another program in the folder is emptied.
      auto backend = boost::make_shared<NumberedLogFile>(folder, "vantorix_", kRotationSize);
      auto sink = boost::make_shared<sinks::synchronous_sink<NumberedLogFile>>(backend);
      sink->set_formatter(expr::stream << std::hex << std::setw(8) << std::setfill('0')
                                       << expr::attr<unsigned int>("LineID") << ": <"
                                       << logging::trivial::severity << "> " << expr::smessage);
      // The file is opened with the first record: a file that cannot be created (no right to
      // write the folder, a folder deleted) stops the file log instead of the program.
      sink->set_filter([](const logging::attribute_value_set&) { return !g_noLogFile; });
      sink->set_exception_handler([folderName] {
        try {
          throw;
        } catch (const std::exception& e) {
          reportNoLogFile(folderName, e.what());
        } catch (...) {
          reportNoLogFile(folderName, "unknown error");
        }
      });
      logging::core::get()->add_sink(sink);
    } catch (const std::exception& e) {
      reportNoLogFile(folderName, e.what());
      logging::core::get()->add_sink(
          boost::make_shared<sinks::synchronous_sink<DiscardingBackend>>());
    }
  });
}

bool logFileInUse() {
  return !g_noLogFile;
}

void addCommonLogAttributes() {
  logging::add_common_attributes();
}

}  // namespace vantorix_sdk

#include "core/log_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem/exception.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <system_error>

namespace vantorix_sdk {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;

namespace {
constexpr unsigned long kRotationSize = 0x200000;  // 2 MiB

// Set once the log file proved impossible to write: the library goes on without it.
std::atomic<bool> g_noLogFile{false};

void reportNoLogFile(const std::string& folder, const std::string& reason) {
  if (g_noLogFile.exchange(true)) return;
  std::cerr << "vantorix.sdk: no log file in " << folder << ": " << reason << std::endl;
}

// Why the file could not be opened: the logging library's own text carries whatever errno
// happened to hold, so ask the system again.
std::string openFailure(const boost::filesystem::filesystem_error& e) {
  const int fd = ::open(e.path1().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return e.what();
  }
  return "cannot open " + e.path1().string() + ": " + std::strerror(errno);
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
      auto backend = boost::make_shared<sinks::text_file_backend>(
          keywords::file_name = (folder / "vantorix_%N.log").string(),
          keywords::rotation_size = kRotationSize,
          keywords::time_based_rotation = sinks::file::rotation_at_time_point(0, 0, 0),
          keywords::auto_flush = true,
          // A line end after every record, so a message ending in one leaves an empty line.
          keywords::auto_newline_mode = sinks::auto_newline_mode::always_insert);
      // The collector only tracks finished files (unlimited, nothing deleted); scanning it
      // moves the counter past the files of earlier runs instead of overwriting vantorix_0.log.
      backend->set_file_collector(sinks::file::make_collector(keywords::target = folder.string()));
      backend->scan_for_files(sinks::file::scan_matching, true);

      auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_file_backend>>(backend);
      sink->set_formatter(expr::stream << std::hex << std::setw(8) << std::setfill('0')
                                       << expr::attr<unsigned int>("LineID") << ": <"
                                       << logging::trivial::severity << "> " << expr::smessage);
      // The file is opened with the first record: a file that cannot be opened (a folder of
      // that name, no right to write) stops the file log instead of the program.
      sink->set_filter([](const logging::attribute_value_set&) { return !g_noLogFile; });
      sink->set_exception_handler([folderName] {
        try {
          throw;
        } catch (const boost::filesystem::filesystem_error& e) {
          reportNoLogFile(folderName, openFailure(e));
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

void addCommonLogAttributes() {
  logging::add_common_attributes();
}

}  // namespace vantorix_sdk

#include "core/log_file_sink.h"

#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <filesystem>
#include <iomanip>
#include <mutex>

namespace vantorix_sdk {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;

namespace {
constexpr unsigned long kRotationSize = 0x200000;  // 2 MiB
}

void installLogFileSink() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    const std::filesystem::path folder = std::filesystem::current_path();
    auto backend = boost::make_shared<sinks::text_file_backend>(
        keywords::file_name = (folder / "vantorix_%N.log").string(),
        keywords::rotation_size = kRotationSize,
        keywords::time_based_rotation = sinks::file::rotation_at_time_point(0, 0, 0),
        keywords::auto_flush = true,
        // A line end after every record, so a message ending in one leaves an empty line.
        keywords::auto_newline_mode = sinks::auto_newline_mode::always_insert);
    // The collector only tracks finished files (unlimited, nothing deleted); scanning it moves
    // the counter past the files of earlier runs instead of overwriting vantorix_0.log.
    backend->set_file_collector(sinks::file::make_collector(keywords::target = folder.string()));
    backend->scan_for_files(sinks::file::scan_matching, true);

    auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_file_backend>>(backend);
    sink->set_formatter(expr::stream << std::hex << std::setw(8) << std::setfill('0')
                                     << expr::attr<unsigned int>("LineID") << ": <"
                                     << logging::trivial::severity << "> " << expr::smessage);
    logging::core::get()->add_sink(sink);
  });
}

void addCommonLogAttributes() {
  logging::add_common_attributes();
}

}  // namespace vantorix_sdk

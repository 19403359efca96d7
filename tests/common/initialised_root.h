#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "vantorix_sdk/vantorix_sdk.h"

namespace vantorix_test {

// The library's root after init, as every client has it before it opens a command channel. The
// first init of a process puts the log file in the working folder: that is a temporary folder
// kept to the end of the process, and the caller's working folder is given back afterwards.
inline vantorix_sdk::IVantorixSdk* initialisedRoot() {
  struct LogFolder {
    LogFolder() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "vantorix-init-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make the folder " + pattern);
      path = pattern;
      const std::filesystem::path previous = std::filesystem::current_path();
      std::filesystem::current_path(path);
      vantorix_sdk::VantorixSdk::get_instance()->init();
      std::filesystem::current_path(previous);
    }
    ~LogFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const LogFolder folder;
  return vantorix_sdk::VantorixSdk::get_instance();
}

}  // namespace vantorix_test

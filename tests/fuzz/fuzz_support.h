#pragma once

// Shared by the fuzz targets and the seed maker: the layout of the inputs, a private working
// folder, and quiet logging.

#include <unistd.h>

#include <boost/log/core/core.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

namespace vantorix_fuzz {

// Input of the file target: byte 0 picks the loader, the rest is the file. Loaders that take
// an image size read it from bytes 1 and 2 (1 to 16 each) so that files stay small and the
// replacement table, whose cost grows with every bad pixel, stays quick.
enum FileKind : uint8_t {
  kConfiguration = 0,
  kNucOffset = 1,
  kNucGain = 2,
  kBprTable = 3,
  kBprMapSmall = 4,  // read_bpr_map and compute_bpr on a small map
  kBprMapEdit = 5,   // add_bad_pixel / remove_bad_pixel on a full 640 x 480 map file
  kFileKinds = 6
};
constexpr std::size_t kSizedHeader = 3;  // kind, width, height
inline int smallSide(uint8_t byte) {
  return 1 + byte % 16;
}
// kBprMapEdit: kind, x (int16 LE), y (int16 LE), flags (bit 0: remove, bit 1: keep the file's
// own length instead of padding it to a full map), then the map's first bytes.
constexpr std::size_t kEditHeader = 6;

// Input of the frame target: byte 0 holds flags, the rest is the answer as received.
constexpr uint8_t kFrameFixChecksum = 0x01;  // repair the first frame's checksum
constexpr uint8_t kFrameTimedOut = 0x02;     // the serial exchange reports a failure
constexpr std::size_t kFrameHeader = 1;

inline void quietLogging() {
  boost::log::core::get()->set_logging_enabled(false);
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A folder of the process's own under the temporary folder, removed at exit.
inline const std::filesystem::path& privateFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorix-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return std::filesystem::path(pattern);
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(privateFolder(), ignored);
    });
    return true;
  }();
  (void)cleanup;
  return folder;
}

// The library reads configuration.ini and writes replbp.bin in the working folder, while
// libFuzzer writes its corpus and crash files relative to where it started: stay in the
// private folder for one input only.
class InPrivateFolder {
 public:
  InPrivateFolder() : _previous(std::filesystem::current_path()) {
    std::filesystem::current_path(privateFolder());
  }
  ~InPrivateFolder() { std::filesystem::current_path(_previous); }
  InPrivateFolder(const InPrivateFolder&) = delete;
  InPrivateFolder& operator=(const InPrivateFolder&) = delete;

 private:
  std::filesystem::path _previous;
};

// A broken invariant: report it and abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace vantorix_fuzz

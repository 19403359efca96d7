#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace vantorix_test {

// Moves the process into a fresh temporary folder for the life of the object, because the
// library reads configuration.ini and writes its log and tables relative to the working folder.
class TempWorkdir {
 public:
  TempWorkdir() : _previous(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make the folder " + pattern);
    _path = pattern;
    std::filesystem::current_path(_path);
  }
  ~TempWorkdir() {
    std::error_code ignored;
    std::filesystem::current_path(_previous, ignored);
    std::filesystem::remove_all(_path, ignored);
  }
  TempWorkdir(const TempWorkdir&) = delete;
  TempWorkdir& operator=(const TempWorkdir&) = delete;

  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _previous;
  std::filesystem::path _path;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Path of a file under tests/data.
inline std::filesystem::path testData(const std::string& name) {
  return std::filesystem::path(VANTORIX_TEST_DATA) / name;
}

}  // namespace vantorix_test

#include "core/file_replacement.h"

#include <filesystem>
#include <system_error>

namespace vantorix_sdk {

namespace fs = std::filesystem;

FileReplacement::FileReplacement(const std::string& path, std::ios::openmode mode) : _target(path) {
  std::error_code ec;
  // Through a link the file it points at is replaced, not the link.
  if (fs::is_symlink(_target, ec)) {
    const fs::path resolved = fs::canonical(_target, ec);
    if (!ec) _target = resolved.string();
  }
  if (fs::exists(_target, ec)) {
    // Appending writes nothing: it only asks whether the target itself may be written.
    std::ofstream probe(_target, mode | std::ios::app);
    if (!probe.is_open()) {
      _stream.setstate(std::ios::failbit);  // as a failed opening leaves it
      return;
    }
  }
  _temporary = _target + ".tmp";
  _stream.open(_temporary, mode | std::ios::out | std::ios::trunc);
  // Whatever stands in the temporary's place (a folder) is not ours to remove.
  if (!_stream.is_open()) _temporary.clear();
}

FileReplacement::~FileReplacement() {
  if (!_done) discard();
}

bool FileReplacement::commit() {
  _done = true;
  if (!_stream.is_open()) return false;
  _stream.close();
  if (_stream.fail()) {
    discard();
    return false;
  }
  std::error_code ec;
  // Keep the earlier file's permissions.
  const fs::file_status before = fs::status(_target, ec);
  if (!ec && fs::exists(before)) fs::permissions(_temporary, before.permissions(), ec);
  fs::rename(_temporary, _target, ec);
  if (ec) {
    discard();
    return false;
  }
  return true;
}

void FileReplacement::discard() {
  if (_stream.is_open()) _stream.close();
  if (_temporary.empty()) return;
  std::error_code ignored;
  fs::remove(_temporary, ignored);
}

}  // namespace vantorix_sdk

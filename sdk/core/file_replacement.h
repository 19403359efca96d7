#pragma once

#include <fstream>
#include <string>

namespace vantorix_sdk {

// New content for a file, written beside it and moved over it only once all of it is on disk:
// a write that fails half-way (full disk, size limit) leaves the earlier file whole.
//
// The stream stays unopened when the target exists but cannot be written (read-only, a
// folder), as opening the target itself would have failed.
class FileReplacement {
 public:
  // mode: std::ios::binary, or none for text (line ends as the platform writes them).
  explicit FileReplacement(const std::string& path, std::ios::openmode mode = std::ios::binary);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  std::ofstream& stream() { return _stream; }
  bool isOpen() const { return _stream.is_open(); }
  // Closes the stream and moves the new file over the target; false, with the target as it
  // was, when the stream never opened, a write failed or the move failed.
  bool commit();

 private:
  void discard();

  std::string _target;
  std::string _temporary;
  std::ofstream _stream;
  bool _done = false;
};

}  // namespace vantorix_sdk

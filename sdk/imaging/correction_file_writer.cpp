#include "imaging/correction_file_writer.h"

#include <boost/filesystem.hpp>

#include "core/file_replacement.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

namespace {

void putWord(NucOffsetHeader& header, std::size_t offset, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    header[offset + i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFu);
}

}  // namespace

NucOffsetHeader makeNucOffsetHeader(uint32_t width, uint32_t height) {
  NucOffsetHeader header{};
  putWord(header, 0, kNucOffsetFileMagic);
  putWord(header, 4, width);
  putWord(header, 8, height);
  putWord(header, 12, 0);
  putWord(header, 16, sizeof(double));
  // 32-bit on purpose: readers of the format expect the word to wrap as it always has.
  putWord(header, 20, width * height * static_cast<uint32_t>(sizeof(double)));
  return header;
}

void writeCorrectionFile(const char* path, const cv::Mat& values, const NucOffsetHeader* header) {
  const boost::filesystem::path file(path == nullptr ? "" : path);
  const boost::filesystem::path folder = file.parent_path();
  if (!boost::filesystem::is_directory(folder)) boost::filesystem::create_directory(folder);
  if (boost::filesystem::is_directory(folder))
    SDKLogger(info).GetILogger() << "Directory exists : OK";

  // Shallow copy: a later reassignment of the caller's matrix leaves these pixels alone.
  const cv::Mat data = values;
  // A failed write leaves the earlier file whole instead of a cut one that would load.
  FileReplacement replacement(file.string());
  std::ofstream& out = replacement.stream();
  if (!out.is_open()) SDKLogger(error).GetILogger() << "file not open";

  // A stream that never opened refuses every write without setting its bad flag, so the checks
  // test for any failure.
  if (header != nullptr) {
    out.write(reinterpret_cast<const char*>(header->data()),
              static_cast<std::streamsize>(header->size()));
    if (!out) SDKLogger(error).GetILogger() << "unable to write the NUC header ";
  }

  const std::size_t rowBytes = static_cast<std::size_t>(data.cols) * data.elemSize();
  if (data.empty()) {
    static const char nothing = 0;
    out.write(&nothing, 0);
    if (!out) SDKLogger(error).GetILogger() << "unable to write the NUC data ";
  } else if (data.isContinuous()) {
    out.write(reinterpret_cast<const char*>(data.data),
              static_cast<std::streamsize>(rowBytes * static_cast<std::size_t>(data.rows)));
    if (!out) SDKLogger(error).GetILogger() << "unable to write the NUC data ";
  } else {
    for (int row = 0; row < data.rows; ++row)
      out.write(reinterpret_cast<const char*>(data.ptr(row)),
                static_cast<std::streamsize>(rowBytes));
    if (!out) SDKLogger(error).GetILogger() << "unable to write the NUC with non contiguous data ";
  }
  const bool written = static_cast<bool>(out);
  if (!replacement.commit() && written) {
    SDKLogger(error).GetILogger() << "unable to replace " << file.string();
  }
}

}  // namespace vantorix_sdk

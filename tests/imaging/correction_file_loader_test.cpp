/*
 * Tests readCorrectionFile and correctionFileSize on three kinds of file, written by the
 * correction_files helpers into a temporary working folder: a NUC offset file of a header followed
 * by doubles, a NUC gain file of bare doubles, and a BPR map of one byte per pixel. Well-formed
 * files must come back value for value. Each malformed file must be refused with the caller's
 * matrix buffer left in place, and paths must name a folder explicitly. The log lines are checked
 * in a fresh process whose SDK init writes vantorix_0.log into the folder.
 */
#include "imaging/correction_file_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "correction_files.h"
#include "fresh_process.h"
#include "temp_workdir.h"
#include "vantorix_sdk/sdk_root.h"

using namespace vantorix_sdk;
using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

// Returns count values first, first + step, and so on; rampOfDoubles(3, 1.0, 1.0) gives 1, 2, 3,
// and a step of 0 repeats first.
std::vector<double> rampOfDoubles(int count, double first, double step) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(first + i * step);
  return values;
}

// Copies total() elements from the first row onward, so the matrix must be continuous and hold
// elements of type T.
template <typename T>
std::vector<T> valuesOf(const cv::Mat& matrix) {
  const T* begin = matrix.ptr<T>();
  return std::vector<T>(begin, begin + matrix.total());
}

TEST(CorrectionFileLoader, ReadsHandWrittenFilesOfAFullFrame) {
  TempWorkdir folder;
  const int width = 640, height = 480, pixels = width * height;
  // Both steps are powers of two, so every value up to pixel 307199 is exact in a double and the
  // exact vector comparisons below hold.
  const std::vector<double> offsets = rampOfDoubles(pixels, -1234.5, 0.0625);
  const std::vector<double> gains = rampOfDoubles(pixels, 0.5, 1.0 / 65536);
  std::vector<uint8_t> bad(pixels, 0);
  bad[0] = 1;
  bad[pixels - 1] = 1;
  // Bytes are compared verbatim, so 0xFF must come back as 0xFF and not be normalised to 1.
  bad[12345] = 0xFF;  // any non-zero byte marks a bad pixel

  fs::create_directory("nuc");
  writeOffsetFile("nuc/offset.bin", width, height, offsets);
  writeFile("nuc/gain.bin", gainFileBytes(gains));
  writeFile("nuc/bpr.bin", mapFileBytes(bad));
  // A 640 x 480 frame has 307200 pixels: the gain file is 307200 times 8 bytes, 2457600, the
  // offset file 56 header bytes more, and the map 1 byte per pixel.
  EXPECT_EQ(fs::file_size("nuc/offset.bin"), 2457656u);
  EXPECT_EQ(fs::file_size("nuc/gain.bin"), 2457600u);
  EXPECT_EQ(fs::file_size("nuc/bpr.bin"), 307200u);
  EXPECT_EQ(correctionFileSize(CorrectionFile::NucOffset, width, height), 2457656u);

  cv::Mat offset, gain, map;
  ASSERT_TRUE(
      readCorrectionFile(CorrectionFile::NucOffset, "nuc/offset.bin", width, height, offset));
  ASSERT_TRUE(readCorrectionFile(CorrectionFile::NucGain, "nuc/gain.bin", width, height, gain));
  ASSERT_TRUE(readCorrectionFile(CorrectionFile::BprTable, "nuc/bpr.bin", width, height, map));
  EXPECT_EQ(offset.type(), CV_64FC1);
  EXPECT_EQ(map.type(), CV_8UC1);
  EXPECT_EQ(offset.size(), cv::Size(width, height));
  EXPECT_EQ(valuesOf<double>(offset), offsets);
  EXPECT_EQ(valuesOf<double>(gain), gains);
  EXPECT_EQ(valuesOf<uint8_t>(map), bad);
}

// The default 4 x 3 camera has 12 pixels, the size every malformed file is measured against.
struct Refusal {
  const char* name;
  CorrectionFile kind;
  std::string bytes;
  int width = 4;
  int height = 3;
};

std::vector<Refusal> refusals() {
  const std::vector<double> twelve = rampOfDoubles(12, 1.0, 1.0);
  std::vector<Refusal> cases;
  // Starts from a valid 4 x 3 header, lets the case change one field and appends twelve doubles,
  // so only that field can cause the refusal.
  const auto offsetWith = [&](auto change) {
    OffsetHeader header(4, 3);
    change(header);
    return offsetFileBytes(header, twelve);
  };
  cases.push_back({"offset one value short", CorrectionFile::NucOffset,
                   offsetFileBytes(OffsetHeader(4, 3), rampOfDoubles(11, 1.0, 1.0))});
  cases.push_back({"offset one byte long", CorrectionFile::NucOffset,
                   offsetFileBytes(OffsetHeader(4, 3), twelve) + std::string(1, '\0')});
  cases.push_back(
      {"offset header alone", CorrectionFile::NucOffset, offsetFileBytes(OffsetHeader(4, 3), {})});
  cases.push_back({"offset foreign magic", CorrectionFile::NucOffset,
                   offsetWith([](OffsetHeader& h) { h.magic = 0xCAFEBEEFu; })});
  // Same number of pixels, other shape: only the header tells.
  cases.push_back(
      {"offset header of another size", CorrectionFile::NucOffset, offsetWith([](OffsetHeader& h) {
         h.width = 6;
         h.height = 2;
       })});
  cases.push_back({"offset value size", CorrectionFile::NucOffset,
                   offsetWith([](OffsetHeader& h) { h.valueSize = 4; })});
  // The header claims 48 bytes, as if 12 values of 4 bytes, while 96 bytes of doubles follow.
  cases.push_back({"offset data size", CorrectionFile::NucOffset,
                   offsetWith([](OffsetHeader& h) { h.dataSize = 12 * 4; })});
  // A camera size of 0 x 0 is refused even though the header and the empty body agree with it.
  cases.push_back({"offset for an unknown camera size", CorrectionFile::NucOffset,
                   offsetFileBytes(OffsetHeader(0, 0), {}), 0, 0});
  cases.push_back({"gain one value short", CorrectionFile::NucGain,
                   gainFileBytes(rampOfDoubles(11, 1.0, 0.0))});
  // The gain file has no header, so the 56 extra bytes make it the wrong size.
  cases.push_back(
      {"gain with a header", CorrectionFile::NucGain, offsetFileBytes(OffsetHeader(4, 3), twelve)});
  cases.push_back({"gain empty", CorrectionFile::NucGain, std::string()});
  std::vector<double> notANumber(12, 1.0);
  notANumber[5] = std::numeric_limits<double>::quiet_NaN();
  // The size is right; a single non-number value is enough for the refusal.
  cases.push_back({"gain not a number", CorrectionFile::NucGain, gainFileBytes(notANumber)});
  std::vector<double> infinite(12, 1.0);
  infinite[0] = std::numeric_limits<double>::infinity();
  cases.push_back({"offset infinite", CorrectionFile::NucOffset,
                   offsetFileBytes(OffsetHeader(4, 3), infinite)});
  cases.push_back({"offset empty", CorrectionFile::NucOffset, std::string()});
  cases.push_back({"map empty", CorrectionFile::BprTable, std::string()});
  cases.push_back({"map short", CorrectionFile::BprTable, std::string(11, '\1')});
  cases.push_back({"map long", CorrectionFile::BprTable, std::string(13, '\0')});
  // A whole 640 x 480 map, 307200 bytes, against the 12 a 4 x 3 camera needs.
  cases.push_back(
      {"map of a 640 x 480 camera", CorrectionFile::BprTable, std::string(640 * 480, '\0')});
  cases.push_back({"text file", CorrectionFile::BprTable, "not a correction file\n"});
  return cases;
}

TEST(CorrectionFileLoader, RefusesFilesThatDoNotFitAndKeepsTheMatrix) {
  TempWorkdir folder;
  fs::create_directory("nuc");
  for (const Refusal& refusal : refusals()) {
    writeFile("nuc/file.bin", refusal.bytes);
    // As in the passing case, the data pointer shows the matrix was left untouched after the
    // refusal.
    cv::Mat kept(2, 2, correctionFileMatrixType(refusal.kind), cv::Scalar(7));
    const uchar* before = kept.data;
    EXPECT_FALSE(
        readCorrectionFile(refusal.kind, "nuc/file.bin", refusal.width, refusal.height, kept))
        << refusal.name;
    EXPECT_EQ(kept.data, before) << refusal.name;
  }
}

TEST(CorrectionFileLoader, MissingFolderOrFile) {
  TempWorkdir folder;
  fs::create_directory("nuc");
  fs::create_directory("nuc/folder.bin");
  writeFile("gain.bin", gainFileBytes(std::vector<double>(12, 1.0)));
  cv::Mat values;
  // In turn: a folder that does not exist, a missing file in an existing folder, a directory in
  // place of a file, and a bare name that the loader refuses although the file exists.
  for (const char* path : {"missing/gain.bin", "nuc/gain.bin", "nuc/folder.bin", "gain.bin"})
    EXPECT_FALSE(readCorrectionFile(CorrectionFile::NucGain, path, 4, 3, values)) << path;
  // No refused read may have allocated into the matrix.
  EXPECT_TRUE(values.empty());
  // A bare name has no folder part; the current folder is named explicitly.
  EXPECT_TRUE(readCorrectionFile(CorrectionFile::NucGain, "./gain.bin", 4, 3, values));
  EXPECT_EQ(values.size(), cv::Size(4, 3));
}

bool logHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(CorrectionFileLoader, LogsEachStepAndTheReasonOfARefusal) {
  TempWorkdir folder;
  fs::create_directory(folder.path() / "nuc");
  writeOffsetFile(folder.path() / "nuc/offset.bin", 4, 3, std::vector<double>(12, 2.0));
  writeFile(folder.path() / "nuc/bpr.bin", std::string(5, '\0'));
  // The child runs in the folder and returns 0 only if the first read succeeds and the four after
  // it fail; the && stops at the first step that goes wrong.
  const int status = runInFreshProcess(folder.path(), [] {
    VantorixSdk::get_instance()->init();
    cv::Mat values;
    bool ok = readCorrectionFile(CorrectionFile::NucOffset, "nuc/offset.bin", 4, 3, values);
    ok = ok && !readCorrectionFile(CorrectionFile::NucOffset, "offset.bin", 4, 3, values);
    ok = ok && !readCorrectionFile(CorrectionFile::NucGain, "nuc/gain.bin", 4, 3, values);
    ok = ok && !readCorrectionFile(CorrectionFile::BprTable, "nuc/bpr.bin", 4, 3, values);
    // 3 x 4 has the same 12 pixels as the header's 4 x 3, so only the header check can refuse it.
    ok = ok && !readCorrectionFile(CorrectionFile::NucOffset, "nuc/offset.bin", 3, 4, values);
    return ok ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  const auto lines = readLines(folder.path() / "vantorix_0.log");
  EXPECT_TRUE(logHas(lines, "<info> dir exist : OK : nuc"));
  EXPECT_TRUE(logHas(lines, "<info> NUC Offset loaded from file nuc/offset.bin"));
  // A bare name: the folder logged is empty.
  bool emptyFolderLogged = false;
  // The line must end exactly with the text and its trailing space, which means the folder name
  // logged after it is empty.
  for (const std::string& line : lines) {
    const std::string tail = "<info> dir does not exist ";
    emptyFolderLogged =
        emptyFolderLogged || (line.size() >= tail.size() &&
                              line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
  }
  EXPECT_TRUE(emptyFolderLogged);
  EXPECT_TRUE(logHas(lines, "<info> Directory exists : OK : nuc"));
  EXPECT_TRUE(logHas(lines, "<info> file does not exist nuc/gain.bin"));
  EXPECT_TRUE(logHas(lines,
                     "<error> Unable to load the BPR table from file nuc/bpr.bin: the file "
                     "holds 5 bytes, 12 expected"));
  EXPECT_TRUE(logHas(lines,
                     "<error> Unable to load the NUC offset from file nuc/offset.bin: the "
                     "header's image size 4 x 3 differs from the camera's 3 x 4"));
}

}  // namespace

// A correction file the process may not read: refused with a record, the correction in use kept.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "correction_files.h"
#include "imaging/correction_file_loader.h"
#include "log_capture.h"
#include "temp_workdir.h"

using namespace vantorix_sdk;
using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

TEST(CorrectionFileBadFile, FileWithoutReadPermissionIsRefusedAndTheMatrixKept) {
  // The superuser can read a file whatever its permission bits, so the refusal below could not
  // happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
  TempWorkdir folder;
  fs::create_directory("nuc");
  struct Case {
    CorrectionFile kind;
    std::string bytes;
    const char* what;
  };
  // Each case holds a well-formed file for a 4 x 3 camera, 12 values or 12 bytes, so the missing
  // read permission is the only reason left to refuse it.
  const Case cases[] = {
      {CorrectionFile::NucOffset, offsetFileBytes(OffsetHeader(4, 3), std::vector<double>(12, 1.0)),
       "NUC offset"},
      {CorrectionFile::NucGain, gainFileBytes(std::vector<double>(12, 1.0)), "NUC gain"},
      {CorrectionFile::BprTable, std::string(12, '\0'), "BPR table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("nuc/locked.bin", c.bytes);
    fs::permissions("nuc/locked.bin", fs::perms::none);
    // The 2 x 2 matrix of sevens has the type this kind loads into; comparing its data pointer
    // afterwards shows the buffer was neither replaced nor reallocated.
    cv::Mat kept(2, 2, correctionFileMatrixType(c.kind), cv::Scalar(7));
    const uchar* before = kept.data;
    LogCapture log;
    EXPECT_FALSE(readCorrectionFile(c.kind, "nuc/locked.bin", 4, 3, kept));
    EXPECT_EQ(kept.data, before);
    EXPECT_TRUE(log.contains(std::string("Unable to load the ") + c.what +
                             " from file nuc/locked.bin: the file cannot be opened"));
    // Read and write come back for the owner so the bytes can be checked unchanged here and the
    // next case can overwrite the file.
    fs::permissions("nuc/locked.bin", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(readFile("nuc/locked.bin") == c.bytes);
  }
}

}  // namespace

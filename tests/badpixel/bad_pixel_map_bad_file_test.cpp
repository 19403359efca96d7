// Map files that are not a 640 x 480 map: the editor refuses them and leaves every byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bad_pixel_test_support.h"
#include "command/bad_pixel_map.h"
#include "temp_workdir.h"
#include "vantorix_sdk/bad_pixel.h"

using namespace vantorix_sdk;
using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

class BprMapBadFile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(path.parent_path()); }

  // Every edit is refused with `error` on the standard error stream and the file kept.
  void expectRefused(const std::string& content, const std::string& error) {
    for (int edit = 0; edit < 4; ++edit) {
      const int x = edit % 2 == 0 ? 3 : -1;  // a pixel, or the whole row 7
      CapturedStreams streams;
      EXPECT_FALSE(edit < 2 ? bpr::add_bad_pixel(path.string(), x, 7)
                            : bpr::remove_bad_pixel(path.string(), x, 7))
          << "edit " << edit;
      EXPECT_EQ(error, streams.err()) << "edit " << edit;
      EXPECT_TRUE(readFile(path) == content) << "edit " << edit;
    }
    CapturedStreams streams;
    EXPECT_TRUE(bpr::read_bpr_map(path.string(), kBprMapRows, kBprMapColumns).empty());
  }

  TempWorkdir folder;
  const fs::path path = bpr_working_path(folder.path(), 77);
};

TEST_F(BprMapBadFile, LongerFileIsRefusedInsteadOfCutToTheMap) {
  std::string map = blankMap();
  markBad(map, 5, 5);
  // One stray byte behind a map, and a map of 16-bit pixels picked by mistake.
  for (const std::string& content : {map + std::string(1, '\1'), map + map}) {
    SCOPED_TRACE(content.size());
    writeFile(path, content);
    expectRefused(content, "The file holds more bytes than the map.\n");
  }
}

TEST_F(BprMapBadFile, FileWithoutReadPermissionIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
  std::string map = blankMap();
  markBad(map, 5, 5);
  writeFile(path, map);
  fs::permissions(path, fs::perms::none);
  expectRefused("", "Unable to open the file for reading.\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(readFile(path) == map);
}

}  // namespace

#include "core/file_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_workdir.h"

using vantorix_sdk::FileReplacement;
using vantorix_test::readFile;
using vantorix_test::writeFile;
namespace fs = std::filesystem;

namespace {

bool leftovers() {
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

}  // namespace

// The new file takes the place of the old one as the old one stood: through a link the linked
// file is replaced, and its permissions stay.
TEST(FileReplacement, ReplacesWhatTheOldFileWas) {
  vantorix_test::TempWorkdir folder;
  fs::create_directory("real");
  writeFile("real/settings.ini", "old");
  fs::permissions("real/settings.ini",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/settings.ini", "settings.ini");

  FileReplacement replacement("settings.ini");
  ASSERT_TRUE(replacement.isOpen());
  replacement.stream() << "new";
  EXPECT_EQ(readFile("settings.ini"), "old");  // nothing changes before the commit
  ASSERT_TRUE(replacement.commit());

  EXPECT_TRUE(fs::is_symlink("settings.ini"));
  EXPECT_EQ(readFile("real/settings.ini"), "new");
  EXPECT_EQ(fs::status("real/settings.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists("real/settings.ini.tmp"));
}

TEST(FileReplacement, LeavesTheOldFileWhenNotCommittedOrNotWritable) {
  vantorix_test::TempWorkdir folder;
  writeFile("table.bin", "old");
  {
    FileReplacement abandoned("table.bin");
    abandoned.stream() << "half";
  }
  EXPECT_EQ(readFile("table.bin"), "old");
  EXPECT_FALSE(leftovers());

  // A target that cannot be written (here a folder) is reported as a failed opening would be.
  fs::create_directory("folder.bin");
  FileReplacement blocked("folder.bin");
  EXPECT_FALSE(blocked.isOpen());
  EXPECT_TRUE(blocked.stream().fail());
  EXPECT_FALSE(blocked.commit());
  EXPECT_TRUE(fs::is_directory("folder.bin"));
  EXPECT_FALSE(leftovers());
}

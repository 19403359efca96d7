/*
 * Tests the editor of bad-pixel maps: a 640 x 480 file with one byte per pixel, where any non-zero
 * byte marks a bad pixel. Each test writes a map into a temporary folder at `path`, runs an add, a
 * remove, a read or a write, and compares the file's bytes, and the standard error text that
 * CapturedStreams catches, with what it expects. Adding is held to 1024 bad pixels in all;
 * removing has no limit. An x or a y of -1 edits the whole row or column.
 */
#include "command/bad_pixel_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bad_pixel_test_support.h"
#include "other_user.h"
#include "temp_workdir.h"
#include "vantorix_sdk/bad_pixel.h"

using namespace vantorix_sdk;
using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

class BprMapTest : public ::testing::Test {
 protected:
  // The map's folder must exist before any test writes the map or a link to it.
  void SetUp() override { fs::create_directories(path.parent_path()); }

  // n bad pixels in rows 100 onwards, columns 1 to 639, so row 0 and column 0 stay free.
  static std::string mapWithBadPixels(int n) {
    std::string map = blankMap();
    // For example, n = 640 fills columns 1 to 639 of row 100, and the 640th pixel lands at column
    // 1 of row 101.
    for (int i = 0; i < n; ++i) markBad(map, 1 + i % 639, 100 + i / 639);
    return map;
  }

  TempWorkdir folder;
  const fs::path path = bpr_working_path(folder.path(), 1234);
};

// One limit case: `alreadyBad` pixels written by mapWithBadPixels, then a single add at (x, y),
// where -1 in x or y selects a row or a column.
struct LimitCase {
  const char* name;
  int alreadyBad;
  int x;
  int y;
  bool accepted;
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class BprMapLimitTest : public BprMapTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BprMapLimitTest, AddsWithinTheLimitAndLeavesTheFileAloneOtherwise) {
  const LimitCase& c = GetParam();
  const std::string before = mapWithBadPixels(c.alreadyBad);
  writeFile(path, before);

  EXPECT_EQ(c.accepted, bpr::add_bad_pixel(path.string(), c.x, c.y));

  std::string expected = before;
  if (c.accepted) {
    // Only an accepted add changes the file, and then only in the pixel, row or column it selects;
    // a refused add must leave `before` byte for byte.
    for (int y = 0; y < kBprMapRows; ++y)
      for (int x = 0; x < kBprMapColumns; ++x)
        if ((c.x == -1 && y == c.y) || (c.y == -1 && x == c.x) || (x == c.x && y == c.y))
          markBad(expected, x, y);
  }
  EXPECT_TRUE(readFile(path) == expected);
  // No temporary file may remain beside the map, whether or not the edit went through.
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

// Row 0 and column 0 are free in these maps, so a row adds 640 new pixels and a column adds 480:
// 384 + 640 and 544 + 480 both reach exactly 1024, and one more already-bad pixel is refused. (1,
// 100) is the first pixel mapWithBadPixels marks, yet on top of 1024 it is still refused.
INSTANTIATE_TEST_SUITE_P(Limits, BprMapLimitTest,
                         ::testing::Values(LimitCase{"PixelOnto1023", 1023, 0, 0, true},
                                           LimitCase{"PixelOnto1024", 1024, 0, 0, false},
                                           LimitCase{"AlreadyBadPixelOnto1024", 1024, 1, 100,
                                                     false},
                                           LimitCase{"AlreadyBadPixelOnto1023", 1023, 1, 100, true},
                                           LimitCase{"LastPixelOfTheImage", 0, 639, 479, true},
                                           LimitCase{"RowOnto384", 384, -1, 0, true},
                                           LimitCase{"RowOnto385", 385, -1, 0, false},
                                           LimitCase{"ColumnOnto544", 544, 0, -1, true},
                                           LimitCase{"ColumnOnto545", 545, 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BprMapTest, CoordinatesOutsideTheImageAreRefusedForAddAndRemove) {
  std::string map = blankMap();
  markBad(map, 5, 5);
  writeFile(path, map);
  // Only one of x and y may be -1, and no other value outside 0 to 639 and 0 to 479 is taken; (-1,
  // -1) would select the whole image.
  const std::vector<std::pair<int, int>> outside{{640, 0}, {0, 480},  {-2, 5},  {5, -2},
                                                 {-1, -1}, {-1, 480}, {640, -1}};
  for (const auto& [x, y] : outside) {
    EXPECT_FALSE(bpr::add_bad_pixel(path.string(), x, y)) << x << "," << y;
    EXPECT_FALSE(bpr::remove_bad_pixel(path.string(), x, y)) << x << "," << y;
  }
  EXPECT_TRUE(readFile(path) == map);
}

TEST_F(BprMapTest, RemoveClearsThePixelRowOrColumnWhateverTheCount) {
  struct Case {
    int x;
    int y;
  };
  for (const Case c : {Case{7, -1}, Case{-1, 3}, Case{5, 6}}) {
    // Every pixel bad: far beyond the limit, which does not apply to removal.
    writeFile(path, std::string(kBprMapRows * kBprMapColumns, '\1'));
    // Starting from a map that is all bad, each pass checks that the chosen row, column or pixel
    // alone comes back as zero.
    ASSERT_TRUE(bpr::remove_bad_pixel(path.string(), c.x, c.y)) << c.x << "," << c.y;
    std::string expected(kBprMapRows * kBprMapColumns, '\1');
    for (int y = 0; y < kBprMapRows; ++y)
      for (int x = 0; x < kBprMapColumns; ++x)
        if ((c.x == -1 && y == c.y) || (c.y == -1 && x == c.x) || (x == c.x && y == c.y))
          markBad(expected, x, y, 0);
    EXPECT_TRUE(readFile(path) == expected) << c.x << "," << c.y;
  }
}

TEST_F(BprMapTest, MissingFileIsReportedAndNotCreated) {
  for (bool add : {true, false}) {
    CapturedStreams streams;
    EXPECT_FALSE(add ? bpr::add_bad_pixel(path.string(), 1, 1)
                     : bpr::remove_bad_pixel(path.string(), 1, 1));
    EXPECT_EQ("Unable to open the file for reading.\n", streams.err());
    // A failed read must not leave an empty file at the path.
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(BprMapTest, ShortOrUnreadableFileIsReportedAndKept) {
  struct Case {
    const char* name;
    // npos stands for a folder at the map's path instead of a file.
    size_t size;  // bytes in the file; npos for a folder at the map's path
  };
  const Case cases[] = {{"empty", 0},
                        {"one byte short", kBprMapRows * kBprMapColumns - 1},
                        {"a few rows", 1000},
                        {"a folder", std::string::npos}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    std::string content;
    if (c.size == std::string::npos) {
      fs::create_directory(path);
    } else {
      content = std::string(c.size, '\1');
      writeFile(path, content);
    }
    for (bool add : {true, false}) {
      CapturedStreams streams;
      EXPECT_FALSE(add ? bpr::add_bad_pixel(path.string(), 1, 1)
                       : bpr::remove_bad_pixel(path.string(), 1, 1));
      // A folder at the path gives the same message as a short file does.
      EXPECT_EQ("Unable to read the whole file.\n", streams.err());
    }
    if (c.size == std::string::npos) {
      EXPECT_TRUE(fs::is_directory(path));
    } else {
      EXPECT_TRUE(readFile(path) == content);
    }
    // The reader returns an empty matrix for a file it cannot fully read.
    EXPECT_TRUE(bpr::read_bpr_map(path.string(), kBprMapRows, kBprMapColumns).empty());
  }
}

TEST_F(BprMapTest, FailedRewriteIsReportedAndTheEarlierFileKept) {
  const std::string unreachable = vantorix_test::whyOrdinaryUserCannotUseTemp();
  // The test needs another user to run as; it is skipped, with the reason, where that cannot be
  // done.
  if (!unreachable.empty()) GTEST_SKIP() << unreachable;
  const std::string before = mapWithBadPixels(3);
  writeFile(path, before);
  // A map its user may read but not write.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The other user must be able to enter the folder and read the map, so that only the write
  // fails.
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  const std::string map = path.string();
  EXPECT_EQ(0, vantorix_test::runAsOrdinaryUser(folder.path(), [&map] {
              for (bool add : {true, false}) {
                CapturedStreams streams;
                // Both edits would change the file: (0, 0) is free and (1, 100) is bad. The lambda
                // returns 1 when an edit succeeded, 2 when the message is wrong, and 0 when all
                // went as expected.
                if (add ? bpr::add_bad_pixel(map, 0, 0) : bpr::remove_bad_pixel(map, 1, 100))
                  return 1;
                if (streams.err() != "Unable to open the file for writing.\n") return 2;
              }
              return 0;
            }));
  EXPECT_TRUE(readFile(path) == before);
}

TEST_F(BprMapTest, WriterRefusesAMapThatCannotReplaceItsTarget) {
  // A non-empty folder at the target: it cannot be written, and no temporary file is left.
  fs::create_directories(path / "inside");
  CapturedStreams streams;
  // The matrix has the map's own shape and type, so only the target at `path` can make the write
  // fail.
  EXPECT_FALSE(
      bpr::write_bpr_map(path.string(), cv::Mat::zeros(kBprMapRows, kBprMapColumns, CV_8UC1)));
  EXPECT_EQ("Unable to open the file for writing.\n", streams.err());
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

// A map kept elsewhere and reached through a link: the edits change that map, the link stays a
// link, and the map keeps its permissions.
TEST_F(BprMapTest, LinkedMapIsEditedWhereItLies) {
  const fs::path real = folder.path() / "maps" / "camera.bin";
  fs::create_directories(real.parent_path());
  writeFile(real, blankMap());
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, path);

  // The added row 30 contains the column-5 pixel that the later remove clears.
  EXPECT_TRUE(bpr::add_bad_pixel(path.string(), 10, 20));
  EXPECT_TRUE(bpr::add_bad_pixel(path.string(), -1, 30));
  EXPECT_TRUE(bpr::remove_bad_pixel(path.string(), 5, 30));
  EXPECT_TRUE(fs::is_symlink(path));
  std::string expected = blankMap();
  markBad(expected, 10, 20);
  for (int x = 0; x < kBprMapColumns; ++x)
    if (x != 5) markBad(expected, x, 30);
  EXPECT_TRUE(readFile(real) == expected);
  // The map behind the link must keep the permissions it was given, group read included.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  EXPECT_FALSE(fs::exists(real.string() + ".tmp"));
}

TEST_F(BprMapTest, ReaderAndWriterKeepTheByteLayout) {
  std::string bytes = blankMap();
  // markBad's fourth argument is the byte stored; 7 and 255 check that the reader keeps the values
  // it reads and does not only tell zero from non-zero.
  markBad(bytes, 639, 0, 7);
  markBad(bytes, 0, 479, static_cast<char>(255));
  markBad(bytes, 100, 50);
  writeFile(path, bytes);

  const cv::Mat map = bpr::read_bpr_map(path.string(), kBprMapRows, kBprMapColumns);
  ASSERT_EQ(kBprMapRows, map.rows);
  ASSERT_EQ(kBprMapColumns, map.cols);
  ASSERT_EQ(CV_8UC1, map.type());
  // The matrix is indexed as (row, column), that is (y, x), the opposite order to markBad's.
  EXPECT_EQ(7, map.at<uint8_t>(0, 639));
  EXPECT_EQ(255, map.at<uint8_t>(479, 0));
  EXPECT_EQ(1, map.at<uint8_t>(50, 100));
  EXPECT_EQ(3, cv::countNonZero(map));

  const fs::path copy = folder.path() / "copy.bin";
  // Writing the matrix that was read must reproduce the original bytes exactly.
  ASSERT_TRUE(bpr::write_bpr_map(copy.string(), map));
  EXPECT_TRUE(readFile(copy) == bytes);
}

TEST(BprLimit, CountsNonZeroBytesAgainstTheTableCapacity) {
  struct Case {
    int bad;
    uint32_t more;
    bool fits;
  };
  // A case fits when `bad` + `more` is at most 1024; for example 1023 + 1 fits and 1024 + 1 does
  // not. The largest uint32_t on top of a single bad pixel must still count as too many.
  const Case cases[] = {
      {0, 1024, true},   {0, 1025, false},  {1024, 0, true},
      {1024, 1, false},  {1023, 1, true},   {384, 640, true},
      {385, 640, false}, {545, 480, false}, {1, std::numeric_limits<uint32_t>::max(), false}};
  for (const Case& c : cases) {
    cv::Mat map = cv::Mat::zeros(kBprMapRows, kBprMapColumns, CV_8UC1);
    // Any non-zero byte is a bad pixel, not only 1.
    for (int i = 0; i < c.bad; ++i)
      map.at<uint8_t>(i / kBprMapColumns, i % kBprMapColumns) = 1 + i % 255;
    EXPECT_EQ(c.fits, bpr::fits_bpr_limit(map, c.more)) << c.bad << " + " << c.more;
  }
  // An empty matrix never fits, even with nothing more to add.
  EXPECT_FALSE(bpr::fits_bpr_limit(cv::Mat(), 0));
}

}  // namespace

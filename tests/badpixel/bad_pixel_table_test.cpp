/*
 * Checks that compute_bpr reads a 640 × 480 bad-pixel map, writes replbp.bin and reports what it
 * did. replbp.bin holds one 64-bit little-endian word per treated pixel. The tests also check the
 * BadPixel records and the lines printed to stdout and stderr. Helpers rebuild each expected word
 * and line by hand, so most checks compare raw bytes and text. The PairePixel tests score one
 * direction group's choice of neighbours directly. The offsets test pins the ring order that the
 * id-based expectations depend on. The fixture writes the map into a temporary folder before each
 * run and reads the table back from it.
 */
#include "command/bad_pixel_table.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bad_pixel_test_support.h"
#include "command/neighbour_offsets.h"
#include "other_user.h"
#include "temp_workdir.h"

using namespace vantorix_sdk;
using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kWidth = kBprMapColumns;

// The word as the camera reads it, built here bit by bit.
uint64_t expectedWord(uint64_t bp, uint64_t bpr1, uint64_t bpr2, uint64_t weight) {
  // The bad index sits from bit 43 up and each replacement index is a 14-bit field (taken modulo
  // 16384) at bits 29 and 15. The weight fills the low 15 bits. For bp = 32100 (x 100, y 50), bpr1
  // = 32099 is stored as 15715 and bpr2 = 32101 as 15717.
  return bp << 43 | (bpr1 % 16384) << 29 | (bpr2 % 16384) << 15 | weight;
}

// Each word is written least significant byte first, 8 bytes per word, the same byte order used to
// compare the table file.
std::string littleEndian(const std::vector<uint64_t>& words) {
  std::string bytes;
  for (uint64_t word : words)
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  return bytes;
}

// Reverses littleEndian: byte i is OR-ed into word i / 8 at shift 8 × (i % 8).
std::vector<uint64_t> wordsOf(const std::string& bytes) {
  std::vector<uint64_t> words(bytes.size() / 8, 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    words[i / 8] |= uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 8));
  return words;
}

// Rebuilds the stdout line for one pixel. The word appears in decimal and hex, the fields in hex,
// and the weight's percentage is the caller's text, e.g. "50.0" for 8192.
std::string replacementLine(uint64_t word, uint64_t bp, uint64_t bpr1, uint64_t bpr2,
                            uint64_t weight, const char* percent) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Tram BPR = %" PRIu64 " (%" PRIx64 "); bp = %" PRIx64 "; bpr_1 = %" PRIx64
                "; bpr_2 = %" PRIx64 "; weight_bpr_1 = %" PRIx64 " (%s%%)",
                word, word, bp, bpr1, bpr2, weight, percent);
  return text;
}

// Rebuilds the line printed for each neighbour position off the image; the coordinates appear as
// y;x.
std::string outOfImage(int x, int y, const std::string& detail) {
  return "[!] vantorix_sdk::CameraCommand_Uart::compute_bpr : BadPixel(" + std::to_string(y) + ";" +
         std::to_string(x) + ") : BPR hors image : " + detail + " [!]";
}

class BprTableTest : public ::testing::Test {
 protected:
  // Writes the map and runs compute_bpr on it with the application's geometry.
  bool compute(const std::string& map) {
    writeFile(mapPath, map);
    int rows = kBprMapRows;
    int cols = kBprMapColumns;
    return bpr::compute_bpr(mapPath.string(), &pixels, &rows, &cols);
  }
  // The table is read back as replbp.bin from the temporary folder.
  std::string table() const { return readFile(folder.path() / "replbp.bin"); }

  TempWorkdir folder;
  // Declared after folder, so folder is already built when this initialiser runs; members are
  // initialised in declaration order.
  const fs::path mapPath = folder.path() / "bpr_SN42.bin";
  std::vector<BadPixel> pixels;
};

TEST_F(BprTableTest, SingleBadPixelTakesItsLeftAndRightNeighbours) {
  std::string map = blankMap();
  markBad(map, 100, 50);
  CapturedStreams streams;
  ASSERT_TRUE(compute(map));

  // Row-major index 50 × 640 + 100 = 32100. The left and right neighbours are 32099 and 32101,
  // with a weight of 8192 out of 16384, i.e. 0.5.
  const uint64_t bp = 50 * kWidth + 100;
  const uint64_t word = expectedWord(bp, bp - 1, bp + 1, 8192);
  EXPECT_TRUE(table() == littleEndian({word}));

  ASSERT_EQ(1u, pixels.size());
  const BadPixel& p = pixels[0];
  EXPECT_EQ(1u, p.number);
  EXPECT_EQ(100, p.x);
  EXPECT_EQ(50, p.y);
  EXPECT_EQ(1, p.flag);
  EXPECT_EQ(bp, p.bp);
  EXPECT_EQ(bp - 1, p.bpr_1);
  EXPECT_EQ(bp + 1, p.bpr_2);
  EXPECT_EQ(8192u, p.weight_bpr_1);
  EXPECT_FLOAT_EQ(0.5f, p.weight);
  // The library's own packer and unpacker must agree with the hand-built word.
  EXPECT_EQ(word, make_replacement_word(p));
  EXPECT_EQ(bp, replacement_word_bad_pixel(word));

  // One line per treated pixel comes first, then the count line.
  EXPECT_EQ(replacementLine(word, bp, bp - 1, bp + 1, 8192, "50.0") + "\n" +
                "Nombre de pixels défectueux traités : 1\n",
            streams.out());
  EXPECT_EQ("", streams.err());
}

TEST_F(BprTableTest, PixelWithBadLeftNeighbourTakesTheVerticalPair) {
  std::string map = blankMap();
  markBad(map, 99, 50);
  markBad(map, 100, 50);
  CapturedStreams streams;
  ASSERT_TRUE(compute(map));

  std::vector<uint64_t> expected;
  // (99, 50) has a bad right neighbour and (100, 50) a bad left one. Both therefore fall back to
  // the pixels directly above and below, bp ∓ 640.
  for (uint64_t x : {99, 100}) {
    const uint64_t bp = 50 * kWidth + x;
    expected.push_back(expectedWord(bp, bp - kWidth, bp + kWidth, 8192));
  }
  EXPECT_TRUE(table() == littleEndian(expected));
  ASSERT_EQ(2u, pixels.size());
  EXPECT_EQ(1u, pixels[0].number);
  EXPECT_EQ(99, pixels[0].x);
  EXPECT_EQ(2u, pixels[1].number);
}

// Neighbours of a pixel in the open, with the positions that isBad names marked bad.
bpr::Neighbours neighboursWhere(const std::function<bool(int, int)>& isBad) {
  bpr::Neighbours neighbours;
  // Slot id − 1 holds the neighbour with that id, so the array is indexed the same way as the
  // offsets table.
  for (const NeighbourOffset& o : kNeighbourOffsets)
    neighbours[o.id - 1] = std::make_shared<const bpr::Neighbour>(
        bpr::Neighbour{o.id, o.dx, o.dy, static_cast<uint8_t>(isBad(o.dx, o.dy) ? 1 : 0)});
  return neighbours;
}

TEST(PairePixel, ScoresChoicesAndWeights) {
  struct Case {
    const char* name;
    std::function<bool(int, int)> isBad;
    int group;  // 0-based position in the order of trial
    float score;
    std::vector<int> chosen;
    uint64_t weightBpr1;
  };
  const auto none = [](int, int) { return false; };
  // Group 0 is horizontal and group 1 vertical, and chosen holds offset-table ids. weightBpr1 is
  // the first neighbour's share out of 16384: 8192 is half, 10923 is 2/3 rounded, 16384 is all of
  // it. With id 1 bad, ids 3 and 9 are chosen, 9 being (−2, 0). When everything is bad, nothing is
  // chosen and the score is 0.
  const Case cases[] = {
      {"horizontal, all good", none, 0, 692.0f, {1, 3}, 8192},
      {"vertical, all good", none, 1, 690.0f, {2, 4}, 8192},
      {"horizontal, left bad",
       [](int dx, int dy) { return dx == -1 && dy == 0; },
       0,
       584.0f,
       {3, 9},
       10923},
      {"horizontal, right side bad",
       [](int dx, int dy) { return dx > 0 && dy == 0; },
       0,
       347.0f,
       {1},
       16384},
      {"vertical, everything bad", [](int, int) { return true; }, 1, 0.0f, {}, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& group = bpr::direction_groups()[c.group];
    bpr::PairePixel pair(BadPixel(1, 100, 50), group.mode, neighboursWhere(c.isBad), group.ids);
    // The arguments to evaluate are the same for every case; only the neighbours' bad flags
    // change.
    EXPECT_FLOAT_EQ(c.score, pair.evaluate(3, 48));
    std::vector<int> chosen;
    for (const auto& n : pair.chosen()) chosen.push_back(n->id);
    EXPECT_EQ(c.chosen, chosen);
    // The float weight is rescaled to the table's 16384 scale and rounded, as the word stores it.
    EXPECT_EQ(c.weightBpr1, static_cast<uint64_t>(std::round(16384.0f * pair.weight())));
  }
}

TEST(PairePixel, CandidatesAreTheGroupsNeighboursInsideTheImage) {
  bpr::Neighbours neighbours = neighboursWhere([](int, int) { return false; });
  neighbours[9 - 1].reset();  // (-2, 0) outside the image
  const auto& horizontal = bpr::direction_groups()[0];
  // At x = 1 the offset (−2, 0) lies off the image, which is why its slot was emptied above.
  bpr::PairePixel pair(BadPixel(1, 1, 50), horizontal.mode, neighbours, horizontal.ids);
  std::vector<int> ids;
  for (const auto& n : pair.candidates()) ids.push_back(n->id);
  // The empty slot is left out, and the rest of the horizontal group's ids keep their order.
  EXPECT_EQ((std::vector<int>{1, 3, 11, 25, 27}), ids);
}

TEST(NeighbourOffsets, CoverRingsOneToThreeOnceEachInRingOrder) {
  std::set<std::pair<int, int>> seen;
  int ring = 1;
  // For every offset, ids must run from 1 to kNeighbourCount without gaps. The ring (the larger of
  // |dx| and |dy|) must never decrease, and no offset may repeat.
  for (int i = 0; i < kNeighbourCount; ++i) {
    const NeighbourOffset& o = kNeighbourOffsets[i];
    EXPECT_EQ(i + 1, o.id);
    const int r = std::max(std::abs(o.dx), std::abs(o.dy));
    EXPECT_GE(r, ring) << "id " << o.id;
    ring = r;
    EXPECT_TRUE(seen.insert({o.dx, o.dy}).second) << "id " << o.id;
  }
  EXPECT_EQ(3, ring);
  // 48 = 7 × 7 − 1, i.e. every offset up to ring 3 except the centre.
  EXPECT_EQ(48u, seen.size());
  EXPECT_EQ(0u, seen.count({0, 0}));
}

TEST_F(BprTableTest, EdgePixelsReportPositionsOutsideTheImage) {
  struct Case {
    int x;
    int y;
    std::string firstLine;
    size_t lines;  // out-of-image lines
    uint64_t bpr1;
    uint64_t bpr2;
    uint64_t weight;
  };
  // Row-major pixel index, the same as the table uses.
  auto at = [](int x, int y) { return uint64_t(y) * kWidth + x; };
  // An edge pixel gets 21 out-of-image lines: three columns (or rows) of its 7 × 7 window, 7
  // positions each. The corner keeps only a 4 × 4 square, itself included, so it gets 49 − 16 = 33
  // lines. With a single neighbour, bpr2 holds the bad pixel's own index, here 0.
  const Case cases[] = {
      // Column 0: the horizontal group has only right-hand candidates; the vertical pair wins.
      {0, 50, outOfImage(0, 50, "xAbsolue = -1"), 21, at(0, 49), at(0, 51), 8192},
      {50, 0, outOfImage(50, 0, "yAbsolue = -1"), 21, at(49, 0), at(51, 0), 8192},
      {639, 50, outOfImage(639, 50, "xAbsolue = 640 alors que sizeBprTable.width = 640"), 21,
       at(639, 49), at(639, 51), 8192},
      {50, 479, outOfImage(50, 479, "yAbsolue = 480 alors que sizeBprTable.height = 480"), 21,
       at(49, 479), at(51, 479), 8192},
      // The corner keeps a single right-hand neighbour with the full weight.
      {0, 0, outOfImage(0, 0, "xAbsolue = -1"), 33, at(1, 0), at(0, 0), 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    std::string map = blankMap();
    markBad(map, c.x, c.y);
    CapturedStreams streams;
    ASSERT_TRUE(compute(map));
    const auto lines = splitLines(streams.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.firstLine, lines[0]);
    EXPECT_EQ(c.lines, countContaining(lines, ") : BPR hors image : "));
    const uint64_t bp = at(c.x, c.y);
    EXPECT_EQ(littleEndian({expectedWord(bp, c.bpr1, c.bpr2, c.weight)}), table());
  }
}

TEST_F(BprTableTest, CornerLinesNameTheFirstCoordinateOutside) {
  std::string map = blankMap();
  markBad(map, 0, 0);
  CapturedStreams streams;
  ASSERT_TRUE(compute(map));
  const auto lines = splitLines(streams.out());
  // 33 out-of-image lines come first, then the replacement line at index 33.
  ASSERT_GE(lines.size(), 34u);
  EXPECT_EQ(outOfImage(0, 0, "yAbsolue = -1"), lines[1]);  // id 2, (0, -1)
  EXPECT_EQ(outOfImage(0, 0, "xAbsolue = -1"), lines[4]);  // id 5, (-1, -1)
  // The lone neighbour (1, 0) has index 1; its weight of 16384 prints as 100.0 percent.
  EXPECT_EQ(replacementLine(expectedWord(0, 1, 0, 16384), 0, 1, 0, 16384, "100.0"), lines[33]);
}

TEST_F(BprTableTest, WholeBadRowTakesTheRowsAboveAndBelow) {
  std::string map = blankMap();
  for (int x = 0; x < kBprMapColumns; ++x) markBad(map, x, 200);
  CapturedStreams streams;
  // Switching std::cout to hex checks that the printed lines come out the same whatever the caller
  // set. It also checks that compute_bpr hands the hex setting back unchanged.
  const auto flags = std::cout.flags();
  std::cout << std::hex;  // the caller's stream settings must not leak into the lines
  const bool result = compute(map);
  const auto flagsAfter = std::cout.flags();
  // Flags are restored before any assertion, so a failure cannot leave hex on for later tests.
  std::cout.flags(flags);
  ASSERT_TRUE(result);
  EXPECT_EQ(std::ios::hex, flagsAfter & std::ios::basefield);

  std::vector<uint64_t> expected;
  for (uint64_t x = 0; x < kWidth; ++x) {
    const uint64_t bp = 200 * kWidth + x;
    // Every pixel in row 200 has bad left and right neighbours, so each takes bp ∓ 640 at half
    // weight.
    expected.push_back(expectedWord(bp, bp - kWidth, bp + kWidth, 8192));
  }
  EXPECT_EQ(expected, wordsOf(table()));
  ASSERT_EQ(640u, pixels.size());
  EXPECT_EQ(640u, pixels.back().number);
  EXPECT_EQ("Nombre de pixels défectueux traités : 640", splitLines(streams.out()).back());
}

TEST_F(BprTableTest, PixelWithoutUsableNeighbourGetsNoWord) {
  // The centre of a 7 x 7 bad block: all 48 positions are bad.
  std::string map = blankMap();
  // This marks 49 bad pixels. The centre (100, 100) is the 25th in row-major order: 3 × 7 + 3 + 1.
  for (int y = 97; y <= 103; ++y)
    for (int x = 97; x <= 103; ++x) markBad(map, x, y);
  CapturedStreams streams;
  ASSERT_TRUE(compute(map));
  EXPECT_EQ("Aucun pixel de remplacement trouvé pour le bad pixel 25\n", streams.err());
  EXPECT_EQ("Nombre de pixels défectueux traités : 49", splitLines(streams.out()).back());
  // The centre gets neither a record nor a word but keeps number 25, so the records jump from 24
  // to 26. The count line still says 49.
  ASSERT_EQ(48u, pixels.size());
  EXPECT_EQ(24u, pixels[23].number);
  EXPECT_EQ(26u, pixels[24].number);
  EXPECT_EQ(48u * 8, table().size());
  // The bits from 43 up hold the bad pixel's index.
  for (uint64_t word : wordsOf(table())) EXPECT_NE(100 * kWidth + 100, word >> 43);

  int rows = kBprMapRows, cols = kBprMapColumns, count = -1;
  EXPECT_TRUE(bpr::compute_bad_pixels(mapPath.string(), &rows, &cols, &count));
  EXPECT_EQ(48, count);
}

// Isolated bad pixels, every fourth column of every fourth row.
std::string spacedBadPixels(int n) {
  std::string map = blankMap();
  // i % 160 gives columns 0 to 636 and i / 160 the row, so 1025 pixels reach row 24. They are 4
  // apart, so none lies in another's ring-3 window.
  for (int i = 0; i < n; ++i) markBad(map, 4 * (i % 160), 4 * (i / 160));
  return map;
}

TEST_F(BprTableTest, TableHoldsAtMost1024Pixels) {
  const std::string earlier = "earlier table";
  writeFile(folder.path() / "replbp.bin", earlier);
  {
    CapturedStreams streams;
    // One pixel over the limit makes compute_bpr fail. It prints the limit line in place of the
    // count line and leaves the existing table as it was.
    EXPECT_FALSE(compute(spacedBadPixels(1025)));
    const auto lines = splitLines(streams.out());
    EXPECT_EQ("La limite du nombre de pixels défectueux pouvant être traités a été atteinte : 1025",
              lines.back());
    EXPECT_EQ(0u, countContaining(lines, "Nombre de pixels défectueux traités"));
    // The records made so far stay, so the caller sees the count above the limit.
    EXPECT_EQ(1025u, pixels.size());
    EXPECT_EQ(earlier, table());
  }
  fs::remove(folder.path() / "replbp.bin");
  {
    CapturedStreams streams;
    EXPECT_FALSE(compute(spacedBadPixels(1025)));
    // With no earlier table, none is created.
    EXPECT_FALSE(fs::exists(folder.path() / "replbp.bin"));
  }
  {
    CapturedStreams streams;
    EXPECT_TRUE(compute(spacedBadPixels(1024)));
    // Exactly at the limit, the table is kBprTableBytes long.
    EXPECT_EQ(kBprTableBytes, table().size());
  }
}

TEST_F(BprTableTest, MapWithoutBadPixelsGivesAnEmptyTable) {
  writeFile(folder.path() / "replbp.bin", "earlier table");
  CapturedStreams streams;
  ASSERT_TRUE(compute(blankMap()));
  EXPECT_TRUE(fs::exists(folder.path() / "replbp.bin"));
  // An earlier table is replaced by an empty file, not kept or removed.
  EXPECT_EQ("", table());
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ("Nombre de pixels défectueux traités : 0\n", streams.out());
}

TEST_F(BprTableTest, UnreadableMapWritesNoTable) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* error;
  };
  // "short" is one row short (640 × 479 bytes) and "long" one byte over. A folder at the map's
  // path cannot be read whole.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "Unable to open the file for reading.\n"},
      {"short", [](const fs::path& p) { writeFile(p, std::string(640 * 479, '\1')); },
       "Unable to read the whole file.\n"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); },
       "Unable to read the whole file.\n"},
      {"long", [](const fs::path& p) { writeFile(p, std::string(640 * 480 + 1, '\1')); },
       "The file holds more bytes than the map.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all is needed because the folder case leaves a directory at the map's path.
    fs::remove_all(mapPath);
    c.prepare(mapPath);
    // Filling the records first shows that a failed read clears the vector.
    pixels.assign(3, BadPixel());
    CapturedStreams streams;
    int rows = kBprMapRows, cols = kBprMapColumns;
    EXPECT_FALSE(bpr::compute_bpr(mapPath.string(), &pixels, &rows, &cols));
    EXPECT_EQ(c.error, streams.err());
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(fs::exists(folder.path() / "replbp.bin"));
  }
}

// replbp.bin reached through a link: the table is written where the link points.
TEST_F(BprTableTest, LinkedTableIsWrittenWhereItLies) {
  std::string map = blankMap();
  markBad(map, 100, 50);
  const fs::path real = folder.path() / "tables" / "replbp.bin";
  fs::create_directories(real.parent_path());
  writeFile(real, "earlier");
  fs::create_symlink(real, folder.path() / "replbp.bin");
  EXPECT_TRUE(compute(map));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "replbp.bin"));
  // The link itself stays, and its target now holds one 8-byte word.
  EXPECT_EQ(readFile(real).size(), 8u);
}

TEST_F(BprTableTest, FailedTableWriteIsReportedAndTheEarlierTableKept) {
  std::string map = blankMap();
  markBad(map, 100, 50);
  const std::string earlier = littleEndian({1, 2, 3});
  writeFile(folder.path() / "replbp.bin", earlier);
  // A table its user may read but not write.
  fs::permissions(folder.path() / "replbp.bin",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Others get read and search rights on the folder so that a different user can reach the map.
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  writeFile(mapPath, map);
  const std::string mapName = mapPath.string();
  // Empty when an ordinary user can be used; otherwise it says why, and the test skips at its end
  // after the other checks have run.
  const std::string unreachable = vantorix_test::whyOrdinaryUserCannotUseTemp();
  if (unreachable.empty()) {
    // The callback returns 0 when compute_bpr fails with the write error, 1 if it succeeds, and 2
    // on any other message.
    EXPECT_EQ(0, vantorix_test::runAsOrdinaryUser(folder.path(), [&mapName] {
                CapturedStreams streams;
                std::vector<BadPixel> found;
                int rows = kBprMapRows;
                int cols = kBprMapColumns;
                if (bpr::compute_bpr(mapName, &found, &rows, &cols)) return 1;
                return streams.err() == "Unable to open the file for writing.\n" ? 0 : 2;
              }));
  }
  // Whether or not that write was tried, the earlier table must be intact.
  EXPECT_EQ(earlier, table());
  // A folder where the table belongs: the replacement fails and nothing is left behind.
  fs::remove(folder.path() / "replbp.bin");
  // A non-empty directory now stands where the table goes.
  fs::create_directories(folder.path() / "replbp.bin" / "inside");
  {
    CapturedStreams streams;
    EXPECT_FALSE(compute(map));
    EXPECT_EQ("Unable to open the file for writing.\n", streams.err());
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.insert(entry.path().filename());
  // Only the map and that directory remain, so no other file was left in the folder.
  EXPECT_EQ(names, (std::set<std::string>{"bpr_SN42.bin", "replbp.bin"}));
  if (!unreachable.empty()) GTEST_SKIP() << "the ordinary user's write not tried: " << unreachable;
}

}  // namespace

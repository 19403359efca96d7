/*
 * Checks how the configuration manager reads, checks and writes configuration.ini, and that the
 * Configuration getters sit in the expected virtual slots. The CONFIG_KEYS list drives every
 * per-key helper in load order: sample values, the file text, key indexes, partial mixes and
 * member-by-member comparison, so a key added there is covered by each of them at once. Each file
 * test runs its body through inInitialisedProcess, which gives it a fresh process and working
 * folder, so kIni and the vantorix_*.log files resolve there. LogTail counts the log records that
 * exist when it is made and later hands back only the newer ones, so a test can assert the exact
 * records one call produced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/configuration_manager.h"
#include "fresh_process.h"
#include "temp_workdir.h"
#include "vantorix_sdk/vantorix_sdk.h"

// Same false report as in the configuration manager's header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/property_tree/ini_parser.hpp>
#pragma GCC diagnostic pop

using namespace vantorix_sdk;
namespace fs = std::filesystem;
using vantorix_test::readFile;
using vantorix_test::readLines;
using vantorix_test::TempWorkdir;
using vantorix_test::writeFile;

namespace {

// Every key of configuration.ini in the order the load reads it: section, key (= member), whether
// the save writes it.
#define CONFIG_KEYS(X)                        \
  X(CAMERA, nbLignes, true)                   \
  X(CAMERA, nbColonnes, true)                 \
  X(CAMERA, offsetX, true)                    \
  X(CAMERA, offsetY, true)                    \
  X(CAMERA, GSK, false)                       \
  X(CAMERA, GFID, false)                      \
  X(CAMERA, GMS, false)                       \
  X(CAMERA, TINT, false)                      \
  X(CAMERA, FLIPH, false)                     \
  X(CAMERA, FLIPV, false)                     \
  X(CAMERA, FREQ, false)                      \
  X(CAMERA, NUCOffset, true)                  \
  X(CAMERA, NUCgain, true)                    \
  X(CAMERA, BPRTable, true)                   \
  X(CONFIGURATION, pixelFormat, true)         \
  X(CONFIGURATION, minGSK, true)              \
  X(CONFIGURATION, maxGSK, true)              \
  X(CONFIGURATION, minGFID, true)             \
  X(CONFIGURATION, maxGFID, true)             \
  X(CONFIGURATION, minGMS, true)              \
  X(CONFIGURATION, maxGMS, true)              \
  X(CONFIGURATION, minTINT, true)             \
  X(CONFIGURATION, maxTINT, true)             \
  X(CONFIGURATION, nbFramesNuc, true)         \
  X(CONFIGURATION, windowSize, true)          \
  X(CONFIGURATION, thresholdWindow, true)     \
  X(CONFIGURATION, minDDL, true)              \
  X(CONFIGURATION, maxDDL, true)              \
  X(CONFIGURATION, thresholdOutOfNoise, true) \
  X(CONFIGURATION, path, true)                \
  X(CONFIGURATION, testPattern, true)         \
  X(CONFIGURATION, acquisitionMode, true)     \
  X(CONFIGURATION, portType, true)            \
  X(CONFIGURATION, uartName, true)            \
  X(CONFIGURATION, gammaDefault, true)        \
  X(CONFIGURATION, clheDefault, true)         \
  X(CONFIGURATION, sharpeningDefault, true)   \
  X(CONFIGURATION, GFIDDefault, false)        \
  X(CONFIGURATION, GSKDefault, false)         \
  X(CONFIGURATION, TINTDefault, false)        \
  X(CONFIGURATION, GMSDefault, false)         \
  X(CONFIGURATION, BPRControlD, true)         \
  X(CONFIGURATION, offsetControlD, true)      \
  X(CONFIGURATION, gainControlD, true)        \
  X(CONFIGURATION, roiX1Default, true)        \
  X(CONFIGURATION, roiY1Default, true)        \
  X(CONFIGURATION, roiX2Default, true)        \
  X(CONFIGURATION, roiY2Default, true)        \
  X(CONFIGURATION, roi0ExcEnable, true)       \
  X(CONFIGURATION, roi0ExcX1D, true)          \
  X(CONFIGURATION, roi0ExcX2D, true)          \
  X(CONFIGURATION, roi0ExcY1D, true)          \
  X(CONFIGURATION, roi0ExcY2D, true)          \
  X(CONFIGURATION, roi1IncEnable, true)       \
  X(CONFIGURATION, roi1IncX1D, true)          \
  X(CONFIGURATION, roi1IncX2D, true)          \
  X(CONFIGURATION, roi1IncY1D, true)          \
  X(CONFIGURATION, roi1IncY2D, true)          \
  X(CONFIGURATION, roi1ExcEnable, true)       \
  X(CONFIGURATION, roi1ExcX1D, true)          \
  X(CONFIGURATION, roi1ExcX2D, true)          \
  X(CONFIGURATION, roi1ExcY1D, true)          \
  X(CONFIGURATION, roi1ExcY2D, true)          \
  X(CONFIGURATION, temporalFilter, true)      \
  X(CONFIGURATION, blackAhcLim, true)         \
  X(CONFIGURATION, whiteAhcLim, true)         \
  X(CONFIGURATION, lutColor, true)            \
  X(CONFIGURATION, zoomFactorD, true)         \
  X(CONFIGURATION, zoomMethodD, true)         \
  X(CONFIGURATION, zoomXCenterD, true)        \
  X(CONFIGURATION, zoomYCenterD, true)        \
  X(CONFIGURATION, zoomXres, true)            \
  X(CONFIGURATION, zoomYres, true)            \
  X(CONFIGURATION, polarityDefault, true)     \
  X(CONFIGURATION, FlipH, true)               \
  X(CONFIGURATION, FlipV, true)               \
  X(CONFIGURATION, VignettingCor, true)       \
  X(CONFIGURATION, ColumnCor, true)           \
  X(CONFIGURATION, FrameRate, true)           \
  X(CONFIGURATION, EdgeFilter, true)          \
  X(CONFIGURATION, EdgeGain, true)            \
  X(CONFIGURATION, EdgeTH1, true)             \
  X(CONFIGURATION, EdgeTH2, true)             \
  X(CONFIGURATION, VideoOutput, true)         \
  X(CONFIGURATION, SDIOutput, true)           \
  X(CONFIGURATION, ParaOutput, true)          \
  X(CONFIGURATION, MIPIOutput, true)          \
  X(CONFIGURATION, TestPatternD, true)        \
  X(CONFIGURATION, expertTabEnable, true)     \
  X(PORT, bulkSelector, true)                 \
  X(PORT, bulkMode, true)                     \
  X(PORT, bulkBaudRate, true)                 \
  X(PORT, bulkBaudRateFactor, true)           \
  X(PORT, bulkNumOfStopBits, true)            \
  X(PORT, bulkParity, true)

// Getters in their slot order, with the member each returns.
#define CONFIG_GETTERS(G)                        \
  G(getPath, path)                               \
  G(getReservedString, reservedString)           \
  G(getTestPattern, testPattern)                 \
  G(getPixelFormat, pixelFormat)                 \
  G(getAcquisitionMode, acquisitionMode)         \
  G(getBulkSelector, bulkSelector)               \
  G(getBulkMode, bulkMode)                       \
  G(getBulkBaudRate, bulkBaudRate)               \
  G(getBulkNumOfStopBits, bulkNumOfStopBits)     \
  G(getBulkParity, bulkParity)                   \
  G(getNUCOffset, NUCOffset)                     \
  G(getNUCgain, NUCgain)                         \
  G(getBPRTable, BPRTable)                       \
  G(getPortType, portType)                       \
  G(getUartName, uartName)                       \
  G(getGammaDefault, gammaDefault)               \
  G(getClheDefault, clheDefault)                 \
  G(getSharpeningDefault, sharpeningDefault)     \
  G(getGSKDefault, GSKDefault)                   \
  G(getGFIDDefault, GFIDDefault)                 \
  G(getTINTDefault, TINTDefault)                 \
  G(getGMSDefault, GMSDefault)                   \
  G(getBPRControlD, BPRControlD)                 \
  G(getGainControlD, gainControlD)               \
  G(getOffsetControlD, offsetControlD)           \
  G(getRoiX1Default, roiX1Default)               \
  G(getRoiY1Default, roiY1Default)               \
  G(getRoiX2Default, roiX2Default)               \
  G(getRoiY2Default, roiY2Default)               \
  G(getContrastTypeDefault, contrastTypeDefault) \
  G(getLutColor, lutColor)                       \
  G(getPolarityDefault, polarityDefault)         \
  G(getZoomFactorD, zoomFactorD)                 \
  G(getZoomMethodD, zoomMethodD)                 \
  G(getZoomXCenterD, zoomXCenterD)               \
  G(getZoomYCenterD, zoomYCenterD)               \
  G(getZoomXres, zoomXres)                       \
  G(getZoomYres, zoomYres)                       \
  G(getFlipH, FlipH)                             \
  G(getFlipV, FlipV)                             \
  G(getVignettingCor, VignettingCor)             \
  G(getColumnCor, ColumnCor)                     \
  G(getFrameRate, FrameRate)                     \
  G(getEdgeFilter, EdgeFilter)                   \
  G(getEdgeGain, EdgeGain)                       \
  G(getEdgeTH1, EdgeTH1)                         \
  G(getEdgeTH2, EdgeTH2)                         \
  G(getVideoOutput, VideoOutput)                 \
  G(getSDIOutput, SDIOutput)                     \
  G(getParaOutput, ParaOutput)                   \
  G(getMIPIOutput, MIPIOutput)                   \
  G(getTestPatternD, TestPatternD)               \
  G(getRoi0ExcEnable, roi0ExcEnable)             \
  G(getRoi0ExcX1D, roi0ExcX1D)                   \
  G(getRoi0ExcY1D, roi0ExcY1D)                   \
  G(getRoi0ExcX2D, roi0ExcX2D)                   \
  G(getRoi0ExcY2D, roi0ExcY2D)                   \
  G(getRoi1IncEnable, roi1IncEnable)             \
  G(getRoi1IncX1D, roi1IncX1D)                   \
  G(getRoi1IncY1D, roi1IncY1D)                   \
  G(getRoi1IncX2D, roi1IncX2D)                   \
  G(getRoi1IncY2D, roi1IncY2D)                   \
  G(getRoi1ExcEnable, roi1ExcEnable)             \
  G(getRoi1ExcX1D, roi1ExcX1D)                   \
  G(getRoi1ExcY1D, roi1ExcY1D)                   \
  G(getRoi1ExcX2D, roi1ExcX2D)                   \
  G(getRoi1ExcY2D, roi1ExcY2D)                   \
  G(getTemporalFilter, temporalFilter)           \
  G(getBlackAhcLim, blackAhcLim)                 \
  G(getWhiteAhcLim, whiteAhcLim)                 \
  G(getExpertTabEnable, expertTabEnable)

// The number of CONFIG_KEYS entries: 14 in CAMERA, 75 in CONFIGURATION and 6 in PORT; 11 of them
// are read-only, which leaves 84 that the save writes.
constexpr int kKeyCount = 95;
// A relative name, so it resolves against the working folder that inInitialisedProcess gives each
// child.
const char* const kIni = "configuration.ini";

// FLIPH and FLIPV are held as int but written as bool in the file.
bool heldAsFlag(const std::string& key) {
  // Only these two CAMERA keys get the flag treatment in sample and text; the CONFIGURATION keys
  // FlipH and FlipV do not.
  return key == "FLIPH" || key == "FLIPV";
}

// A value per key index and seed, distinct between keys of a type and between seeds, so a key
// read into or written from the wrong member shows.
void sample(int& m, const std::string& key, int i, int seed) {
  // Flags alternate 0 and 1 by index and seed; other ints are 100000 per seed plus the index, so
  // GSK (index 4) is 100004 for seed 1 and 200004 for seed 2, and no two keys or seeds collide
  // while the index stays below 100000.
  m = heldAsFlag(key) ? (i + seed) % 2 : 100000 * seed + i;
}
void sample(unsigned& m, const std::string&, int i, int seed) {
  // Every value lies above 2147483647, so it only comes back intact through an unsigned member;
  // seed 1 gives zoomXres (index 72) 4000001072.
  m = 4000000000u + 1000u * seed + i;
}
void sample(unsigned char& m, const std::string&, int i, int seed) {
  // The cast wraps modulo 256: temporalFilter (index 63) gets 163 for seed 1 and 263, wrapped to
  // 7, for seed 2, which still differ.
  m = static_cast<unsigned char>(100 * seed + i);
}
void sample(bool& m, const std::string&, int i, int seed) {
  // The same key gets opposite values under seeds 1 and 2, so a bool that kept its old value
  // shows.
  m = (i + seed) % 2 == 0;
}
void sample(double& m, const std::string&, int i, int seed) {
  // The 0.1 keeps the text from being a plain integer; seed 1 gives gammaDefault (index 34)
  // 1034.1.
  m = 1000.0 * seed + i + 0.1;
}
void sample(float& m, const std::string&, int i, int seed) {
  // Seed 1 gives zoomFactorD (index 67) about 1.77; seeds differ by whole units.
  m = seed + 0.01f * i + 0.1f;
}
void sample(std::string& m, const std::string&, int i, int seed) {
  // The space inside the value checks that a string with a blank in it survives the file; seed 1
  // gives path (index 29) "file 1_29.bin".
  m = "file " + std::to_string(seed) + "_" + std::to_string(i) + ".bin";
}

// Fills every key in load order, so the index each value uses is the one keyIndex returns; members
// outside CONFIG_KEYS keep their defaults.
Configuration sampleConfiguration(int seed) {
  Configuration c;
  int i = 0;
// The stringized key lets the int overload spot FLIPH and FLIPV, and i++ advances exactly once per
// key.
#define SAMPLE(section, key, written) sample(c.key, #key, i++, seed);
  CONFIG_KEYS(SAMPLE)
#undef SAMPLE
  return c;
}

// A member's text as a user would write it in the file.
template <typename F>
std::string realText(F m) {
  std::ostringstream out;
  // A float is written with up to 9 significant digits and a double with 17, so reading the text
  // back gives the same value instead of a six-digit rounding.
  out.precision(std::numeric_limits<F>::max_digits10);
  out << m;
  return out.str();
}
std::string text(int m, const std::string& key) {
  // Matches how the file keeps the two flag keys: as true or false although the members are int.
  return heldAsFlag(key) ? (m ? "true" : "false") : std::to_string(m);
}
std::string text(unsigned m, const std::string&) {
  return std::to_string(m);
}
std::string text(unsigned char m, const std::string&) {
  // Widening first makes the stream print the number, e.g. 163, rather than the character with
  // that code.
  return std::to_string(unsigned{m});
}
std::string text(bool m, const std::string&) {
  return m ? "true" : "false";
}
std::string text(double m, const std::string&) {
  return realText(m);
}
std::string text(float m, const std::string&) {
  return realText(m);
}
std::string text(const std::string& m, const std::string&) {
  return m;
}

// The file for `c`; `edits` replaces a key's text, or leaves the key out when empty.
std::string iniText(const Configuration& c,
                    const std::map<std::string, std::optional<std::string>>& edits = {}) {
  // `section` holds the last header written, so a header goes out only when the section changes;
  // edits are keyed "SECTION.key", so {"CAMERA.TINT", "12abc"} writes TINT=12abc and
  // {"CAMERA.TINT", nullopt} drops the line.
  std::string out, section;
#define LINE(sec, key, written)                                     \
  if (section != #sec) out += "[" + (section = #sec) + "]\n";       \
  if (auto edit = edits.find(#sec "." #key); edit == edits.end()) { \
    out += #key "=" + text(c.key, #key) + "\n";                     \
  } else if (edit->second) {                                        \
    out += #key "=" + *edit->second + "\n";                         \
  }
  CONFIG_KEYS(LINE)
#undef LINE
  return out;
}

// Gives the load-order position of "SECTION.key", e.g. 7 for CAMERA.TINT and 24 for
// CONFIGURATION.windowSize, or -1 when no key matches.
int keyIndex(const std::string& path) {
  int i = 0, found = -1;
#define INDEX(sec, key, written)        \
  if (path == #sec "." #key) found = i; \
  ++i;
  CONFIG_KEYS(INDEX)
#undef INDEX
  return found;
}

// `old` with the values of `fresh` for the keys before `cut` in load order.
Configuration mix(const Configuration& fresh, const Configuration& old, int cut) {
  // Models a load that stopped at index `cut`: keys 0 to cut-1 already hold the new file's values,
  // the failing key and all later ones keep `old`. With cut 7 (CAMERA.TINT), nbLignes through GMS
  // come from `fresh`; a cut of -1 gives `old` unchanged.
  Configuration c = old;
  int i = 0;
#define MIX(sec, key, written) \
  if (i++ < cut) c.key = fresh.key;
  CONFIG_KEYS(MIX)
#undef MIX
  return c;
}

void expectSame(const Configuration& got, const Configuration& want) {
// The streamed name tells which key differs when a comparison fails.
#define SAME(sec, key, written) EXPECT_EQ(want.key, got.key) << #sec "." #key;
  CONFIG_KEYS(SAME)
#undef SAME
  EXPECT_EQ(want.reservedString, got.reservedString);
  EXPECT_EQ(want.contrastTypeDefault, got.contrastTypeDefault);
  EXPECT_EQ(want.contrastType, got.contrastType);
}

// Virtual slot of a member function pointer (Itanium C++ ABI: 1 + byte offset in the table).
template <typename M>
std::ptrdiff_t slotOf(M member) {
  // Under this ABI a member function pointer is two words: the first holds the function address
  // or, for a virtual one, 1 plus the byte offset into the virtual table; the second is the
  // this-adjustment.
  std::ptrdiff_t raw[2];
  static_assert(sizeof(M) == sizeof(raw), "unexpected member pointer layout");
  std::memcpy(raw, &member, sizeof(raw));
  // For a virtual getter at byte offset 16 on a 64-bit build the first word is 17, and the slot is
  // (17 - 1) / 8 = 2; the result only has meaning for virtual members.
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

using Record = std::pair<std::string, std::string>;  // severity, message

// Collects "severity, message" pairs from every vantorix_*.log in the working folder, with files
// sorted by name so the list comes out in the same order on each call, which LogTail's index into
// it needs.
std::vector<Record> allRecords() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 is a prefix test on the file name.
    if (name.rfind("vantorix_", 0) == 0 && entry.path().extension() == ".log")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Record> records;
  for (const auto& file : files) {
    for (const auto& line : readLines(file)) {
      const auto open = line.find(": <");
      // Searching from `open` keeps a "> " earlier in the line from being taken; when `open` is
      // npos this gives npos too.
      const auto close = line.find("> ", open);
      // Lines that lack either marker are skipped.
      if (open == std::string::npos || close == std::string::npos) continue;
      // From "x: <error> bad key" this yields {"error", "bad key"}: +3 skips ": <" and +2 skips ">
      // ".
      records.emplace_back(line.substr(open + 3, close - open - 3), line.substr(close + 2));
    }
  }
  return records;
}

// Records written to the log file since the object was made.
class LogTail {
 public:
  // Re-reads every file on each call and drops the first _start records, so it relies on records
  // only being added after the object is made.
  std::vector<Record> records() const {
    auto all = allRecords();
    return std::vector<Record>(all.begin() + _start, all.end());
  }
  // Keeps only the messages of records whose severity is "error", in log order.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& record : records())
      if (record.first == "error") out.push_back(record.second);
    return out;
  }

 private:
  // Counted when the object is made, so where a test creates the LogTail decides which calls it
  // sees: made after a first load, it reports only the second load's records.
  std::size_t _start = allRecords().size();
};

// The log file is made once per process, in the folder of the first init: each test runs its
// body in a child process initialised in a folder of its own. The child's failures are printed
// by the child and reported here through its exit status.
template <typename Body>
void inInitialisedProcess(Body body) {
  // TempWorkdir holds the folder for the whole test; the child runs with it as its working folder.
  TempWorkdir folder;
  const int status = vantorix_test::runInFreshProcess(folder.path(), [&] {
    // The first init in the child creates the log file in this folder, the one every LogTail in
    // the body reads.
    VantorixSdk::get_instance()->init();
    body();
    // Pushes the child's printed failures out before it hands back its status.
    std::fflush(stdout);
    // The child's own test state decides the exit status: 1 when any expectation in the body
    // failed.
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  // A non-zero status is the only sign in the parent that the body failed.
  EXPECT_EQ(0, status) << "the child process's failures are printed above";
}

// Parses the saved file with the same INI parser, so values can be read by section-qualified path
// and in a chosen type.
boost::property_tree::ptree readIni() {
  boost::property_tree::ptree tree;
  boost::property_tree::read_ini(kIni, tree);
  return tree;
}

// The error the save logs when it refuses to write after a load that stopped part-way.
const std::string kNotSaved =
    "Configuration not saved: the last reading of configuration.ini stopped at an error";

// Each out-of-range value gives two errors, the allowed range and then the value it is reset to;
// those reset values match the ones validConfiguration sets.
const std::vector<std::string> kGskErrors = {
    "Allowed GSK value between 1 700 000 to 2 980 000 (unit in micro-Volt) = 1.7V to 2.98V",
    "Set Current GSK Value to 2 170 000 uV"};
const std::vector<std::string> kGfidErrors = {
    "Allowed GFID value between 541 000 to 2 814 000 (unit in micro-Volt) = 0.541V to 2.814V",
    "Set Current GFID Value to 2 130 000 uV"};
const std::vector<std::string> kTintErrors = {"Allowed TINT value between 1 to 4095 ",
                                              "Set Current TINT Value to 623"};
const std::vector<std::string> kFreqErrors = {"Allowed Image Frequency 25 or 50",
                                              "Set Current Image Frequency to 50"};
// The Expert ranges of a configuration never loaded (all 0).
const std::vector<std::string> kZeroRangeErrors = {
    "Range of GSK minGSK=0 maxGSK=0 lies outside the camera's limits 1700000 to 2980000: set "
    "to 1700000 to 2980000",
    "Range of GFID minGFID=0 maxGFID=0 lies outside the camera's limits 541000 to 2814000: set "
    "to 541000 to 2814000",
    "Range of TINT minTINT=0 maxTINT=0 lies outside the camera's limits 1 to 4095: set to 1 to "
    "4095"};

// A configuration whose values and Expert ranges all pass the validation.
Configuration validConfiguration() {
  // Seed 1 fills the rest; GSK, GFID, TINT and FREQ get the values a reset would give and the
  // Expert ranges get the camera limits, so each case below changes exactly one thing.
  Configuration c = sampleConfiguration(1);
  c.GSK = 2170000;
  c.GFID = 2130000;
  c.TINT = 623;
  c.FREQ = 50;
  c.minGSK = 1700000;
  c.maxGSK = 2980000;
  c.minGFID = 541000;
  c.maxGFID = 2814000;
  // GMS's limits run 0 to 2147483647, so 0 to 4095 already lies inside them; a turned-round GMS
  // range is reset to these same bounds.
  c.minGMS = 0;
  c.maxGMS = 4095;
  c.minTINT = 1;
  c.maxTINT = 4095;
  return c;
}

// Joins the lists in the order given, keeping duplicates.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace

// The getters are virtual in IConfiguration; each must return its own member and occupy the slot
// its position in CONFIG_GETTERS gives, 0 to 70 for the 71 getters.
TEST(ConfigurationTest, GettersAnswerFromTheirMembersInSlotOrder) {
  Configuration c = sampleConfiguration(1);
  // sampleConfiguration leaves these two members unset, so they get values of their own here.
  c.reservedString = "reserved";
  c.contrastTypeDefault = 3;
  // Calls go through the interface reference, so they dispatch through the virtual table whose
  // layout is being checked.
  const IConfiguration& configuration = c;
  std::ptrdiff_t slot = 0;
#define GETTER(getter, member)                            \
  EXPECT_EQ(c.member, configuration.getter()) << #getter; \
  EXPECT_EQ(slot++, slotOf(&IConfiguration::getter)) << #getter;
  CONFIG_GETTERS(GETTER)
#undef GETTER
  EXPECT_EQ(71, slotOf(&IConfiguration::setBulkBaudRate));
  EXPECT_EQ(72, slotOf(&IConfiguration::getLoadError));
  // Compares pointers, not text: getPath hands out the member's own buffer, valid as long as `c`
  // holds that string.
  EXPECT_EQ(c.path.c_str(), configuration.getPath());
}

TEST(ConfigurationFileTest, DefaultFileLoadsCleanAndASaveKeepsItAsItIs) {
  inInitialisedProcess([] {
    const std::string original =
        readFile(fs::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini");
    // Asserting stops the body before an empty file would be written and loaded.
    ASSERT_FALSE(original.empty());
    writeFile(kIni, original);
    // Made before the load, so both the load's and the save's records are counted.
    LogTail log;
    ConfigurationManager manager;
    manager.load();
    Configuration& c = *manager.getConfiguration();
    // The shipped file's values and ranges must all pass, so validate changes nothing.
    EXPECT_TRUE(manager.validate(c));
    EXPECT_EQ(480, c.nbLignes);
    EXPECT_EQ(640, c.nbColonnes);
    EXPECT_EQ(2170000, c.GSK);
    EXPECT_EQ(2130000, c.GFID);
    EXPECT_EQ(623, c.TINT);
    EXPECT_EQ(50, c.FREQ);
    EXPECT_STREQ("UART", c.getPortType());
    EXPECT_EQ(115200, c.getBulkBaudRate());
    EXPECT_TRUE(c.getExpertTabEnable());
    // NUCOffset is empty in the shipped file.
    EXPECT_STREQ("", c.getNUCOffset());
    EXPECT_EQ(640u, c.getZoomXres());
    EXPECT_EQ(480u, c.getZoomYres());
    manager.save(c);
    // Saving unchanged values must give the shipped file back byte for byte.
    EXPECT_EQ(original, readFile(kIni));
    EXPECT_EQ(std::vector<std::string>{}, log.errors());
    // The last record must be the success trace; a load that stops never ends on it.
    EXPECT_EQ((Record{"trace", "Configuration OK"}), log.records().back());
  });
}

TEST(ConfigurationFileTest, LoadReadsEveryKeyIntoItsOwnMember) {
  inInitialisedProcess([] {
    const Configuration inFile = sampleConfiguration(1);
    writeFile(kIni, iniText(inFile));
    LogTail log;
    ConfigurationManager manager;
    // Sample values lie outside the validation ranges, yet the load returns 0 and keeps them as
    // read, so the load itself resets nothing.
    EXPECT_EQ(0, manager.load());
    expectSame(*manager.getConfiguration(), inFile);
    const std::string dir = fs::current_path().string();
    // Exactly three records, so building the manager and a full load log nothing else; the folder
    // reported is the working folder.
    EXPECT_EQ((std::vector<Record>{{"trace", "Reading configuration.ini file from " + dir},
                                   {"info", "dir exist : OK : " + dir},
                                   {"trace", "Configuration OK"}}),
              log.records());
  });
}

TEST(ConfigurationFileTest, SaveWritesItsKeysLeavesTheReadOnlyOnesAndKeepsComments) {
  inInitialisedProcess([] {
    const Configuration inFile = sampleConfiguration(1);
    // The leading comment line must survive the save.
    writeFile(kIni, "; bench settings\n" + iniText(inFile));
    ConfigurationManager manager;
    manager.load();
    Configuration& c = *manager.getConfiguration();
    // Every member now differs from the file, for written and read-only keys alike.
    c = sampleConfiguration(2);
    // Made after the load, so only the save's and the reload's records count.
    LogTail log;
    EXPECT_TRUE(manager.save(c));
    // rfind at 0 checks that the file still starts with the comment followed by the first section
    // header.
    EXPECT_EQ(0u, readFile(kIni).rfind("; bench settings\n[CAMERA]\n", 0));

    const auto tree = readIni();
// Written keys are read back in the member's own type and must equal the new values; read-only
// keys must still hold the first file's text, e.g. FLIPH as "true".
#define SAVED(sec, key, written)                                                      \
  if (written) {                                                                      \
    EXPECT_EQ(c.key, tree.get<std::decay_t<decltype(c.key)>>(#sec "." #key)) << #key; \
  } else {                                                                            \
    EXPECT_EQ(text(inFile.key, #key), tree.get<std::string>(#sec "." #key)) << #key;  \
  }
    CONFIG_KEYS(SAVED)
#undef SAVED

    // Reading the saved file gives the saved values back, the read-only keys the first file's.
    Configuration want = sampleConfiguration(2);
// Read-only keys keep the first file's values because the save never wrote them.
#define READ_ONLY(sec, key, written) \
  if (!written) want.key = inFile.key;
    CONFIG_KEYS(READ_ONLY)
#undef READ_ONLY
    ConfigurationManager again;
    // A second manager loads the saved file from scratch.
    again.load();
    expectSame(*again.getConfiguration(), want);
    EXPECT_EQ((Record{"trace", "Configuration OK"}), log.records().back());
  });
}

// A file as a user keeps it: comments, blank lines, CRLF line ends, keys moved about, values
// in forms of their own, a key and a section the library does not know.
TEST(ConfigurationFileTest, AStartKeepsTheUsersFileAndASaveChangesOnlyTheChangedLine) {
  inInitialisedProcess([] {
    std::string text = readFile(fs::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini");
    // Each edit asserts that its text is found, so a change in the shipped file fails here instead
    // of passing with the edit skipped.
    const auto swap = [&](const std::string& from, const std::string& to) {
      const auto at = text.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      text.replace(at, from.size(), to);
    };
    // The edits add what a user's file may hold: a leading comment and blank line, spaces and
    // trailing blanks around a value, 0 for false, a "#" comment, swapped keys, an unknown key and
    // an unknown section.
    swap("[CAMERA]\n", "; bench camera 3\n\n[CAMERA]\n");
    swap("zoomFactorD=1\n", "zoomFactorD = 1.0   \n");
    swap("FlipH=false\n", "FlipH=0\n# mounted upright\n");
    swap("nbLignes=480\nnbColonnes=640\n", "nbColonnes=640\nnbLignes=480\n");
    // myNote lands at the end of whichever section precedes [PORT] in the shipped file.
    swap("[PORT]\n", "myNote=kept\n\n[BENCH]\nowner=lab\n\n[PORT]\n");
    std::string crlf;
    // Turns every line end into CRLF, the added comment lines included.
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    writeFile(kIni, crlf);

    IVantorixSdk* sdk = VantorixSdk::get_instance();
    // A second init after the file is in place; the saves below go through the configuration the
    // SDK hands out.
    sdk->init();
    sdk->saveConfiguration();
    // Nothing changed since the init, so the save must leave every byte, CRLF included, as
    // written.
    EXPECT_TRUE(readFile(kIni) == crlf) << "rewritten at start";

    // The result is cast to the interface to reach the setter; this is the only value that
    // changes.
    static_cast<IConfiguration*>(sdk->getConfiguration())->setBulkBaudRate(9600);
    sdk->saveConfiguration();
    std::string want = crlf;
    const std::string from = "bulkBaudRate=115200\r\n";
    // Only the bulkBaudRate line differs, keeping its CRLF end; 115200 is the shipped value, as
    // the default-file test shows.
    want.replace(want.find(from), from.size(), "bulkBaudRate=9600\r\n");
    EXPECT_TRUE(readFile(kIni) == want) << readFile(kIni);
  });
}

TEST(ConfigurationFileTest, SaveAddsMissingKeysAtTheEndOfTheirSection) {
  inInitialisedProcess([] {
    // A file with one read-only key, an unknown key and no CONFIGURATION section; the manager
    // never loads it, so members hold their defaults apart from the two set below.
    writeFile(kIni, "[CAMERA]\nGSK=1700000\n[PORT]\nextra=kept\n");
    ConfigurationManager manager;
    Configuration& c = *manager.getConfiguration();
    c.nbLignes = 480;
    c.bulkParity = "None";
    manager.save(c);
    const auto lines = readLines(kIni);
    // Three section headers, the kept GSK and extra lines, and the 84 keys the save writes: 3 + 85
    // + 1.
    ASSERT_EQ(3u + 85u + 1u, lines.size());
    // Missing keys go after the existing lines of their section, sections keep their file order
    // and the absent CONFIGURATION section is added last; unset numbers come out as 0 and unset
    // strings empty.
    EXPECT_EQ((std::vector<std::string>{
                  "[CAMERA]", "GSK=1700000", "nbLignes=480", "nbColonnes=0", "offsetX=0",
                  "offsetY=0", "NUCOffset=", "NUCgain=", "BPRTable=", "[PORT]", "extra=kept",
                  "bulkSelector=", "bulkMode=", "bulkBaudRate=0", "bulkBaudRateFactor=0",
                  "bulkNumOfStopBits=", "bulkParity=None", "[CONFIGURATION]", "pixelFormat="}),
              std::vector<std::string>(lines.begin(), lines.begin() + 19));
    // The CONFIGURATION section ends with whiteAhcLim, so the save appends in an order of its own,
    // not the load order of CONFIG_KEYS.
    EXPECT_EQ("whiteAhcLim=0", lines.back());
  });
}

TEST(ConfigurationFileTest, LoadStopsAtAKeyItCannotRead) {
  struct Case {
    const char* key;
    std::optional<std::string> value;  // none: the key is missing
    std::vector<std::string> errors;
  };
  // The quoted letters are the ABI's type names: i int, j unsigned int, h unsigned char, b bool, d
  // double, f float. The overflow cases lie just past each type: 256 and 300 over 255, 4294967296
  // over 4294967295, 1e39 over the float maximum, 1e999 over the double maximum and 99999999999
  // over 2147483647.
  const std::vector<Case> cases = {
      {"CONFIGURATION.windowSize", std::nullopt, {"No such node (CONFIGURATION.windowSize)"}},
      {"CAMERA.NUCOffset",
       std::nullopt,
       {"Unable to read key CAMERA.NUCOffset No such node (CAMERA.NUCOffset)",
        "Unable to read key CAMERA.NUCOffset"}},
      {"CONFIGURATION.lutColor",
       "300",
       {"Unable to read key CONFIGURATION.lutColor conversion of data to type \"h\" failed",
        "Unable to read key CONFIGURATION.lutColor"}},
      {"CAMERA.TINT", "12abc", {"conversion of data to type \"i\" failed"}},
      {"CONFIGURATION.expertTabEnable", "yes", {"conversion of data to type \"b\" failed"}},
      {"PORT.bulkParity",
       std::nullopt,
       {"Unable to read key PORT.bulkParity No such node (PORT.bulkParity)",
        "Unable to read key PORT.bulkParity"}},
      // Numbers beyond their type.
      {"CAMERA.GSK", "99999999999", {"conversion of data to type \"i\" failed"}},
      {"CONFIGURATION.temporalFilter",
       "256",
       {"Unable to read key CONFIGURATION.temporalFilter conversion of data to type \"h\" failed",
        "Unable to read key CONFIGURATION.temporalFilter"}},
      {"CONFIGURATION.gammaDefault", "1e999", {"conversion of data to type \"d\" failed"}},
      {"CONFIGURATION.zoomFactorD", "1e39", {"conversion of data to type \"f\" failed"}},
      {"CONFIGURATION.EdgeGain", "4294967296", {"conversion of data to type \"j\" failed"}},
      // The stream alone would wrap these round to 4294967295 and 1.
      {"CONFIGURATION.zoomXres", "-1", {"conversion of data to type \"j\" failed"}},
      {"CONFIGURATION.VideoOutput",
       "-4294967295",
       {"Unable to read key CONFIGURATION.VideoOutput conversion of data to type \"h\" failed",
        "Unable to read key CONFIGURATION.VideoOutput"}},
  };
  inInitialisedProcess([&] {
    const Configuration old = sampleConfiguration(1);
    const Configuration fresh = sampleConfiguration(2);
    // Each case starts from a manager that loaded the whole of `old`, so a member the second load
    // never reached still shows `old`'s value.
    for (const auto& test : cases) {
      SCOPED_TRACE(test.key);
      writeFile(kIni, iniText(old));
      ConfigurationManager manager;
      manager.load();
      // The second file holds `fresh` everywhere except the edited key, which is replaced or left
      // out.
      writeFile(kIni, iniText(fresh, {{test.key, test.value}}));
      // Made after the first load, so only the failing load's errors are compared.
      LogTail log;
      manager.load();
      // The load must stop at the edited key: for CAMERA.TINT the first 7 keys come from `fresh`,
      // while TINT and every key after it keep `old`.
      expectSame(*manager.getConfiguration(), mix(fresh, old, keyIndex(test.key)));
      EXPECT_EQ(test.errors, log.errors());
      // A stopped load must not end with the success trace.
      EXPECT_NE((Record{"trace", "Configuration OK"}), log.records().back());

      // The members after the key were not read: a save would put stale values in the file.
      const std::string before = readFile(kIni);
      // The save must refuse after a stopped load, leaving the file byte for byte as it was and
      // logging kNotSaved last.
      manager.save(*manager.getConfiguration());
      EXPECT_EQ(before, readFile(kIni));
      EXPECT_EQ(kNotSaved, log.errors().back());
      // Once the file reads through again, saving works again.
      writeFile(kIni, iniText(fresh));
      // A later full load clears the stop, so the save goes through and ends with the success
      // trace.
      manager.load();
      manager.save(*manager.getConfiguration());
      EXPECT_EQ((Record{"trace", "Configuration OK"}), log.records().back());
    }
  });
}

TEST(ConfigurationFileTest, EdgeValuesAreReadAndSavedInTheirOwnForm) {
  inInitialisedProcess([] {
    // Edge forms: lutColor at 255, the top of unsigned char; the bools as 1 and 0; the flag FLIPH
    // as 1; and GSK at 2170000.
    writeFile(kIni, iniText(sampleConfiguration(1), {{"CONFIGURATION.lutColor", "255"},
                                                     {"CONFIGURATION.expertTabEnable", "1"},
                                                     {"CONFIGURATION.SDIOutput", "0"},
                                                     {"CAMERA.FLIPH", "1"},
                                                     {"CAMERA.GSK", "2170000"}}));
    LogTail log;
    ConfigurationManager manager;
    manager.load();
    Configuration& c = *manager.getConfiguration();
    EXPECT_EQ(255, c.lutColor);
    EXPECT_TRUE(c.expertTabEnable);
    EXPECT_FALSE(c.SDIOutput);
    EXPECT_EQ(1, c.FLIPH);

    // bulkBaudRate is a written key and changes; GSK changes too but is read-only, so its line is
    // not rewritten.
    static_cast<IConfiguration&>(c).setBulkBaudRate(115200);
    c.GSK = 1800000;
    manager.save(c);
    const auto tree = readIni();
    // lutColor's value is unchanged, so its "255" stays.
    EXPECT_EQ("255", tree.get<std::string>("CONFIGURATION.lutColor"));
    // The same values in the user's own form are left as written.
    EXPECT_EQ("1", tree.get<std::string>("CONFIGURATION.expertTabEnable"));
    EXPECT_EQ("0", tree.get<std::string>("CONFIGURATION.SDIOutput"));
    // bulkBaudRate is the one written key whose value changed, so it alone takes the saved text.
    EXPECT_EQ("115200", tree.get<std::string>("PORT.bulkBaudRate"));
    // FLIPH and GSK are read-only, so the file keeps "1" and 2170000 although c.GSK is now
    // 1800000.
    EXPECT_EQ("1", tree.get<std::string>("CAMERA.FLIPH"));
    EXPECT_EQ("2170000", tree.get<std::string>("CAMERA.GSK"));
    EXPECT_EQ(std::vector<std::string>{}, log.errors());
  });
}

TEST(ConfigurationFileTest, WithoutAFileNothingIsReadOrCreated) {
  inInitialisedProcess([] {
    LogTail log;
    ConfigurationManager manager;
    Configuration& c = *manager.getConfiguration();
    // With no file the load still returns 0 and leaves every member at its default.
    EXPECT_EQ(0, manager.load());
    expectSame(c, Configuration{});
    EXPECT_EQ(0, c.GSK);
    EXPECT_STREQ("", c.getPortType());

    // Validating the all-zero defaults fails, resets the four checked values to the ones named in
    // the messages and sets the ranges to the camera limits.
    EXPECT_FALSE(manager.validate(c));
    EXPECT_EQ(2170000, c.GSK);
    EXPECT_EQ(2130000, c.GFID);
    EXPECT_EQ(623, c.TINT);
    EXPECT_EQ(50, c.FREQ);

    // The save returns false and creates no file.
    EXPECT_FALSE(manager.save(c));
    EXPECT_FALSE(fs::exists(kIni));

    // Expected log: the load's two records, then validate's errors in check order, then the same
    // two records again from the save before it gives up. GMS gives no range error because 0 to 0
    // lies within its limits of 0 to 2147483647.
    const std::string dir = fs::current_path().string();
    const Record reading{"trace", "Reading configuration.ini file from " + dir};
    const Record found{"info", "dir exist : OK : " + dir};
    std::vector<Record> want = {reading, found};
    for (const auto& message :
         concat({kGskErrors, kGfidErrors, kTintErrors, kFreqErrors, kZeroRangeErrors}))
      want.emplace_back("error", message);
    want.push_back(reading);
    want.push_back(found);
    EXPECT_EQ(want, log.records());
  });
}

TEST(ConfigurationFileTest, ValidationResetsOnlyWhatIsOutOfRange) {
  struct Case {
    int Configuration::*member;
    int value;
    int after;
    std::vector<std::string> errors;
  };
  // Each pair of bounds is inclusive: the limit itself stays, one past it resets to the default
  // and logs that value's two errors. FREQ accepts only 25 and 50, so 30 and -50 both become 50.
  const std::vector<Case> cases = {
      {&Configuration::GSK, 1700000, 1700000, {}},
      {&Configuration::GSK, 2980000, 2980000, {}},
      {&Configuration::GSK, 1699999, 2170000, kGskErrors},
      {&Configuration::GSK, 2980001, 2170000, kGskErrors},
      {&Configuration::GFID, 541000, 541000, {}},
      {&Configuration::GFID, 2814000, 2814000, {}},
      {&Configuration::GFID, 540999, 2130000, kGfidErrors},
      {&Configuration::GFID, 2814001, 2130000, kGfidErrors},
      {&Configuration::TINT, 1, 1, {}},
      {&Configuration::TINT, 4095, 4095, {}},
      {&Configuration::TINT, 0, 623, kTintErrors},
      {&Configuration::TINT, 4096, 623, kTintErrors},
      {&Configuration::FREQ, 25, 25, {}},
      {&Configuration::FREQ, 50, 50, {}},
      {&Configuration::FREQ, 30, 50, kFreqErrors},
      {&Configuration::FREQ, -50, 50, kFreqErrors},
  };
  inInitialisedProcess([&] {
    ConfigurationManager manager;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE("case " + std::to_string(i));
      Configuration c = validConfiguration();
      // The pointer to member chooses which of the four fields the case sets.
      c.*cases[i].member = cases[i].value;
      Configuration want = c;
      want.*cases[i].member = cases[i].after;
      LogTail log;
      // validate returns true exactly when it logs no error.
      EXPECT_EQ(cases[i].errors.empty(), manager.validate(c));
      expectSame(c, want);
      EXPECT_EQ(cases[i].errors, log.errors());
    }

    // All four at once: every check runs, in order.
    Configuration c;
    LogTail log;
    // A default Configuration trips the four value checks and the GSK, GFID and TINT range checks;
    // the errors come in that order, none stopping the checks after it.
    EXPECT_FALSE(manager.validate(c));
    EXPECT_EQ(concat({kGskErrors, kGfidErrors, kTintErrors, kFreqErrors, kZeroRangeErrors}),
              log.errors());
  });
}

// The Expert tab takes its ranges from the file: a range past the camera's limits is narrowed
// to them, one turned round or wholly outside them is replaced by the default range.
TEST(ConfigurationFileTest, ValidationKeepsTheExpertRangesWithinTheCameraLimits) {
  struct Case {
    int Configuration::*minimum;
    int Configuration::*maximum;
    int from, to;
    int wantFrom, wantTo;
    std::string error;  // empty: the range stands
  };
  // A range inside the limits stands, even a single point; one reaching past a limit is clamped on
  // that side only; min above max is turned round and reset; one lying wholly beyond the limits is
  // reset. The GMS limits run up to 2147483647, so 0 to 5000000 stands, yet a turned-round GMS
  // range resets to 0 to 4095.
  const std::vector<Case> cases = {
      {&Configuration::minGSK, &Configuration::maxGSK, 1800000, 2500000, 1800000, 2500000, ""},
      {&Configuration::minGSK, &Configuration::maxGSK, 2000000, 2000000, 2000000, 2000000, ""},
      {&Configuration::minGSK, &Configuration::maxGSK, 0, 2147483647, 1700000, 2980000,
       "Range of GSK minGSK=0 maxGSK=2147483647 goes past the camera's limits 1700000 to "
       "2980000: narrowed to 1700000 to 2980000"},
      {&Configuration::minGSK, &Configuration::maxGSK, 2000000, 3000000, 2000000, 2980000,
       "Range of GSK minGSK=2000000 maxGSK=3000000 goes past the camera's limits 1700000 to "
       "2980000: narrowed to 2000000 to 2980000"},
      {&Configuration::minGSK, &Configuration::maxGSK, 2980000, 1700000, 1700000, 2980000,
       "Range of GSK minGSK=2980000 maxGSK=1700000 is turned round: set to 1700000 to 2980000"},
      {&Configuration::minGSK, &Configuration::maxGSK, 3000000, 4000000, 1700000, 2980000,
       "Range of GSK minGSK=3000000 maxGSK=4000000 lies outside the camera's limits 1700000 to "
       "2980000: set to 1700000 to 2980000"},
      {&Configuration::minGFID, &Configuration::maxGFID, -5, 600000, 541000, 600000,
       "Range of GFID minGFID=-5 maxGFID=600000 goes past the camera's limits 541000 to "
       "2814000: narrowed to 541000 to 600000"},
      {&Configuration::minTINT, &Configuration::maxTINT, 1, 100000, 1, 4095,
       "Range of TINT minTINT=1 maxTINT=100000 goes past the camera's limits 1 to 4095: "
       "narrowed to 1 to 4095"},
      {&Configuration::minTINT, &Configuration::maxTINT, 0, 4095, 1, 4095,
       "Range of TINT minTINT=0 maxTINT=4095 goes past the camera's limits 1 to 4095: narrowed "
       "to 1 to 4095"},
      {&Configuration::minGMS, &Configuration::maxGMS, 0, 5000000, 0, 5000000, ""},
      {&Configuration::minGMS, &Configuration::maxGMS, 4000, 100, 0, 4095,
       "Range of GMS minGMS=4000 maxGMS=100 is turned round: set to 0 to 4095"},
      {&Configuration::minGMS, &Configuration::maxGMS, -1, 100, 0, 100,
       "Range of GMS minGMS=-1 maxGMS=100 goes past the camera's limits 0 to 2147483647: "
       "narrowed to 0 to 100"},
  };
  inInitialisedProcess([&] {
    ConfigurationManager manager;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE("case " + std::to_string(i));
      Configuration c = validConfiguration();
      c.*cases[i].minimum = cases[i].from;
      c.*cases[i].maximum = cases[i].to;
      Configuration want = c;
      want.*cases[i].minimum = cases[i].wantFrom;
      want.*cases[i].maximum = cases[i].wantTo;
      LogTail log;
      // Any change to the range makes validate return false with exactly one error.
      EXPECT_EQ(cases[i].error.empty(), manager.validate(c));
      expectSame(c, want);
      EXPECT_EQ(cases[i].error.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{cases[i].error},
                log.errors());
    }
  });
}

TEST(ConfigurationFileTest, AFileThatDoesNotParseIsNeitherReadNorRewritten) {
  inInitialisedProcess([] {
    const std::string broken = "[CAMERA]\nnbLignes=480\nthis line has no equals sign\n";
    writeFile(kIni, broken);
    // The expected message ends with the file's full path followed directly by 3, the line with no
    // equals sign.
    const std::string error =
        "'=' character not found in line " + (fs::current_path() / kIni).string() + "3";
    LogTail log;
    ConfigurationManager reader;
    // The parse fails as a whole, so not even nbLignes=480 ahead of the bad line is read.
    reader.load();
    EXPECT_EQ(0, reader.getConfiguration()->nbLignes);
    ConfigurationManager writer;
    writer.getConfiguration()->nbLignes = 240;
    // A manager that never loaded still reads the file first and will not rewrite one that does
    // not parse.
    writer.save(*writer.getConfiguration());
    EXPECT_EQ(broken, readFile(kIni));
    // The parse error is logged twice, once by the load and once by the save.
    EXPECT_EQ((std::vector<std::string>{error, error}), log.errors());
  });
}

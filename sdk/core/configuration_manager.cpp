#include "core/configuration_manager.h"

#include <algorithm>
#include <boost/property_tree/ini_parser.hpp>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/file_replacement.h"
#include "core/ini_text_update.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/vantorix_exception.h"

namespace vantorix_sdk {

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

const char* const kFileName = "configuration.ini";

[[noreturn]] void failKey(const char* what, const std::string& key, const std::exception& e) {
  const std::string message = std::string(what) + key;
  SDKLogger(error).GetILogger() << message << " " << e.what();
  throw vantorix_exception(message.c_str());
}

// Shortest text that reads back to the same value, independent of the global locale, so a
// saved file stays readable and values survive a save and a load unchanged.
template <typename F>
std::string realText(F value) {
  std::string text;
  for (int precision : {std::numeric_limits<F>::digits10, std::numeric_limits<F>::max_digits10}) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    text = out.str();
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    F back{};
    if ((in >> back) && back == value) break;
  }
  return text;
}

// The stream reads "-1" as 4294967295 without a complaint (and "-4294967295" as 1): a
// negative number is refused with the property tree's own error, as any text that does not
// convert.
template <typename T>
T unsignedValue(const pt::ptree& node) {
  if (node.data().find('-') != std::string::npos) {
    throw pt::ptree_bad_data(
        std::string("conversion of data to type \"") + typeid(T).name() + "\" failed", node.data());
  }
  return node.get_value<T>();
}

// Steps shared by the load and the save: locate the file and check that its folder exists.
// Returns false when there is nothing to read or write; filePath is the file's path whenever
// its folder could be named.
bool locateFile(std::string& filePath) {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  const fs::path full = dir / kFileName;
  dir = full.parent_path();
  filePath = full.string();
  if (ec || !fs::is_directory(dir, ec)) {
    SDKLogger(info).GetILogger() << "dir does not exist " << dir.string();
    return false;
  }
  SDKLogger(trace).GetILogger() << "Reading " << kFileName << " file from " << dir.string();
  SDKLogger(info).GetILogger() << "dir exist : OK : " << dir.string();
  return fs::exists(full, ec);
}

// The file's bytes as they stand.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw pt::ini_parser_error("cannot open file", path, 0);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw pt::ini_parser_error("read error", path, 0);
  return text.str();
}

// Parses the text as the INI reader parses the file. Some editors start a UTF-8 file with a
// byte-order mark: it is read as nothing, where the reader would take it for a key.
void parseIni(const std::string& text, const std::string& path, pt::ptree& tree) {
  static const std::string byteOrderMark = "\xEF\xBB\xBF";
  const bool marked = text.compare(0, byteOrderMark.size(), byteOrderMark) == 0;
  std::istringstream in(marked ? text.substr(byteOrderMark.size()) : text);
  try {
    pt::read_ini(in, tree);
  } catch (const pt::ini_parser_error& e) {
    throw pt::ini_parser_error(e.message(), path, e.line());
  }
}

// One place for the failure texts of the load and the save. False when the body failed; then
// `reason`, when not null, receives the cause in a few words.
template <typename Body>
bool guarded(std::string* reason, Body body) {
  std::string cause;
  try {
    body();
    return true;
  } catch (const pt::ini_parser_error& e) {
    std::string text = e.message() + " " + e.filename();
    if (e.line() != 0) text += std::to_string(e.line());
    SDKLogger(error).GetILogger() << text;
    cause = e.line() != 0 ? "line " + std::to_string(e.line()) + ": " + e.message() : e.message();
  } catch (const pt::ptree_error& e) {
    SDKLogger(error).GetILogger() << e.what();
    cause = e.what();
  } catch (const std::ios_base::failure&) {
    SDKLogger(error).GetILogger() << "Exception opening/writing file";
    cause = "cannot open or write the file";
  } catch (const std::exception& e) {
    SDKLogger(error).GetILogger() << e.what();
    cause = e.what();
  }
  if (reason != nullptr) *reason = cause;
  return false;
}

// What a key of each type must hold, in the words of the line that reports a failed load.
template <typename T>
const char* expectedText() {
  if constexpr (std::is_same_v<T, int>) return "a whole number from -2147483648 to 2147483647";
  if constexpr (std::is_same_v<T, unsigned int>) return "a whole number from 0 to 4294967295";
  if constexpr (std::is_same_v<T, unsigned char>) return "a whole number from 0 to 255";
  if constexpr (std::is_same_v<T, bool>) return "true, false, 1 or 0";
  if constexpr (std::is_floating_point_v<T>) return "a number";
  return "text";
}

// Reads keys through the typed readers and remembers the last one asked for, so that a load
// that stops can name it.
struct KeyReader {
  const pt::ptree& tree;
  const char* key = nullptr;
  const char* expected = "";

  template <typename T>
  T value(const char* path) {
    key = path;
    expected = expectedText<T>();
    return ConfigurationManager::readValue<T>(tree, path);
  }
};

// The one line that tells the user why the load stopped: the file, the key or line, the reason.
std::string loadErrorLine(const std::string& filePath, const KeyReader& read,
                          const std::string& reason) {
  const std::string head = "Configuration not loaded: " + filePath;
  if (read.key == nullptr) return head + ", " + reason;
  const auto node = read.tree.get_child_optional(read.key);
  if (!node) return head + ", key " + read.key + " is missing";
  // A whole line of junk would drown the message.
  constexpr std::size_t kShown = 40;
  std::string shown = node->data();
  if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
  return head + ", key " + read.key + ": \"" + shown + "\" is not " + read.expected;
}

// Whether the file's text for `key` already reads as `value`: then the save leaves its line.
template <typename T>
bool fileHolds(const pt::ptree& tree, const std::string& key, const T& value) {
  const auto node = tree.get_child_optional(key);
  if (!node) return false;
  try {
    if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned int>) {
      return unsignedValue<T>(*node) == value;
    } else {
      return node->get_value<T>() == value;
    }
  } catch (const pt::ptree_error&) {
    return false;
  }
}

// One range of the Expert tab: its members, the camera's limits for the values it bounds and
// the range that replaces one turned round.
struct ExpertRange {
  const char* name;
  int Configuration::*minimum;
  int Configuration::*maximum;
  int lowest;
  int highest;
  int defaultMinimum;
  int defaultMaximum;
};

// The limits are those the validation enforces for GSK, GFID and TINT; GMS goes to the camera
// as an unsigned value, and its default range is the shipped file's.
const ExpertRange kExpertRanges[] = {
    {"GSK", &Configuration::minGSK, &Configuration::maxGSK, 1700000, 2980000, 1700000, 2980000},
    {"GFID", &Configuration::minGFID, &Configuration::maxGFID, 541000, 2814000, 541000, 2814000},
    {"GMS", &Configuration::minGMS, &Configuration::maxGMS, 0, std::numeric_limits<int>::max(), 0,
     4095},
    {"TINT", &Configuration::minTINT, &Configuration::maxTINT, 1, 4095, 1, 4095},
};

// False, with one error record, when the range had to be narrowed or replaced.
bool validRange(Configuration& c, const ExpertRange& r) {
  int& minimum = c.*r.minimum;
  int& maximum = c.*r.maximum;
  const std::string name = r.name;
  const std::string given = "Range of " + name + " min" + name + "=" + std::to_string(minimum) +
                            " max" + name + "=" + std::to_string(maximum);
  const std::string limits = std::to_string(r.lowest) + " to " + std::to_string(r.highest);
  std::string outcome;
  if (minimum > maximum) {
    minimum = r.defaultMinimum;
    maximum = r.defaultMaximum;
    outcome = given + " is turned round: set to ";
  } else if (maximum < r.lowest || minimum > r.highest) {
    minimum = r.defaultMinimum;
    maximum = r.defaultMaximum;
    outcome = given + " lies outside the camera's limits " + limits + ": set to ";
  } else if (minimum < r.lowest || maximum > r.highest) {
    minimum = std::max(minimum, r.lowest);
    maximum = std::min(maximum, r.highest);
    outcome = given + " goes past the camera's limits " + limits + ": narrowed to ";
  } else {
    return true;
  }
  SDKLogger(error).GetILogger() << outcome + std::to_string(minimum) + " to " +
                                       std::to_string(maximum);
  return false;
}

}  // namespace

template <>
unsigned char ConfigurationManager::readValue<unsigned char>(const pt::ptree& tree,
                                                             const std::string& key) {
  try {
    return unsignedValue<unsigned char>(tree.get_child(key));
  } catch (const pt::ptree_error& e) {
    failKey("Unable to read key ", key, e);
  }
}

template <>
unsigned int ConfigurationManager::readValue<unsigned int>(const pt::ptree& tree,
                                                           const std::string& key) {
  return unsignedValue<unsigned int>(tree.get_child(key));
}

template <>
std::string ConfigurationManager::readValue<std::string>(const pt::ptree& tree,
                                                         const std::string& key) {
  try {
    return tree.get<std::string>(key);
  } catch (const pt::ptree_error& e) {
    failKey("Unable to read key ", key, e);
  }
}

template <>
bool ConfigurationManager::writeValue<unsigned char>(pt::ptree& tree, const std::string& key,
                                                     const unsigned char& value) {
  try {
    tree.put(key, value);
  } catch (const pt::ptree_error& e) {
    failKey("Unable to write key ", key, e);
  }
  return true;
}

template <>
bool ConfigurationManager::writeValue<std::string>(pt::ptree& tree, const std::string& key,
                                                   const std::string& value) {
  try {
    tree.put(key, value);
  } catch (const pt::ptree_error& e) {
    failKey("Unable to write key ", key, e);
  }
  return true;
}

template <>
bool ConfigurationManager::writeValue<float>(pt::ptree& tree, const std::string& key,
                                             const float& value) {
  tree.put(key, realText(value));
  return true;
}

template <>
bool ConfigurationManager::writeValue<double>(pt::ptree& tree, const std::string& key,
                                              const double& value) {
  tree.put(key, realText(value));
  return true;
}

ConfigurationManager::ConfigurationManager() : _configuration(new Configuration()) {}

ConfigurationManager::~ConfigurationManager() {
  delete _configuration;
  _configuration = nullptr;
}

Configuration* ConfigurationManager::getConfiguration() {
  return _configuration;
}

int ConfigurationManager::load() {
  _lastLoadFailed = false;
  Configuration& c = *_configuration;
  c.loadError.clear();
  std::string filePath;
  if (!locateFile(filePath)) {
    c.loadError = "Configuration not loaded: " + filePath + " not found";
    return 0;
  }

  pt::ptree tree;
  KeyReader read{tree};
  std::string reason;
  _lastLoadFailed = !guarded(&reason, [&] {
    parseIni(fileText(filePath), filePath, tree);

    // Members are assigned as they are read: a failing key leaves it and the later ones as
    // they were.
    c.nbLignes = read.value<int>("CAMERA.nbLignes");
    c.nbColonnes = read.value<int>("CAMERA.nbColonnes");
    c.offsetX = read.value<int>("CAMERA.offsetX");
    c.offsetY = read.value<int>("CAMERA.offsetY");
    c.GSK = read.value<int>("CAMERA.GSK");
    c.GFID = read.value<int>("CAMERA.GFID");
    c.GMS = read.value<int>("CAMERA.GMS");
    c.TINT = read.value<int>("CAMERA.TINT");
    c.FLIPH = read.value<bool>("CAMERA.FLIPH") ? 1 : 0;
    c.FLIPV = read.value<bool>("CAMERA.FLIPV") ? 1 : 0;
    c.FREQ = read.value<int>("CAMERA.FREQ");
    c.NUCOffset = read.value<std::string>("CAMERA.NUCOffset");
    c.NUCgain = read.value<std::string>("CAMERA.NUCgain");
    c.BPRTable = read.value<std::string>("CAMERA.BPRTable");

    c.pixelFormat = read.value<std::string>("CONFIGURATION.pixelFormat");
    c.minGSK = read.value<int>("CONFIGURATION.minGSK");
    c.maxGSK = read.value<int>("CONFIGURATION.maxGSK");
    c.minGFID = read.value<int>("CONFIGURATION.minGFID");
    c.maxGFID = read.value<int>("CONFIGURATION.maxGFID");
    c.minGMS = read.value<int>("CONFIGURATION.minGMS");
    c.maxGMS = read.value<int>("CONFIGURATION.maxGMS");
    c.minTINT = read.value<int>("CONFIGURATION.minTINT");
    c.maxTINT = read.value<int>("CONFIGURATION.maxTINT");
    c.nbFramesNuc = read.value<int>("CONFIGURATION.nbFramesNuc");
    c.windowSize = read.value<int>("CONFIGURATION.windowSize");
    c.thresholdWindow = read.value<int>("CONFIGURATION.thresholdWindow");
    c.minDDL = read.value<int>("CONFIGURATION.minDDL");
    c.maxDDL = read.value<int>("CONFIGURATION.maxDDL");
    c.thresholdOutOfNoise = read.value<int>("CONFIGURATION.thresholdOutOfNoise");
    c.path = read.value<std::string>("CONFIGURATION.path");
    c.testPattern = read.value<std::string>("CONFIGURATION.testPattern");
    c.acquisitionMode = read.value<std::string>("CONFIGURATION.acquisitionMode");
    c.portType = read.value<std::string>("CONFIGURATION.portType");
    c.uartName = read.value<std::string>("CONFIGURATION.uartName");
    c.gammaDefault = read.value<double>("CONFIGURATION.gammaDefault");
    c.clheDefault = read.value<double>("CONFIGURATION.clheDefault");
    c.sharpeningDefault = read.value<double>("CONFIGURATION.sharpeningDefault");
    c.GFIDDefault = read.value<int>("CONFIGURATION.GFIDDefault");
    c.GSKDefault = read.value<int>("CONFIGURATION.GSKDefault");
    c.TINTDefault = read.value<int>("CONFIGURATION.TINTDefault");
    c.GMSDefault = read.value<int>("CONFIGURATION.GMSDefault");
    c.BPRControlD = read.value<bool>("CONFIGURATION.BPRControlD");
    c.offsetControlD = read.value<bool>("CONFIGURATION.offsetControlD");
    c.gainControlD = read.value<bool>("CONFIGURATION.gainControlD");
    c.roiX1Default = read.value<double>("CONFIGURATION.roiX1Default");
    c.roiY1Default = read.value<double>("CONFIGURATION.roiY1Default");
    c.roiX2Default = read.value<double>("CONFIGURATION.roiX2Default");
    c.roiY2Default = read.value<double>("CONFIGURATION.roiY2Default");
    c.roi0ExcEnable = read.value<bool>("CONFIGURATION.roi0ExcEnable");
    c.roi0ExcX1D = read.value<double>("CONFIGURATION.roi0ExcX1D");
    c.roi0ExcX2D = read.value<double>("CONFIGURATION.roi0ExcX2D");
    c.roi0ExcY1D = read.value<double>("CONFIGURATION.roi0ExcY1D");
    c.roi0ExcY2D = read.value<double>("CONFIGURATION.roi0ExcY2D");
    c.roi1IncEnable = read.value<bool>("CONFIGURATION.roi1IncEnable");
    c.roi1IncX1D = read.value<double>("CONFIGURATION.roi1IncX1D");
    c.roi1IncX2D = read.value<double>("CONFIGURATION.roi1IncX2D");
    c.roi1IncY1D = read.value<double>("CONFIGURATION.roi1IncY1D");
    c.roi1IncY2D = read.value<double>("CONFIGURATION.roi1IncY2D");
    c.roi1ExcEnable = read.value<bool>("CONFIGURATION.roi1ExcEnable");
    c.roi1ExcX1D = read.value<double>("CONFIGURATION.roi1ExcX1D");
    c.roi1ExcX2D = read.value<double>("CONFIGURATION.roi1ExcX2D");
    c.roi1ExcY1D = read.value<double>("CONFIGURATION.roi1ExcY1D");
    c.roi1ExcY2D = read.value<double>("CONFIGURATION.roi1ExcY2D");
    c.temporalFilter = read.value<unsigned char>("CONFIGURATION.temporalFilter");
    c.blackAhcLim = read.value<unsigned char>("CONFIGURATION.blackAhcLim");
    c.whiteAhcLim = read.value<unsigned char>("CONFIGURATION.whiteAhcLim");
    c.lutColor = read.value<unsigned char>("CONFIGURATION.lutColor");
    c.zoomFactorD = read.value<float>("CONFIGURATION.zoomFactorD");
    c.zoomMethodD = read.value<unsigned char>("CONFIGURATION.zoomMethodD");
    c.zoomXCenterD = read.value<unsigned int>("CONFIGURATION.zoomXCenterD");
    c.zoomYCenterD = read.value<unsigned int>("CONFIGURATION.zoomYCenterD");
    c.zoomXres = read.value<unsigned int>("CONFIGURATION.zoomXres");
    c.zoomYres = read.value<unsigned int>("CONFIGURATION.zoomYres");
    c.polarityDefault = read.value<bool>("CONFIGURATION.polarityDefault");
    c.FlipH = read.value<bool>("CONFIGURATION.FlipH");
    c.FlipV = read.value<bool>("CONFIGURATION.FlipV");
    c.VignettingCor = read.value<bool>("CONFIGURATION.VignettingCor");
    c.ColumnCor = read.value<bool>("CONFIGURATION.ColumnCor");
    c.FrameRate = read.value<unsigned char>("CONFIGURATION.FrameRate");
    c.EdgeFilter = read.value<unsigned char>("CONFIGURATION.EdgeFilter");
    c.EdgeGain = read.value<unsigned int>("CONFIGURATION.EdgeGain");
    c.EdgeTH1 = read.value<unsigned int>("CONFIGURATION.EdgeTH1");
    c.EdgeTH2 = read.value<unsigned int>("CONFIGURATION.EdgeTH2");
    c.VideoOutput = read.value<unsigned char>("CONFIGURATION.VideoOutput");
    c.SDIOutput = read.value<bool>("CONFIGURATION.SDIOutput");
    c.ParaOutput = read.value<bool>("CONFIGURATION.ParaOutput");
    c.MIPIOutput = read.value<bool>("CONFIGURATION.MIPIOutput");
    c.TestPatternD = read.value<bool>("CONFIGURATION.TestPatternD");
    c.expertTabEnable = read.value<bool>("CONFIGURATION.expertTabEnable");

    c.bulkSelector = read.value<std::string>("PORT.bulkSelector");
    c.bulkMode = read.value<std::string>("PORT.bulkMode");
    c.bulkBaudRate = read.value<int>("PORT.bulkBaudRate");
    c.bulkBaudRateFactor = read.value<int>("PORT.bulkBaudRateFactor");
    c.bulkNumOfStopBits = read.value<std::string>("PORT.bulkNumOfStopBits");
    c.bulkParity = read.value<std::string>("PORT.bulkParity");

    SDKLogger(trace).GetILogger() << "Configuration OK";
  });
  if (_lastLoadFailed) c.loadError = loadErrorLine(filePath, read, reason);
  return 0;
}

bool ConfigurationManager::save(Configuration& c) {
  std::string filePath;
  if (!locateFile(filePath)) return false;
  // After a load that stopped at a key, the later members were never read from the file:
  // writing them would replace the user's settings with stale values.
  if (_lastLoadFailed) {
    SDKLogger(error).GetILogger() << "Configuration not saved: the last reading of " << kFileName
                                  << " stopped at an error";
    return false;
  }

  return guarded(nullptr, [&] {
    const std::string original = fileText(filePath);
    pt::ptree tree;
    parseIni(original, filePath, tree);

    // Only the values that differ from the file's are written, each on its own line: the
    // user's comments, blank lines, line ends and order stay, and a file that already holds
    // every value is not written at all.
    std::vector<IniValue> changed;
    pt::ptree written;
    auto put = [&](const std::string& key, const auto& value) {
      if (fileHolds(tree, key, value)) return;
      writeValue(written, key, value);
      const std::size_t dot = key.find('.');
      changed.push_back({key.substr(0, dot), key.substr(dot + 1), written.get<std::string>(key)});
    };

    // GSK, GFID, GMS, TINT, FLIPH, FLIPV, FREQ and the four expert defaults are never written:
    // the file keeps its own text for them.
    put("CAMERA.nbLignes", c.nbLignes);
    put("CAMERA.nbColonnes", c.nbColonnes);
    put("CAMERA.offsetX", c.offsetX);
    put("CAMERA.offsetY", c.offsetY);
    put("CAMERA.NUCOffset", c.NUCOffset);
    put("CAMERA.NUCgain", c.NUCgain);
    put("CAMERA.BPRTable", c.BPRTable);

    put("CONFIGURATION.pixelFormat", c.pixelFormat);
    put("CONFIGURATION.minGSK", c.minGSK);
    put("CONFIGURATION.maxGSK", c.maxGSK);
    put("CONFIGURATION.minGFID", c.minGFID);
    put("CONFIGURATION.maxGFID", c.maxGFID);
    put("CONFIGURATION.minTINT", c.minTINT);
    put("CONFIGURATION.maxTINT", c.maxTINT);
    put("CONFIGURATION.minGMS", c.minGMS);
    put("CONFIGURATION.maxGMS", c.maxGMS);
    put("CONFIGURATION.nbFramesNuc", c.nbFramesNuc);
    put("CONFIGURATION.windowSize", c.windowSize);
    put("CONFIGURATION.thresholdWindow", c.thresholdWindow);
    put("CONFIGURATION.minDDL", c.minDDL);
    put("CONFIGURATION.maxDDL", c.maxDDL);
    put("CONFIGURATION.thresholdOutOfNoise", c.thresholdOutOfNoise);
    put("CONFIGURATION.BPRControlD", c.BPRControlD);
    put("CONFIGURATION.offsetControlD", c.offsetControlD);
    put("CONFIGURATION.gainControlD", c.gainControlD);
    put("CONFIGURATION.path", c.path);
    put("CONFIGURATION.testPattern", c.testPattern);
    put("CONFIGURATION.acquisitionMode", c.acquisitionMode);
    put("CONFIGURATION.portType", c.portType);
    put("CONFIGURATION.uartName", c.uartName);
    put("CONFIGURATION.gammaDefault", c.gammaDefault);
    put("CONFIGURATION.clheDefault", c.clheDefault);
    put("CONFIGURATION.sharpeningDefault", c.sharpeningDefault);
    put("CONFIGURATION.roiX1Default", c.roiX1Default);
    put("CONFIGURATION.roiY1Default", c.roiY1Default);
    put("CONFIGURATION.roiX2Default", c.roiX2Default);
    put("CONFIGURATION.roiY2Default", c.roiY2Default);
    put("CONFIGURATION.lutColor", c.lutColor);
    put("CONFIGURATION.zoomFactorD", c.zoomFactorD);
    put("CONFIGURATION.zoomMethodD", c.zoomMethodD);
    put("CONFIGURATION.zoomXCenterD", c.zoomXCenterD);
    put("CONFIGURATION.zoomYCenterD", c.zoomYCenterD);
    put("CONFIGURATION.FlipH", c.FlipH);
    put("CONFIGURATION.FlipV", c.FlipV);
    put("CONFIGURATION.zoomXres", c.zoomXres);
    put("CONFIGURATION.zoomYres", c.zoomYres);
    put("CONFIGURATION.polarityDefault", c.polarityDefault);
    put("CONFIGURATION.expertTabEnable", c.expertTabEnable);
    put("CONFIGURATION.VignettingCor", c.VignettingCor);
    put("CONFIGURATION.ColumnCor", c.ColumnCor);
    put("CONFIGURATION.FrameRate", c.FrameRate);
    put("CONFIGURATION.EdgeFilter", c.EdgeFilter);
    put("CONFIGURATION.EdgeGain", c.EdgeGain);
    put("CONFIGURATION.EdgeTH1", c.EdgeTH1);
    put("CONFIGURATION.EdgeTH2", c.EdgeTH2);
    put("CONFIGURATION.VideoOutput", c.VideoOutput);
    put("CONFIGURATION.SDIOutput", c.SDIOutput);
    put("CONFIGURATION.ParaOutput", c.ParaOutput);
    put("CONFIGURATION.MIPIOutput", c.MIPIOutput);
    put("CONFIGURATION.TestPatternD", c.TestPatternD);
    put("CONFIGURATION.roi0ExcEnable", c.roi0ExcEnable);
    put("CONFIGURATION.roi0ExcX1D", c.roi0ExcX1D);
    put("CONFIGURATION.roi0ExcX2D", c.roi0ExcX2D);
    put("CONFIGURATION.roi0ExcY1D", c.roi0ExcY1D);
    put("CONFIGURATION.roi0ExcY2D", c.roi0ExcY2D);
    put("CONFIGURATION.roi1IncEnable", c.roi1IncEnable);
    put("CONFIGURATION.roi1IncX1D", c.roi1IncX1D);
    put("CONFIGURATION.roi1IncX2D", c.roi1IncX2D);
    put("CONFIGURATION.roi1IncY1D", c.roi1IncY1D);
    put("CONFIGURATION.roi1IncY2D", c.roi1IncY2D);
    put("CONFIGURATION.roi1ExcEnable", c.roi1ExcEnable);
    put("CONFIGURATION.roi1ExcX1D", c.roi1ExcX1D);
    put("CONFIGURATION.roi1ExcX2D", c.roi1ExcX2D);
    put("CONFIGURATION.roi1ExcY1D", c.roi1ExcY1D);
    put("CONFIGURATION.roi1ExcY2D", c.roi1ExcY2D);
    put("CONFIGURATION.temporalFilter", c.temporalFilter);
    put("CONFIGURATION.blackAhcLim", c.blackAhcLim);
    put("CONFIGURATION.whiteAhcLim", c.whiteAhcLim);

    put("PORT.bulkSelector", c.bulkSelector);
    put("PORT.bulkMode", c.bulkMode);
    put("PORT.bulkBaudRate", c.bulkBaudRate);
    put("PORT.bulkBaudRateFactor", c.bulkBaudRateFactor);
    put("PORT.bulkNumOfStopBits", c.bulkNumOfStopBits);
    put("PORT.bulkParity", c.bulkParity);

    // The whole text is formed before the file is opened, and a failed write is reported
    // instead of passing for a good one; the file is replaced only once the new text is
    // wholly written, so a full disk leaves the earlier file as it was. Binary, as the text
    // carries the file's own line ends.
    if (!changed.empty()) {
      const std::string text = updateIniText(original, changed);
      FileReplacement file(filePath, std::ios::binary);
      if (!file.isOpen()) throw std::ios_base::failure("configuration file not writable");
      file.stream() << text;
      if (!file.commit()) throw std::ios_base::failure("configuration file not written");
    }

    SDKLogger(trace).GetILogger() << "Configuration OK";
  });
}

bool ConfigurationManager::validate(Configuration& c) {
  bool valid = true;
  if (c.GSK < 1700000 || c.GSK > 2980000) {
    SDKLogger(error).GetILogger() << "Allowed GSK value between 1 700 000 to 2 980 000 (unit in "
                                     "micro-Volt) = 1.7V to 2.98V";
    SDKLogger(error).GetILogger() << "Set Current GSK Value to 2 170 000 uV";
    c.GSK = 2170000;
    valid = false;
  }
  if (c.GFID < 541000 || c.GFID > 2814000) {
    SDKLogger(error).GetILogger() << "Allowed GFID value between 541 000 to 2 814 000 (unit in "
                                     "micro-Volt) = 0.541V to 2.814V";
    SDKLogger(error).GetILogger() << "Set Current GFID Value to 2 130 000 uV";
    c.GFID = 2130000;
    valid = false;
  }
  if (c.TINT < 1 || c.TINT > 4095) {
    SDKLogger(error).GetILogger() << "Allowed TINT value between 1 to 4095 ";
    SDKLogger(error).GetILogger() << "Set Current TINT Value to 623";
    c.TINT = 623;
    valid = false;
  }
  if (c.FREQ != 25 && c.FREQ != 50) {
    SDKLogger(error).GetILogger() << "Allowed Image Frequency 25 or 50";
    SDKLogger(error).GetILogger() << "Set Current Image Frequency to 50";
    c.FREQ = 50;
    valid = false;
  }
  // The Expert tab takes its ranges from these: they must not lead it past the camera's limits.
  for (const ExpertRange& range : kExpertRanges) {
    if (!validRange(c, range)) valid = false;
  }
  return valid;
}

}  // namespace vantorix_sdk

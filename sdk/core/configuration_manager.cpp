#include "core/configuration_manager.h"

#include <boost/property_tree/ini_parser.hpp>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>
#include <typeinfo>

#include "core/file_replacement.h"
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
// Returns false when there is nothing to read or write.
bool locateFile(std::string& filePath) {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  const fs::path full = dir / kFileName;
  dir = full.parent_path();
  if (ec || !fs::is_directory(dir, ec)) {
    SDKLogger(info).GetILogger() << "dir does not exist " << dir.string();
    return false;
  }
  SDKLogger(trace).GetILogger() << "Reading " << kFileName << " file from " << dir.string();
  SDKLogger(info).GetILogger() << "dir exist : OK : " << dir.string();
  if (!fs::exists(full, ec)) return false;
  filePath = full.string();
  return true;
}

// One place for the failure texts of the load and the save. False when the body failed.
template <typename Body>
bool guarded(Body body) {
  try {
    body();
    return true;
  } catch (const pt::ini_parser_error& e) {
    std::string text = e.message() + " " + e.filename();
    if (e.line() != 0) text += std::to_string(e.line());
    SDKLogger(error).GetILogger() << text;
  } catch (const pt::ptree_error& e) {
    SDKLogger(error).GetILogger() << e.what();
  } catch (const std::ios_base::failure&) {
    SDKLogger(error).GetILogger() << "Exception opening/writing file";
  } catch (const std::exception& e) {
    SDKLogger(error).GetILogger() << e.what();
  }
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
  std::string filePath;
  if (!locateFile(filePath)) return 0;

  Configuration& c = *_configuration;
  _lastLoadFailed = !guarded([&] {
    pt::ptree tree;
    pt::read_ini(filePath, tree);

    // Members are assigned as they are read: a failing key leaves it and the later ones as
    // they were.
    c.nbLignes = readValue<int>(tree, "CAMERA.nbLignes");
    c.nbColonnes = readValue<int>(tree, "CAMERA.nbColonnes");
    c.offsetX = readValue<int>(tree, "CAMERA.offsetX");
    c.offsetY = readValue<int>(tree, "CAMERA.offsetY");
    c.GSK = readValue<int>(tree, "CAMERA.GSK");
    c.GFID = readValue<int>(tree, "CAMERA.GFID");
    c.GMS = readValue<int>(tree, "CAMERA.GMS");
    c.TINT = readValue<int>(tree, "CAMERA.TINT");
    c.FLIPH = readValue<bool>(tree, "CAMERA.FLIPH") ? 1 : 0;
    c.FLIPV = readValue<bool>(tree, "CAMERA.FLIPV") ? 1 : 0;
    c.FREQ = readValue<int>(tree, "CAMERA.FREQ");
    c.NUCOffset = readValue<std::string>(tree, "CAMERA.NUCOffset");
    c.NUCgain = readValue<std::string>(tree, "CAMERA.NUCgain");
    c.BPRTable = readValue<std::string>(tree, "CAMERA.BPRTable");

    c.pixelFormat = readValue<std::string>(tree, "CONFIGURATION.pixelFormat");
    c.minGSK = readValue<int>(tree, "CONFIGURATION.minGSK");
    c.maxGSK = readValue<int>(tree, "CONFIGURATION.maxGSK");
    c.minGFID = readValue<int>(tree, "CONFIGURATION.minGFID");
    c.maxGFID = readValue<int>(tree, "CONFIGURATION.maxGFID");
    c.minGMS = readValue<int>(tree, "CONFIGURATION.minGMS");
    c.maxGMS = readValue<int>(tree, "CONFIGURATION.maxGMS");
    c.minTINT = readValue<int>(tree, "CONFIGURATION.minTINT");
    c.maxTINT = readValue<int>(tree, "CONFIGURATION.maxTINT");
    c.nbFramesNuc = readValue<int>(tree, "CONFIGURATION.nbFramesNuc");
    c.windowSize = readValue<int>(tree, "CONFIGURATION.windowSize");
    c.thresholdWindow = readValue<int>(tree, "CONFIGURATION.thresholdWindow");
    c.minDDL = readValue<int>(tree, "CONFIGURATION.minDDL");
    c.maxDDL = readValue<int>(tree, "CONFIGURATION.maxDDL");
    c.thresholdOutOfNoise = readValue<int>(tree, "CONFIGURATION.thresholdOutOfNoise");
    c.path = readValue<std::string>(tree, "CONFIGURATION.path");
    c.testPattern = readValue<std::string>(tree, "CONFIGURATION.testPattern");
    c.acquisitionMode = readValue<std::string>(tree, "CONFIGURATION.acquisitionMode");
    c.portType = readValue<std::string>(tree, "CONFIGURATION.portType");
    c.uartName = readValue<std::string>(tree, "CONFIGURATION.uartName");
    c.gammaDefault = readValue<double>(tree, "CONFIGURATION.gammaDefault");
    c.clheDefault = readValue<double>(tree, "CONFIGURATION.clheDefault");
    c.sharpeningDefault = readValue<double>(tree, "CONFIGURATION.sharpeningDefault");
    c.GFIDDefault = readValue<int>(tree, "CONFIGURATION.GFIDDefault");
    c.GSKDefault = readValue<int>(tree, "CONFIGURATION.GSKDefault");
    c.TINTDefault = readValue<int>(tree, "CONFIGURATION.TINTDefault");
    c.GMSDefault = readValue<int>(tree, "CONFIGURATION.GMSDefault");
    c.BPRControlD = readValue<bool>(tree, "CONFIGURATION.BPRControlD");
    c.offsetControlD = readValue<bool>(tree, "CONFIGURATION.offsetControlD");
    c.gainControlD = readValue<bool>(tree, "CONFIGURATION.gainControlD");
    c.roiX1Default = readValue<double>(tree, "CONFIGURATION.roiX1Default");
    c.roiY1Default = readValue<double>(tree, "CONFIGURATION.roiY1Default");
    c.roiX2Default = readValue<double>(tree, "CONFIGURATION.roiX2Default");
    c.roiY2Default = readValue<double>(tree, "CONFIGURATION.roiY2Default");
    c.roi0ExcEnable = readValue<bool>(tree, "CONFIGURATION.roi0ExcEnable");
    c.roi0ExcX1D = readValue<double>(tree, "CONFIGURATION.roi0ExcX1D");
    c.roi0ExcX2D = readValue<double>(tree, "CONFIGURATION.roi0ExcX2D");
    c.roi0ExcY1D = readValue<double>(tree, "CONFIGURATION.roi0ExcY1D");
    c.roi0ExcY2D = readValue<double>(tree, "CONFIGURATION.roi0ExcY2D");
    c.roi1IncEnable = readValue<bool>(tree, "CONFIGURATION.roi1IncEnable");
    c.roi1IncX1D = readValue<double>(tree, "CONFIGURATION.roi1IncX1D");
    c.roi1IncX2D = readValue<double>(tree, "CONFIGURATION.roi1IncX2D");
    c.roi1IncY1D = readValue<double>(tree, "CONFIGURATION.roi1IncY1D");
    c.roi1IncY2D = readValue<double>(tree, "CONFIGURATION.roi1IncY2D");
    c.roi1ExcEnable = readValue<bool>(tree, "CONFIGURATION.roi1ExcEnable");
    c.roi1ExcX1D = readValue<double>(tree, "CONFIGURATION.roi1ExcX1D");
    c.roi1ExcX2D = readValue<double>(tree, "CONFIGURATION.roi1ExcX2D");
    c.roi1ExcY1D = readValue<double>(tree, "CONFIGURATION.roi1ExcY1D");
    c.roi1ExcY2D = readValue<double>(tree, "CONFIGURATION.roi1ExcY2D");
    c.temporalFilter = readValue<unsigned char>(tree, "CONFIGURATION.temporalFilter");
    c.blackAhcLim = readValue<unsigned char>(tree, "CONFIGURATION.blackAhcLim");
    c.whiteAhcLim = readValue<unsigned char>(tree, "CONFIGURATION.whiteAhcLim");
    c.lutColor = readValue<unsigned char>(tree, "CONFIGURATION.lutColor");
    c.zoomFactorD = readValue<float>(tree, "CONFIGURATION.zoomFactorD");
    c.zoomMethodD = readValue<unsigned char>(tree, "CONFIGURATION.zoomMethodD");
    c.zoomXCenterD = readValue<unsigned int>(tree, "CONFIGURATION.zoomXCenterD");
    c.zoomYCenterD = readValue<unsigned int>(tree, "CONFIGURATION.zoomYCenterD");
    c.zoomXres = readValue<unsigned int>(tree, "CONFIGURATION.zoomXres");
    c.zoomYres = readValue<unsigned int>(tree, "CONFIGURATION.zoomYres");
    c.polarityDefault = readValue<bool>(tree, "CONFIGURATION.polarityDefault");
    c.FlipH = readValue<bool>(tree, "CONFIGURATION.FlipH");
    c.FlipV = readValue<bool>(tree, "CONFIGURATION.FlipV");
    c.VignettingCor = readValue<bool>(tree, "CONFIGURATION.VignettingCor");
    c.ColumnCor = readValue<bool>(tree, "CONFIGURATION.ColumnCor");
    c.FrameRate = readValue<unsigned char>(tree, "CONFIGURATION.FrameRate");
    c.EdgeFilter = readValue<unsigned char>(tree, "CONFIGURATION.EdgeFilter");
    c.EdgeGain = readValue<unsigned int>(tree, "CONFIGURATION.EdgeGain");
    c.EdgeTH1 = readValue<unsigned int>(tree, "CONFIGURATION.EdgeTH1");
    c.EdgeTH2 = readValue<unsigned int>(tree, "CONFIGURATION.EdgeTH2");
    c.VideoOutput = readValue<unsigned char>(tree, "CONFIGURATION.VideoOutput");
    c.SDIOutput = readValue<bool>(tree, "CONFIGURATION.SDIOutput");
    c.ParaOutput = readValue<bool>(tree, "CONFIGURATION.ParaOutput");
    c.MIPIOutput = readValue<bool>(tree, "CONFIGURATION.MIPIOutput");
    c.TestPatternD = readValue<bool>(tree, "CONFIGURATION.TestPatternD");
    c.expertTabEnable = readValue<bool>(tree, "CONFIGURATION.expertTabEnable");

    c.bulkSelector = readValue<std::string>(tree, "PORT.bulkSelector");
    c.bulkMode = readValue<std::string>(tree, "PORT.bulkMode");
    c.bulkBaudRate = readValue<int>(tree, "PORT.bulkBaudRate");
    c.bulkBaudRateFactor = readValue<int>(tree, "PORT.bulkBaudRateFactor");
    c.bulkNumOfStopBits = readValue<std::string>(tree, "PORT.bulkNumOfStopBits");
    c.bulkParity = readValue<std::string>(tree, "PORT.bulkParity");

    SDKLogger(trace).GetILogger() << "Configuration OK";
  });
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

  guarded([&] {
    pt::ptree tree;
    pt::read_ini(filePath, tree);

    // GSK, GFID, GMS, TINT, FLIPH, FLIPV, FREQ and the four expert defaults are never written:
    // the file keeps its own text for them.
    writeValue(tree, "CAMERA.nbLignes", c.nbLignes);
    writeValue(tree, "CAMERA.nbColonnes", c.nbColonnes);
    writeValue(tree, "CAMERA.offsetX", c.offsetX);
    writeValue(tree, "CAMERA.offsetY", c.offsetY);
    writeValue(tree, "CAMERA.NUCOffset", c.NUCOffset);
    writeValue(tree, "CAMERA.NUCgain", c.NUCgain);
    writeValue(tree, "CAMERA.BPRTable", c.BPRTable);

    writeValue(tree, "CONFIGURATION.pixelFormat", c.pixelFormat);
    writeValue(tree, "CONFIGURATION.minGSK", c.minGSK);
    writeValue(tree, "CONFIGURATION.maxGSK", c.maxGSK);
    writeValue(tree, "CONFIGURATION.minGFID", c.minGFID);
    writeValue(tree, "CONFIGURATION.maxGFID", c.maxGFID);
    writeValue(tree, "CONFIGURATION.minTINT", c.minTINT);
    writeValue(tree, "CONFIGURATION.maxTINT", c.maxTINT);
    writeValue(tree, "CONFIGURATION.minGMS", c.minGMS);
    writeValue(tree, "CONFIGURATION.maxGMS", c.maxGMS);
    writeValue(tree, "CONFIGURATION.nbFramesNuc", c.nbFramesNuc);
    writeValue(tree, "CONFIGURATION.windowSize", c.windowSize);
    writeValue(tree, "CONFIGURATION.thresholdWindow", c.thresholdWindow);
    writeValue(tree, "CONFIGURATION.minDDL", c.minDDL);
    writeValue(tree, "CONFIGURATION.maxDDL", c.maxDDL);
    writeValue(tree, "CONFIGURATION.thresholdOutOfNoise", c.thresholdOutOfNoise);
    writeValue(tree, "CONFIGURATION.BPRControlD", c.BPRControlD);
    writeValue(tree, "CONFIGURATION.offsetControlD", c.offsetControlD);
    writeValue(tree, "CONFIGURATION.gainControlD", c.gainControlD);
    writeValue(tree, "CONFIGURATION.path", c.path);
    writeValue(tree, "CONFIGURATION.testPattern", c.testPattern);
    writeValue(tree, "CONFIGURATION.acquisitionMode", c.acquisitionMode);
    writeValue(tree, "CONFIGURATION.portType", c.portType);
    writeValue(tree, "CONFIGURATION.uartName", c.uartName);
    writeValue(tree, "CONFIGURATION.gammaDefault", c.gammaDefault);
    writeValue(tree, "CONFIGURATION.clheDefault", c.clheDefault);
    writeValue(tree, "CONFIGURATION.sharpeningDefault", c.sharpeningDefault);
    writeValue(tree, "CONFIGURATION.roiX1Default", c.roiX1Default);
    writeValue(tree, "CONFIGURATION.roiY1Default", c.roiY1Default);
    writeValue(tree, "CONFIGURATION.roiX2Default", c.roiX2Default);
    writeValue(tree, "CONFIGURATION.roiY2Default", c.roiY2Default);
    writeValue(tree, "CONFIGURATION.lutColor", c.lutColor);
    writeValue(tree, "CONFIGURATION.zoomFactorD", c.zoomFactorD);
    writeValue(tree, "CONFIGURATION.zoomMethodD", c.zoomMethodD);
    writeValue(tree, "CONFIGURATION.zoomXCenterD", c.zoomXCenterD);
    writeValue(tree, "CONFIGURATION.zoomYCenterD", c.zoomYCenterD);
    writeValue(tree, "CONFIGURATION.FlipH", c.FlipH);
    writeValue(tree, "CONFIGURATION.FlipV", c.FlipV);
    writeValue(tree, "CONFIGURATION.zoomXres", c.zoomXres);
    writeValue(tree, "CONFIGURATION.zoomYres", c.zoomYres);
    writeValue(tree, "CONFIGURATION.polarityDefault", c.polarityDefault);
    writeValue(tree, "CONFIGURATION.expertTabEnable", c.expertTabEnable);
    writeValue(tree, "CONFIGURATION.VignettingCor", c.VignettingCor);
    writeValue(tree, "CONFIGURATION.ColumnCor", c.ColumnCor);
    writeValue(tree, "CONFIGURATION.FrameRate", c.FrameRate);
    writeValue(tree, "CONFIGURATION.EdgeFilter", c.EdgeFilter);
    writeValue(tree, "CONFIGURATION.EdgeGain", c.EdgeGain);
    writeValue(tree, "CONFIGURATION.EdgeTH1", c.EdgeTH1);
    writeValue(tree, "CONFIGURATION.EdgeTH2", c.EdgeTH2);
    writeValue(tree, "CONFIGURATION.VideoOutput", c.VideoOutput);
    writeValue(tree, "CONFIGURATION.SDIOutput", c.SDIOutput);
    writeValue(tree, "CONFIGURATION.ParaOutput", c.ParaOutput);
    writeValue(tree, "CONFIGURATION.MIPIOutput", c.MIPIOutput);
    writeValue(tree, "CONFIGURATION.TestPatternD", c.TestPatternD);
    writeValue(tree, "CONFIGURATION.roi0ExcEnable", c.roi0ExcEnable);
    writeValue(tree, "CONFIGURATION.roi0ExcX1D", c.roi0ExcX1D);
    writeValue(tree, "CONFIGURATION.roi0ExcX2D", c.roi0ExcX2D);
    writeValue(tree, "CONFIGURATION.roi0ExcY1D", c.roi0ExcY1D);
    writeValue(tree, "CONFIGURATION.roi0ExcY2D", c.roi0ExcY2D);
    writeValue(tree, "CONFIGURATION.roi1IncEnable", c.roi1IncEnable);
    writeValue(tree, "CONFIGURATION.roi1IncX1D", c.roi1IncX1D);
    writeValue(tree, "CONFIGURATION.roi1IncX2D", c.roi1IncX2D);
    writeValue(tree, "CONFIGURATION.roi1IncY1D", c.roi1IncY1D);
    writeValue(tree, "CONFIGURATION.roi1IncY2D", c.roi1IncY2D);
    writeValue(tree, "CONFIGURATION.roi1ExcEnable", c.roi1ExcEnable);
    writeValue(tree, "CONFIGURATION.roi1ExcX1D", c.roi1ExcX1D);
    writeValue(tree, "CONFIGURATION.roi1ExcX2D", c.roi1ExcX2D);
    writeValue(tree, "CONFIGURATION.roi1ExcY1D", c.roi1ExcY1D);
    writeValue(tree, "CONFIGURATION.roi1ExcY2D", c.roi1ExcY2D);
    writeValue(tree, "CONFIGURATION.temporalFilter", c.temporalFilter);
    writeValue(tree, "CONFIGURATION.blackAhcLim", c.blackAhcLim);
    writeValue(tree, "CONFIGURATION.whiteAhcLim", c.whiteAhcLim);

    writeValue(tree, "PORT.bulkSelector", c.bulkSelector);
    writeValue(tree, "PORT.bulkMode", c.bulkMode);
    writeValue(tree, "PORT.bulkBaudRate", c.bulkBaudRate);
    writeValue(tree, "PORT.bulkBaudRateFactor", c.bulkBaudRateFactor);
    writeValue(tree, "PORT.bulkNumOfStopBits", c.bulkNumOfStopBits);
    writeValue(tree, "PORT.bulkParity", c.bulkParity);

    // The whole text is formed before the file is opened, and a failed write is reported
    // instead of passing for a good one; the file is replaced only once the new text is
    // wholly written, so a full disk leaves the earlier file as it was.
    std::ostringstream text;
    pt::write_ini(text, tree);
    FileReplacement file(filePath, std::ios::openmode{});
    if (!file.isOpen()) throw std::ios_base::failure("configuration file not writable");
    file.stream() << text.str();
    if (!file.commit()) throw std::ios_base::failure("configuration file not written");

    SDKLogger(trace).GetILogger() << "Configuration OK";
  });
  return false;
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
  return valid;
}

}  // namespace vantorix_sdk

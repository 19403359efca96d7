#pragma once

#include <string>

// The property tree's value conversion leaves its result uninitialised on a failed read, which
// GCC reports under the sanitizers although the value is never used then.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/property_tree/ptree.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "vantorix_sdk/configuration.h"

namespace vantorix_sdk {

// Owns the process's Configuration and moves it to and from configuration.ini in the
// working folder. Failures are logged, never thrown to the caller.
class ConfigurationManager {
 public:
  ConfigurationManager();
  ~ConfigurationManager();
  ConfigurationManager(const ConfigurationManager&) = delete;
  ConfigurationManager& operator=(const ConfigurationManager&) = delete;

  // Reads every key into the configuration, stopping at the first key that fails. Always 0.
  int load();
  // Resets GSK, GFID, TINT and FREQ when out of range; true when none had to be reset.
  bool validate(Configuration& configuration);
  // Writes the values into the existing file; never creates it, and refuses after a load that
  // stopped at an error. The camera's GSK, GFID, GMS, TINT, FLIPH, FLIPV and FREQ and the four
  // expert defaults are only read: the file keeps its text for them. True when the file holds
  // every value the save writes afterwards (written, or already holding every one of them).
  bool save(Configuration& configuration);
  Configuration* getConfiguration();

  // Key paths are "SECTION.key". Only the string and 8-bit versions log and throw
  // vantorix_exception themselves; the others let the property tree's error through.
  template <typename T>
  static T readValue(const boost::property_tree::ptree& tree, const std::string& key) {
    return tree.get<T>(key);
  }
  template <typename T>
  static bool writeValue(boost::property_tree::ptree& tree, const std::string& key,
                         const T& value) {
    tree.put(key, value);
    return true;
  }

 private:
  Configuration* _configuration;
  bool _lastLoadFailed = false;
};

template <>
unsigned char ConfigurationManager::readValue<unsigned char>(
    const boost::property_tree::ptree& tree, const std::string& key);
template <>
unsigned int ConfigurationManager::readValue<unsigned int>(const boost::property_tree::ptree& tree,
                                                           const std::string& key);
template <>
std::string ConfigurationManager::readValue<std::string>(const boost::property_tree::ptree& tree,
                                                         const std::string& key);
template <>
bool ConfigurationManager::writeValue<unsigned char>(boost::property_tree::ptree& tree,
                                                     const std::string& key,
                                                     const unsigned char& value);
template <>
bool ConfigurationManager::writeValue<std::string>(boost::property_tree::ptree& tree,
                                                   const std::string& key,
                                                   const std::string& value);
template <>
bool ConfigurationManager::writeValue<float>(boost::property_tree::ptree& tree,
                                             const std::string& key, const float& value);
template <>
bool ConfigurationManager::writeValue<double>(boost::property_tree::ptree& tree,
                                              const std::string& key, const double& value);

}  // namespace vantorix_sdk

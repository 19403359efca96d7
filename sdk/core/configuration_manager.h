#pragma once

#include "vantorix_sdk/configuration.h"

namespace vantorix_sdk {

class ConfigurationManager {
 public:
  ConfigurationManager();
  ~ConfigurationManager();
  ConfigurationManager(const ConfigurationManager&) = delete;
  ConfigurationManager& operator=(const ConfigurationManager&) = delete;

  int load();
  bool validate(Configuration& configuration);
  bool save(Configuration& configuration);
  Configuration* getConfiguration();

 private:
  Configuration* _configuration;
};

}  // namespace vantorix_sdk

#include "core/configuration_manager.h"

namespace vantorix_sdk {

ConfigurationManager::ConfigurationManager() : _configuration(new Configuration()) {}
ConfigurationManager::~ConfigurationManager() {
  delete _configuration;
  _configuration = nullptr;
}
int ConfigurationManager::load() {
  return 0;
}
bool ConfigurationManager::validate(Configuration&) {
  return true;
}
bool ConfigurationManager::save(Configuration&) {
  return false;
}
Configuration* ConfigurationManager::getConfiguration() {
  return _configuration;
}

}  // namespace vantorix_sdk

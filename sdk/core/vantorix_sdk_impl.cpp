#include "core/vantorix_sdk_impl.h"

#include <atomic>
#include <boost/log/trivial.hpp>
#include <mutex>

#include "core/boost_logger.h"
#include "core/configuration_manager.h"
#include "core/devices_info_list.h"
#include "core/log_file_sink.h"

namespace vantorix_sdk {

namespace {
// Made on the first call and kept for the life of the process. Threads that ask at once all
// wait for the one that makes it.
VantorixSdkImpl* g_root = nullptr;
std::once_flag g_rootMade;
// Set once init has loaded the configuration: before that every value in it is zero.
std::atomic<bool> g_initialised{false};
}  // namespace

IVantorixSdk::IVantorixSdk() = default;
IVantorixSdk::IVantorixSdk(const IVantorixSdk&) = default;
IVantorixSdk::~IVantorixSdk() {}

IVantorixSdk* VantorixSdk::get_instance() {
  std::call_once(g_rootMade, [] {
    auto* root = new VantorixSdkImpl();
    root->_devicesInfoList = new DevicesInfoList();
    root->_configurationManager = new ConfigurationManager();
    g_root = root;
  });
  return g_root;
}

bool libraryInitialised() {
  return g_initialised.load();
}

VantorixSdkImpl::VantorixSdkImpl() = default;

VantorixSdkImpl::~VantorixSdkImpl() {
  delete _configurationManager;
  _configurationManager = nullptr;
  delete _devicesInfoList;
  _devicesInfoList = nullptr;
}

bool VantorixSdkImpl::init() {
  installLogFileSink();
  addCommonLogAttributes();
  _configurationManager->load();
  Configuration& configuration = *_configurationManager->getConfiguration();
  if (_configurationManager->validate(configuration)) _configurationManager->save(configuration);
  g_initialised = true;
  // The load logs as it reads, so the log file has been tried by now.
  return logFileInUse() && configuration.loadError.empty();
}

void VantorixSdkImpl::testLogging() {
  BOOST_LOG_TRIVIAL(fatal) << "Test with BOOST_LOG_TRIVIAL";
  SDKLogger(fatal).GetILogger() << "Test with SDKLogger";
  SDKLogger(fatal).GetILogger() << "Test with VANTORIX_LOG";
  SDKLogger(trace).GetILogger() << "This is a trace severity message";
  SDKLogger(debug).GetILogger() << "This is a debug severity message";
  SDKLogger(info).GetILogger() << "This is an informational severity message";
  SDKLogger(warning).GetILogger() << "This is a warning severity message";
  SDKLogger(error).GetILogger() << "This is an error severity message";
  SDKLogger(fatal).GetILogger() << "and this is a fatal severity message";
}

ILogger* VantorixSdkImpl::createLogger(severity_level level) {
  return new BoostLogger(level);
}

Configuration* VantorixSdkImpl::getConfiguration() {
  return _configurationManager->getConfiguration();
}

bool VantorixSdkImpl::saveConfiguration() {
  Configuration& configuration = *_configurationManager->getConfiguration();
  return _configurationManager->validate(configuration) &&
         _configurationManager->save(configuration);
}

IDevicesInfoList* VantorixSdkImpl::getDevicesInfoList() {
  return _devicesInfoList;
}

int VantorixSdkImpl::reserved_8() {
  return 0;
}

}  // namespace vantorix_sdk

#include "console/vantorix_program_options.h"
#include "core/vantorix_sdk_impl.h"

namespace vantorix_sdk {

int VantorixSdkImpl::runConsole(int argc, char** argv) {
  // The console program only loads the library: open the log file and read configuration.ini
  // here, so the serial port opens at the configured baud rate and setdefaultparam has the
  // file's values to send.
  init();
  VantorixProgramOptions options;
  return options.run(argc, argv);
}

}  // namespace vantorix_sdk

#pragma once

#include <boost/program_options.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "vantorix_sdk/program_options.h"

namespace vantorix_sdk {

class ICamera;
class ICameraCommand;

// One option as the usage text shows it.
class OptionDescription {
 public:
  explicit OptionDescription(const boost::program_options::option_description& option);

  // A tab, the name in a 20-character column, a tab, the description.
  std::string getOptionUsageString() const;

  std::string id;           // "-h" for an option with a short form, else the long name
  std::string displayName;  // "-h" or "--mac"
  std::string description;
  std::string format;  // Boost's "-h [ --help ]" or "--mac"
  bool required = false;
  bool hasShort = false;
  bool hasArgument = false;
  bool isPositional = false;
};

// Strips the leading dashes from the option name a missing-option error carries.
void cleanRequiredOptionName(boost::program_options::required_option& error);

// Process exit codes of a console run.
enum ConsoleExitCode : int {
  kConsoleDone = 0,
  kConsoleUsageError = 1,    // bad command line, or an action that threw
  kConsoleNoCamera = 2,      // the serial port did not open, or the device was not found
  kConsoleCameraFailed = 3,  // the camera refused a command, or a calibration never finished
};

// The console test harness: parses an outside program's command line and runs one action on a
// camera reached through a serial port or a device's addresses.
class VantorixProgramOptions : public IVantorixProgramOptions {
 public:
  // Returns the process exit code (ConsoleExitCode).
  int run(int argc, char** argv);

  void printUsage(const std::string& applicationName, std::ostream& out,
                  const boost::program_options::options_description& options,
                  const boost::program_options::positional_options_description* positional);

  std::string makeSynopsis() const;

 private:
  struct Request {
    std::string action;  // lower-cased
    std::string mac;
    std::string ip;
    std::string serialPort;
    bool gskGiven = false;
    int gsk = 0;
  };

  void checkIfPositional(OptionDescription& option,
                         const boost::program_options::positional_options_description& positional);

  int runSerialPort(const Request& request,
                    const boost::program_options::options_description& options);
  int runDevice(const Request& request, const boost::program_options::options_description& options,
                const boost::program_options::parsed_options& parsed,
                boost::program_options::variables_map& values);
  int runCommandAction(const Request& request, ICameraCommand* command,
                       const boost::program_options::options_description& options);
  int runProcessingAction(const std::string& action, ICamera* camera,
                          const boost::program_options::parsed_options& parsed,
                          boost::program_options::variables_map& values);
  int runCalibrationAction(const std::string& action, ICamera* camera,
                           const boost::program_options::parsed_options& parsed,
                           boost::program_options::variables_map& values);

  std::vector<OptionDescription> _options;
  std::vector<OptionDescription> _positional;
};

// Shared by the two roads: prints what a reading action asks for. False when the action is not
// one of them.
bool printCameraReading(const std::string& action, ICameraCommand* command);

// The options description, as Boost formats it, into one log record at info.
void logOptionsDescription(const boost::program_options::options_description& options,
                           bool lineFeed);

// The path argument of a processing or calibration action: the tokens the main parse left
// (positional ones included) without the action itself, parsed into "path" in values.
std::string parseActionPath(const std::string& action,
                            const boost::program_options::parsed_options& parsed,
                            boost::program_options::variables_map& values);

}  // namespace vantorix_sdk

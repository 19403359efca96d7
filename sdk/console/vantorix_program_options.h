#pragma once

#include <boost/program_options.hpp>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "vantorix_sdk/program_options.h"

namespace vantorix_sdk {

class ICamera;
class ICameraCommand;
class IVantorixSdk;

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
  kConsoleUsageError = 1,    // bad command line (a value out of its range, or an action with no
                             // road, included), an action that does not run on the road given,
                             // a configuration.ini that did not load completely, or an action
                             // that threw
  kConsoleNoCamera = 2,      // the serial port did not open, the device was not found, or the
                             // camera did not answer a setting or a reading
  kConsoleCameraFailed = 3,  // the camera refused a setting or a reading, its stream did not
                             // open, or a calibration was refused, failed or never finished
};

// The console test harness: parses an outside program's command line and runs one action on a
// camera reached through a serial port or a device's addresses.
class VantorixProgramOptions : public IVantorixProgramOptions {
 public:
  virtual ~VantorixProgramOptions() = default;

  // Returns the process exit code (ConsoleExitCode).
  int run(int argc, char** argv);

  void printUsage(const std::string& applicationName, std::ostream& out,
                  const boost::program_options::options_description& options,
                  const boost::program_options::positional_options_description* positional);

  std::string makeSynopsis() const;

 protected:
  // The camera of the device road; the root's, unless a test brings a camera of its own.
  virtual ICamera* createDeviceCamera(IVantorixSdk* root, const std::string& mac,
                                      const std::string& ip);

  // How long startrecordtofiles records.
  std::chrono::milliseconds _recordingTime{20000};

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

  // False, with the reason printed, for an action that does not run on the serial road.
  static bool runsOnSerialPort(const std::string& action);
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

// What a reading action printed.
enum class Reading { NotAReading, Printed, NoAnswer, Refused };

// Shared by the two roads: prints what a reading action asks for, or an error line saying
// whether the camera did not answer or refused.
Reading printCameraReading(const std::string& action, ICameraCommand* command);
// The exit code of a reading: 2 unanswered, 3 refused, else 0.
int exitCodeOf(Reading reading);

// Whether the action is one of the harness's, on either road.
bool isConsoleAction(const std::string& action);
// The processing and calibration actions, which work on the camera's stream.
bool isStreamAction(const std::string& action);
// "Error unknown action " and the action; returns the exit code of a bad command line.
int reportUnknownAction(const std::string& action);

// The options description, as Boost formats it, into one log record at info.
void logOptionsDescription(const boost::program_options::options_description& options,
                           bool lineFeed);

// The path argument of a processing or calibration action: the tokens the main parse left
// (positional ones included) without the action itself, parsed into "path" in values.
std::string parseActionPath(const std::string& action,
                            const boost::program_options::parsed_options& parsed,
                            boost::program_options::variables_map& values);

}  // namespace vantorix_sdk

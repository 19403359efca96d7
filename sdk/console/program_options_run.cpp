#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "console/vantorix_program_options.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/sdk_root.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

namespace {

// Unix style with case-insensitive long and short names, so --SERIALPORT and --MAC work.
constexpr int kParserStyle =
    po::command_line_style::unix_style | po::command_line_style::case_insensitive;
static_assert(kParserStyle == 0xFF7, "the console's parser style");

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string stringValue(const po::variables_map& values, const char* name) {
  return values.count(name) ? values[name].as<std::string>() : std::string();
}

// A port given empty names no port at all: not a run without a road.
void checkSerialPort(const po::variables_map& values) {
  if (values.count("serialport") && values["serialport"].as<std::string>().empty()) {
    throw po::validation_error(po::validation_error::invalid_option_value, "serialport", "",
                               po::command_line_style::allow_long);
  }
}

// The bias is checked before anything is sent: within the range the window allows (the
// configuration's), never 0 or below, which the camera would take as a huge value.
void checkGsk(int gsk) {
  const Configuration* configuration = VantorixSdk::get_instance()->getConfiguration();
  const int low = configuration != nullptr ? configuration->minGSK : 0;
  const int high = configuration != nullptr ? configuration->maxGSK : 0;
  if (gsk > 0 && gsk >= low && gsk <= high) return;
  throw po::error("the argument ('" + std::to_string(gsk) +
                  "') for option '--gsk' is outside the GSK range " + std::to_string(low) + " to " +
                  std::to_string(high) + " of configuration.ini");
}

// Whether the command line names a road to a camera. An action, or a bias to send, that cannot
// go out on the road given would do nothing and pass for done: a command-line error. The bias
// is sent on the serial road only, whatever else is given.
bool checkRoad(const po::variables_map& values) {
  const std::string action = stringValue(values, "action");
  const bool serial = !stringValue(values, "serialport").empty();
  const bool mac = !stringValue(values, "mac").empty();
  const bool ip = !stringValue(values, "ip").empty();
  const bool road = serial || (mac && ip);
  if (values.count("gsk") > 0 && !serial) throw po::error("--gsk needs --serialport");
  if (road || action.empty()) return road;
  std::string needs = "both --mac and --ip";
  if (mac) needs = "--ip with --mac";
  if (ip) needs = "--mac with --ip";
  throw po::error("the action " + action + " needs --serialport, or " + needs);
}

// The image and calibration actions' own option, parsed from what the main parse leaves.
void addActionOptions(po::options_description& actionOptions) {
  actionOptions.add_options()("path", po::value<std::string>(), "Path to the image");
}

// A mistyped option (--serialprot) must not pass for a run without a road: an option that
// neither the console nor its actions know is a command-line error, before anything is sent.
void checkUnknownOptions(const po::parsed_options& parsed) {
  po::options_description actionOptions;
  addActionOptions(actionOptions);
  for (const auto& option : parsed.options) {
    if (!option.unregistered) continue;
    // The action parse guesses abbreviations, case-sensitively, as this lookup does.
    if (!option.string_key.empty() && actionOptions.find_nothrow(option.string_key, true)) {
      continue;
    }
    throw po::unknown_option(option.original_tokens.empty() ? option.string_key
                                                            : option.original_tokens.front());
  }
}

}  // namespace

void logOptionsDescription(const po::options_description& options, bool lineFeed) {
  SDKLogger logger(info);
  // The library's loggers are also output streams into their record.
  if (auto* stream = dynamic_cast<std::ostream*>(&logger.GetILogger())) {
    *stream << options;
    if (lineFeed) *stream << '\n';
    stream->flush();
  }
}

int VantorixProgramOptions::run(int argc, char** argv) {
  const std::string applicationName = (argc > 0 && argv != nullptr && argv[0] != nullptr)
                                          ? std::filesystem::path(argv[0]).stem().string()
                                          : std::string();

  po::options_description options("Allowed options", 80, 40);
  // clang-format off
  options.add_options()
    ("help,h", "produce help message")
    ("mac", po::value<std::string>(), "set camera MAC address")
    ("ip", po::value<std::string>(), "set camera IP address")
    ("serialport", po::value<std::string>(),
     "use an alternative serial port to send command to the camera")
    // No default value: the camera's bias is only written when the user asks for it.
    ("gsk", po::value<int>(), "set gsk")
    ("action", po::value<std::string>(), "action to execute")
    ("subargs1", po::value<std::vector<std::string>>(), "Arguments for the action");
  // clang-format on
  po::positional_options_description positional;
  positional.add("action", 1).add("subargs1", -1);

  try {
    static char* const noArguments[] = {nullptr};
    po::variables_map values;
    const po::parsed_options parsed =
        po::command_line_parser(argc > 0 ? argc : 1, argc > 0 ? argv : noArguments)
            .options(options)
            .positional(positional)
            .style(kParserStyle)
            .allow_unregistered()
            .run();
    checkUnknownOptions(parsed);
    po::store(parsed, values);
    po::notify(values);

    if (values.count("help")) {
      logOptionsDescription(options, true);
      std::cout << "This is just a vantorix SDK test application" << std::endl;
      std::cout << std::endl;
      printUsage(applicationName, std::cout, options, &positional);
      return kConsoleDone;
    }

    Request request;
    request.action = lowerCase(stringValue(values, "action"));
    request.mac = stringValue(values, "mac");
    request.ip = stringValue(values, "ip");
    request.serialPort = stringValue(values, "serialport");
    request.gskGiven = values.count("gsk") > 0;
    if (request.gskGiven) request.gsk = values["gsk"].as<int>();
    checkSerialPort(values);
    const bool road = checkRoad(values);
    // A load that stopped leaves the later keys at zero (the baud rate among them when it
    // stopped before [PORT]): the file is at fault, not the camera, and nothing goes out.
    const std::string loadError = VantorixSdk::get_instance()->getConfiguration()->getLoadError();
    if (road && !loadError.empty()) {
      SDKLogger(error).GetILogger() << loadError;
      std::cerr << "ERROR: " << loadError << std::endl;
      return kConsoleUsageError;
    }
    if (request.gskGiven) checkGsk(request.gsk);

    int code = kConsoleDone;
    if (road && !request.action.empty() && !isConsoleAction(request.action)) {
      // A misspelt action must not pass for one that ran.
      code = reportUnknownAction(request.action);
      std::cout << "The actions are listed by " << applicationName << " -h" << std::endl;
    } else if (!request.serialPort.empty()) {
      code = runSerialPort(request, options);
    } else if (!request.mac.empty() && !request.ip.empty()) {
      code = runDevice(request, options, parsed, values);
    }
    std::cout << "Exit console application" << std::endl;
    return code;
  } catch (po::required_option& e) {
    cleanRequiredOptionName(e);
    std::cerr << "ERROR: " << e.what() << "\n\n" << std::flush;
    printUsage(applicationName, std::cout, options, &positional);
    return kConsoleUsageError;
  } catch (const po::error& e) {
    std::cerr << "ERROR: " << e.what() << "\n\n" << std::flush;
    printUsage(applicationName, std::cout, options, &positional);
    return kConsoleUsageError;
  } catch (const std::exception& e) {
    std::cout << "An error occured : see logs for details !" << std::endl;
    SDKLogger(error).GetILogger() << "error: " << e.what() << "\n";
    return kConsoleUsageError;
  } catch (...) {
    std::cout << "An error occured : see logs for details !" << std::endl;
    SDKLogger(error).GetILogger() << "Exception of unknown type!\n";
    return kConsoleUsageError;
  }
}

std::string parseActionPath(const std::string& action, const po::parsed_options& parsed,
                            po::variables_map& values) {
  // What the main parse left: unregistered options and positional tokens, in command-line
  // order, without the first positional token (the action itself).
  std::vector<std::string> rest;
  for (const auto& option : parsed.options) {
    if (option.position_key == 0) continue;
    if (option.unregistered || option.position_key > 0) {
      rest.insert(rest.end(), option.original_tokens.begin(), option.original_tokens.end());
    }
  }

  po::options_description actionOptions("saveImage options", 80, 40);
  addActionOptions(actionOptions);
  po::positional_options_description actionPositional;
  actionPositional.add("path", 1);
  po::store(po::command_line_parser(rest)
                .options(actionOptions)
                .positional(actionPositional)
                .allow_unregistered()
                .run(),
            values);
  if (!values.count("path")) throw std::invalid_argument("the action " + action + " needs a path");
  return values["path"].as<std::string>();
}

}  // namespace vantorix_sdk

/*
 * Builds and prints the console usage text. printUsage turns each Boost option into an
 * OptionDescription and sorts it into `_positional` or `_options`, then prints a synopsis, one
 * aligned line per option and a fixed list of actions and samples. makeSynopsis reads both lists,
 * so it only gives a full result after printUsage has filled them. checkIfPositional as shown
 * changes nothing, so every option lands in `_options` and the positional section stays empty.
 */
#include <boost/regex.hpp>
#include <iomanip>
#include <sstream>

#include "console/vantorix_program_options.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

IVantorixProgramOptions& IVantorixProgramOptions::operator=(const IVantorixProgramOptions&) =
    default;
IVantorixProgramOptions& IVantorixProgramOptions::operator=(IVantorixProgramOptions&&) = default;

OptionDescription::OptionDescription(const po::option_description& option) {
  // With the dash prefix style Boost names an option by its short form when it has one ("-h"),
  // otherwise by its bare long name.
  const std::string shortName =
      option.canonical_display_name(po::command_line_style::allow_dash_for_short);
  // A short form is exactly a dash and one other character: "-h" gives hasShort, while a bare long
  // name such as "mac" does not.
  hasShort = shortName.size() == 2 && shortName[0] == '-' && shortName[1] != '-';
  if (hasShort) {
    id = shortName;
    displayName = shortName;
  } else {
    id = option.long_name();
    // Long-only options are shown with two dashes, so id "mac" becomes displayName "--mac".
    displayName = "--" + id;
  }
  description = option.description();
  format = option.format_name();
  required = option.semantic()->is_required();
  // A switch that consumes no value reports max_tokens 0, so it counts as a flag; any option
  // taking at least one token needs ARG in the synopsis.
  hasArgument = option.semantic()->max_tokens() > 0;
}

std::string OptionDescription::getOptionUsageString() const {
  std::ostringstream line;
  // Names longer than the 20-character column are not cut; they push the description further
  // right.
  line << '\t' << std::left << std::setw(20) << (isPositional ? displayName : format) << '\t'
       << description;
  return line.str();
}

void cleanRequiredOptionName(po::required_option& error) {
  // Anchored at the start, so only leading dashes go: "--mac" becomes "mac", while "bulk-rate"
  // keeps its inner dash.
  static const boost::regex leadingDashes("^-+");
  error.set_option_name(boost::regex_replace(error.get_option_name(), leadingDashes, ""));
}

void VantorixProgramOptions::checkIfPositional(OptionDescription&,
                                               const po::positional_options_description&) {
  // "action" and "subargs1" are positional too, but they stay with the option lines: the usage
  // then shows that they may also be given as --action and --subargs1.
}

void VantorixProgramOptions::printUsage(const std::string& applicationName, std::ostream& out,
                                        const po::options_description& options,
                                        const po::positional_options_description* positional) {
  // Both lists are emptied first so a second call does not print options twice.
  _options.clear();
  _positional.clear();
  for (const auto& option : options.options()) {
    OptionDescription description(*option);
    // `positional` may be null, in which case no option is tested for being positional.
    if (positional != nullptr) checkIfPositional(description, *positional);
    if (description.isPositional) {
      _positional.push_back(description);
    } else {
      _options.push_back(description);
    }
  }

  // makeSynopsis is called only here, after the loop, because it builds from the lists just
  // filled.
  out << "USAGE: " << applicationName << " " << makeSynopsis() << "\n"
      << "\n"
      << "-- Option Descriptions --\n"
      << "\n"
      << "Positional arguments:\n";
  for (const auto& option : _positional) out << option.getOptionUsageString() << "\n";
  out << "\n"
      << "Option Arguments: \n";
  for (const auto& option : _options) out << option.getOptionUsageString() << "\n";
  out << "\n"
      << "Command Actions available :\n"
      << "\tsetdefaultparam : Read the configuration.ini file and apply the camera parameters "
         "(TINT, GSK, GFID)\n"
      << "\tgettemperature : \n"
      << "\tgetgsk : \n"
      << "\tgetgfid : \n"
      << "\tgettint : \n"
      << "Processing Actions available :\n"
      << "\tsaveimage : \n"
      << "\t\tsubargs1 : Path to the image\n"
      << "\tstartrecordtofiles : \n"
      << "\t\tsubargs1 : Path to the image\n"
      << "Calibration Actions available :\n"
      << "\tstartnucoffset : \n"
      << "\t\tsubargs1 : Path to the NUC file\n"
      << "\tstartnucgain : \n"
      << "\t\tsubargs1 : Path to the NUC file\n"
      << "\n"
      << "SAMPLES : \n"
      << "\tvantorix.console.exe startRecordToFiles test --MAC 00:00:5E:00:53:01 --IP 192.0.2.10\n"
      << "\tvantorix.console.exe startNUCOffset nucOffset.bin --MAC 00:00:5E:00:53:01 --IP "
         "192.0.2.10\n"
      << "\tvantorix.console.exe saveImage test.png --MAC 00:00:5E:00:53:01 --IP 192.0.2.10\n"
      << "\n";
  // Flushed so the whole usage reaches the stream's destination before returning.
  out.flush();
}

// Builds the synopsis in a fixed order: first the bracketed cluster of optional short flags, then
// optional long flags, then optional options with a value, then required ones with a value, then
// positional names. For example, flags -h and -v plus an optional --mac with a value and a
// required --ip with a value give "[-hv] [--mac ARG] --ip ARG ".
std::string VantorixProgramOptions::makeSynopsis() const {
  std::string synopsis = "[";
  bool anyFlag = false;
  for (const auto& option : _options) {
    anyFlag = anyFlag || (option.hasShort && !option.hasArgument && !option.required);
  }
  if (anyFlag) {
    synopsis += "-";
    for (const auto& option : _options) {
      if (option.hasShort && !option.hasArgument && !option.required) {
        // Drops the dash, so "-h" adds just "h" to the cluster.
        synopsis += option.displayName.substr(1);
      }
    }
  }
  synopsis += "] ";
  for (const auto& option : _options) {
    if (!option.hasShort && !option.hasArgument && !option.required) {
      synopsis += "[" + option.displayName + "] ";
    }
  }
  for (const auto& option : _options) {
    if (option.hasArgument && !option.required) synopsis += "[" + option.displayName + " ARG] ";
  }
  for (const auto& option : _options) {
    if (option.required && option.hasArgument) synopsis += option.displayName + " ARG ";
  }
  for (const auto& option : _positional) synopsis += option.displayName + " ";
  return synopsis;
}

}  // namespace vantorix_sdk

// vantorix-camera-sim: a camera stand-in on a pseudo-terminal.
#include <signal.h>

#include <boost/program_options.hpp>
#include <cstring>
#include <iostream>
#include <vector>

#include "pty_camera.h"

namespace po = boost::program_options;

namespace {

// The option whose value lies below what its help allows, with its floor; null when all fit.
const char* belowRange(const vantorix_sim::Faults& faults, int* floor) {
  // Each row pairs an option with its parsed value and the lowest value its help allows. The floor
  // is -1 where -1 means "off", and 0 elsewhere.
  const struct {
    const char* option;
    int value;
    int floor;
  } checks[] = {{"--noise", faults.noise, 0},
                {"--garble", faults.garble, 0},
                {"--garble-every", faults.garbleEvery, 0},
                {"--truncate", faults.truncate, -1},
                {"--delay", faults.delayMs, 0},
                {"--unplug-after", faults.unplugAfter, -1},
                {"--noise-rate", faults.noiseRate, 0},
                {"--hold-once", faults.holdOnce, -1},
                {"--hold-ms", faults.holdMs, 0}};
  // Rows are checked in table order, and the first one below its floor is reported. For example,
  // --truncate -2 with --delay -5 reports --delay, floor 0.
  for (const auto& check : checks) {
    if (check.value < check.floor) {
      *floor = check.floor;
      return check.option;
    }
  }
  return nullptr;
}

// The signals that end the simulator, taken synchronously by the main thread.
sigset_t stopSignals() {
  // Used both to block these signals and as the set that sigwait waits on, so the two always
  // match.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

// Exits with 2 for usage errors, 1 when the pseudo-terminal or link cannot be made, and 0 after a
// stop signal.
int main(int argc, char** argv) {
  vantorix_sim::Faults faults;
  std::string linkPath;
  // Read only when --baud was given; 0 otherwise.
  uint32_t baudRate = 0;
  po::options_description options(
      "vantorix-camera-sim: answers the camera's MAVLink dialect on a pseudo-terminal.\n"
      "Prints the link path once it answers; runs until SIGTERM, SIGINT or SIGHUP and then "
      "removes the link.\n\nOptions");
  // clang-format off
  options.add_options()
    ("help,h", "print this help and exit")
    ("link", po::value<std::string>(&linkPath)->value_name("PATH"),
     "make PATH a symbolic link to the pseudo-terminal (required to run)")
    ("silent", po::bool_switch(&faults.silent), "never answer (a camera that is off)")
    ("refuse", po::bool_switch(&faults.refuse), "answer every request with ACK result 1")
    ("refuse-id", po::value<std::vector<uint32_t>>(&faults.refuseIds)->value_name("ID"),
     "answer the requests of message id ID with ACK result 1 (repeatable)")
    ("noise", po::value<int>(&faults.noise)->default_value(0)->value_name("N"),
     "send N bytes of line noise before each answer")
    ("noise-rate", po::value<int>(&faults.noiseRate)->default_value(0)->value_name("N"),
     "send N bytes of line noise a second, never a start byte, answering or not (0: none)")
    ("noise-any-byte", po::bool_switch(&faults.noiseAnyByte),
     "let the --noise-rate noise carry every byte value, the start byte among them, as real "
     "line noise does")
    ("garble", po::value<int>(&faults.garble)->default_value(0)->value_name("N"),
     "corrupt the checksum of the next N answers")
    ("garble-every", po::value<int>(&faults.garbleEvery)->default_value(0)->value_name("N"),
     "corrupt the checksum of every Nth answer, like a noisy line (0: never)")
    ("bad-crc", po::bool_switch(&faults.badCrc),
     "answer a transfer's CRC-32 with one that does not match the data")
    ("truncate", po::value<int>(&faults.truncate)->default_value(-1)->value_name("N"),
     "send only the first N bytes of each answer (-1: whole answers)")
    ("echo", po::bool_switch(&faults.echo),
     "send set requests back instead of acknowledging them")
    ("delay", po::value<int>(&faults.delayMs)->default_value(0)->value_name("MS"),
     "wait MS milliseconds before each answer")
    ("hold-once", po::value<int>(&faults.holdOnce)->default_value(-1)->value_name("ID"),
     "hold back the answer to the first request of message id ID; once --hold-ms has passed it "
     "goes out just ahead of the next answer, as a late answer meeting a later request "
     "(-1: none)")
    ("hold-ms", po::value<int>(&faults.holdMs)->default_value(1500)->value_name("MS"),
     "how long --hold-once holds its answer back")
    ("unplug-after", po::value<int>(&faults.unplugAfter)->default_value(-1)->value_name("N"),
     "after N requests stop answering, remove the link and hang up (-1: never)")
    ("signed", po::bool_switch(&faults.sign),
     "mark answers as signed and append a 13-byte signature block; the library takes no "
     "signed answer, so every command fails as unanswered, though not as silence")
    ("baud", po::value<uint32_t>(&baudRate)->value_name("RATE"),
     "run the camera at RATE (9600, 115200, 230400, 460800, 921600...): it answers only a "
     "line set to RATE and moves to the rate a SET_BAUDRATE gives it (default: any rate)");
  // clang-format on

  po::variables_map vm;
  // Any parse error, such as an unknown option or a non-number where a number is expected, ends
  // with exit 2 and the help text. notify fills the bound variables.
  try {
    po::store(po::parse_command_line(argc, argv, options), vm);
    po::notify(vm);
  } catch (const std::exception& e) {
    std::cerr << "vantorix-camera-sim: " << e.what() << "\n" << options << std::endl;
    return 2;
  }
  // Checked after parsing, so a malformed option still fails even when --help is present. Checked
  // before --link, so help needs no link.
  if (vm.count("help")) {
    std::cout << options << std::endl;
    return 0;
  }
  // refuseIds is unsigned and therefore needs no floor check; --hold-ms defaults to 1500.
  int floor = 0;
  if (const char* option = belowRange(faults, &floor)) {
    std::cerr << "vantorix-camera-sim: " << option << " must be " << floor << " or more\n"
              << options << std::endl;
    return 2;
  }
  // Only a rate that was given is checked; without --baud, the camera answers on any rate.
  if (vm.count("baud") && !vantorix_sim::isLineRate(baudRate)) {
    std::cerr << "vantorix-camera-sim: --baud must be a standard line rate\n"
              << options << std::endl;
    return 2;
  }
  faults.matchBaudRate = vm.count("baud") > 0;
  if (linkPath.empty()) {
    std::cerr << "vantorix-camera-sim: --link PATH is required\n" << options << std::endl;
    return 2;
  }

  // The signals are taken synchronously by this thread; block them before the serving
  // thread starts so that it inherits the mask.
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  vantorix_sim::PtyCamera camera(faults);
  // Set before open and start, so the camera compares even the first request's line rate with
  // RATE.
  if (faults.matchBaudRate)
    camera.changeState([&](vantorix_sim::CameraState& state) { state.baudRate = baudRate; });
  // Nothing has been started yet, so returning here leaves no serving thread behind.
  if (!camera.open()) {
    std::cerr << "vantorix-camera-sim: no pseudo-terminal: " << std::strerror(errno) << std::endl;
    return 1;
  }
  if (!camera.link(linkPath)) {
    std::cerr << "vantorix-camera-sim: cannot link " << linkPath << ": " << std::strerror(errno)
              << std::endl;
    return 1;
  }
  // The path is printed only after start, so a reader of standard output can use it at once.
  camera.start();
  std::cout << linkPath << std::endl;

  int received = 0;
  // Blocks until one of the three signals arrives. Which one arrived does not matter: each leads
  // to stop and exit 0.
  sigwait(&signals, &received);
  camera.stop();
  return 0;
}

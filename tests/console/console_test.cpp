// The console program run as a process: its command line, output, log and exit codes, with
// the camera simulator on a pseudo-terminal for the serial-port actions.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "command/camera_dialect.h"
#include "console_process.h"
#include "fresh_process.h"
#include "other_user.h"
#include "pty_camera.h"
#include "sim_faults.h"
#include "sim_process.h"
#include "temp_workdir.h"

using namespace vantorix_test;

namespace {

const char* const kExitLine = "Exit console application\n";

const std::string kUsage =
    "USAGE: vantorix-console [-h] [--mac ARG] [--ip ARG] [--serialport ARG] [--gsk ARG] "
    "[--action ARG] [--subargs1 ARG] \n"
    "\n"
    "-- Option Descriptions --\n"
    "\n"
    "Positional arguments:\n"
    "\n"
    "Option Arguments: \n"
    "\t-h [ --help ]       \tproduce help message\n"
    "\t--mac               \tset camera MAC address\n"
    "\t--ip                \tset camera IP address\n"
    "\t--serialport        \tuse an alternative serial port to send command to the camera\n"
    "\t--gsk               \tset gsk\n"
    "\t--action            \taction to execute\n"
    "\t--subargs1          \tArguments for the action\n"
    "\n"
    "Command Actions available :\n"
    "\tsetdefaultparam : Read the configuration.ini file and apply the camera parameters (TINT, "
    "GSK, GFID)\n"
    "\tgettemperature : \n"
    "\tgetgsk : \n"
    "\tgetgfid : \n"
    "\tgettint : \n"
    "Processing Actions available :\n"
    "\tsaveimage : \n"
    "\t\tsubargs1 : Path to the image\n"
    "\tstartrecordtofiles : \n"
    "\t\tsubargs1 : Path to the image\n"
    "Calibration Actions available :\n"
    "\tstartnucoffset : \n"
    "\t\tsubargs1 : Path to the NUC file\n"
    "\tstartnucgain : \n"
    "\t\tsubargs1 : Path to the NUC file\n"
    "\n"
    "SAMPLES : \n"
    "\tvantorix.console.exe startRecordToFiles test --MAC 00:00:5E:00:53:01 --IP 192.0.2.10\n"
    "\tvantorix.console.exe startNUCOffset nucOffset.bin --MAC 00:00:5E:00:53:01 --IP "
    "192.0.2.10\n"
    "\tvantorix.console.exe saveImage test.png --MAC 00:00:5E:00:53:01 --IP 192.0.2.10\n"
    "\n";

// The project's configuration.ini in a folder.
void copyConfiguration(const std::filesystem::path& folder) {
  writeFile(folder / "configuration.ini",
            readFile(std::filesystem::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini"));
}

// Runs in a folder that holds the project's configuration.ini, as the console is run.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { copyConfiguration(_dir.path()); }

  ProcessResult console(const std::vector<std::string>& args) {
    ProcessResult result = runProcess(VANTORIX_CONSOLE, args, _dir.path());
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  // The log of the last run, one record text per entry (line number and severity kept). Each
  // run starts a file numbered after those already there.
  std::vector<std::string> log() const {
    int last = 0;
    while (std::filesystem::exists(_dir.path() / logName(last + 1))) ++last;
    return readLines(_dir.path() / logName(last));
  }
  static std::string logName(int number) { return "vantorix_" + std::to_string(number) + ".log"; }

  bool logged(const std::string& severity, const std::string& text) const {
    const std::string tail = ": <" + severity + "> " + text;
    for (const auto& line : log()) {
      if (line.size() >= tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
          line.size() - tail.size() == 8) {
        return true;
      }
    }
    return false;
  }

  TempWorkdir _dir;
};

TEST_F(ConsoleTest, NoArgumentsOnlySaysGoodbye) {
  const ProcessResult run = console({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kExitLine);
  EXPECT_EQ(run.err, "");
}

TEST_F(ConsoleTest, HelpPrintsBannerAndUsageAndLogsTheOptions) {
  for (const char* help : {"-h", "--help", "--HELP", "-H"}) {
    SCOPED_TRACE(help);
    const ProcessResult run = console({help, "--serialport", "/nowhere", "getgsk"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "This is just a vantorix SDK test application\n\n" + kUsage);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(logged("info", "Allowed options:"));
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  --serialport arg      use an alternative serial port to send command "
                        "to the "),
              lines.end());
  }
}

// Without an action there is nothing to do on any road.
TEST_F(ConsoleTest, HalfAnAddressDoesNothing) {
  const std::vector<std::vector<std::string>> commandLines = {{"--mac", "00:00:5E:00:53:01"},
                                                              {"--ip", "192.0.2.10"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.front());
    const ProcessResult run = console(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kExitLine);
  }
}

TEST_F(ConsoleTest, MalformedValuesAreCommandLineErrors) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"--gsk", "abc"},
      {"--serialport"},
      {"--s", "x"},  // "--s" fits two long names
      {"--serialport", ""},
      {"--serialport", "", "getgsk"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.front() + " " + (args.size() > 1 ? args[1] : ""));
    const ProcessResult run = console(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 2), "\n\n");
    EXPECT_EQ(run.out, kUsage);
  }
  EXPECT_NE(console({"--gsk", "abc"}).err.find("'--gsk'"), std::string::npos);
  EXPECT_EQ(console({"--serialport", ""}).err,
            "ERROR: the argument for option '--serialport' is invalid\n\n");
}

TEST_F(ConsoleTest, DeviceRoadReportsTheCameraNotFound) {
  for (const char* action : {"getgsk", "GETGSK", "saveimage", "startnucoffset", "gettemperature"}) {
    SCOPED_TRACE(action);
    const ProcessResult run = console({action, "--MAC", "00:00:5E:00:53:01", "--IP", "192.0.2.10"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, std::string("Error camera not found !\n") + kExitLine);
    EXPECT_TRUE(logged("info", "MAC ADDRESS : 00:00:5E:00:53:01"));
    EXPECT_TRUE(logged("info", "IP ADDRESS : 192.0.2.10"));
    EXPECT_TRUE(logged("error", "Camera not found !"));
  }
}

TEST_F(ConsoleTest, PortThatCannotBeOpenedFailsTheRun) {
  const std::string missing = (_dir.path() / "no-such-port").string();
  const ProcessResult run = console({"--serialport", missing, "getgsk"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error serial port " + missing + " cannot be opened !\n" + kExitLine);
  EXPECT_TRUE(logged("info", "ALTERNATIVE SERIAL PORT : " + missing));
}

// Frames the simulator received, as message id and first payload word.
struct Received {
  uint32_t msgid;
  uint32_t word;
};

std::vector<Received> decode(const std::vector<std::vector<uint8_t>>& frames, std::size_t from) {
  std::vector<Received> out;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const auto& f = frames[i];
    Received r{static_cast<uint32_t>(f[7] | f[8] << 8 | f[9] << 16), 0};
    // Trailing zero bytes of the payload are trimmed on the wire.
    for (std::size_t b = 0; b < 4 && b < f[1]; ++b) r.word |= uint32_t(f[10 + b]) << (8 * b);
    out.push_back(r);
  }
  return out;
}

class SerialConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    useConfiguration({});
    startCamera({});
  }

  // The project's configuration.ini in the working folder, with keys replaced ("minGSK=...").
  void useConfiguration(const std::vector<std::pair<std::string, std::string>>& replacements) {
    std::string ini =
        readFile(std::filesystem::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini");
    for (const auto& [from, to] : replacements) {
      const std::size_t at = ini.find("\n" + from);
      ASSERT_NE(at, std::string::npos) << from;
      ini.replace(at + 1, from.size(), to);
    }
    writeFile(_dir.path() / "configuration.ini", ini);
  }

  void startCamera(const vantorix_sim::Faults& faults) {
    _camera = std::make_unique<vantorix_sim::PtyCamera>(faults);
    ASSERT_TRUE(_camera->open());
    _link = (_dir.path() / "cam").string();
    ASSERT_TRUE(_camera->link(_link));
    _camera->start();
  }

  // Runs the console and returns what the simulator received during that run.
  std::vector<Received> consoleOnCamera(const std::vector<std::string>& args, ProcessResult* run) {
    const std::size_t before = _camera->requests().size();
    *run = console(args);
    return decode(_camera->requests(), before);
  }

  uint32_t cameraGsk() {
    uint32_t gsk = 0;
    _camera->withCamera([&](vantorix_sim::SimulatedCamera& c) { gsk = c.state().gsk; });
    return gsk;
  }

  std::unique_ptr<vantorix_sim::PtyCamera> _camera;
  std::string _link;
};

TEST_F(SerialConsoleTest, ReadingActionsPrintTheCameraAndLeaveItsBiasAlone) {
  struct Case {
    std::vector<std::string> args;  // after the port
    std::string printed;
    int requests;  // frames the camera should have seen
  };
  const std::vector<Case> cases = {
      {{"getgsk"}, "Current GSK = 2200000\n", 1},
      {{"GETGSK"}, "Current GSK = 2200000\n", 1},
      {{"getgfid"}, "Current GFID = 1800000\n", 1},
      {{"gettint"}, "Current TINT = 100\n", 1},
      {{"getgms"}, "Current GMS = 2700000\n", 1},
      {{"getfirmwareversion"}, "RISC-V version = 261\nFPGA version = 515\n", 1},
      {{"getresolution"}, "WIDTH = 640\nHEIGHT = 480\n", 2},
      {{"ping"}, "ping camera serial port OK\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"--SERIALPORT", _link};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult run;
    const auto received = consoleOnCamera(args, &run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.printed + kExitLine);
    EXPECT_EQ(static_cast<int>(received.size()), c.requests);
    for (const auto& r : received) EXPECT_NE(r.msgid, vantorix_sdk::MSG_ID_SET_GSK);
    EXPECT_EQ(cameraGsk(), 2200000u);
  }
  EXPECT_TRUE(logged("info", "ALTERNATIVE SERIAL PORT : " + _link));
  EXPECT_TRUE(logged("info", "Allowed options:"));
}

// Decided before the port opens: a bias given with such an action is not sent either.
TEST_F(SerialConsoleTest, ActionsThatDoNotRunFailTheRunAndSendNothing) {
  struct Case {
    std::vector<std::string> args;  // after the port and the bias
    std::string printed;
  };
  const std::string stream = " needs the camera's stream, which the serial port does not carry !\n";
  const std::vector<Case> cases = {
      {{"getgks"}, "Error unknown action getgks\nThe actions are listed by vantorix-console -h\n"},
      {{"gettemperature"}, "Error unknown action gettemperature\n"},
      {{"setdefaultparam"}, "Error setdefaultparam is run on the --mac and --ip road only !\n"},
      {{"saveImage", "test.png"}, "Error saveimage" + stream},
      {{"startRecordToFiles", "test"}, "Error startrecordtofiles" + stream},
      {{"startNUCOffset", "nucOffset.bin"}, "Error startnucoffset" + stream},
      {{"startNUCGain", "nucGain.bin"}, "Error startnucgain" + stream},
  };
  for (const auto& c : cases) {
    for (const bool withGsk : {false, true}) {
      SCOPED_TRACE(c.args.front() + (withGsk ? " with --gsk" : ""));
      std::vector<std::string> args = {"--serialport", _link};
      if (withGsk) args.insert(args.end(), {"--gsk", "2500000"});
      args.insert(args.end(), c.args.begin(), c.args.end());
      ProcessResult run;
      const auto received = consoleOnCamera(args, &run);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, c.printed + kExitLine);
      EXPECT_TRUE(received.empty());
      EXPECT_EQ(cameraGsk(), 2200000u);
    }
  }
  // Not on the device road either, and before any camera is looked for.
  const ProcessResult run = console({"getgks", "--mac", "00:00:5E:00:53:01", "--ip", "192.0.2.10"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            std::string("Error unknown action getgks\nThe actions are listed by vantorix-console "
                        "-h\n") +
                kExitLine);
}

// A typo in an option is refused before the port opens, not taken for a run without a road.
TEST_F(SerialConsoleTest, UnknownOptionsAreErrorsAndNothingIsSent) {
  struct Case {
    std::vector<std::string> args;  // "PORT" stands for the simulator's link
    std::string option;             // as the error names it
  };
  const std::string mac = "00:00:5E:00:53:01";
  const std::string ip = "192.0.2.10";
  const std::vector<Case> cases = {
      {{"--serialprot", "PORT", "getgsk"}, "--serialprot"},
      {{"--serialport", "PORT", "--unknown", "getgsk"}, "--unknown"},
      {{"--serialport", "PORT", "--gsk", "2300000", "--colour=red", "getgsk"}, "--colour=red"},
      {{"--serialport", "PORT", "-x", "getgsk"}, "-x"},
      {{"-h", "--serialport", "PORT", "--unknown"}, "--unknown"},
      {{"saveImage", "--PATH", "test.png", "--mac", mac, "--ip", ip}, "--PATH"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::replace(args.begin(), args.end(), std::string("PORT"), _link);
    SCOPED_TRACE(c.option);
    ProcessResult run;
    const auto received = consoleOnCamera(args, &run);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ERROR: unrecognised option '" + c.option + "'\n\n");
    EXPECT_EQ(run.out, kUsage);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(cameraGsk(), 2200000u);
  }
  // The image actions' own option is known: this run goes on to look for the camera.
  const ProcessResult run = console({"saveImage", "--path", "test.png", "--mac", mac, "--ip", ip});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, std::string("Error camera not found !\n") + kExitLine);
}

// The bias must lie in the range configuration.ini gives the window, bounds included; 0 and
// negative values never go (the wire would carry them as huge unsigned values).
TEST_F(SerialConsoleTest, GskOutsideTheConfiguredRangeIsAnErrorAndNothingIsSent) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> ini;
    std::string gsk;
    std::string range;  // empty when the value is in range and sent
  };
  const std::vector<std::pair<std::string, std::string>> narrow = {
      {"minGSK=1700000", "minGSK=2000000"}, {"maxGSK=2980000", "maxGSK=2100000"}};
  const std::string standard = "1700000 to 2980000";
  const std::vector<Case> cases = {
      {{}, "-1", standard},
      {{}, "-2170000", standard},
      {{}, "0", standard},
      {{}, "5", standard},
      {{}, "1699999", standard},
      {{}, "2980001", standard},
      {{}, "1700000", ""},
      {{}, "2980000", ""},
      {narrow, "1999999", "2000000 to 2100000"},
      {narrow, "2100001", "2000000 to 2100000"},
      {narrow, "2000000", ""},
      {narrow, "2100000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gsk + (c.ini.empty() ? "" : " narrow"));
    useConfiguration(c.ini);
    for (const char* action : {"", "getgsk"}) {
      std::vector<std::string> args = {"--serialport", _link, "--gsk", c.gsk};
      if (*action != '\0') args.push_back(action);
      ProcessResult run;
      const auto received = consoleOnCamera(args, &run);
      if (c.range.empty()) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received[0].msgid, vantorix_sdk::MSG_ID_SET_GSK);
        EXPECT_EQ(std::to_string(received[0].word), c.gsk);
        EXPECT_EQ(std::to_string(cameraGsk()), c.gsk);
      } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "ERROR: the argument ('" + c.gsk +
                               "') for option '--gsk' is outside the GSK range " + c.range +
                               " of configuration.ini\n\n");
        EXPECT_EQ(run.out, kUsage);
        EXPECT_TRUE(received.empty());
      }
    }
  }
}

TEST_F(SerialConsoleTest, GivenGskIsSentBeforeTheAction) {
  ProcessResult run;
  const auto received =
      consoleOnCamera({"--serialport", _link, "--gsk", "2300000", "getgsk"}, &run);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string("Set GSK :2300000 ACK : 1\nCurrent GSK = 2300000\n") + kExitLine);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].msgid, vantorix_sdk::MSG_ID_SET_GSK);
  EXPECT_EQ(received[0].word, 2300000u);
  EXPECT_EQ(received[1].msgid, vantorix_sdk::MSG_ID_SETTINGS);
  EXPECT_EQ(cameraGsk(), 2300000u);
  EXPECT_TRUE(logged("info", "gsk=2300000"));
}

// An action, or a bias, that names no road to the camera would do nothing: a command-line
// error, before anything is sent. Without an action, a run keeps doing nothing (above).
TEST_F(SerialConsoleTest, AnActionWithoutARoadIsACommandLineError) {
  struct Case {
    std::vector<std::string> args;  // "PORT" stands for the simulator's link
    std::string error;
  };
  const std::string mac = "00:00:5E:00:53:01";
  const std::string ip = "192.0.2.10";
  const std::string both = " needs --serialport, or both --mac and --ip";
  const std::vector<Case> cases = {
      {{"getgsk"}, "the action getgsk" + both},
      {{"GETGSK"}, "the action GETGSK" + both},
      {{"getgks"}, "the action getgks" + both},
      {{"saveImage", "test.png"}, "the action saveImage" + both},
      {{"--mac", mac, "getgsk"}, "the action getgsk needs --serialport, or --ip with --mac"},
      {{"--ip", ip, "getgsk"}, "the action getgsk needs --serialport, or --mac with --ip"},
      {{"--ip", ip, "startNUCOffset", "nucOffset.bin"},
       "the action startNUCOffset needs --serialport, or --mac with --ip"},
      // --p is short for the image actions' --path: the port is taken for the action.
      {{"--p", "PORT", "getgsk"}, "the action PORT" + both},
      {{"--gsk", "2300000"}, "--gsk needs --serialport"},
      {{"--gsk", "2300000", "--mac", mac}, "--gsk needs --serialport"},
      // The bias goes out on the serial road only: the device road would drop it.
      {{"--gsk", "2300000", "--mac", mac, "--ip", ip}, "--gsk needs --serialport"},
      {{"--mac", mac, "--ip", ip, "--gsk", "2300000", "getgsk"}, "--gsk needs --serialport"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::string error = c.error;
    if (const std::size_t at = error.find("PORT"); at != std::string::npos)
      error.replace(at, 4, _link);
    std::replace(args.begin(), args.end(), std::string("PORT"), _link);
    SCOPED_TRACE(c.error);
    ProcessResult run;
    const auto received = consoleOnCamera(args, &run);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ERROR: " + error + "\n\n");
    EXPECT_EQ(run.out, kUsage);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(cameraGsk(), 2200000u);
  }
}

// A configuration.ini missing, or one whose load stopped at a key before [PORT], would open the
// port at speed 0 and send zeros: the run names the file's fault and sends nothing, on either
// road. A run without an action still only says goodbye.
TEST_F(SerialConsoleTest, AConfigurationThatDidNotLoadIsNamedAndNothingIsSent) {
  const std::string file = (std::filesystem::canonical(_dir.path()) / "configuration.ini").string();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> ini;  // none: no file
    std::string loadError;
  };
  const std::vector<Case> cases = {
      {"missing", {}, "Configuration not loaded: " + file + " not found"},
      {"lutColor=300",
       {{"lutColor=0", "lutColor=300"}},
       "Configuration not loaded: " + file +
           ", key CONFIGURATION.lutColor: \"300\" is not a whole number from 0 to 255"},
  };
  const std::string mac = "00:00:5E:00:53:01";
  const std::string ip = "192.0.2.10";
  const std::vector<std::vector<std::string>> commandLines = {
      {"--serialport", _link, "getgsk"},
      {"--serialport", _link, "--gsk", "2300000", "ping"},
      {"--serialport", _link},
      {"setdefaultparam", "--mac", mac, "--ip", ip},
  };
  for (const auto& c : cases) {
    if (c.ini.empty()) {
      std::filesystem::remove(_dir.path() / "configuration.ini");
    } else {
      useConfiguration(c.ini);
    }
    for (const auto& args : commandLines) {
      SCOPED_TRACE(std::string(c.what) + ": " + args.front() + " " + args.back());
      ProcessResult run;
      const auto received = consoleOnCamera(args, &run);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "ERROR: " + c.loadError + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(received.empty());
      EXPECT_EQ(cameraGsk(), 2200000u);
      EXPECT_TRUE(logged("error", c.loadError));
    }
    const ProcessResult bare = console({});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.out, kExitLine);
  }
}

// 2: the camera did not answer; 3: it answered with a refusal; for settings and readings alike,
// and the error line says which.
TEST_F(SerialConsoleTest, ExitCodeTellsSilenceFromRefusal) {
  struct Case {
    const char* camera;
    vantorix_sim::Faults faults;
    std::vector<std::string> args;  // after the port
    std::string printed;
    int exitCode;
  };
  const std::string gskLost =
      "Set GSK :2300000 ACK : 0\nError the camera did not answer --gsk 2300000 !\n";
  const std::string gskRefused =
      "Set GSK :2300000 ACK : 0\nError the camera refused --gsk 2300000 !\n";
  const std::vector<Case> cases = {
      {"silent", silent(), {"--gsk", "2300000"}, gskLost, 2},
      {"refusing", refusing(), {"--gsk", "2300000"}, gskRefused, 3},
      {"silent", silent(), {"getgsk"}, "Error the camera did not answer getgsk !\n", 2},
      {"silent",
       silent(),
       {"getfirmwareversion"},
       "Error the camera did not answer getfirmwareversion !\n",
       2},
      {"refusing", refusing(), {"getgsk"}, "Error the camera refused getgsk !\n", 3},
      {"refusing", refusing(), {"getresolution"}, "Error the camera refused getresolution !\n", 3},
      {"silent",
       silent(),
       {"ping"},
       "ping camera serial port KO\nError the camera did not answer ping !\n",
       2},
      {"refusing",
       refusing(),
       {"ping"},
       "ping camera serial port KO\nError the camera refused ping !\n",
       3},
      {"silent",
       silent(),
       {"--gsk", "2300000", "ping"},
       gskLost + "ping camera serial port KO\nError the camera did not answer ping !\n",
       2},
      // The camera took the bias, but its three answers were lost on the line.
      {"losing SET_GSK's answers",
       garbled(3),
       {"--gsk", "2300000", "getgsk"},
       gskLost + "Current GSK = 2300000\n",
       2},
      {"refusing SET_GSK",
       refusing({vantorix_sdk::MSG_ID_SET_GSK}),
       {"--gsk", "2300000", "getgsk"},
       gskRefused + "Current GSK = 2200000\n",
       3},
      {"unplugged after one request",
       unplugged(1),
       {"--gsk", "2300000", "getgsk"},
       "Set GSK :2300000 ACK : 1\nError the camera did not answer getgsk !\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.camera) + " " + c.args.back());
    _camera.reset();
    startCamera(c.faults);
    std::vector<std::string> args = {"--serialport", _link};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult run;
    consoleOnCamera(args, &run);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.printed + kExitLine);
  }
}

TEST_F(SerialConsoleTest, OpensThePortAtTheBaudRateOfConfigurationIni) {
  std::string ini =
      readFile(std::filesystem::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini");
  const std::string key = "bulkBaudRate=115200";
  ASSERT_NE(ini.find(key), std::string::npos);
  ini.replace(ini.find(key), key.size(), "bulkBaudRate=57600");
  writeFile(_dir.path() / "configuration.ini", ini);

  ProcessResult run;
  consoleOnCamera({"--serialport", _link, "ping"}, &run);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The line keeps the settings of its last user while the simulator holds it open.
  const int fd = ::open(_camera->slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B57600));
}

// The README's example: the simulator program and the console program side by side.
TEST(ConsoleWithSimulatorProgram, ReadsTheFirmwareVersion) {
  TempWorkdir dir;
  copyConfiguration(dir.path());
  SimProcess sim;
  const ProcessResult run =
      runProcess(VANTORIX_CONSOLE, {"--serialport", sim.link(), "getfirmwareversion"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string("RISC-V version = 261\nFPGA version = 515\n") + kExitLine);
}

}  // namespace

// A log file that cannot be opened (here in a folder that the program's user cannot write; root
// runs the program as an ordinary user): help and actions run as usual, and standard error says
// once that there is no file log.
TEST(ConsoleWithSimulatorProgram, RunsWithoutItsLogFile) {
  namespace fs = std::filesystem;
  const std::string unreachable = vantorix_test::whyOrdinaryUserCannotUseTemp();
  if (!unreachable.empty()) GTEST_SKIP() << unreachable;
  TempWorkdir dir;
  copyConfiguration(dir.path());
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const bool root = ::geteuid() == 0;
  const std::string program = root ? "/usr/bin/setpriv" : VANTORIX_CONSOLE;
  const auto arguments = [root](std::vector<std::string> args) {
    if (root)
      args.insert(args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", VANTORIX_CONSOLE});
    return args;
  };
  const std::string noLog = "vantorix.sdk: no log file in " + dir.path().string() +
                            ": cannot open " + (dir.path() / "vantorix_0.log").string() +
                            ": Permission denied\n";
  const ProcessResult help = runProcess(program, arguments({"-h"}), dir.path());
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("USAGE: vantorix-console"), std::string::npos);
  EXPECT_EQ(help.err, noLog);
  SimProcess sim;
  // The line itself, open to the ordinary user (the link lies in the simulator's own folder).
  const std::string line = fs::canonical(sim.link()).string();
  if (root)
    fs::permissions(line, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write);
  const ProcessResult run =
      runProcess(program, arguments({"--serialport", line, "getfirmwareversion"}), dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string("RISC-V version = 261\nFPGA version = 515\n") + kExitLine);
  EXPECT_EQ(run.err, noLog);
}

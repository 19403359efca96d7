#include "serial_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <filesystem>
#include <string>

#include "temp_workdir.h"

namespace {

class SerialPortsTest : public ::testing::Test {
 protected:
  ~SerialPortsTest() override { ::unsetenv(kExtraPortsVariable); }
  void setExtra(const std::string& value) { ::setenv(kExtraPortsVariable, value.c_str(), 1); }
  QStringList extraPorts() { return listSerialPorts().mid(systemPorts); }

  vantorix_test::TempWorkdir _folder;
  const int systemPorts = QSerialPortInfo::availablePorts().size();
};

TEST_F(SerialPortsTest, SystemPortsFirstThenTheExistingExtraPathsInOrder) {
  ::unsetenv(kExtraPortsVariable);
  ASSERT_EQ(listSerialPorts().size(), systemPorts);

  const std::string a = (_folder.path() / "a").string();
  const std::string b = (_folder.path() / "b").string();
  vantorix_test::writeFile(a, "");
  vantorix_test::writeFile(b, "");
  setExtra(b + ":" + (_folder.path() / "missing").string() + "::" + a + ":" + b);
  EXPECT_EQ(extraPorts(), QStringList({QString::fromStdString(b), QString::fromStdString(a)}));
}

// A simulated camera: a pseudo-terminal reached through a link, as the simulator makes it.
TEST_F(SerialPortsTest, ALinkToAPseudoTerminalIsListedUntilTheTerminalCloses) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::filesystem::path link = _folder.path() / "camera";
  std::filesystem::create_symlink(::ptsname(master), link);
  setExtra(link.string());
  EXPECT_EQ(extraPorts(), QStringList{QString::fromStdString(link.string())});

  ::close(master);  // the camera goes away: its terminal disappears, the link dangles
  EXPECT_TRUE(extraPorts().isEmpty());
}

}  // namespace

#include <gtest/gtest.h>

#include <QApplication>

#include "gui_fixture.h"
#include "lsan_suppressions.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {
std::filesystem::path g_logFolder;
}

int main(int argc, char** argv) {
  // The window never shows on a screen in the tests, whatever the session offers.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);

  // The library installs its log file in the working folder of its first initialisation; keep
  // that folder for the whole run so the tests can read the log.
  vantorix_test::TempWorkdir logFolder;
  steward_test::g_logFolder = logFolder.path();
  vantorix_sdk::VantorixSdk::get_instance()->init();

  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

// Sanitizer builds must not count what Qt keeps to the end of the process as leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return kLsanSuppressions; }

#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "mainwindow.h"
#include "temp_workdir.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  for (int i = 0; i < list.size(); ++i) *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
  *out << '}';
}

namespace steward_test {

// Working folder of the library's first initialisation, where its log file is.
extern std::filesystem::path g_logFolder;

// The text of every log file of the run, in name order.
inline std::string readLog() {
  std::string text;
  std::map<std::string, std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(g_logFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vantorix_", 0) == 0 && entry.path().extension() == ".log")
      files[name] = entry.path();
  }
  for (const auto& [name, path] : files) text += vantorix_test::readFile(path);
  return text;
}

// Writes configuration.ini into the working folder: the application's default file with some
// keys ("SECTION.key") given other values.
inline void writeConfiguration(const std::map<std::string, std::string>& changes = {}) {
  std::istringstream in(vantorix_test::readFile(STEWARD_DEFAULT_CONFIGURATION));
  std::string out;
  std::string section;
  std::map<std::string, std::string> pending = changes;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      std::string key = line.substr(0, eq);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      auto it = pending.find(section + "." + key);
      if (it != pending.end()) {
        line = key + "=" + it->second;
        pending.erase(it);
      }
    }
    out += line + "\n";
  }
  ASSERT_TRUE(pending.empty()) << "no key " << pending.begin()->first << " in the default file";
  vantorix_test::writeFile("configuration.ini", out);
}

template <typename T = QWidget>
T* child(QObject* parent, const char* name) {
  T* found = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << "no " << T::staticMetaObject.className() << " named " << name;
  return found;
}

// Runs `check` on the modal dialog that opens next, then closes it. Call it just before the
// call that blocks in the dialog's own event loop, which is where the check runs.
inline void whenModalOpens(std::function<void(QWidget*)> check) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, check, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      if (++*tries < 200) return;
      ADD_FAILURE() << "no modal dialog opened";
    } else {
      check(modal);
      modal->close();
    }
    timer->stop();
    timer->deleteLater();
  });
  timer->start(10);
}

// A fresh working folder holding configuration.ini, for one window.
class WindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<MainWindow> makeWindow(const std::map<std::string, std::string>& changes = {}) {
    writeConfiguration(changes);
    return std::make_unique<MainWindow>();
  }

  vantorix_test::TempWorkdir _folder;
};

}  // namespace steward_test

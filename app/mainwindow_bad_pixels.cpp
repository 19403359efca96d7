// The camera's bad-pixel table: read, write, reset, declare and undeclare.
//
// The table is kept on disk as a per-camera mask (one byte a pixel, non-zero for bad) in two
// copies: a working copy in bpr/ that every edit changes, and a backup in bprBackup/ written by
// the first read of that camera and only ever copied from afterwards.
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "bad_pixel_files.h"
#include "core/file_replacement.h"
#include "mainwindow.h"
#include "mainwindow_helpers.h"
#include "ui_mainwindow.h"
#include "value_box_input.h"
#include "vantorix_sdk/bad_pixel.h"
#include "vantorix_sdk/camera_command.h"

using vantorix_sdk::BadPixel;
using vantorix_sdk::ICameraCommand;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr int kRows = vantorix_sdk::kBprMapRows;
constexpr int kColumns = vantorix_sdk::kBprMapColumns;
constexpr uint64_t kPixels = static_cast<uint64_t>(kRows) * kColumns;
constexpr uint32_t kTableAddress = vantorix_sdk::kBprTableAddress;
constexpr uint32_t kTableBytes = vantorix_sdk::kBprTableBytes;
constexpr uint32_t kTableLimit = vantorix_sdk::kBprTableCapacity;
constexpr uint8_t kReadArea = 9;
constexpr uint8_t kWriteArea = 8;
constexpr int kMonitoringIntervalMs = 1000;
const char kReplacementFile[] = "replbp.bin";

std::string maskPath(const char* folder, uint32_t serialNumber) {
  return getCurrentDirectory() + kSeparator + folder + kSeparator +
         vantorix_sdk::bpr_map_file_name(serialNumber);
}

std::string workingPath(uint32_t serialNumber) {
  return maskPath("bpr", serialNumber);
}

std::string backupPath(uint32_t serialNumber) {
  return maskPath("bprBackup", serialNumber);
}

QString text(const std::string& s) {
  return QString::fromStdString(s);
}

void showBox(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox::about(parent, title, message);
}

// Fills a temporary file beside path and renames it over path once complete, so that a
// failure at any step leaves an earlier file untouched; a linked mask stays a link.
bool replaceFile(const std::string& path, const std::function<bool(std::ostream&)>& fill) {
  vantorix_sdk::FileReplacement file(path);
  if (!file.isOpen() || !fill(file.stream())) return false;
  return file.commit();
}

bool writeMask(const std::string& path, const cv::Mat& mask) {
  return replaceFile(path, [&mask](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(mask.data),
              static_cast<std::streamsize>(mask.total() * mask.elemSize()));
    return static_cast<bool>(out);
  });
}

// Marks the pixels of the camera's table in the mask and returns how many entries were taken.
// An index past the image ends the table; so does index 0 after the first entry, where it is
// the camera's empty word rather than pixel (0, 0).
int decodeTable(const std::vector<uint8_t>& table, cv::Mat& mask) {
  int count = 0;
  for (uint32_t entry = 0; entry < kTableBytes / 8; ++entry) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | table[entry * 8 + b];
    const uint64_t index = vantorix_sdk::replacement_word_bad_pixel(word);
    if (index >= kPixels || (index == 0 && entry != 0)) break;
    mask.at<uint8_t>(static_cast<int>(index / kColumns), static_cast<int>(index % kColumns)) = 1;
    ++count;
  }
  return count;
}

// Recreates a missing working copy from the backup. False, after telling the operator, when
// neither copy can be used.
bool restoreWorkingCopy(QWidget* parent, uint32_t serialNumber, const std::string& working) {
  if (fileExists(working)) return true;
  const std::string backup = backupPath(serialNumber);
  if (!fileExists(backup)) {
    showBox(parent, MainWindow::tr("BP table"), MainWindow::tr("No BP table file found."));
    return false;
  }
  if (!copyFile(backup, working)) {
    showBox(parent, MainWindow::tr("BP table"),
            MainWindow::tr("Unable to use the backup BP table (%1). No BP table file found.")
                .arg(text(backup)));
    return false;
  }
  return true;
}

// Stops the monitoring for a camera memory transfer; it starts again on leaving, after any box
// of the operation was closed, provided a camera is connected.
class MonitoringPause {
 public:
  explicit MonitoringPause(QTimer* timer) : _timer(timer) { _timer->stop(); }
  ~MonitoringPause() {
    if (_resume) _timer->start(kMonitoringIntervalMs);
  }
  MonitoringPause(const MonitoringPause&) = delete;
  MonitoringPause& operator=(const MonitoringPause&) = delete;

  void resumeOnExit() { _resume = true; }

 private:
  QTimer* _timer;
  bool _resume = false;
};

enum class Target { Pixel, Line, Column };

// The coordinate typed in the box, or none with the reason (see typedNumber).
std::optional<int> typedCoordinate(const QSpinBox* box, QString* why) {
  const std::optional<double> number = typedNumber(box, why);
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

// The six declare and undeclare operations: one sequence, differing in the call and texts.
void editMask(MainWindow* window, ICameraCommand* command, const std::string& portName,
              const QSpinBox* xBox, const QSpinBox* yBox, bool declare, Target target) {
  if (command == nullptr) {
    showNotConnected(window, portName);
    return;
  }
  // Only the coordinates typed: a refused one declares or undeclares nothing.
  const std::string what = std::string(target == Target::Pixel  ? "Pixel"
                                       : target == Target::Line ? "Pixel line"
                                                                : "Pixel column") +
                           (declare ? " not added: " : " not removed: ");
  int x = -1;
  int y = -1;
  const struct {
    bool used;
    const QSpinBox* box;
    const char* axis;
    int* value;
  } coordinates[] = {{target != Target::Line, xBox, "X ", &x},
                     {target != Target::Column, yBox, "Y ", &y}};
  for (const auto& c : coordinates) {
    if (!c.used) continue;
    QString why;
    const std::optional<int> typed = typedCoordinate(c.box, &why);
    if (!typed) {
      window->logMessage(what + c.axis + why.toStdString());
      return;
    }
    *c.value = *typed;
  }

  const uint32_t serialNumber = command->get_serial_number();
  const std::string working = workingPath(serialNumber);
  if (!restoreWorkingCopy(window, serialNumber, working)) return;
  const bool done =
      declare ? command->add_bad_pixel(working, x, y) : command->remove_bad_pixel(working, x, y);
  const std::string xs = std::to_string(x);
  const std::string ys = std::to_string(y);

  if (declare) {
    if (done) {
      switch (target) {
        case Target::Pixel:
          window->logMessage("Pixel X:" + xs + " Y: " + ys + " correctly added.");
          break;
        case Target::Line:
          window->logMessage("Pixel line Y: " + ys + " correctly added.");
          break;
        case Target::Column:
          window->logMessage("Pixel Column X: " + xs + " correctly added.");
          break;
      }
      return;
    }
    QString message;
    switch (target) {
      case Target::Pixel:
        message = MainWindow::tr(
            "Unable to add line of bad pixels to table. Either bad pixel table doesn't exist or "
            "too much bad pixels in table to add a pixel.");
        break;
      case Target::Line:
        message = MainWindow::tr(
            "Unable to add line of bad pixels to table. Either bad pixel table doesn't exist or "
            "too much bad pixels in table to add a line.");
        break;
      case Target::Column:
        message = MainWindow::tr(
            "Unable to add line of bad pixels to table. Either bad pixel table doesn't exist or "
            "too much bad pixels in table to add a column.");
        break;
    }
    showBox(window, MainWindow::tr("Bad pixel failure"), message);
    return;
  }

  switch (target) {
    case Target::Pixel:
      window->logMessage(done ? "Pixel X:" + xs + " Y: " + ys + " correctly removed."
                              : "Unable to remove pixel X:" + xs + " Y: " + ys + ".");
      break;
    case Target::Line:
      window->logMessage(done ? "Pixel line Y: " + ys + " correctly removed."
                              : "Unable to remove pixel line Y:" + ys + ".");
      break;
    case Target::Column:
      window->logMessage(done ? "Pixel column X: " + xs + " correctly removed."
                              : "Unable to remove pixel column X: " + xs + ".");
      break;
  }
}

}  // namespace

bool copyFile(const std::string& source, const std::string& destination) {
  std::ifstream in(source, std::ios::binary);
  if (!in.is_open()) return false;
  std::error_code sizeUnknown;
  const std::uintmax_t expected = std::filesystem::file_size(source, sizeUnknown);
  return replaceFile(destination, [&](std::ostream& out) {
    std::vector<char> buffer(1 << 16);
    std::uintmax_t copied = 0;
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize n = in.gcount();
      if (n > 0) {
        out.write(buffer.data(), n);
        copied += static_cast<std::uintmax_t>(n);
      }
      if (!out) return false;
    }
    // A read error mid-way (badbit) or a source that changed size means bytes went missing.
    if (in.bad()) return false;
    return sizeUnknown || copied == expected;
  });
}

bool fileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.is_open();
}

std::string getCurrentDirectory() {
#ifdef _WIN32
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(buffer, length);
#else
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
  return std::string(buffer.data());
#endif
}

void MainWindow::readBPRTable() {
  MonitoringPause pause(_timer);
  if (_command == nullptr) {
    showNotConnected(this, _serialPortName);
    return;
  }
  pause.resumeOnExit();

  std::vector<uint8_t> table(kTableBytes, 0);
  const int result = _command->read_memory(kTableAddress, kTableBytes, kReadArea, table.data());
  if (result != 0) {
    showBox(this, tr("BPR table"),
            QString("BPR table not read correctly (error code = ") + QString::number(result) + ")");
    return;
  }

  cv::Mat mask = cv::Mat::zeros(kRows, kColumns, CV_8UC1);
  const int count = decodeTable(table, mask);

  // A mask that cannot be stored is reported; an earlier file of that name stays as it was.
  auto store = [this, &mask](const std::string& path, const std::string& done) {
    if (writeMask(path, mask)) {
      logMessage(done + path);
      return;
    }
    logMessage("Unable to write table to " + path);
    showBox(this, tr("BPR table"), tr("Unable to write the BP table file (%1).").arg(text(path)));
  };

  const uint32_t serialNumber = _command->get_serial_number();
  const std::string backup = backupPath(serialNumber);
  if (!fileExists(backup)) store(backup, "Backup table written to ");
  store(workingPath(serialNumber), "Table written to ");

  logMessage("Table containing : " + std::to_string(count) + " Bad Pixels");
}

void MainWindow::writeBPRTable() {
  MonitoringPause pause(_timer);
  if (_command == nullptr) {
    showNotConnected(this, _serialPortName);
    return;
  }
  pause.resumeOnExit();

  const uint32_t serialNumber = _command->get_serial_number();
  const std::string working = workingPath(serialNumber);
  if (!restoreWorkingCopy(this, serialNumber, working)) return;

  std::vector<BadPixel> pixels;
  int rows = kRows;
  int columns = kColumns;
  const bool computed = _command->compute_bpr(working, &pixels, &rows, &columns);
  const std::size_t count = pixels.size();
  logMessage("Bad pixels found " + std::to_string(count) + " < " + std::to_string(kTableLimit));
  if (count > kTableLimit) {
    showBox(this, tr("Treatment issue"),
            tr("Can't write this BPR table into camera, too many bad pixels."));
    return;
  }
  // No table came out of this call: a replbp.bin left by an earlier write must not be sent.
  if (!computed) {
    showBox(this, tr("Treatment issue"),
            tr("Can't compute the BPR table from %1.").arg(text(working)));
    return;
  }

  std::ifstream in(kReplacementFile, std::ios::binary);
  if (!in.is_open()) {
    showBox(this, tr("BP table"), tr("Unable to open replbp.bin"));
    return;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size == 0) {
    showBox(this, tr("BP table"), tr("replbp.bin file size is NULL"));
    return;
  }

  std::vector<uint8_t> table(kTableBytes, 0);
  const std::streamsize wanted =
      size < 0 ? 0 : std::min<std::streamsize>(static_cast<std::streamsize>(size), kTableBytes);
  in.read(reinterpret_cast<char*>(table.data()), wanted);
  if (size < 0 || in.gcount() != wanted) {
    showBox(this, tr("BP table"), tr("Unable to read replbp.bin"));
    return;
  }
  // The camera reads the table up to an index past the image: 0xFF filler after the words.
  // The byte right after them stays 0, which the camera's decoding also takes as the end.
  if (size + 1 < static_cast<std::streamoff>(kTableBytes)) {
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(size) + 1, table.end(), 0xFF);
  }
  in.close();

  if (!_command->write_memory(kTableAddress, kTableBytes, kWriteArea, table.data())) {
    showBox(this, tr("BP table"), tr("BP table not written correctly"));
    return;
  }
  logMessage("BPR table " + working + " correctly written.");
}

void MainWindow::resetBPRTable() {
  if (_command == nullptr) {
    showNotConnected(this, _serialPortName);
    return;
  }
  const uint32_t serialNumber = _command->get_serial_number();
  const std::string working = workingPath(serialNumber);
  const std::string backup = backupPath(serialNumber);
  if (!fileExists(backup)) {
    showBox(this, tr("BP table"), tr("No backup BP table file found (%1).").arg(text(backup)));
    return;
  }
  if (!copyFile(backup, working)) {
    showBox(this, tr("BP table"), tr("Unable to use the backup BP table (%1).").arg(text(backup)));
    return;
  }
  logMessage("BP table reset succeed.");
}

void MainWindow::addBadPixel() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           true, Target::Pixel);
}

void MainWindow::addBadPixelColumn() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           true, Target::Column);
}

void MainWindow::addBadPixelLine() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           true, Target::Line);
}

void MainWindow::removeBadPixel() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           false, Target::Pixel);
}

void MainWindow::removeBadPixelColumn() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           false, Target::Column);
}

void MainWindow::removeBadPixelLine() {
  editMask(this, _command, _serialPortName, _ui->xBadPixelCoordinate, _ui->yBadPixelCoordinate,
           false, Target::Line);
}

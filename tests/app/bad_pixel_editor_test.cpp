// The Bad Pixels tab on the real window, connected through the library to the simulated camera
// on a pseudo-terminal, with its mask files in a temporary working folder.
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bad_pixel_files.h"
#include "connection_fixture.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {
namespace {

namespace fs = std::filesystem;
using vantorix_test::readFile;
using vantorix_test::writeFile;

constexpr int kColumns = 640;
constexpr int kPixels = 640 * 480;
constexpr uint32_t kTableBytes = 8192;
const std::string kEmptyMask(kPixels, '\0');

struct Box {
  QString title;
  QString text;
  bool monitoring;  // whether the monitoring timer ran while the box was open
};

std::string maskWith(const std::set<int>& badIndices) {
  std::string mask = kEmptyMask;
  for (int index : badIndices) mask[index] = 1;
  return mask;
}

std::set<int> badIndicesOf(const std::string& mask) {
  std::set<int> indices;
  for (int i = 0; i < static_cast<int>(mask.size()); ++i)
    if (mask[i] != 0) indices.insert(i);
  return indices;
}

// A readable account of a mask file's content, so that failures do not print 300 kB.
std::string summary(const std::string& mask) {
  std::string text = std::to_string(mask.size()) + " bytes, bad:";
  int shown = 0;
  for (int index : badIndicesOf(mask)) {
    if (++shown > 12) return text + " ...";
    text += " " + std::to_string(index);
  }
  return text;
}

std::string fileSummary(const std::string& path) {
  return fs::exists(path) ? summary(readFile(path)) : "missing";
}

std::vector<uint8_t> tableOfWords(const std::vector<uint64_t>& words, uint8_t fill) {
  std::vector<uint8_t> table(kTableBytes, fill);
  for (std::size_t k = 0; k < words.size(); ++k)
    for (int b = 0; b < 8; ++b) table[k * 8 + b] = static_cast<uint8_t>(words[k] >> (8 * b));
  return table;
}

// A window connected to the simulated camera through its own scan and connect buttons.
class BadPixelEditorTest : public ConnectionTest {
 protected:
  void SetUp() override {
    _window = makeWindow();
    _probe = std::make_unique<MainWindowProbe>(*_window);
  }

  void TearDown() override {
    if (_probe->command() != nullptr) ui().disconnectDeviceButton->click();
  }

  void connectCamera(const std::vector<std::string>& options = {}) {
    const std::string link = startCamera(options).link();
    scanAndChoose(*_probe, link);
    ui().connectDeviceButton->click();
    ASSERT_NE(command(), nullptr);
    ASSERT_TRUE(ui().tabWidget->isEnabled());
    _serial = command()->get_serial_number();
    const std::string name = "bpr_SN" + std::to_string(_serial) + ".bin";
    _working = (fs::current_path() / "bpr" / name).string();
    _backup = (fs::current_path() / "bprBackup" / name).string();
    newLogLines();  // the connection's own lines
  }

  vantorix_sdk::ICameraCommand* command() { return _probe->command(); }
  Ui_MainWindow& ui() { return _probe->ui(); }
  QTimer* timer() { return _probe->timer(); }

  // Clicks the button (with the mouse where asked, so that the focus moves as it does for the
  // user) and closes every message box it opens, keeping what they said.
  std::vector<Box> click(QAbstractButton* button, bool withMouse = false) {
    std::vector<Box> boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this, &boxes] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      EXPECT_EQ(box->parentWidget(), _window.get());
      boxes.push_back({box->windowTitle(), box->text(), timer()->isActive()});
      box->close();
    });
    closer.start(5);
    if (withMouse) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      button->click();
    }
    return boxes;
  }

  // The log pane's lines since the previous call.
  std::vector<std::string> newLogLines() {
    // Every line ends with a line feed, so the split leaves an empty last item.
    QStringList all = ui().logView->toPlainText().split('\n');
    all.removeLast();
    std::vector<std::string> lines;
    for (int i = _seenLines; i < all.size(); ++i) lines.push_back(all[i].toStdString());
    _seenLines = all.size();
    return lines;
  }

  std::vector<uint8_t> cameraTable() {
    std::vector<uint8_t> table(kTableBytes);
    EXPECT_EQ(command()->read_memory(0x1000, kTableBytes, 9, table.data()), 0);
    return table;
  }

  void setCameraTable(const std::vector<uint8_t>& table) {
    ASSERT_TRUE(command()->write_memory(0x1000, kTableBytes, 8, table.data()));
  }

  void setCoordinates(int x, int y) {
    ui().xBadPixelCoordinate->setValue(x);
    ui().yBadPixelCoordinate->setValue(y);
  }

  std::unique_ptr<MainWindow> _window;
  std::unique_ptr<MainWindowProbe> _probe;
  uint32_t _serial = 0;
  std::string _working;
  std::string _backup;
  int _seenLines = 0;
};

using Lines = std::vector<std::string>;

TEST_F(BadPixelEditorTest, ReadDeclareWriteReadBackAndResetAgainstTheCamera) {
  connectCamera();
  EXPECT_EQ(_serial, 20231u);  // the simulated camera's

  // The camera's table memory is empty (0xFF): both copies come out without bad pixels.
  EXPECT_TRUE(click(ui().readBPRTableButton).empty());
  EXPECT_EQ(fileSummary(_backup), summary(kEmptyMask));
  EXPECT_EQ(fileSummary(_working), summary(kEmptyMask));
  EXPECT_EQ(newLogLines(),
            Lines({"Backup table written to " + _backup, "Table written to " + _working,
                   "Table containing : 0 Bad Pixels"}));
  EXPECT_NE(readLog().find("<info> Table containing : 0 Bad Pixels"), std::string::npos);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_EQ(timer()->interval(), 1000);

  setCoordinates(100, 50);
  EXPECT_TRUE(click(ui().addBadPixelButton).empty());
  setCoordinates(600, 10);
  EXPECT_TRUE(click(ui().addBadPixelLineButton).empty());
  EXPECT_EQ(newLogLines(),
            Lines({"Pixel X:100 Y: 50 correctly added.", "Pixel line Y: 10 correctly added."}));

  // A column on top of a whole line would pass the table's 1024 entries: refused, not logged.
  std::vector<Box> boxes = click(ui().addBadPixelColumnButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Bad pixel failure");
  EXPECT_EQ(boxes[0].text,
            "Unable to add line of bad pixels to table. Either bad pixel table doesn't exist or "
            "too much bad pixels in table to add a column.");
  EXPECT_TRUE(newLogLines().empty());

  EXPECT_TRUE(click(ui().removeBadPixelLineButton).empty());
  EXPECT_TRUE(click(ui().addBadPixelColumnButton).empty());
  EXPECT_EQ(newLogLines(),
            Lines({"Pixel line Y: 10 correctly removed.", "Pixel Column X: 600 correctly added."}));
  std::set<int> declared = {50 * kColumns + 100};
  for (int row = 0; row < 480; ++row) declared.insert(row * kColumns + 600);
  EXPECT_EQ(fileSummary(_working), summary(maskWith(declared)));
  EXPECT_EQ(fileSummary(_backup), summary(kEmptyMask));

  timer()->stop();
  EXPECT_TRUE(click(ui().writeBPRTableButton).empty());
  EXPECT_EQ(newLogLines(), Lines({"Bad pixels found 481 < 1024",
                                  "BPR table " + _working + " correctly written."}));
  EXPECT_TRUE(timer()->isActive());

  // The camera holds the computed words, a 0 byte, then 0xFF filler to the end of the table.
  const std::string words = readFile("replbp.bin");
  ASSERT_EQ(words.size(), 481u * 8);
  const std::vector<uint8_t> table = cameraTable();
  EXPECT_EQ(std::string(table.begin(), table.begin() + words.size()), words);
  EXPECT_EQ(table[words.size()], 0);
  EXPECT_EQ(std::count(table.begin() + words.size() + 1, table.end(), 0xFF),
            static_cast<long>(kTableBytes - words.size() - 1));
  std::set<int> sent;
  for (std::size_t k = 0; k < words.size() / 8; ++k) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | table[k * 8 + b];
    sent.insert(static_cast<int>(vantorix_sdk::replacement_word_bad_pixel(word)));
  }
  EXPECT_EQ(sent, declared);

  // Reading it back rebuilds the working copy; the backup keeps the first table read.
  fs::remove(_working);
  EXPECT_TRUE(click(ui().readBPRTableButton).empty());
  EXPECT_EQ(fileSummary(_working), summary(maskWith(declared)));
  EXPECT_EQ(fileSummary(_backup), summary(kEmptyMask));
  EXPECT_EQ(newLogLines(),
            Lines({"Table written to " + _working, "Table containing : 481 Bad Pixels"}));

  EXPECT_TRUE(click(ui().resetBPRTableButton).empty());
  EXPECT_EQ(newLogLines(), Lines({"BP table reset succeed."}));
  EXPECT_EQ(fileSummary(_working), summary(kEmptyMask));
  EXPECT_EQ(fileSummary(_backup), summary(kEmptyMask));

  // A mask without bad pixels gives an empty replacement file: nothing goes to the camera.
  boxes = click(ui().writeBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BP table");
  EXPECT_EQ(boxes[0].text, "replbp.bin file size is NULL");
  EXPECT_FALSE(boxes[0].monitoring);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_EQ(newLogLines(), Lines({"Bad pixels found 0 < 1024"}));
  EXPECT_EQ(cameraTable(), table);
}

// Entries typed into the coordinate boxes, then a click on Declare or Undeclare. What is not a
// number of the box's range is refused when the box is left, and the button that reads it then
// changes nothing and says why, though the box went back to its last good value.
class RefusedCoordinateTest : public BadPixelEditorTest {
 protected:
  void typeTheTable() {
    connectCamera();
    _window->show();
    _window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    ui().tabWidget->setCurrentWidget(ui().BadPixelsSection);
    QSpinBox* x = ui().xBadPixelCoordinate;
    QSpinBox* y = ui().yBadPixelCoordinate;
    enum class How { Keys, Paste, Return };
    struct Case {
      QSpinBox* box;
      QString entry;
      How how;
      QPushButton* button;
      std::string refused;  // the operation's line
    };
    const QString range[] = {"0 to 639", "0 to 479"};
    const std::vector<Case> cases = {
        {x, "640", How::Keys, ui().addBadPixelButton, "Pixel not added"},
        {y, "480", How::Keys, ui().addBadPixelLineButton, "Pixel line not added"},
        {x, "640", How::Return, ui().addBadPixelColumnButton, "Pixel column not added"},
        {x, "1,5", How::Keys, ui().removeBadPixelButton, "Pixel not removed"},
        {y, "5.0", How::Keys, ui().removeBadPixelLineButton, "Pixel line not removed"},
        {x, "1e3", How::Keys, ui().addBadPixelColumnButton, "Pixel column not added"},
        {y, "-3", How::Keys, ui().addBadPixelButton, "Pixel not added"},
        {x, "1 000", How::Keys, ui().removeBadPixelColumnButton, "Pixel column not removed"},
        {y, "99999999999", How::Keys, ui().addBadPixelLineButton, "Pixel line not added"},
        {x, "", How::Keys, ui().removeBadPixelButton, "Pixel not removed"},
        {y, "", How::Keys, ui().addBadPixelButton, "Pixel not added"},
        {y, "4 7", How::Paste, ui().removeBadPixelLineButton, "Pixel line not removed"},
    };
    const std::string fullMask(kPixels, '\1');
    for (const Case& c : cases) {
      const std::string axis = c.box == x ? "X" : "Y";
      SCOPED_TRACE(axis + " <- \"" + c.entry.toStdString() + "\", " +
                   c.button->objectName().toStdString());
      // Both boxes hold a number typed before, which a wrong reading would take.
      for (QSpinBox* box : {x, y}) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, "7");
        QTest::keyClick(box, Qt::Key_Return);
      }
      // A mask that any declaration, or any undeclaration, would change.
      const bool declare = c.refused.find("added") != std::string::npos;
      const std::string mask = declare ? kEmptyMask : fullMask;
      writeFile(_working, mask);
      newLogLines();

      QTest::mouseClick(c.box, Qt::LeftButton);
      ASSERT_TRUE(c.box->hasFocus());
      c.box->selectAll();
      if (c.how == How::Paste) {
        QApplication::clipboard()->setText(c.entry);
        QTest::keyClick(c.box, Qt::Key_V, Qt::ControlModifier);
      } else if (c.entry.isEmpty()) {
        QTest::keyClick(c.box, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(c.box, c.entry);
      }
      EXPECT_EQ(c.box->text(), c.entry);
      if (c.how == How::Return) QTest::keyClick(c.box, Qt::Key_Return);
      EXPECT_TRUE(click(c.button, true).empty());

      EXPECT_EQ(summary(readFile(_working)), summary(mask));
      const std::string why = "\"" + c.entry.toStdString() + "\" is not a whole number from " +
                              range[c.box == x ? 0 : 1].toStdString();
      EXPECT_EQ(newLogLines(), Lines({"Bad pixel " + axis + " coordinate KO: " + why,
                                      c.refused + ": " + axis + " " + why}));
      EXPECT_EQ(c.box->text(), "7");
    }

    // Numbers of the boxes' ranges, typed and not yet taken, are what the button declares.
    writeFile(_working, kEmptyMask);
    for (auto [box, entry] : {std::pair{x, "639"}, std::pair{y, "479"}}) {
      QTest::mouseClick(box, Qt::LeftButton);
      box->selectAll();
      QTest::keyClicks(box, entry);
    }
    EXPECT_TRUE(click(ui().addBadPixelButton, true).empty());
    EXPECT_EQ(newLogLines(), Lines({"Pixel X:639 Y: 479 correctly added."}));
    EXPECT_EQ(summary(readFile(_working)), summary(maskWith({kPixels - 1})));
  }
};

TEST_F(RefusedCoordinateTest, OnlyANumberOfTheRangeTypedIsDeclaredOrUndeclared) {
  typeTheTable();
}

class RefusedCoordinateFrenchTest : public RefusedCoordinateTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    RefusedCoordinateTest::SetUp();
  }
  void TearDown() override {
    RefusedCoordinateTest::TearDown();
    QLocale::setDefault(_previous);
  }
  QLocale _previous;
};

TEST_F(RefusedCoordinateFrenchTest, TheSameUnderALocaleWithADecimalComma) {
  ASSERT_EQ(QLocale().decimalPoint(), QChar(','));
  typeTheTable();
}

TEST_F(BadPixelEditorTest, DecodesTheCamerasTableIntoTheWorkingCopy) {
  connectCamera();
  struct Case {
    const char* name;
    std::vector<uint64_t> words;
    uint8_t fill;
    int count;
    std::set<int> bad;
  };
  std::vector<uint64_t> full;
  std::set<int> fullBad;
  for (int k = 0; k < 1024; ++k) {
    full.push_back(static_cast<uint64_t>(3 * k + 1) << 43 | 0x1234);
    fullBad.insert(3 * k + 1);
  }
  const std::vector<Case> cases = {
      {"zeros: pixel (0, 0) only", {}, 0x00, 1, {0}},
      {"one entry, then the 0 terminator", {uint64_t{307199} << 43}, 0x00, 1, {307199}},
      {"first index past the image", {uint64_t{307200} << 43, uint64_t{5} << 43}, 0x00, 0, {}},
      {"an index twice counts twice", {uint64_t{7} << 43, uint64_t{7} << 43}, 0xFF, 2, {7}},
      {"1024 entries, to the end of the buffer", full, 0xFF, 1024, fullBad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCameraTable(tableOfWords(c.words, c.fill));
    EXPECT_TRUE(click(ui().readBPRTableButton).empty());
    EXPECT_EQ(badIndicesOf(readFile(_working)), c.bad);
    EXPECT_EQ(newLogLines().back(),
              "Table containing : " + std::to_string(c.count) + " Bad Pixels");
    // The backup is the first table read from this camera, whatever came after.
    EXPECT_EQ(badIndicesOf(readFile(_backup)), std::set<int>({0}));
  }
}

TEST_F(BadPixelEditorTest, WriteSendsAFullTableUnpaddedAndNothingWhenNoTableCameOut) {
  connectCamera();
  EXPECT_TRUE(click(ui().readBPRTableButton).empty());
  newLogLines();

  // Isolated bad pixels, each with good neighbours on both sides: one word each.
  std::set<int> isolated;
  for (int row = 1; row < 480 && isolated.size() < 1025; row += 4)
    for (int column = 1; column < kColumns && isolated.size() < 1025; column += 4)
      isolated.insert(row * kColumns + column);
  std::set<int> first1024(isolated.begin(), std::prev(isolated.end()));

  writeFile(_working, maskWith(first1024));
  EXPECT_TRUE(click(ui().writeBPRTableButton).empty());
  const std::string words = readFile("replbp.bin");
  ASSERT_EQ(words.size(), kTableBytes);
  std::vector<uint8_t> table = cameraTable();
  EXPECT_EQ(std::string(table.begin(), table.end()), words);
  EXPECT_EQ(newLogLines(), Lines({"Bad pixels found 1024 < 1024",
                                  "BPR table " + _working + " correctly written."}));

  // One more than the table holds: the count line, the box, and the camera left alone.
  writeFile(_working, maskWith(isolated));
  std::vector<Box> boxes = click(ui().writeBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Treatment issue");
  EXPECT_EQ(boxes[0].text, "Can't write this BPR table into camera, too many bad pixels.");
  EXPECT_EQ(newLogLines(), Lines({"Bad pixels found 1025 < 1024"}));
  EXPECT_EQ(cameraTable(), table);

  // An unreadable mask gives no table: the replbp.bin of the earlier write is not sent.
  writeFile("replbp.bin", std::string(16, '\x11'));
  writeFile(_working, "short");
  boxes = click(ui().writeBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Treatment issue");
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("Can't compute the BPR table from " + _working + "."));
  EXPECT_EQ(cameraTable(), table);
  EXPECT_TRUE(timer()->isActive());
}

TEST_F(BadPixelEditorTest, ARefusedTransferIsReportedAndLeavesTheMaskFilesAlone) {
  // The camera answers everything but the opening of a memory transfer.
  connectCamera(refusing(vantorix_sdk::MSG_ID_TRANSFER_CONTROL));
  const std::string working = maskWith({5, 600});
  const std::string backup = maskWith({5});
  writeFile(_working, working);
  writeFile(_backup, backup);

  std::vector<Box> boxes = click(ui().readBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BPR table");
  EXPECT_EQ(boxes[0].text, "BPR table not read correctly (error code = 3)");
  EXPECT_FALSE(boxes[0].monitoring);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_TRUE(newLogLines().empty());

  boxes = click(ui().writeBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BP table");
  EXPECT_EQ(boxes[0].text, "BP table not written correctly");
  EXPECT_FALSE(boxes[0].monitoring);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_EQ(newLogLines(), Lines({"Bad pixels found 2 < 1024"}));

  EXPECT_EQ(fileSummary(_working), summary(working));
  EXPECT_EQ(fileSummary(_backup), summary(backup));
}

TEST_F(BadPixelEditorTest, ATableWhoseCrcTheCameraDeniesIsNotStored) {
  // Every chunk arrives, but the camera does not confirm the CRC-32 of what was sent.
  connectCamera({"--bad-crc"});
  writeFile(_working, maskWith({42}));

  const std::vector<Box> boxes = click(ui().readBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "BPR table not read correctly (error code = 5)");
  EXPECT_EQ(fileSummary(_working), summary(maskWith({42})));
  EXPECT_FALSE(fs::exists(_backup));
  EXPECT_TRUE(newLogLines().empty());
}

TEST_F(BadPixelEditorTest, WithoutACameraEveryOperationSaysSoAndTouchesNoFile) {
  const std::vector<std::pair<QAbstractButton*, bool>> buttons = {
      {ui().readBPRTableButton, true},          {ui().writeBPRTableButton, true},
      {ui().resetBPRTableButton, false},        {ui().addBadPixelButton, false},
      {ui().addBadPixelLineButton, false},      {ui().addBadPixelColumnButton, false},
      {ui().removeBadPixelButton, false},       {ui().removeBadPixelLineButton, false},
      {ui().removeBadPixelColumnButton, false},
  };
  connectCamera();
  const QString port = QString::fromStdString(_probe->serialPortName());
  ui().disconnectDeviceButton->click();
  ASSERT_EQ(command(), nullptr);
  newLogLines();
  // The tab is usable only while connected; the handlers still guard against a missing camera.
  ui().tabWidget->setEnabled(true);
  for (const auto& [button, transfer] : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    timer()->start(1000);
    const std::vector<Box> boxes = click(button);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Camera not connected");
    EXPECT_EQ(boxes[0].text, "Unable to connect to " + port);
    // Monitoring without a camera has nothing to watch: the transfers leave it stopped.
    EXPECT_EQ(timer()->isActive(), !transfer);
  }
  timer()->stop();
  EXPECT_TRUE(fs::is_empty("bpr"));
  EXPECT_TRUE(fs::is_empty("bprBackup"));
  EXPECT_TRUE(newLogLines().empty());
}

TEST_F(BadPixelEditorTest, MissingOrUnusableCopies) {
  connectCamera();

  // Neither copy: nothing to edit or send, and no file comes into being.
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(ui().addBadPixelButton),
                                  static_cast<QAbstractButton*>(ui().removeBadPixelColumnButton),
                                  static_cast<QAbstractButton*>(ui().writeBPRTableButton)}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const std::vector<Box> boxes = click(button);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "BP table");
    EXPECT_EQ(boxes[0].text, "No BP table file found.");
  }
  EXPECT_FALSE(fs::exists("replbp.bin"));
  EXPECT_TRUE(fs::is_empty("bpr"));
  EXPECT_TRUE(newLogLines().empty());

  std::vector<Box> boxes = click(ui().resetBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("No backup BP table file found (" + _backup + ")."));

  // A missing working copy is restored from the backup before the edit.
  writeFile(_backup, maskWith({9}));
  setCoordinates(3, 2);
  EXPECT_TRUE(click(ui().addBadPixelButton).empty());
  EXPECT_EQ(badIndicesOf(readFile(_working)), std::set<int>({9, 2 * kColumns + 3}));
  EXPECT_EQ(badIndicesOf(readFile(_backup)), std::set<int>({9}));

  // A failed undeclaration is only logged.
  writeFile(_working, "too short for a mask");
  setCoordinates(5, 7);
  EXPECT_TRUE(click(ui().removeBadPixelButton).empty());
  EXPECT_TRUE(click(ui().removeBadPixelLineButton).empty());
  EXPECT_TRUE(click(ui().removeBadPixelColumnButton).empty());
  EXPECT_EQ(newLogLines(),
            Lines({"Pixel X:3 Y: 2 correctly added.", "Unable to remove pixel X:5 Y: 7.",
                   "Unable to remove pixel line Y:7.", "Unable to remove pixel column X: 5."}));

  // A backup that opens but cannot be read through: the working copy stays as it was.
  fs::remove(_backup);
  fs::create_directory(_backup);
  boxes = click(ui().resetBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BP table");
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("Unable to use the backup BP table (" + _backup + ")."));
  EXPECT_EQ(readFile(_working), "too short for a mask");

  fs::remove(_working);
  boxes = click(ui().addBadPixelLineButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString::fromStdString("Unable to use the backup BP table (" + _backup +
                                                  "). No BP table file found."));
  EXPECT_FALSE(fs::exists(_working));
}

// Masks kept elsewhere and reached through links: reading the camera's table, declaring and
// resetting write where the links point, and the links stay links.
TEST_F(BadPixelEditorTest, LinkedMasksAreWrittenWhereTheyLie) {
  connectCamera();
  fs::create_directories("kept");
  const std::string working = (fs::current_path() / "kept" / "working.bin").string();
  const std::string backup = (fs::current_path() / "kept" / "backup.bin").string();
  writeFile(working, "earlier");
  writeFile(backup, "earlier");
  fs::create_symlink(working, _working);
  fs::create_symlink(backup, _backup);

  setCameraTable(tableOfWords({uint64_t{7} << 43}, 0x00));
  EXPECT_TRUE(click(ui().readBPRTableButton).empty());
  EXPECT_EQ(badIndicesOf(readFile(working)), std::set<int>({7}));
  EXPECT_EQ(readFile(backup), "earlier");  // a backup already there is kept
  ui().xBadPixelCoordinate->setValue(9);
  ui().yBadPixelCoordinate->setValue(0);
  EXPECT_TRUE(click(ui().addBadPixelButton).empty());
  EXPECT_EQ(badIndicesOf(readFile(working)), std::set<int>({7, 9}));
  EXPECT_TRUE(click(ui().resetBPRTableButton).empty());
  EXPECT_EQ(readFile(working), "earlier");
  EXPECT_TRUE(fs::is_symlink(_working));
  EXPECT_TRUE(fs::is_symlink(_backup));
}

TEST_F(BadPixelEditorTest, AMaskThatCannotBeStoredIsReported) {
  connectCamera();
  // Something that is not a folder stands where the working copies go.
  fs::remove("bpr");
  writeFile("bpr", "");

  const std::vector<Box> boxes = click(ui().readBPRTableButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "BPR table");
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("Unable to write the BP table file (" + _working + ")."));
  EXPECT_EQ(newLogLines(),
            Lines({"Backup table written to " + _backup, "Unable to write table to " + _working,
                   "Table containing : 0 Bad Pixels"}));
  EXPECT_EQ(fileSummary(_backup), summary(kEmptyMask));
}

class CopyFileTest : public ::testing::Test {
 protected:
  vantorix_test::TempWorkdir _folder;
};

TEST_F(CopyFileTest, CopiesWholeFilesAndLeavesTheDestinationAloneOnFailure) {
  const std::string mask = maskWith({1, 2, 3});
  writeFile("source", mask);
  writeFile("empty", "");
  writeFile("earlier", "earlier content");

  EXPECT_TRUE(copyFile("source", "copy"));
  EXPECT_EQ(readFile("copy"), mask);
  EXPECT_TRUE(copyFile("source", "earlier"));
  EXPECT_EQ(readFile("earlier"), mask);
  EXPECT_TRUE(copyFile("empty", "copy"));
  EXPECT_EQ(readFile("copy"), "");

  writeFile("earlier", "earlier content");
  fs::create_directory("folder");
  EXPECT_FALSE(copyFile("missing", "earlier"));
  EXPECT_FALSE(copyFile("folder", "earlier"));  // opens, but no byte can be read
  EXPECT_FALSE(copyFile("source", "no-such-folder/copy"));
  EXPECT_EQ(readFile("earlier"), "earlier content");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 5);
}

TEST_F(CopyFileTest, ADestinationThatTakesOnlyPartOfTheBytesFailsTheCopy) {
  writeFile("source", maskWith({7}));
  writeFile("earlier", "earlier content");

  // A file size limit makes the destination's writes stop short, as a full disk would.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool copied = copyFile("source", "earlier");
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(copied);
  EXPECT_EQ(readFile("earlier"), "earlier content");
  EXPECT_FALSE(fs::exists("earlier.tmp"));
}

TEST_F(CopyFileTest, FileExistsAndTheWorkingFolder) {
  writeFile("present", "");
  EXPECT_TRUE(fileExists("present"));
  EXPECT_FALSE(fileExists("absent"));
  EXPECT_EQ(getCurrentDirectory(), fs::current_path().string());
}

}  // namespace
}  // namespace steward_test

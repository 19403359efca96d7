#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <vector>

#include "camera_window_fixture.h"
#include "command/camera_dialect.h"

namespace steward_test {
namespace {

using vantorix_sim::CameraState;

class RoiZoomHandlersTest : public CameraWindowTest {
 protected:
  ModalWatcher _boxes;
};

// One finished edit of a corner. The lower corner (X1 or Y1) and the upper one (X2 or Y2) of
// `region` start at the given values; `typed` goes into the lower box or the upper one.
struct CornerCase {
  int region;
  const char* enable;  // the region's "Enable ROI" box, none for region 0
  const char* lower;
  const char* upper;
  bool vertical;  // Y corners
  int lowerStart;
  int upperStart;
  bool editUpper;
  QString typed;
  QString message;  // the box's text, empty for none
  int lowerAfter;
  int upperAfter;
  QStringList lines;
};

TEST_F(RoiZoomHandlersTest, CornerEditsKeepLowerBelowUpperInWindowAndCamera) {
  const std::vector<CornerCase> cases = {
      {3,
       "roi1ExcEnable",
       "Roi1ExcX1",
       "Roi1ExcX2",
       false,
       5,
       200,
       false,
       "300",
       "ROI 3 X1 must be lower than ROI X2",
       200,
       200,
       {"Set ROI 3 X1 value OK"}},
      // The lower corner pulled down by an edit of the upper one goes to the camera too.
      {0,
       nullptr,
       "Roi0IncX1",
       "Roi0IncX2",
       false,
       150,
       600,
       true,
       "100",
       "ROI 0 X1 must be lower than ROI X2",
       100,
       100,
       {"Set ROI 0 X1 value OK", "Set ROI 0 X2 value OK"}},
      {1,
       "roi0ExcEnable",
       "Roi0ExcY1",
       "Roi0ExcY2",
       true,
       5,
       300,
       false,
       "400",
       "ROI 1 Y1 must be lower than ROI Y2",
       300,
       300,
       {"Set ROI 1 Y1 value OK"}},
      {2,
       "roi1IncEnable",
       "Roi1IncY1",
       "Roi1IncY2",
       true,
       250,
       400,
       true,
       "100",
       "ROI 2 Y1 must be lower than ROI Y2",
       100,
       100,
       {"Set ROI 2 Y1 value OK", "Set ROI 2 Y2 value OK"}},
      // Equal corners pass without a message; so does a plain edit.
      {0,
       nullptr,
       "Roi0IncY1",
       "Roi0IncY2",
       true,
       5,
       200,
       false,
       "200",
       "",
       200,
       200,
       {"Set ROI 0 Y1 value OK"}},
      {2,
       "roi1IncEnable",
       "Roi1IncX1",
       "Roi1IncX2",
       false,
       5,
       600,
       true,
       "450",
       "",
       5,
       450,
       {"Set ROI 2 X2 value OK"}},
  };

  // As Connect does, the regions are read before any corner is edited: each edit then sends its
  // set alone.
  for (int region = 0; region < 4; ++region) _command->get_roi_x1(region);

  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.message.isEmpty() ? c.lines.join(",").toStdString() : c.message.toStdString());
    if (c.enable != nullptr) child<QCheckBox>(&window(), c.enable)->setChecked(true);
    auto* lower = child<QSpinBox>(&window(), c.lower);
    auto* upper = child<QSpinBox>(&window(), c.upper);
    lower->setValue(c.lowerStart);
    upper->setValue(c.upperStart);
    clearLog();
    _boxes.clear();
    const int before = requestCount();

    typeInto(c.editUpper ? upper : lower, c.typed);

    if (c.message.isEmpty()) {
      EXPECT_TRUE(_boxes.boxes().empty());
    } else {
      ASSERT_EQ(_boxes.boxes().size(), 1u);
      EXPECT_EQ(_boxes.boxes()[0].title, "ROI");
      EXPECT_EQ(_boxes.boxes()[0].text, c.message);
    }
    EXPECT_EQ(lower->value(), c.lowerAfter);
    EXPECT_EQ(upper->value(), c.upperAfter);
    EXPECT_EQ(logLines(), c.lines);
    EXPECT_EQ(requestCount(), before + c.lines.size());
    EXPECT_TRUE(lastResult());

    const CameraState::Region held = camera().regions[c.region];
    const int heldLower = c.vertical ? held.y1 : held.x1;
    const int heldUpper = c.vertical ? held.y2 : held.x2;
    // Whatever corner went out, the camera now holds what the window shows.
    if (!c.editUpper || c.lines.size() == 2) {
      EXPECT_EQ(heldLower, c.lowerAfter);
    }
    if (c.editUpper) {
      EXPECT_EQ(heldUpper, c.upperAfter);
    }
  }
}

// Each coordinate command carries the three switches: a region whose box is unticked reaches
// the camera as 0 when its corners are sent (as applying the user parameters does).
TEST_F(RoiZoomHandlersTest, UntickedRegionGoesToTheCameraAsZero) {
  ui().Roi1IncX1->setValue(100);
  ui().Roi1IncX2->setValue(200);
  ASSERT_FALSE(ui().roi1IncEnable->isChecked());
  window().x1RoiUserValueChanged(2);
  EXPECT_EQ(camera().regions[2].x1, 0);
  EXPECT_EQ(logLines(), QStringList{"Set ROI 2 X1 value OK"});

  ui().roi1IncEnable->setChecked(true);
  window().x1RoiUserValueChanged(2);
  EXPECT_EQ(camera().regions[2].x1, 100);
}

TEST_F(RoiZoomHandlersTest, EnableBoxesSwitchTheRowsAndSendNothing) {
  struct Row {
    QCheckBox* enable;
    std::vector<QSpinBox*> boxes;
  };
  const std::vector<Row> rows = {
      {ui().roi1IncEnable, {ui().Roi1IncX1, ui().Roi1IncX2, ui().Roi1IncY1, ui().Roi1IncY2}},
      {ui().roi0ExcEnable, {ui().Roi0ExcX1, ui().Roi0ExcX2, ui().Roi0ExcY1, ui().Roi0ExcY2}},
      {ui().roi1ExcEnable, {ui().Roi1ExcX1, ui().Roi1ExcX2, ui().Roi1ExcY1, ui().Roi1ExcY2}},
  };
  for (const Row& row : rows) {
    for (QSpinBox* box : row.boxes)
      EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    row.enable->click();
    for (QSpinBox* box : row.boxes)
      EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    row.enable->click();
    for (QSpinBox* box : row.boxes)
      EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
  EXPECT_EQ(requestCount(), 0);
  EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(RoiZoomHandlersTest, RefusedCornerLogsTheLineWithoutNumber) {
  ui().Roi0IncX2->setValue(600);
  ui().Roi0IncY2->setValue(400);
  refuseEverything(true);
  typeInto(ui().Roi0IncX1, "40");
  EXPECT_FALSE(lastResult());
  EXPECT_EQ(logLines(), QStringList{"Set ROI X1 value KO"});
  EXPECT_EQ(ui().Roi0IncX1->value(), 40);
  typeInto(ui().Roi0IncY2, "300");
  EXPECT_EQ(logLines().last(), "Set ROI Y2 value KO");
  EXPECT_TRUE(_boxes.boxes().empty());
}

// Without a channel the window still keeps its corners in order and says so.
TEST_F(RoiZoomHandlersTest, CornerOrderIsKeptWithoutACommandChannel) {
  _probe->command() = nullptr;
  ui().Roi0IncX2->setValue(100);
  typeInto(ui().Roi0IncX1, "300");
  ASSERT_EQ(_boxes.boxes().size(), 1u);
  EXPECT_EQ(_boxes.boxes()[0].text, "ROI 0 X1 must be lower than ROI X2");
  EXPECT_EQ(ui().Roi0IncX1->value(), 100);
  EXPECT_EQ(requestCount(), 0);
  EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(RoiZoomHandlersTest, ZoomButtonSendsTheResolutionThenTheZoom) {
  using namespace vantorix_sdk;
  ui().factorZoomEdit->setValue(1.5);
  ui().xCenterZoomEdit->setValue(100);
  ui().yCenterZoomEdit->setValue(200);
  ui().methodZoomEdit->setCurrentIndex(1);
  ui().xResolutionZoomEdit->setValue(800);
  ui().yResolutionZoomEdit->setValue(600);
  EXPECT_EQ(requestCount(), 0);

  ui().configureZoomPB->click();
  EXPECT_EQ(requestIds(), std::vector<std::uint32_t>({MSG_ID_SET_ZOOM_RESOLUTION,
                                                      MSG_ID_SET_ZOOM_METHOD, MSG_ID_SET_ZOOM}));
  const CameraState held = camera();
  EXPECT_EQ(held.zoomResolutionX, 800u);
  EXPECT_EQ(held.zoomResolutionY, 600u);
  EXPECT_EQ(held.zoomMethod, 1);
  EXPECT_EQ(held.zoomFactor, 98304u);  // 1.5 in 16.16
  EXPECT_EQ(held.zoomXCenter, 100);
  EXPECT_EQ(held.zoomYCenter, 200);
  EXPECT_TRUE(lastResult());
  EXPECT_EQ(logLines(), QStringList({"Configure ZOOM RESOLUTION OK", "Configure Zoom OK"}));

  // Each click builds its own record: the factor is not scaled twice.
  ui().configureZoomPB->click();
  EXPECT_EQ(camera().zoomFactor, 98304u);

  refuseEverything(true);
  clearLog();
  ui().configureZoomPB->click();
  EXPECT_FALSE(lastResult());
  EXPECT_EQ(logLines(), QStringList({"Configure ZOOM RESOLUTION KO", "Configure Zoom KO"}));
}

}  // namespace
}  // namespace steward_test

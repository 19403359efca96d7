/*
 * Unit tests for the record types: HistogramData's 512-bin histogram of a frame and its scaling,
 * and the copy rules of ImageData, ImageDataSDK, CameraData and CalibrationData. The histogram
 * cases are table-driven: each gives a pixel format, a size, the pixels and the non-zero bins
 * expected after refresh, and every other bin must be zero. The copy tests pin which operations
 * carry the pixel pointer and the lock flag. Copy construction and assignment behave differently
 * from clone and copyTo, and ImageDataSDK's clone and copyTo give the copy its own image buffer.
 */
#include "vantorix_sdk/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "vantorix_sdk/image_data_sdk.h"

using namespace vantorix_sdk;

namespace {

// Builds a header over the caller's vector without copying the pixels, so the vector must outlive
// the frame.
ImageData frameOf(std::vector<uint16_t>& pixels, uint16_t width, uint16_t height, uint32_t format) {
  ImageData frame;
  frame._width = width;
  frame._height = height;
  frame._data = pixels.data();
  frame._pixelFormat = format;
  return frame;
}

struct HistogramCase {
  const char* name;
  uint32_t format;
  uint16_t width;
  uint16_t height;
  std::vector<uint16_t> pixels;  // 8-bit frames use the low byte of each entry
  // Pairs of bin index and expected scaled value; every bin not listed is expected to be zero.
  std::vector<std::pair<int, uint32_t>> nonZeroBins;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const HistogramCase& c, std::ostream* os) {
  *os << c.name;
}

class HistogramRefresh : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(HistogramRefresh, CountsAndScalesToLargestBin) {
  const HistogramCase& c = GetParam();
  std::vector<uint16_t> wide = c.pixels;
  // Both buffers are built for every case. Format 0 frames read one byte a pixel, so they are
  // pointed at the narrowed copy, whose entries keep the low byte of each value.
  std::vector<uint8_t> narrow(c.pixels.begin(), c.pixels.end());
  ImageData frame = frameOf(wide, c.width, c.height, c.format);
  if (c.format == 0) frame._data = narrow.data();

  HistogramData histogram;
  histogram.refresh(frame);

  // The largest bin scales to 256 and every other bin to count × 256 / largest count, rounded
  // down; for example, counts 1 and 3 give 85 and 256.
  std::vector<uint32_t> expected(512, 0);
  for (const auto& bin : c.nonZeroBins) expected[bin.first] = bin.second;
  std::vector<uint32_t> actual(histogram.get_histogram(), histogram.get_histogram() + 512);
  EXPECT_EQ(actual, expected);
}

// The bins the cases expect: format 0 puts value v in bin 2v, format 1 in v / 32 and format 2 in v
// / 128. Values of 16384 and above in format 1 fall in bin 511. ZeroRows and ZeroColumns require
// an empty frame to leave every bin zero.
INSTANTIATE_TEST_SUITE_P(
    Records, HistogramRefresh,
    ::testing::Values(
        // 14-bit: 32 levels a bin; 16383 lands in the last bin; counts 2,1,1 scale to 256,128,128
        HistogramCase{"Format1", 1, 2, 2, {0, 31, 32, 16383}, {{0, 256}, {1, 128}, {511, 128}}},
        // 8-bit pixels land on even bins
        HistogramCase{"Format0AllWhite", 0, 3, 1, {255, 255, 255}, {{510, 256}}},
        HistogramCase{"Format0Spread", 0, 4, 1, {0, 1, 1, 1}, {{0, 85}, {2, 256}}},
        // 16-bit: 128 levels a bin
        HistogramCase{"Format2Top", 2, 2, 1, {65535, 127}, {{511, 256}, {0, 256}}},
        // values above 14 bits in a 14-bit frame share the last bin
        HistogramCase{"Format1Overflow", 1, 3, 1, {16384, 65535, 200}, {{511, 256}, {6, 128}}},
        HistogramCase{"ZeroRows", 1, 4, 0, {}, {}}, HistogramCase{"ZeroColumns", 0, 0, 3, {}, {}}),
    [](const ::testing::TestParamInfo<HistogramCase>& info) { return info.param.name; });

// Both values of 100 fall in bin 3 (100 / 32). After the zero frame, all counts are in bin 0, so
// the first frame's counts were cleared rather than added to.
TEST(HistogramData, RefreshForgetsThePreviousFrame) {
  std::vector<uint16_t> first = {100, 100};
  std::vector<uint16_t> second = {0, 0};
  HistogramData histogram;
  histogram.refresh(frameOf(first, 2, 1, 1));
  histogram.refresh(frameOf(second, 2, 1, 1));
  EXPECT_EQ(histogram.get_value(0), 256u);
  EXPECT_EQ(histogram.get_value(3), 0u);
}

// A null _data with a non-zero size must not be counted; every bin stays zero.
TEST(HistogramData, HeaderWithoutPixelsCountsNothing) {
  ImageData frame;
  frame._width = 640;
  frame._height = 480;
  frame._pixelFormat = 1;
  HistogramData histogram;
  histogram.refresh(frame);
  for (int i = 0; i < histogram.size(); ++i) ASSERT_EQ(histogram.get_value(i), 0u) << i;
}

// All pixels but one are zero, so bin 0 holds 2^24 − 1 counts and is the largest bin; that count
// must still scale to exactly 256.
TEST(HistogramData, ScalingDoesNotOverflowOnLargeFrames) {
  // 2^24 equal pixels: count x 256 does not fit in 32 bits.
  const uint16_t width = 4096, height = 4096;
  std::vector<uint16_t> pixels(static_cast<size_t>(width) * height, 0);
  pixels[0] = 16383;
  HistogramData histogram;
  histogram.refresh(frameOf(pixels, width, height, 1));
  EXPECT_EQ(histogram.get_value(0), 256u);
  EXPECT_EQ(histogram.get_value(511), 0u);  // 1 x 256 / (2^24 - 1) rounds down
}

// get_value returns 0xFFFFFFFF for an index below 0 or at or past size(), which is 512;
// clearHistogram sets every bin back to zero.
TEST(HistogramData, ValueOutsideTheBinsIsAllOnes) {
  std::vector<uint16_t> pixels = {0, 16383};
  HistogramData histogram;
  histogram.refresh(frameOf(pixels, 2, 1, 1));
  EXPECT_EQ(histogram.get_value(-1), 0xFFFFFFFFu);
  EXPECT_EQ(histogram.get_value(512), 0xFFFFFFFFu);
  EXPECT_EQ(histogram.get_value(0), 256u);
  EXPECT_EQ(histogram.get_value(511), 256u);
  EXPECT_EQ(histogram.size(), 512);
  histogram.clearHistogram();
  EXPECT_EQ(histogram.get_value(0), 0u);
  EXPECT_EQ(histogram.get_value(511), 0u);
}

// Pixel 40 lands in bin 1 (40 / 32). Copy construction starts unlocked and assignment takes the
// source's lock. copyTo moves only the bins and leaves the target's own lock as it was, whether
// unlocked or locked.
TEST(HistogramData, CopiesCarryBinsAndOnlyAssignmentCarriesTheLock) {
  std::vector<uint16_t> pixels = {40};
  HistogramData source;
  source.refresh(frameOf(pixels, 1, 1, 1));
  source.lock();

  HistogramData constructed(source);
  EXPECT_FALSE(constructed.isLocked());
  EXPECT_EQ(constructed.get_value(1), 256u);

  HistogramData assigned;
  assigned = source;
  EXPECT_TRUE(assigned.isLocked());
  EXPECT_EQ(assigned.get_value(1), 256u);

  HistogramData target;
  source.copyTo(target);
  EXPECT_FALSE(target.isLocked());
  EXPECT_EQ(target.get_value(1), 256u);
  target.lock();
  HistogramData().copyTo(target);
  EXPECT_TRUE(target.isLocked());
  EXPECT_EQ(target.get_value(1), 0u);
  // The target holds its own bin storage, not a pointer into the source's.
  EXPECT_NE(target.get_histogram(), source.get_histogram());
}

// Every header field gets a distinct value, so a field copied from the wrong place shows up.
ImageData filledHeader(void* pixels) {
  ImageData frame;
  frame._width = 3;
  frame._height = 2;
  frame._data = pixels;
  frame._max = 900;
  frame._min = 10;
  frame._stdDev = 55;
  frame._mean = 400;
  frame._frameNumber = 7;
  frame._pixelFormat = 2;
  return frame;
}

void expectSameHeader(const ImageData& a, const ImageData& b) {
  EXPECT_EQ(a._width, b._width);
  EXPECT_EQ(a._height, b._height);
  EXPECT_EQ(a._max, b._max);
  EXPECT_EQ(a._min, b._min);
  EXPECT_EQ(a._stdDev, b._stdDev);
  EXPECT_EQ(a._mean, b._mean);
  EXPECT_EQ(a._frameNumber, b._frameNumber);
  EXPECT_EQ(a._pixelFormat, b._pixelFormat);
}

// OR-ing the fields gives zero only when each one of them is zero.
TEST(ImageData, DefaultIsEmptyAndUnlocked) {
  ImageData frame;
  EXPECT_FALSE(frame.isLocked());
  EXPECT_EQ(frame._data, nullptr);
  EXPECT_EQ(frame._width | frame._height | frame._max | frame._min | frame._stdDev | frame._mean |
                frame._frameNumber,
            0);
  EXPECT_EQ(frame._pixelFormat, 0u);
}

// clone and copyTo take the header only: the result has a null pixel pointer and is unlocked.
// copyTo also drops the target's own pointer and clears its lock.
TEST(ImageData, CloneAndCopyToDropPixelsAndLock) {
  uint16_t pixels[6] = {};
  ImageData frame = filledHeader(pixels);
  frame.lock();

  ImageData cloned = frame.clone();
  expectSameHeader(cloned, frame);
  EXPECT_EQ(cloned._data, nullptr);
  EXPECT_FALSE(cloned.isLocked());

  uint16_t other[1] = {};
  ImageData target;
  target._data = other;
  target.lock();
  frame.copyTo(target);
  expectSameHeader(target, frame);
  EXPECT_EQ(target._data, nullptr);
  EXPECT_FALSE(target.isLocked());
}

// Plain copies are shallow: they share the pixel pointer and take the lock state. Each object
// still has its own lock flag, since unlocking the copy leaves the source locked.
TEST(ImageData, CopyConstructionAndAssignmentKeepPointerAndLock) {
  uint16_t pixels[6] = {};
  ImageData frame = filledHeader(pixels);
  frame.lock();

  ImageData constructed(frame);
  expectSameHeader(constructed, frame);
  EXPECT_EQ(constructed._data, pixels);
  EXPECT_TRUE(constructed.isLocked());

  ImageData assigned;
  assigned = frame;
  EXPECT_EQ(assigned._data, pixels);
  EXPECT_TRUE(assigned.isLocked());
  assigned.unlock();
  EXPECT_FALSE(assigned.isLocked());
  EXPECT_TRUE(frame.isLocked());
}

// A locked frame owning a 2 × 3 image holding 1 to 5 and 6000 in row-major order. Mean and format
// are set by hand after updateHeaderFromImage, and the tests expect width 3 and height 2.
ImageDataSDK ownedFrame() {
  ImageDataSDK frame;
  frame._image = (cv::Mat_<uint16_t>(2, 3) << 1, 2, 3, 4, 5, 6000);
  frame.updateHeaderFromImage();
  frame._mean = 1000;
  frame._pixelFormat = 2;
  frame.lock();
  return frame;
}

// The clone's _data must point into its own _image, and changing the source's pixel afterwards
// must leave the clone's value at 1.
TEST(ImageDataSDK, CloneIsAnIndependentDeepCopy) {
  ImageDataSDK frame = ownedFrame();
  ImageDataSDK cloned = frame.clone();

  EXPECT_NE(cloned._data, frame._data);
  EXPECT_EQ(cloned._data, cloned._image.data);
  EXPECT_EQ(cloned._width, 3);
  EXPECT_EQ(cloned._height, 2);
  EXPECT_EQ(cloned._mean, 1000);
  EXPECT_EQ(cloned._pixelFormat, 2u);
  EXPECT_FALSE(cloned.isLocked());
  EXPECT_EQ(cv::norm(cloned._image, frame._image, cv::NORM_INF), 0.0);

  frame._image.at<uint16_t>(0, 0) = 999;
  EXPECT_EQ(cloned._image.at<uint16_t>(0, 0), 1);
}

// The target's image shares the bystander's buffer of the same size and type. copyTo must not
// write into that buffer: the bystander keeps its 7s while the target reads 6000 at row 1, column
// 2.
TEST(ImageDataSDK, CopyToNeverWritesIntoABufferSharedWithAnotherFrame) {
  ImageDataSDK frame = ownedFrame();
  ImageDataSDK bystander;
  bystander._image = cv::Mat_<uint16_t>(2, 3, uint16_t(7));
  ImageDataSDK target;
  target._image = bystander._image;  // same size and type, shared buffer

  frame.copyTo(target);
  EXPECT_EQ(target._image.at<uint16_t>(1, 2), 6000);
  EXPECT_EQ(target._data, target._image.data);
  EXPECT_EQ(cv::countNonZero(bystander._image != 7), 0);
}

// Cloning through an ImageData reference gives a header-only copy with a null pixel pointer.
TEST(ImageDataSDK, HeaderOnlyCopyThroughTheBase) {
  ImageDataSDK frame = ownedFrame();
  ImageData& base = frame;
  ImageData header = base.clone();
  EXPECT_EQ(header._data, nullptr);
  EXPECT_EQ(header._width, 3);
  EXPECT_EQ(header._mean, 1000);
}

// Constructor order is four doubles, four ints, then one double; the int limits check that the
// extremes are carried unchanged.
TEST(CameraData, CopiesCarryAllNineValues) {
  const CameraData source(1.5, -2.25, 3.0, 4e9, -7, 8, 2147483647, -2147483647 - 1, 0.125);
  auto expectSame = [&](const CameraData& c) {
    EXPECT_EQ(c._value0, 1.5);
    EXPECT_EQ(c._value1, -2.25);
    EXPECT_EQ(c._value2, 3.0);
    EXPECT_EQ(c._value3, 4e9);
    EXPECT_EQ(c._int0, -7);
    EXPECT_EQ(c._int1, 8);
    EXPECT_EQ(c._int2, 2147483647);
    EXPECT_EQ(c._int3, -2147483647 - 1);
    EXPECT_EQ(c._value4, 0.125);
  };
  expectSame(source.clone());
  expectSame(CameraData(source));
  CameraData assigned;
  assigned = source;
  expectSame(assigned);
  CameraData target;
  source.copyTo(target);
  expectSame(target);

  const CameraData zero;
  // A default CameraData gives zero for every field summed or OR-ed here.
  EXPECT_EQ(zero._value0 + zero._value3 + zero._value4, 0.0);
  EXPECT_EQ(zero._int0 | zero._int3, 0);
}

// The default record has nothing to do, last action −1 (No_Action) and no frames; constructor
// order is stage, last action, frames remaining, frames total.
TEST(CalibrationData, DefaultsAndCopies) {
  const CalibrationData empty;
  EXPECT_EQ(empty._calibrationInProgress, NothingTodo);
  EXPECT_EQ(empty._calibrationLastAction, -1);
  EXPECT_EQ(empty._framesRemaining, 0);
  EXPECT_EQ(empty._framesTotal, 0);

  const CalibrationData running(NUC_Gain_Calibration_Step2, NUC_Offset_Action, 12, 50);
  // The same checks run on both the clone and a copy-constructed record.
  for (const CalibrationData& c : {running.clone(), CalibrationData(running)}) {
    EXPECT_EQ(c._calibrationInProgress, NUC_Gain_Calibration_Step2);
    EXPECT_EQ(c._calibrationLastAction, NUC_Offset_Action);
    EXPECT_EQ(c._framesRemaining, 12);
    EXPECT_EQ(c._framesTotal, 50);
  }
  CalibrationData target;
  running.copyTo(target);
  EXPECT_EQ(target._framesRemaining, 12);
  // Assigning the default record resets the fields copied in before.
  target = empty;
  EXPECT_EQ(target._calibrationInProgress, NothingTodo);
  EXPECT_EQ(target._framesTotal, 0);
}

// Pins each enumerator's number and a size of 4 bytes per enumeration, so reordering or retyping
// either one fails here.
TEST(CalibrationData, EnumerationValues) {
  EXPECT_EQ(NothingTodo, 0);
  EXPECT_EQ(NUC_Offset_Calibration, 1);
  EXPECT_EQ(NUC_Gain_Calibration_Step1, 2);
  EXPECT_EQ(NUC_Gain_Calibration_Step1_Done, 3);
  EXPECT_EQ(NUC_Gain_Calibration_Step2, 4);
  EXPECT_EQ(BPR_Calibration, 5);
  EXPECT_EQ(No_Action, -1);
  EXPECT_EQ(NUC_Offset_Action, 0);
  EXPECT_EQ(NUC_Gain_Action, 1);
  EXPECT_EQ(BPR_Action, 2);
  EXPECT_EQ(sizeof(eCalibrationInProgress), 4u);
  EXPECT_EQ(sizeof(eCalibrationLastAction), 4u);
}

}  // namespace

#include "vantorix_sdk/records.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/stripes.h"

namespace vantorix_sdk {

namespace {

// A default record filled through the source's copyTo: how every record here clones.
template <typename Record>
Record copyThrough(const Record& source) {
  Record copy;
  source.copyTo(copy);
  return copy;
}

}  // namespace

// ImageData

ImageData::ImageData()
    : _locked(false),
      _width(0),
      _height(0),
      _data(nullptr),
      _max(0),
      _min(0),
      _stdDev(0),
      _mean(0),
      _frameNumber(0),
      _pixelFormat(0) {}

ImageData::ImageData(const ImageData& other) = default;

ImageData& ImageData::operator=(const ImageData& other) = default;

ImageData::~ImageData() {}

ImageData ImageData::clone() {
  return copyThrough(*this);
}

void ImageData::copyTo(ImageData& destination) const {
  destination._width = _width;
  destination._height = _height;
  destination._max = _max;
  destination._min = _min;
  destination._stdDev = _stdDev;
  destination._mean = _mean;
  destination._frameNumber = _frameNumber;
  destination._pixelFormat = _pixelFormat;
  // The pixels are not ours to hand on.
  destination._data = nullptr;
  destination._locked = false;
}

void ImageData::lock() const {
  _locked = true;
}

void ImageData::unlock() const {
  _locked = false;
}

bool ImageData::isLocked() const {
  return _locked;
}

// CameraData

CameraData::CameraData()
    : _value0(0),
      _value1(0),
      _value2(0),
      _value3(0),
      _int0(0),
      _int1(0),
      _int2(0),
      _int3(0),
      _value4(0) {}

CameraData::CameraData(double value0, double value1, double value2, double value3, int32_t int0,
                       int32_t int1, int32_t int2, int32_t int3, double value4)
    : _value0(value0),
      _value1(value1),
      _value2(value2),
      _value3(value3),
      _int0(int0),
      _int1(int1),
      _int2(int2),
      _int3(int3),
      _value4(value4) {}

CameraData::CameraData(const CameraData& other) : CameraData() {
  other.copyTo(*this);
}

CameraData& CameraData::operator=(const CameraData& other) = default;

CameraData CameraData::clone() const {
  return copyThrough(*this);
}

// The nine values, through the member-wise assignment.
void CameraData::copyTo(CameraData& destination) const {
  destination.CameraData::operator=(*this);
}

// CalibrationData

CalibrationData::CalibrationData()
    : _calibrationInProgress(NothingTodo),
      _calibrationLastAction(No_Action),
      _framesRemaining(0),
      _framesTotal(0) {}

CalibrationData::CalibrationData(eCalibrationInProgress calibrationInProgress,
                                 eCalibrationLastAction calibrationLastAction,
                                 int32_t framesRemaining, int32_t framesTotal)
    : _calibrationInProgress(calibrationInProgress),
      _calibrationLastAction(calibrationLastAction),
      _framesRemaining(framesRemaining),
      _framesTotal(framesTotal) {}

CalibrationData::CalibrationData(const CalibrationData& other) : CalibrationData() {
  other.copyTo(*this);
}

CalibrationData& CalibrationData::operator=(const CalibrationData& other) = default;

CalibrationData CalibrationData::clone() const {
  return copyThrough(*this);
}

// The four members, through the member-wise assignment.
void CalibrationData::copyTo(CalibrationData& destination) const {
  destination.CalibrationData::operator=(*this);
}

// HistogramData

const int HistogramData::_histoSize;

HistogramData::HistogramData() : _locked(false) {
  clearHistogram();
}

HistogramData::HistogramData(const HistogramData& other) : _locked(false) {
  other.copyTo(*this);
}

HistogramData& HistogramData::operator=(const HistogramData& other) {
  _locked = other._locked;
  other.copyTo(*this);
  return *this;
}

HistogramData::~HistogramData() {}

void HistogramData::clearHistogram() {
  std::fill(_histogram, _histogram + _histoSize, 0u);
}

void HistogramData::copyTo(HistogramData& destination) const {
  std::copy(_histogram, _histogram + _histoSize, destination._histogram);
}

const uint32_t* HistogramData::get_histogram() const {
  return _histogram;
}

uint32_t HistogramData::get_value(int index) const {
  if (index < 0 || index >= _histoSize) return 0xFFFFFFFFu;
  return _histogram[index];
}

int HistogramData::size() const {
  return _histoSize;
}

void HistogramData::lock() const {
  _locked = true;
}

void HistogramData::unlock() const {
  _locked = false;
}

bool HistogramData::isLocked() const {
  return _locked;
}

namespace {

// Bin of one pixel value: 14-bit pixels give 32 levels a bin, 16-bit pixels 128, and 8-bit
// pixels land on the even bins; values past the last bin count in it. Each pixel is counted at
// its own level of a table wide enough for any value, so nothing is clamped pixel by pixel; four
// interleaved tables keep neighbours of one level from waiting on each other's increment. Each
// stripe of the frame folds its tables into bins of its own before it ends, so the threads pass
// over the frame once; the stripes' bins are added here.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <typename Pixel, int Shift, int Spread>
void countPixels(const void* data, size_t count, uint32_t* histogram, int bins) {
  constexpr size_t kWide = (size_t{1} << (8 * sizeof(Pixel))) >> Shift;
  constexpr size_t kTables = 4;
  const size_t last = static_cast<size_t>(bins - 1);
  // Levels whose bin lies below the last one; every higher level counts in the last bin.
  const size_t direct = std::min(kWide, (last + Spread - 1) / Spread);
  const int stripes = stripeCount(count, 32768);
  const std::unique_ptr<uint32_t[]> partial(new uint32_t[kTables * kWide * stripes]);
  std::vector<uint32_t> stripeBins(static_cast<size_t>(bins) * stripes, 0u);
  const Pixel* pixels = static_cast<const Pixel*>(data);
  forEachStripe(count, stripes, [&](int stripe, size_t begin, size_t end) {
    uint32_t* const first = partial.get() + kTables * kWide * stripe;
    std::fill(first, first + kTables * kWide, 0u);
    uint32_t* const table[kTables] = {first, first + kWide, first + 2 * kWide, first + 3 * kWide};
    size_t i = begin;
    if constexpr (sizeof(Pixel) == 2 && kLittleEndian) {
      // Four 16-bit pixels read as one 64-bit word: a quarter of the loads.
      for (; i + 4 <= end; i += 4) {
        uint64_t four = 0;
        std::memcpy(&four, pixels + i, sizeof four);
        ++table[0][(four >> Shift) & (kWide - 1)];
        ++table[1][(four >> (16 + Shift)) & (kWide - 1)];
        ++table[2][(four >> (32 + Shift)) & (kWide - 1)];
        ++table[3][four >> (48 + Shift)];
      }
    }
    for (; i + 4 <= end; i += 4) {
      ++table[0][pixels[i] >> Shift];
      ++table[1][pixels[i + 1] >> Shift];
      ++table[2][pixels[i + 2] >> Shift];
      ++table[3][pixels[i + 3] >> Shift];
    }
    for (; i < end; ++i) ++table[0][pixels[i] >> Shift];
    for (size_t other = 1; other < kTables; ++other) addCounts(first, table[other], kWide);
    uint32_t* const own = stripeBins.data() + static_cast<size_t>(bins) * stripe;
    for (size_t level = 0; level < direct; ++level) own[level * Spread] = first[level];
    uint32_t rest = 0;
    for (size_t level = direct; level < kWide; ++level) rest += first[level];
    own[last] += rest;
  });
  for (int stripe = 0; stripe < stripes; ++stripe)
    addCounts(histogram, stripeBins.data() + static_cast<size_t>(bins) * stripe, bins);
}

}  // namespace

void HistogramData::refresh(const ImageData& image) {
  clearHistogram();
  const size_t count = static_cast<size_t>(image._width) * image._height;
  // A header without pixels counts nothing rather than reading through a null pointer.
  if (count == 0 || image._data == nullptr) return;

  if (image._pixelFormat == 0) {
    countPixels<uint8_t, 0, 2>(image._data, count, _histogram, _histoSize);
  } else if (image._pixelFormat == 1) {
    countPixels<uint16_t, 5, 1>(image._data, count, _histogram, _histoSize);
  } else {
    countPixels<uint16_t, 7, 1>(image._data, count, _histogram, _histoSize);
  }

  const uint32_t largest = *std::max_element(_histogram, _histogram + _histoSize);
  if (largest == 0) return;
  // 64-bit product: a bin of 2^24 pixels or more would overflow count x 256 in 32 bits.
  for (uint32_t& bin : _histogram)
    bin = static_cast<uint32_t>(static_cast<uint64_t>(bin) * 256u / largest);
}

}  // namespace vantorix_sdk

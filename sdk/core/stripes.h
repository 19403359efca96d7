#pragma once

// Per-frame pixel work split into stripes, one per thread of the image library (one stripe when
// it runs single-threaded). Each stripe keeps its own partial result, combined afterwards in
// integers, so the outcome does not depend on the split.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>

namespace vantorix_sdk {

// Rows of a stripe of per-frame work: some 20,000 pixels of a frame 640 wide.
constexpr size_t kRowsPerStripe = 32;

// How many stripes `items` splits into: one per thread, none smaller than `smallest` items, as
// a stripe's start-up costs more than a few rows of pixels.
inline int stripeCount(size_t items, size_t smallest) {
  const size_t threads = static_cast<size_t>(std::max(1, cv::getNumThreads()));
  return static_cast<int>(std::max<size_t>(1, std::min(threads, items / smallest)));
}

// Runs work(stripe, begin, end) on each of `stripes` consecutive ranges covering [0, items).
template <typename Work>
void forEachStripe(size_t items, int stripes, const Work& work) {
  const auto run = [&](int stripe) {
    work(stripe, items * stripe / stripes, items * (stripe + 1) / stripes);
  };
  if (stripes == 1) {
    run(0);
    return;
  }
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    for (int stripe = range.start; stripe < range.end; ++stripe) run(stripe);
  });
}

// total[i] += part[i] for the first `count` entries: folds the stripes' count tables, in vector
// registers since a table of every 14-bit level is as long as a few rows of pixels.
inline void addCounts(uint32_t* total, const uint32_t* part, size_t count) {
  size_t vectorEnd = 0;
#if CV_SIMD
  const size_t lanes = cv::v_uint32::nlanes;
  vectorEnd = count - count % lanes;
  for (size_t i = 0; i < vectorEnd; i += lanes)
    cv::v_store(total + i, cv::vx_load(total + i) + cv::vx_load(part + i));
#endif
  for (size_t i = vectorEnd; i < count; ++i) total[i] += part[i];
}

}  // namespace vantorix_sdk

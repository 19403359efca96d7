#pragma once

// Per-frame pixel work split into stripes, one per thread of the image library (one stripe when
// it runs single-threaded). Each stripe keeps its own partial result, combined afterwards in
// integers, so the outcome does not depend on the split.

#include <algorithm>
#include <cstddef>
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

}  // namespace vantorix_sdk

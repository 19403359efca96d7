#include "core/wide_vectors.h"

#include <opencv2/core/utility.hpp>

namespace vantorix_sdk {
namespace wide {

#if !defined(VANTORIX_WIDE_VECTORS)
// Not an x86-64 build: no kernel is compiled, none is ever chosen.
int correctRow(const uint16_t*, uint16_t*, const float*, const float*, int, float) {
  return 0;
}
int sumRow(const uint16_t*, int, uint16_t&, uint16_t&, uint64_t&, uint64_t&) {
  return 0;
}
int rangeRow(const uint16_t*, int, uint16_t&, uint16_t&) {
  return 0;
}
int scaleRow(const uint16_t*, uint8_t*, int, int, float, uint8_t&, uint8_t&, uint64_t&, uint64_t&) {
  return 0;
}
#endif

bool available() {
#if defined(VANTORIX_WIDE_VECTORS)
  static const bool present = cv::checkHardwareSupport(CV_CPU_AVX2);
  return present;
#else
  return false;
#endif
}

}  // namespace wide
}  // namespace vantorix_sdk

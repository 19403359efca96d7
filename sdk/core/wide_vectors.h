#pragma once

// Row kernels in 256-bit vector registers, for processors that have them (chosen at run time;
// the library itself is built for any x86-64). Each does the same arithmetic, step for step, as
// the 128-bit code of its caller, handles whole registers only and returns how many columns it
// did: the caller finishes the row its own way. The file holding them is compiled for those
// registers and includes nothing but the processor's intrinsics, so no inline function of
// another library is built there for a processor the machine may not have.

#include <cstdint>

namespace vantorix_sdk {
namespace wide {

// True when the processor has the registers and the image library has not been told to leave
// them alone (OPENCV_CPU_DISABLE=AVX2 switches this path off too, for tests of the other one).
bool available();

// (pixel - offset) x gain (no gain when null), limited to `limit`, rounded half to even and
// saturated to 16 bits, from `in` to `out` (which may be the same row).
int correctRow(const uint16_t* in, uint16_t* out, const float* offset, const float* gain, int cols,
               float limit);

// Smallest and largest value, sum and sum of squares of a row, folded into the given ones.
int sumRow(const uint16_t* in, int cols, uint16_t& low, uint16_t& high, uint64_t& sum,
           uint64_t& squares);

// Smallest and largest value of a row, folded into the given ones.
int rangeRow(const uint16_t* in, int cols, uint16_t& low, uint16_t& high);

// (in - base) x 255 / range, rounded half to even and saturated to 8 bits; the smallest and
// largest result, their sum and sum of squares are folded into the given ones.
int scaleRow(const uint16_t* in, uint8_t* out, int cols, int base, float range, uint8_t& low,
             uint8_t& high, uint64_t& sum, uint64_t& squares);

}  // namespace wide
}  // namespace vantorix_sdk

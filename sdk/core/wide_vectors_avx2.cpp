// Built with 256-bit registers enabled (see sdk/CMakeLists.txt); run only when wide::available().
#include <immintrin.h>

#include "core/wide_vectors.h"

namespace vantorix_sdk {
namespace wide {

namespace {

// Eight 16-bit values from `in`, widened to 32-bit integers.
inline __m256i widen(const uint16_t* in) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

// Sum of the eight 32-bit lanes, as signed values.
inline int64_t laneSum(__m256i lanes) {
  alignas(32) int32_t parts[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), lanes);
  int64_t sum = 0;
  for (int32_t part : parts) sum += part;
  return sum;
}

inline uint64_t laneSum64(__m256i lanes) {
  alignas(32) uint64_t parts[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), lanes);
  return parts[0] + parts[1] + parts[2] + parts[3];
}

// The smallest and largest of the lanes (bytes or 16-bit values), folded into low and high.
template <typename Lane>
inline void foldRange(__m256i lows, __m256i highs, Lane& low, Lane& high) {
  constexpr int kLanes = 32 / sizeof(Lane);
  alignas(32) Lane smallest[kLanes], largest[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(smallest), lows);
  _mm256_store_si256(reinterpret_cast<__m256i*>(largest), highs);
  for (int lane = 0; lane < kLanes; ++lane) {
    if (smallest[lane] < low) low = smallest[lane];
    if (largest[lane] > high) high = largest[lane];
  }
}

// Runs block(column, end) over whole registers of `Lanes` pixels, in blocks of at most 4096
// registers so that no 32-bit lane sum of a block can overflow; `block` moves `column` past the
// registers it did. Returns the columns done.
template <int Lanes, typename Block>
inline int inBlocks(int cols, const Block& block) {
  int column = 0;
  while (column + Lanes <= cols) {
    const int end = column + Lanes * 4096 < cols ? column + Lanes * 4096 : cols;
    block(column, end);
  }
  return column;
}

}  // namespace

int correctRow(const uint16_t* in, uint16_t* out, const float* offset, const float* gain, int cols,
               float limit) {
  const __m256 vlimit = _mm256_set1_ps(limit);
  int column = 0;
  for (; column + 16 <= cols; column += 16) {
    __m256 first =
        _mm256_sub_ps(_mm256_cvtepi32_ps(widen(in + column)), _mm256_loadu_ps(offset + column));
    __m256 second = _mm256_sub_ps(_mm256_cvtepi32_ps(widen(in + column + 8)),
                                  _mm256_loadu_ps(offset + column + 8));
    if (gain != nullptr) {
      first = _mm256_mul_ps(first, _mm256_loadu_ps(gain + column));
      second = _mm256_mul_ps(second, _mm256_loadu_ps(gain + column + 8));
    }
    // The limit second: a value that is not a number becomes the limit, as in the narrow code.
    const __m256i packed = _mm256_packus_epi32(_mm256_cvtps_epi32(_mm256_min_ps(first, vlimit)),
                                               _mm256_cvtps_epi32(_mm256_min_ps(second, vlimit)));
    // The pack works within each half of the register: put the four quarters back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return column;
}

// The squares come from the values less 32768, as signed 16-bit numbers that the processor
// multiplies and adds in pairs: (s + 32768)^2 = s^2 + 65536 s + 2^30, all in exact integers.
int sumRow(const uint16_t* in, int cols, uint16_t& low, uint16_t& high, uint64_t& sum,
           uint64_t& squares) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i lows = _mm256_set1_epi16(-1), highs = zero;
  __m256i pairSquares = zero;
  int64_t centredSum = 0;
  // Each 32-bit lane of pair sums gains at most 65536 a register.
  const int column = inBlocks<16>(cols, [&](int& column, int end) {
    __m256i pairSums = zero;
    for (; column + 16 <= end; column += 16) {
      const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + column));
      lows = _mm256_min_epu16(lows, values);
      highs = _mm256_max_epu16(highs, values);
      const __m256i centred = _mm256_xor_si256(values, bias);
      pairSums = _mm256_add_epi32(pairSums, _mm256_madd_epi16(centred, ones));
      // A pair of squares is at most 2^31: exact when read as an unsigned 32-bit number.
      const __m256i pair = _mm256_madd_epi16(centred, centred);
      pairSquares = _mm256_add_epi64(
          pairSquares,
          _mm256_add_epi64(_mm256_unpacklo_epi32(pair, zero), _mm256_unpackhi_epi32(pair, zero)));
    }
    centredSum += laneSum(pairSums);
  });
  if (column == 0) return 0;
  foldRange(lows, highs, low, high);
  const uint64_t count = static_cast<uint64_t>(column);
  sum += static_cast<uint64_t>(centredSum + static_cast<int64_t>(32768 * count));
  squares += laneSum64(pairSquares) + static_cast<uint64_t>(65536 * centredSum) + (count << 30);
  return column;
}

int rangeRow(const uint16_t* in, int cols, uint16_t& low, uint16_t& high) {
  if (cols < 32) return 0;
  // Two registers of each: every comparison waits on the previous one of its own register only.
  __m256i lows0 = _mm256_set1_epi16(-1), lows1 = lows0;
  __m256i highs0 = _mm256_setzero_si256(), highs1 = highs0;
  int column = 0;
  for (; column + 32 <= cols; column += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + column));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + column + 16));
    lows0 = _mm256_min_epu16(lows0, first);
    lows1 = _mm256_min_epu16(lows1, second);
    highs0 = _mm256_max_epu16(highs0, first);
    highs1 = _mm256_max_epu16(highs1, second);
  }
  foldRange(_mm256_min_epu16(lows0, lows1), _mm256_max_epu16(highs0, highs1), low, high);
  return column;
}

int scaleRow(const uint16_t* in, uint8_t* out, int cols, int base, float range, uint8_t& low,
             uint8_t& high, uint64_t& sum, uint64_t& squares) {
  const __m256i vbase = _mm256_set1_epi32(base);
  const __m256 vscale = _mm256_set1_ps(255.0f);
  const __m256 vrange = _mm256_set1_ps(range);
  const __m256i zero = _mm256_setzero_si256();
  // After the two packs each half of the register holds four values of each quarter.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  __m256i lows = _mm256_set1_epi8(-1), highs = zero, sums = zero;
  uint64_t squareSum = 0;
  // A 32-bit lane of squares gains at most 2 x 255^2 a register.
  const int column = inBlocks<32>(cols, [&](int& column, int end) {
    __m256i pairSquares = zero;
    for (; column + 32 <= end; column += 32) {
      __m256i level[4];
      for (int part = 0; part < 4; ++part) {
        const __m256i offset = _mm256_sub_epi32(widen(in + column + 8 * part), vbase);
        level[part] = _mm256_cvtps_epi32(
            _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(offset), vscale), vrange));
      }
      const __m256i bytes =
          _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(level[0], level[1]),
                                                          _mm256_packs_epi32(level[2], level[3])),
                                      order);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column), bytes);
      lows = _mm256_min_epu8(lows, bytes);
      highs = _mm256_max_epu8(highs, bytes);
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, zero));
      const __m256i first = _mm256_unpacklo_epi8(bytes, zero);
      const __m256i second = _mm256_unpackhi_epi8(bytes, zero);
      pairSquares = _mm256_add_epi32(
          pairSquares,
          _mm256_add_epi32(_mm256_madd_epi16(first, first), _mm256_madd_epi16(second, second)));
    }
    squareSum += static_cast<uint64_t>(laneSum(pairSquares));
  });
  if (column == 0) return 0;
  foldRange(lows, highs, low, high);
  sum += laneSum64(sums);
  squares += squareSum;
  return column;
}

}  // namespace wide
}  // namespace vantorix_sdk

/*
 * Computes the reflected CRC-32 bitwise; inverting the seed on entry and the result on exit lets
 * calls chain.
 */
#include "command/crc32.h"

namespace vantorix_sdk {

uint32_t crc32(uint32_t seed, const uint8_t* bytes, uint32_t length) {
  uint32_t crc = ~seed;
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

}  // namespace vantorix_sdk

#pragma once

#include <cstdint>

namespace vantorix_sdk {

// CRC-32 of IEEE 802.3 that chains: crc32(crc32(0, A), B) is the CRC-32 of A followed by B.
uint32_t crc32(uint32_t seed, const uint8_t* bytes, uint32_t length);

}  // namespace vantorix_sdk

#pragma once

#include <cstdint>
#include <string>

namespace vantorix_sdk {

class IConfiguration {};

// The members the command channel needs until the full configuration lands.
class Configuration : public IConfiguration {
 public:
  int32_t GSK = 0;
  int32_t GMS = 0;
  int32_t GFID = 0;
  int32_t TINT = 0;
  int32_t FLIPH = 0;
  int32_t bulkBaudRate = 0;
  uint8_t contrastType = 0;
  std::string NUCOffset;
  std::string NUCgain;
  std::string BPRTable;

  const char* getNUCOffset() const { return NUCOffset.c_str(); }
  const char* getNUCgain() const { return NUCgain.c_str(); }
  const char* getBPRTable() const { return BPRTable.c_str(); }
};

}  // namespace vantorix_sdk

#pragma once

#include <cstdint>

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
  // Calibration: frames per step and the bad-pixel detection's parameters.
  int32_t nbFramesNuc = 0;
  int32_t windowSize = 0;
  int32_t thresholdWindow = 0;
  int32_t minDDL = 0;
  int32_t maxDDL = 0;
  int32_t thresholdOutOfNoise = 0;
};

}  // namespace vantorix_sdk

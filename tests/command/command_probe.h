/*
 * Gives tests read access to a CameraCommand_Uart object's private caches, and lets them write two
 * of its fields, by holding a reference to the object and returning each member as it is stored.
 * The region helper flattens a cached region into x1, x2, y1, y2 order. firmwareWord packs two
 * version fields into one word. steps reads the callers count under the object's own mutex, and
 * otherCachesSum folds the caches the constructor leaves unset into one number for a zero check.
 * The probe owns nothing, so the command object must outlive it.
 */
#pragma once

#include <array>
#include <mutex>

#include "command/camera_command_uart.h"

namespace vantorix_sdk {

// Reads the command object's caches, which have no getter without an exchange.
struct CameraCommandUartProbe {
  // Held by reference, so each read sees the object's current cache: a probe made before a call
  // still reports what the call left behind.
  CameraCommand_Uart& c;

  using Region = std::array<uint32_t, 4>;
  // The order x1, x2, y1, y2 is the order the tests' expected region strings and their four 16-bit
  // region payloads use.
  static Region region(const CameraCommand_Uart::Region& r) { return {r.x1, r.x2, r.y1, r.y2}; }

  Region roi0Inclusive() const { return region(c._roi0Inclusive); }
  Region roi1Inclusive() const { return region(c._roi1Inclusive); }
  Region roi0Exclusive() const { return region(c._roi0Exclusive); }
  Region roi1Exclusive() const { return region(c._roi1Exclusive); }
  uint32_t width() const { return c._width; }
  uint32_t height() const { return c._height; }
  // _fpgaVersion goes in the upper 16 bits and _riscvVersion in the lower: with 0x0203 and 0x0105
  // the word is 0x02030105.
  uint32_t firmwareWord() const { return (uint32_t(c._fpgaVersion) << 16) | c._riscvVersion; }
  float sensorTemperature() const { return c._sensorTemperature; }
  float fpgaTemperature() const { return c._fpgaTemperature; }
  uint32_t gamma() const { return c._gamma; }
  uint32_t clhe() const { return c._clhe; }
  uint8_t nucMode() const { return c._nucMode; }
  bool polarity() const { return c._invertedPolarity; }
  bool gainOn() const { return c._gainOn; }
  bool offsetOn() const { return c._offsetOn; }
  bool bprOn() const { return c._bprOn; }
  uint32_t serialNumber() const { return c._serialNumber; }
  uint32_t cameraBaudRate() const { return c._cameraBaudRate; }
  uint8_t channel() const { return c._channel; }
  bool horizontalFlip() const { return c._horizontalFlip; }
  bool verticalFlip() const { return c._verticalFlip; }
  bool vignettingCorrection() const { return c._vignettingCorrection; }
  bool columnCorrection() const { return c._columnCorrection; }
  bool testPattern() const { return c._testPattern; }
  bool sdiOutput() const { return c._sdiOutput; }
  bool parallelOutput() const { return c._parallelOutput; }
  bool mipiOutput() const { return c._mipiOutput; }
  uint8_t frameRate() const { return c._frameRate; }
  uint8_t videoOutput() const { return c._videoOutput; }
  EdgeCorrection edgeCorrection() const { return c._edgeCorrection; }
  uint32_t colorLut() const { return c._colorLut; }
  uint8_t ahcBlackLimit() const { return c._ahcBlackLimit; }
  uint8_t ahcWhiteLimit() const { return c._ahcWhiteLimit; }
  uint8_t lutTemporalFilter() const { return c._lutTemporalFilter; }
  uint8_t shutterPosition() const { return c._shutterPosition; }
  uint8_t contrastType() const { return c._contrastType; }
  float zoomFactor() const { return c._zoomFactor; }
  uint32_t zoomMethod() const { return c._zoomMethod; }
  // Returned as signed, so a centre set to -20 reads back as -20.
  int32_t zoomXCenter() const { return static_cast<int32_t>(c._zoomXCenter); }
  int32_t zoomYCenter() const { return static_cast<int32_t>(c._zoomYCenter); }
  uint32_t zoomResolutionX() const { return c._zoomResolutionX; }
  uint32_t zoomResolutionY() const { return c._zoomResolutionY; }
  // Lets a test put a chosen CRC or transfer budget in place before an exchange; nothing here
  // restores the earlier value.
  void setCrc(uint32_t crc) { c._crc = crc; }
  void setTransferBudget(int budget) { c._transferBudget = budget; }
  // Returned by reference, so it is valid only while the command object lives.
  const MavlinkMessage& message() const { return c._message; }
  // Steps alive: callers inside an operation, taking or waiting for their turn, one for each
  // level of nesting.
  int steps() const {
    // Taken under the object's own mutex, so the read does not race an operation that is entering
    // or leaving.
    std::lock_guard<std::mutex> lock(c._callersMutex);
    return c._callers;
  }

  // Every cache the constructor does not set, summed: zero before the first good answer.
  double otherCachesSum() const {
    // The optional settings add 0 while they are empty, so an optional that was never answered
    // leaves the sum at zero.
    double sum =
        c._bprOn + c._gainOn + c._offsetOn + c._gamma + c._clhe + c._colorLut + c._horizontalFlip +
        c._verticalFlip + c._vignettingCorrection + c._columnCorrection + c._testPattern +
        c._sdiOutput + c._parallelOutput + c._mipiOutput + c._frameRate + c._videoOutput +
        c._edgeCorrection.type + c._edgeCorrection.gain + c._edgeCorrection.threshold1 +
        c._edgeCorrection.threshold2 + c._cameraBaudRate + c._serialNumber + c._sensorSerialNumber +
        c._message8193 + c._nucMode + c._fpgaTemperature + c._startups + c._operatingMinutes +
        c._ahcBlackLimit + c._ahcWhiteLimit + c._lutTemporalFilter + c._auxState +
        c._cameraCheckState + c._invertedPolarity + c._zoomFactor + c._zoomMethod + c._zoomXCenter +
        c._zoomYCenter + c._zoomResolutionX + c._zoomResolutionY + c._contrastType +
        c._shutterPosition + c._crc + c._gsk.value_or(0) + c._gfid.value_or(0) +
        c._gms.value_or(0) + c._tint.value_or(0);
    // The four cached regions add their corners too; the refused region rows expect them still at
    // zero, with results of "0 0 0 0 0".
    for (auto* r : {&c._roi0Inclusive, &c._roi1Inclusive, &c._roi0Exclusive, &c._roi1Exclusive})
      sum += r->x1 + r->x2 + r->y1 + r->y2;
    return sum;
  }
};

}  // namespace vantorix_sdk

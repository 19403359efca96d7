/*
 * Models a camera in memory for tests: CameraState holds every setting and reading it keeps
 * between requests, a flat byte memory backs area transfers, and SimulatedCamera turns one request
 * message into one Answer through handle, with no I/O of its own. Tests can read or change the
 * state and memory directly through the two accessors, between requests.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "command/mavlink_frame.h"

namespace vantorix_sim {

// Everything the camera remembers between requests.
struct CameraState {
  struct Region {
    uint16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  // Defaults are what a freshly built camera reports until a request changes them; tests compare
  // against them after reset or apply.
  uint32_t gsk = 2200000, gfid = 1800000, gms = 2700000, tint = 100;
  uint8_t gainOn = 1, offsetOn = 1, bprOn = 1;
  uint8_t horizontalFlip = 0, verticalFlip = 0, vignettingCorrection = 0, columnCorrection = 0;
  uint8_t testPattern = 0, sdiOutput = 0, parallelOutput = 1, mipiOutput = 0;
  uint8_t frameRate = 50, videoOutput = 0, contrastType = 0;
  uint32_t colorLut = 0;
  // gamma is held as 16.16 fixed point like zoomFactor, so 65536 stands for 1.0; apply truncates
  // the shown value times 65536.
  uint32_t gamma = 65536, clhe = 0;
  uint8_t nucMode = 0, invertedPolarity = 0;
  uint8_t edgeType = 0;
  // edgeThreshold2 starts 40 above edgeThreshold1; the apply tests expect that gap to hold after
  // every edge-correction request.
  uint32_t edgeGain = 0, edgeThreshold1 = 0, edgeThreshold2 = 40;
  uint32_t zoomFactor = 65536;  // 16.16
  int32_t zoomXCenter = 320, zoomYCenter = 240;
  uint8_t zoomMethod = 0;
  uint32_t zoomResolutionX = 640, zoomResolutionY = 480;
  // By region type: 0 ROI 0 inclusive, 1 ROI 0 exclusive, 2 ROI 1 inclusive, 3 ROI 1 exclusive.
  Region regions[4] = {{0, 639, 0, 479}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  uint8_t ahcBlackLimit = 10, ahcWhiteLimit = 245, lutTemporalFilter = 0, auxState = 0;
  uint8_t cameraCheck = 1;
  uint32_t serialNumber = 20231, sensorSerialNumber = 771042;
  uint16_t fpgaVersion = 0x0203, riscvVersion = 0x0105;
  uint32_t width = 640, height = 480;
  uint32_t fpgaTemperature = 318150, sensorTemperature = 303150;  // thousandths of a kelvin
  uint32_t startups = 17, operatingMinutes = 12345;
  uint8_t shutterPosition = 0;
  uint32_t baudRate = 115200;
  uint8_t baudPermanent = 0;
  uint32_t nucRequests = 0;
  uint8_t lastNucArgument = 0;
};

// What the camera sends back for one request: an acknowledgement or a data message.
struct Answer {
  // isAck tells an acknowledgement apart from a data message; msgid names the message either way.
  bool isAck = false;
  uint32_t msgid = 0;
  std::vector<uint8_t> payload;  // the row's full length
};

// The camera's behaviour, free of any I/O: one request in, one answer out.
class SimulatedCamera {
 public:
  static constexpr uint32_t kMemorySize = 0x10000;
  // The bad-pixel table occupies bytes 0x1000 up to 0x3000 of the 0x10000-byte memory, so it fits
  // inside it.
  static constexpr uint32_t kBadPixelTableAddress = 0x1000;
  static constexpr uint32_t kBadPixelTableSize = 8192;
  static constexpr uint32_t kChunk = 254;

  SimulatedCamera();

  Answer handle(const vantorix_sdk::MavlinkMessage& request);

  CameraState& state() { return _state; }
  std::vector<uint8_t>& memory() { return _memory; }

 private:
  Answer ack(uint32_t requestId, uint8_t result) const;
  Answer data(uint32_t msgid) const;
  Answer transfer(const vantorix_sdk::MavlinkMessage& request);
  void driftTemperatures();

  CameraState _state;
  std::vector<uint8_t> _memory;
  // A fixed seed makes every run draw the same sequence of numbers.
  std::mt19937 _rng{12345};
  // Captured when the object is built, so elapsed time counts from construction.
  std::chrono::steady_clock::time_point _poweredOn = std::chrono::steady_clock::now();

  enum class Transfer { Closed, Open, Reading, Writing };
  Transfer _transfer = Transfer::Closed;
  // The address, size and running offset of the area being transferred, with a running CRC, kept
  // across requests while _transfer is not Closed.
  uint32_t _areaAddress = 0, _areaSize = 0, _areaOffset = 0, _crc = 0;
  // -1 is below any chunk sequence number, marking that no chunk has been stored in _lastChunk
  // yet.
  int _lastChunkSeq = -1;
  Answer _lastChunk;
};

}  // namespace vantorix_sim

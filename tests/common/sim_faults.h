#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pty_camera.h"

// Fault settings of the simulated camera, one builder per kind of fault, for the tables of
// cases that run an operation against each.
namespace vantorix_test {

using vantorix_sim::Faults;

inline Faults silent() {
  Faults f;
  f.silent = true;
  return f;
}
// Refuses every request, or only the listed message ids.
inline Faults refusing(std::vector<uint32_t> ids = {}) {
  Faults f;
  f.refuse = ids.empty();
  f.refuseIds = std::move(ids);
  return f;
}
inline Faults noisy(int bytes) {
  Faults f;
  f.noise = bytes;
  return f;
}
inline Faults garbled(int next, int every = 0) {
  Faults f;
  f.garble = next;
  f.garbleEvery = every;
  return f;
}
inline Faults truncated(int bytes) {
  Faults f;
  f.truncate = bytes;
  return f;
}
inline Faults echoing() {
  Faults f;
  f.echo = true;
  return f;
}
inline Faults delayed(int ms) {
  Faults f;
  f.delayMs = ms;
  return f;
}
inline Faults unplugged(int afterRequests) {
  Faults f;
  f.unplugAfter = afterRequests;
  return f;
}
// Answers the first requests, then nothing more: a camera switched off, its port still there.
inline Faults switchedOff(int afterRequests) {
  Faults f;
  f.silentAfter = afterRequests;
  return f;
}

// A line that carries noise at this many bytes a second, never a start byte, whatever the
// camera (set up by f) does.
inline Faults noisyLine(int bytesPerSecond, Faults f = {}) {
  f.noiseRate = bytesPerSecond;
  return f;
}
// The same, but the noise carries every byte value, the start byte among them, as real line
// noise does.
inline Faults noisyLineOfAnyByte(int bytesPerSecond, Faults f = {}) {
  f = noisyLine(bytesPerSecond, f);
  f.noiseAnyByte = true;
  return f;
}
// The answer to the first request of msgid comes ms late, just ahead of a later request's.
inline Faults holdingOnce(uint32_t msgid, int ms) {
  Faults f;
  f.holdOnce = static_cast<int>(msgid);
  f.holdMs = ms;
  return f;
}

}  // namespace vantorix_test

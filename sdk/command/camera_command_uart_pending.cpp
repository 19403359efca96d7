#include "command/camera_command_uart.h"

namespace vantorix_sdk {

// Camera memory transfer is not in place yet: both answer as with no camera attached.

int CameraCommand_Uart::read_memory(uint32_t, uint32_t, uint8_t, uint8_t*) {
  return 0;
}
bool CameraCommand_Uart::write_memory(uint32_t, uint32_t, uint8_t, const uint8_t*) {
  return false;
}

}  // namespace vantorix_sdk

#include "core/vantorix_sdk_impl.h"

namespace vantorix_sdk {

// The console harness replaces this body.
int VantorixSdkImpl::runConsole(int, char**) {
  return 1;
}

}  // namespace vantorix_sdk

#pragma once

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// Base of the console harness's command-line object, which IVantorixSdk::runConsole makes for
// one call. It has no operations of its own.
class VANTORIX_SDK_API IVantorixProgramOptions {
 public:
  IVantorixProgramOptions() = default;
  IVantorixProgramOptions(const IVantorixProgramOptions&) = default;
  IVantorixProgramOptions& operator=(const IVantorixProgramOptions&);
  IVantorixProgramOptions& operator=(IVantorixProgramOptions&&);
};

}  // namespace vantorix_sdk

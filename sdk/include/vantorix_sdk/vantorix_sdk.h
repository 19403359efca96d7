#pragma once

// The one header clients of the library include.
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/devices_info.h"
#include "vantorix_sdk/export.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/sdk_root.h"
#include "vantorix_sdk/vantorix_exception.h"

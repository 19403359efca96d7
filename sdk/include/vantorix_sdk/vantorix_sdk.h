#pragma once

// The one header clients of the library include.
#include "vantorix_sdk/export.h"
#include "vantorix_sdk/vantorix_exception.h"
#include "vantorix_sdk/configuration.h"

#pragma once

// The one header clients of the library include.
#include "vantorix_sdk/export.h"
#include "vantorix_sdk/vantorix_exception.h"
#include "vantorix_sdk/records.h"
#include "vantorix_sdk/image_data_sdk.h"
#include "vantorix_sdk/observer.h"

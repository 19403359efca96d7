#pragma once

// The one header clients of the library include.
#include "vantorix_sdk/bad_pixel.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_calibration.h"
#include "vantorix_sdk/camera_command.h"
#include "vantorix_sdk/camera_processing.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/devices_info.h"
#include "vantorix_sdk/export.h"
#include "vantorix_sdk/image_algorithms.h"
#include "vantorix_sdk/image_data_sdk.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/program_options.h"
#include "vantorix_sdk/records.h"
#include "vantorix_sdk/sdk_root.h"
#include "vantorix_sdk/vantorix_exception.h"

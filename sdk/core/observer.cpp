#include "vantorix_sdk/observer.h"

// On ELF the extern declarations in the header already carry the visibility; repeating it here
// only draws a warning. Windows needs the export on the definition.
#if defined(_WIN32)
#define VANTORIX_SDK_INSTANCE VANTORIX_SDK_API
#else
#define VANTORIX_SDK_INSTANCE
#endif

namespace vantorix_sdk {

template class VANTORIX_SDK_INSTANCE IObserver<ImageData>;
template class VANTORIX_SDK_INSTANCE IObserver<HistogramData>;
template class VANTORIX_SDK_INSTANCE IObserver<CameraData>;
template class VANTORIX_SDK_INSTANCE IObserver<CalibrationData>;

}  // namespace vantorix_sdk

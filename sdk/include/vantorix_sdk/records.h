#pragma once

#include <cstdint>

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// Header of one frame. The pixels belong to whoever published the frame; a consumer that
// keeps a frame beyond the notification copies it.
class VANTORIX_SDK_API ImageData {
 public:
  ImageData();
  ImageData(const ImageData& other);
  ImageData& operator=(const ImageData& other);
  virtual ~ImageData();

  // Header only: the clone carries no pixel pointer and starts unlocked. ImageDataSDK hides it
  // with a deep clone of its own.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#endif
  virtual ImageData clone();
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  virtual void copyTo(ImageData& destination) const;

  // Advisory flag: protects nothing unless producer and consumer agree to test it.
  void lock() const;
  void unlock() const;
  bool isLocked() const;

  mutable bool _locked;
  uint16_t _width;
  uint16_t _height;
  // Row-major, no padding; 8-bit pixels when _pixelFormat is 0, little-endian 16-bit otherwise.
  void* _data;
  uint16_t _max;
  uint16_t _min;
  uint16_t _stdDev;
  uint16_t _mean;
  uint16_t _frameNumber;
  // 0: 8-bit; 1: 16-bit with 14 significant bits; anything else: 16-bit with 16 significant bits.
  uint32_t _pixelFormat;
};

// Nine values a camera may publish; their meaning is left to the producer.
struct VANTORIX_SDK_API CameraData {
  CameraData();
  CameraData(double value0, double value1, double value2, double value3, int32_t int0, int32_t int1,
             int32_t int2, int32_t int3, double value4);
  CameraData(const CameraData& other);
  CameraData& operator=(const CameraData& other);

  virtual CameraData clone() const;
  virtual void copyTo(CameraData& destination) const;

  double _value0;
  double _value1;
  double _value2;
  double _value3;
  int32_t _int0;
  int32_t _int1;
  int32_t _int2;
  int32_t _int3;
  double _value4;
};

enum eCalibrationInProgress : int32_t {
  NothingTodo = 0,
  NUC_Offset_Calibration = 1,
  NUC_Gain_Calibration_Step1 = 2,
  NUC_Gain_Calibration_Step1_Done = 3,
  NUC_Gain_Calibration_Step2 = 4,
  BPR_Calibration = 5
};

enum eCalibrationLastAction : int32_t {
  No_Action = -1,
  NUC_Offset_Action = 0,
  NUC_Gain_Action = 1,
  BPR_Action = 2
};

// Progress of the calibration, published to its observers.
class VANTORIX_SDK_API CalibrationData {
 public:
  CalibrationData();
  CalibrationData(eCalibrationInProgress calibrationInProgress,
                  eCalibrationLastAction calibrationLastAction, int32_t framesRemaining,
                  int32_t framesTotal);
  CalibrationData(const CalibrationData& other);
  CalibrationData& operator=(const CalibrationData& other);

  virtual CalibrationData clone() const;
  virtual void copyTo(CalibrationData& destination) const;

  eCalibrationInProgress _calibrationInProgress;
  eCalibrationLastAction _calibrationLastAction;
  int32_t _framesRemaining;
  int32_t _framesTotal;
};

// Histogram of one frame in 512 bins, scaled so that the fullest bin reads 256.
class VANTORIX_SDK_API HistogramData {
 public:
  HistogramData();
  HistogramData(const HistogramData& other);
  HistogramData& operator=(const HistogramData& other);
  virtual ~HistogramData();

  void clearHistogram();
  void copyTo(HistogramData& destination) const;
  const uint32_t* get_histogram() const;
  // 0xFFFFFFFF for an index outside the bins.
  uint32_t get_value(int index) const;
  int size() const;
  void refresh(const ImageData& image);

  void lock() const;
  void unlock() const;
  bool isLocked() const;

 private:
  static const int _histoSize = 512;

  mutable bool _locked;
  uint32_t _histogram[_histoSize];
};

}  // namespace vantorix_sdk

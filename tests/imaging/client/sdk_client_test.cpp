// Compiled as an outside program: only what the shared library exports is reachable.
#include <gtest/gtest.h>

#include <vector>

#include "vantorix_sdk/vantorix_sdk.h"

using namespace vantorix_sdk;

namespace {

// Each notification adds width times height, so the single 2 x 2 frame below leaves 4.
class FrameCounter : public IObserver<ImageData> {
 public:
  void UpdateData(ImageData* data) override { _pixels += data->_width * data->_height; }
  int _pixels = 0;
};

class ProgressCopy : public IObserver<CalibrationData> {
 public:
  // copyTo fills a member the observer owns, so the values stay readable after the notified object
  // is gone.
  void UpdateData(CalibrationData* data) override { data->copyTo(_last); }
  CalibrationData _last;
};

class HistogramCopy : public IObserver<HistogramData> {
 public:
  void UpdateData(HistogramData* data) override { data->copyTo(_last); }
  HistogramData _last;
};

class CameraCopy : public IObserver<CameraData> {
 public:
  // clone's result is assigned to the member, so the copy does not depend on the notified object.
  void UpdateData(CameraData* data) override { _last = data->clone(); }
  CameraData _last;
};

// An outside implementation of an exported interface links against its base.
class NoAlgorithms : public IImageAlgorithms {
 public:
  ImageDataSDK* convert16to8(const ImageData&, int) override { return nullptr; }
  bool saveImage(const ImageData*, const char*) override { return false; }
};

TEST(SdkClient, RecordsAndObserversLinkFromTheSharedLibrary) {
  // The vector owns the pixels; frame only points into it, so the vector must outlive every use of
  // frame.
  std::vector<uint16_t> pixels = {0, 40, 16383, 16383};
  ImageData frame;
  frame._width = 2;
  frame._height = 2;
  frame._data = pixels.data();
  frame._pixelFormat = 1;

  FrameCounter* counter = new FrameCounter;
  Observable<ImageData> frames;
  frames.AttachObserver(counter);
  frames.NotifyObservers(&frame);
  EXPECT_EQ(counter->_pixels, 4);
  // The counter is deleted through the observer interface, which exercises the exported base
  // destructor; frames is not notified again after this.
  IObserver<ImageData>* asInterface = counter;
  delete asInterface;

  HistogramData histogram;
  histogram.refresh(frame);
  HistogramCopy histogramCopy;
  Observable<HistogramData> histograms;
  histograms.AttachObserver(&histogramCopy);
  histograms.NotifyObservers(&histogram);
  // Both expected counts come from how refresh bins the four pixels of frame, which the copy must
  // carry over unchanged.
  EXPECT_EQ(histogramCopy._last.get_value(511), 256u);
  EXPECT_EQ(histogramCopy._last.get_value(0), 128u);

  CalibrationData progress(NUC_Gain_Calibration_Step1, NUC_Offset_Action, 4, 20);
  ProgressCopy progressCopy;
  Observable<CalibrationData> calibrations;
  calibrations.AttachObserver(&progressCopy);
  calibrations.NotifyObservers(&progress);
  // The fourth constructor argument, 20, must come back as _framesTotal after copyTo.
  EXPECT_EQ(progressCopy._last._framesTotal, 20);

  CameraData values(1, 2, 3, 4, 5, 6, 7, 8, 9);
  CameraCopy cameraCopy;
  Observable<CameraData> cameras;
  cameras.AttachObserver(&cameraCopy);
  cameras.NotifyObservers(&values);
  // The last of the nine constructor arguments must come back as _value4 through clone.
  EXPECT_EQ(cameraCopy._last._value4, 9);

  ImageData header = frame.clone();
  // The clone carries the header fields but its _data is null, so it never shares the vector's
  // pixels.
  EXPECT_EQ(header._data, nullptr);

  NoAlgorithms algorithms;
  IImageAlgorithms& asAlgorithms = algorithms;
  // The call goes through the base reference, so it dispatches to the outside override and yields
  // false.
  EXPECT_FALSE(asAlgorithms.saveImage(&frame, "unused.png"));
}

}  // namespace

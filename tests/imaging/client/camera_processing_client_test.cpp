// Compiled as an outside program: the processing interface links from the shared library.
#include <gtest/gtest.h>

#include "vantorix_sdk/vantorix_sdk.h"

using namespace vantorix_sdk;

namespace {

// Every override is a fixed stub: the correction loaders and getters report true, saveImage and
// isRecording report false, getReserved gives null and the void calls do nothing. Defining a
// complete subclass in an outside program makes the link need the base class's symbols from the
// shared library.
class NoProcessing : public ICameraProcessing {
 public:
  void* getReserved() override { return nullptr; }
  bool saveImage(const char*) override { return false; }
  bool isRecording() override { return false; }
  void startRecordToFiles(const char*, const char*) override {}
  void stopRecordToFiles() override {}
  void registerImageDataObserver(IObserver<ImageData>*) override {}
  void unregisterImageDataObserver(IObserver<ImageData>*) override {}
  void registerHistogramDataObserver(IObserver<HistogramData>*) override {}
  void unregisterHistogramDataObserver(IObserver<HistogramData>*) override {}
  void unregisterAllObservers() override {}
  bool loadNUCOffset(const char*) override { return true; }
  bool getOffsetCorrection() override { return true; }
  void setOffsetCorrection(bool) override {}
  bool loadNUCGain(const char*) override { return true; }
  bool getGainCorrection() override { return true; }
  void setGainCorrection(bool) override {}
  bool loadBPRTable(const char*) override { return true; }
  bool getBPRCorrection() override { return true; }
  void setBPRCorrection(bool) override {}
  void unregisterFromCamera() override {}
  void registerToCamera() override {}
};

TEST(SdkClient, ProcessingInterfaceLinksFromTheSharedLibrary) {
  // Holding and deleting the object through the interface pointer exercises the base class's
  // destructor as the library provides it.
  ICameraProcessing* processing = new NoProcessing;
  // The stub returns false for any name, so nothing is written and the file name is never used.
  EXPECT_FALSE(processing->saveImage("unused.png"));
  delete processing;
}

}  // namespace

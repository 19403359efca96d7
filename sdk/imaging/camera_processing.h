#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/correction_file_loader.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_processing.h"
#include "vantorix_sdk/image_data_sdk.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

class CameraProcessing : public ICameraProcessing, public IObserver<ImageData> {
 public:
  // At most this many bad pixels are replaced; a map with more leaves frames unreplaced.
  static constexpr int kMaxReplacedPixels = 8191;
  static constexpr uint16_t kLargest14Bit = 16383;

  explicit CameraProcessing(ICamera* camera);
  ~CameraProcessing() override;
  CameraProcessing(const CameraProcessing&) = delete;
  CameraProcessing& operator=(const CameraProcessing&) = delete;

  void* getReserved() override;
  bool saveImage(const char* path) override;
  bool isRecording() override;
  void startRecordToFiles(const char* directory, const char* prefix) override;
  void stopRecordToFiles() override;
  void registerImageDataObserver(IObserver<ImageData>* observer) override;
  void unregisterImageDataObserver(IObserver<ImageData>* observer) override;
  void registerHistogramDataObserver(IObserver<HistogramData>* observer) override;
  void unregisterHistogramDataObserver(IObserver<HistogramData>* observer) override;
  void unregisterAllObservers() override;
  bool loadNUCOffset(const char* path) override;
  bool getOffsetCorrection() override;
  void setOffsetCorrection(bool on) override;
  bool loadNUCGain(const char* path) override;
  bool getGainCorrection() override;
  void setGainCorrection(bool on) override;
  bool loadBPRTable(const char* path) override;
  bool getBPRCorrection() override;
  void setBPRCorrection(bool on) override;
  void unregisterFromCamera() override;
  void registerToCamera() override;

  // The frame handler, on the thread that publishes the camera's frames.
  void UpdateData(ImageData* frame) override;

  // Rebuilds the single-precision offset and gain and the replacement list from the loaded
  // matrices; the loaders call it.
  void prepareCorrections();

  // The per-frame stages, for the handler and for measurements. They take no lock: a load
  // must not run meanwhile. Offset then gain, clamped to 14 bits, in place, in one pass; t1 and
  // t2 both receive the milliseconds after it. Nothing happens with the offset
  // switched off or not loaded, nor for a frame of another size than the correction.
  void applyNUC(cv::Mat& image, int64_t& t1, int64_t& t2);
  // The same from `source` into `image` (allocated to its size; it may be `source` itself);
  // false, with `image` untouched, when the offset does not run.
  bool correctInto(const cv::Mat& source, cv::Mat& image, int64_t& t1, int64_t& t2);
  // Replaces the bad pixels of a 16-bit image in place; false for an image of another size
  // than the map (then untouched).
  bool applyBPR(cv::Mat& image);

  // Largest, smallest, standard deviation (population form) and mean of a 16-bit image,
  // truncated, into the header.
  static void measureFrame(const cv::Mat& image, ImageData& header);
  // The same, copying the image into `copy` (allocated to its size) on the way.
  static void measureFrame(const cv::Mat& image, ImageData& header, cv::Mat* copy);

  static std::string makeRecordFileName(const std::string& prefix, const std::string& suffix,
                                        int counter, int width);
  // Creates the parent folder (one level) and writes the pixels with no header. Throws the
  // filesystem's error when the folder can neither be found nor created; false, logged, when
  // the file cannot be written.
  static bool writeRawImage(const std::filesystem::path& path, const cv::Mat& image);

  // Where the per-frame timing line goes (standard output by default; null for none).
  void setTimingStream(std::ostream* out) { _timingOut = out; }
  // How long saveImage waits for a frame.
  void setSaveTimeout(std::chrono::milliseconds timeout) { _saveTimeout = timeout; }

 private:
  struct Replacement {
    int32_t target;  // index of the bad pixel
    int32_t source;  // index of the good neighbour, or -1 for none (the pixel becomes 0)
  };
  enum class SaveState { Idle, Pending, Writing, Done };

  bool loadCorrection(CorrectionFile kind, const char* path);
  void rebuildCorrections();
  void buildReplacements();
  uint16_t recordFrame();
  void saveIfRequested();
  bool writeSavedImage(const std::string& path);
  void stopRecordingLocked();
  void reportSizeMismatch(const char* what, const cv::Size& frame, const cv::Size& correction);

  Observable<ImageData> _imageDataObservable;
  Observable<HistogramData> _histogramDataObservable;
  std::mutex _mutex;  // the two lists and each publication
  ICamera* _camera;
  HistogramData _histogram;
  cv::Mat _image;  // the frame being processed

  // Corrections: replaced by the loaders under _correctionMutex, read by the frame handler
  // under it.
  std::mutex _correctionMutex;
  cv::Mat _nucOffset;
  cv::Mat _offsetFloat;
  cv::Mat _nucGain;
  cv::Mat _gainFloat;
  cv::Mat _bprTable;
  std::vector<Replacement> _replacements;
  bool _sizeMismatchReported = false;

  // Save requests, between saveImage's thread and the frame thread.
  std::mutex _saveCallMutex;  // one save at a time
  std::mutex _saveMutex;
  std::condition_variable _saveDone;
  std::string _saveImagePath;
  SaveState _saveState = SaveState::Idle;
  bool _saveSucceeded = false;
  std::chrono::milliseconds _saveTimeout{2000};

  // Recording, between its callers and the frame thread.
  std::mutex _recordMutex;
  bool _recording = false;
  int _fileCounter = 0;    // frames recorded since the start or the last stop
  int _nextFileIndex = 0;  // number of the next file, past those already in the folder
  std::filesystem::path _recordDirectory;
  std::string _recordPrefix;

  std::atomic<bool> _eightBitFrameReported{false};
  void* _reserved = nullptr;
  std::atomic<bool> _offsetCorrectionOn{true};
  std::atomic<bool> _gainCorrectionOn{true};
  std::atomic<bool> _bprCorrectionOn{true};
  std::ostream* _timingOut;
};

}  // namespace vantorix_sdk

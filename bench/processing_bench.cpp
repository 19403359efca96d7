// Per-frame processing of a 640 x 480 14-bit frame: each stage, the whole, and a plain copy of
// the same frame for scale. The Before_ figures run the display conversion and the histogram
// the plain way the library first did them, for a before and after from one run. One thread:
// OpenCV's own threads are switched off, except in the opencv_threads:N runs, which give the
// image library N threads (2, as on a small machine, and all of this machine's cores) for the
// work it splits into stripes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <boost/log/core.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "core/camera.h"
#include "imaging/camera_processing.h"
#include "imaging/image_algorithms.h"
#include "reference_imaging.h"
#include "vantorix_sdk/image_data_sdk.h"

using namespace vantorix_sdk;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBadPixels = 1000;

// One core for OpenCV; the loaders' log records are not what is measured.
const bool kQuietOneThread = [] {
  cv::setNumThreads(1);
  boost::log::core::get()->set_logging_enabled(false);
  return true;
}();

// Formats the timing line and throws it away, so the line's cost stays in the figures.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const int kCores = cv::getNumberOfCPUs();

// The image library's thread count for one run, from the benchmark's argument `index`; back to
// one thread afterwards.
class LibraryThreads {
 public:
  LibraryThreads(const benchmark::State& state, int index) {
    cv::setNumThreads(static_cast<int>(state.range(index)));
  }
  ~LibraryThreads() { cv::setNumThreads(1); }
  LibraryThreads(const LibraryThreads&) = delete;
  LibraryThreads& operator=(const LibraryThreads&) = delete;
};

void writeBytes(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A noisy 14-bit scene, the offset and gain that flatten it, and a map of scattered bad
// pixels, written as correction files and loaded the way the camera does.
struct Scene {
  Scene() {
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::uniform_real_distribution<double> spread(0.9, 1.1);
    frame.create(kHeight, kWidth, CV_16UC1);
    offset.create(kHeight, kWidth, CV_64FC1);
    gain.create(kHeight, kWidth, CV_64FC1);
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        offset.at<double>(r, c) = 7000.0 + noise(random);
        gain.at<double>(r, c) = spread(random);
        frame.at<uint16_t>(r, c) =
            cv::saturate_cast<uint16_t>(offset.at<double>(r, c) + 10 * c / 2 + noise(random));
      }
    }
    map = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    std::uniform_int_distribution<int> row(0, kHeight - 1), column(0, kWidth - 1);
    for (int placed = 0; placed < kBadPixels;) {
      uint8_t& cell = map.at<uint8_t>(row(random), column(random));
      if (cell == 0) {
        cell = 1;
        ++placed;
      }
    }

    char pattern[] = "/tmp/vantorix-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    unsigned char header[56] = {};
    const uint32_t fields[6] = {0xBEEFCAFEu, kWidth, kHeight, 0, 8, kWidth * kHeight * 8};
    for (int f = 0; f < 6; ++f)
      for (int b = 0; b < 4; ++b)
        header[f * 4 + b] = static_cast<unsigned char>(fields[f] >> (8 * b));
    std::string offsetBytes(reinterpret_cast<char*>(header), sizeof header);
    offsetBytes.append(reinterpret_cast<const char*>(offset.data), offset.total() * 8);
    writeBytes(folder / "offset.bin", offsetBytes.data(), offsetBytes.size());
    writeBytes(folder / "gain.bin", gain.data, gain.total() * 8);
    writeBytes(folder / "bpr.bin", map.data, map.total());

    header16._width = kWidth;
    header16._height = kHeight;
    header16._data = frame.data;
    header16._pixelFormat = 1;
  }
  ~Scene() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A camera of the scene's size with a processing that holds the three corrections.
  void loadInto(CameraProcessing& processing) const {
    processing.loadBPRTable((folder / "bpr.bin").c_str());
    processing.loadNUCOffset((folder / "offset.bin").c_str());
    processing.loadNUCGain((folder / "gain.bin").c_str());
  }

  cv::Mat frame, offset, gain, map;
  ImageData header16;
  fs::path folder;
};

const Scene& scene() {
  static const Scene instance;
  return instance;
}

struct Rig {
  Rig() : timing(&discard) {
    camera.setImageSize(kWidth, kHeight);
    processing = std::make_unique<CameraProcessing>(&camera);
    processing->setTimingStream(&timing);
    scene().loadInto(*processing);
  }
  Camera camera{nullptr};
  DiscardBuffer discard;
  std::ostream timing;
  std::unique_ptr<CameraProcessing> processing;
};

// What a display client does with each corrected frame: an 8-bit image.
struct DisplayObserver : IObserver<ImageData> {
  void UpdateData(ImageData* frame) override {
    benchmark::DoNotOptimize(algorithms.convert16to8(*frame, 3));
  }
  ImageAlgorithms algorithms;
};

struct HistogramObserver : IObserver<HistogramData> {
  void UpdateData(HistogramData* histogram) override {
    benchmark::DoNotOptimize(histogram->get_value(0));
  }
};

// The display conversion as the library first did it: mode 3 in one scaled conversion (which
// rounds some halves up), mode 1 through the image library's histogram; a new buffer and the
// output's statistics each time.
cv::Mat previousConvert16to8(const ImageData& frame, int mode, uint16_t stats[4]) {
  const cv::Mat src(frame._height, frame._width, CV_16UC1, frame._data);
  cv::Mat output;
  if (mode == 3) {
    double low = 0, high = 0;
    cv::minMaxLoc(src, &low, &high);
    const double scale = 255.0 / (high - low);
    src.convertTo(output, CV_8U, scale, -low * scale);
  } else {
    output = vantorix_test::referenceConvert16to8(src, mode);
  }
  double low = 0, high = 0;
  cv::minMaxLoc(output, &low, &high);
  cv::Scalar mean, stdDev;
  cv::meanStdDev(output, mean, stdDev);
  stats[0] = static_cast<uint16_t>(low);
  stats[1] = static_cast<uint16_t>(high);
  stats[2] = static_cast<uint16_t>(mean[0]);
  stats[3] = static_cast<uint16_t>(stdDev[0]);
  return output;
}

// The display and the histogram of each corrected frame, the way they were first done.
struct PreviousDisplayAndHistogram : IObserver<ImageData> {
  void UpdateData(ImageData* frame) override {
    uint16_t stats[4];
    benchmark::DoNotOptimize(previousConvert16to8(*frame, 3, stats).data);
    benchmark::DoNotOptimize(vantorix_test::referenceHistogram(*frame)[0]);
  }
};

void setFrameRate(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- reference ----

void PlainCopy(benchmark::State& state) {
  cv::Mat copy;
  for (auto _ : state) {
    scene().frame.copyTo(copy);
    benchmark::DoNotOptimize(copy.data);
    benchmark::ClobberMemory();
  }
  setFrameRate(state);
}
BENCHMARK(PlainCopy);

// ---- stages ----

void Stage1_OffsetGainClamp(benchmark::State& state) {
  LibraryThreads threads(state, 0);
  Rig rig;
  cv::Mat image = scene().frame.clone();
  int64_t t1 = 0, t2 = 0;
  for (auto _ : state) {
    rig.processing->applyNUC(image, t1, t2);
    benchmark::DoNotOptimize(image.data);
  }
  setFrameRate(state);
}
BENCHMARK(Stage1_OffsetGainClamp)->ArgName("opencv_threads")->Arg(1)->Arg(2)->Arg(kCores);

void Stage2_BadPixelReplacement(benchmark::State& state) {
  Rig rig;
  cv::Mat image = scene().frame.clone();
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.processing->applyBPR(image));
    benchmark::ClobberMemory();
  }
  setFrameRate(state);
}
BENCHMARK(Stage2_BadPixelReplacement);

void Stage3_StatisticsAndPublishedCopy(benchmark::State& state) {
  LibraryThreads threads(state, 0);
  for (auto _ : state) {
    ImageDataSDK published;
    CameraProcessing::measureFrame(scene().frame, published, &published._image);
    published.updateHeaderFromImage();
    benchmark::DoNotOptimize(published._data);
    benchmark::DoNotOptimize(published._stdDev);
  }
  setFrameRate(state);
}
BENCHMARK(Stage3_StatisticsAndPublishedCopy)
    ->ArgName("opencv_threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(kCores);

void Stage4_Histogram16(benchmark::State& state) {
  LibraryThreads threads(state, 0);
  HistogramData histogram;
  for (auto _ : state) {
    histogram.refresh(scene().header16);
    benchmark::DoNotOptimize(histogram.get_value(0));
  }
  setFrameRate(state);
}
BENCHMARK(Stage4_Histogram16)->ArgName("opencv_threads")->Arg(1)->Arg(2)->Arg(kCores);

void Before_Histogram16(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vantorix_test::referenceHistogram(scene().header16));
  setFrameRate(state);
}
BENCHMARK(Before_Histogram16);

// mode 3: min-max stretch; mode 1: own 14-bit equalisation; mode 0: division by 257.
void Stage5_Convert16to8(benchmark::State& state) {
  LibraryThreads threads(state, 1);
  ImageAlgorithms algorithms;
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(algorithms.convert16to8(scene().header16, mode));
  setFrameRate(state);
}
BENCHMARK(Stage5_Convert16to8)
    ->ArgNames({"mode", "opencv_threads"})
    ->ArgsProduct({{3, 1, 0}, {1, 2, kCores}});

void Before_Convert16to8(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  uint16_t stats[4];
  for (auto _ : state)
    benchmark::DoNotOptimize(previousConvert16to8(scene().header16, mode, stats).data);
  setFrameRate(state);
}
BENCHMARK(Before_Convert16to8)->Arg(3)->Arg(1);

// ---- the whole frame, published to the camera's frame list as a frame source does ----

void WholeFrame_NoObservers(benchmark::State& state) {
  Rig rig;
  rig.processing->registerToCamera();
  ImageData frame = scene().header16;
  for (auto _ : state) rig.camera.imageDataObservable().NotifyObservers(&frame);
  setFrameRate(state);
}
BENCHMARK(WholeFrame_NoObservers);

void WholeFrame_Display8bitAndHistogram(benchmark::State& state) {
  LibraryThreads threads(state, 0);
  Rig rig;
  DisplayObserver display;
  HistogramObserver histogram;
  rig.processing->registerImageDataObserver(&display);
  rig.processing->registerHistogramDataObserver(&histogram);
  ImageData frame = scene().header16;
  for (auto _ : state) rig.camera.imageDataObservable().NotifyObservers(&frame);
  rig.processing->unregisterAllObservers();
  setFrameRate(state);
}
BENCHMARK(WholeFrame_Display8bitAndHistogram)
    ->ArgName("opencv_threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(kCores);

void Before_WholeFrame_Display8bitAndHistogram(benchmark::State& state) {
  Rig rig;
  PreviousDisplayAndHistogram display;
  rig.processing->registerImageDataObserver(&display);
  ImageData frame = scene().header16;
  for (auto _ : state) rig.camera.imageDataObservable().NotifyObservers(&frame);
  rig.processing->unregisterAllObservers();
  setFrameRate(state);
}
BENCHMARK(Before_WholeFrame_Display8bitAndHistogram);

}  // namespace

BENCHMARK_MAIN();

// Calibration cost on 640 x 480 14-bit synthetic frames: one accumulated frame (offset and
// bad-pixel series), the frame that completes each step, and a plain copy of the same frame
// for scale. One thread: OpenCV's own threads are switched off.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/log/core.hpp>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <opencv2/core.hpp>
#include <streambuf>
#include <string>
#include <vector>

#include "core/camera.h"
#include "imaging/camera_calibration.h"
#include "synthetic_frames.h"

using namespace vantorix_sdk;
using vantorix_test::SensorModel;
using vantorix_test::SyntheticSensor;

namespace {

// The completions print a line or two; the benchmark's own report also goes to std::cout.
class QuietOutput {
 public:
  QuietOutput() : _previous(std::cout.rdbuf(&_nothing)) {}
  ~QuietOutput() { std::cout.rdbuf(_previous); }

 private:
  struct Nothing : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  } _nothing;
  std::streambuf* _previous;
};

// A camera with its calibration, a sensor with planted bad pixels and a few frames of it.
struct Bench {
  explicit Bench(int framesPerStep, int threshold = 60) {
    config.nbFramesNuc = framesPerStep;
    config.windowSize = 5;
    config.minDDL = -800;
    config.maxDDL = 800;
    config.thresholdOutOfNoise = threshold;
    camera.setImageSize(sensor.size().width, sensor.size().height);
    calibration = dynamic_cast<CameraCalibration*>(camera.createCameraCalibration());
    const cv::Mat scene = sensor.smoothScene(4000.0);
    for (int i = 0; i < 16; ++i) frames.push_back(sensor.frame(scene));
  }

  void publish(const cv::Mat& pixels) {
    ImageData header = vantorix_test::frameHeader(pixels);
    camera.imageDataObservable().NotifyObservers(&header);
  }

  static SensorModel model() {
    SensorModel m;
    m.hotPixels = 100;
    m.deadPixels = 100;
    m.noisyPixels = 100;
    return m;
  }

  Configuration config;
  Camera camera{&config};
  SyntheticSensor sensor{model()};
  CameraCalibration* calibration = nullptr;
  std::vector<cv::Mat> frames;
};

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}

void BM_PlainFrameCopy(benchmark::State& state) {
  Bench bench(1);
  std::vector<uint16_t> destination(640 * 480);
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = bench.frames[i++ % bench.frames.size()];
    std::memcpy(destination.data(), frame.data, frame.total() * frame.elemSize());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  setBytes(state);
}
BENCHMARK(BM_PlainFrameCopy);

// One frame added to a series that never completes.
void accumulateFrames(benchmark::State& state, void (ICameraCalibration::*start)()) {
  Bench bench(INT_MAX);
  (bench.calibration->*start)();
  size_t i = 0;
  for (auto _ : state) bench.publish(bench.frames[i++ % bench.frames.size()]);
  setBytes(state);
}

void BM_AccumulateOffsetFrame(benchmark::State& state) {
  accumulateFrames(state, &ICameraCalibration::startNUCOffset);
}
BENCHMARK(BM_AccumulateOffsetFrame);

void BM_AccumulateBadPixelFrame(benchmark::State& state) {
  accumulateFrames(state, &ICameraCalibration::startBPR);
}
BENCHMARK(BM_AccumulateBadPixelFrame);

// The last frame of a one-frame offset series: accumulation, average, outliers, two PNG images.
void BM_CompleteOffset(benchmark::State& state) {
  QuietOutput quiet;
  Bench bench(1);
  for (auto _ : state) {
    state.PauseTiming();
    bench.calibration->startNUCOffset();
    state.ResumeTiming();
    bench.publish(bench.frames[0]);
  }
}
BENCHMARK(BM_CompleteOffset)->Unit(benchmark::kMillisecond);

// The last frame of the hot series: both averages' PNG images, the gain and its PNG image.
void BM_CompleteGain(benchmark::State& state) {
  Bench bench(1);
  const cv::Mat cold = bench.sensor.frame(bench.sensor.flatScene(3000.0));
  const cv::Mat hot = bench.sensor.frame(bench.sensor.flatScene(9000.0));
  for (auto _ : state) {
    state.PauseTiming();
    bench.calibration->startNUCGainStep1();
    bench.publish(cold);
    bench.calibration->startNUCGainStep2();
    state.ResumeTiming();
    bench.publish(hot);
  }
}
BENCHMARK(BM_CompleteGain)->Unit(benchmark::kMillisecond);

// The last frame of a 16-frame bad-pixel series: average, noise image, detection passes and
// the map's PNG image. Threshold 60 lands in the band at once; 20 takes four passes.
void BM_CompleteBadPixels(benchmark::State& state) {
  QuietOutput quiet;
  Bench bench(16, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    bench.calibration->startBPR();
    for (int i = 0; i < 15; ++i) bench.publish(bench.frames[i]);
    state.ResumeTiming();
    bench.publish(bench.frames[15]);
  }
  state.counters["bad"] = cv::countNonZero(bench.calibration->badPixelMap());
}
BENCHMARK(BM_CompleteBadPixels)->Arg(60)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  // Log records are not what is measured.
  boost::log::core::get()->set_logging_enabled(false);
  // The completions write their PNG images to the working folder: a temporary one.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::string folder =
      (std::filesystem::temp_directory_path() / "calibration-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  std::filesystem::current_path(folder);
  benchmark::Initialize(&argc, argv);
  int code = 0;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    code = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return code;
}

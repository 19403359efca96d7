#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "command/mavlink_frame.h"
#include "command/serial_port.h"
#include "vantorix_sdk/camera_command.h"

namespace vantorix_sdk {

class ICamera;
class Configuration;

// The command object: turns each camera operation into request/answer exchanges over the
// serial port and keeps the last value known for every camera setting.
//
// The exchange itself (send_message, parse_answer) lives in camera_command_uart_channel.cpp;
// the operations in the other camera_command_uart_*.cpp files. Everything runs on the
// caller's thread. Callers on several threads take turns: each operation holds a Step for its
// requests, their answers and the cache reads and writes around them, so no exchange of another
// caller comes in between.
class CameraCommand_Uart final : public ICameraCommand {
 public:
  static constexpr int kBudget = 500;
  static constexpr int kNucBudget = 1600;
  static constexpr int kAttempts = 3;
  static constexpr uint8_t kSystemId = 255;
  static constexpr uint8_t kComponentId = 0;

  CameraCommand_Uart(ICamera* camera, ISerialPort* serialPort, Configuration* configuration,
                     void* cameraIdentity);
  ~CameraCommand_Uart();
  CameraCommand_Uart(const CameraCommand_Uart&) = delete;
  CameraCommand_Uart& operator=(const CameraCommand_Uart&) = delete;

  // Sends a finalised request, up to three attempts; attempts receives how many were made.
  bool send_message(MavlinkMessage* message, int budget, int* attempts);
  // Interprets one answer of the serial port.
  bool parse_answer(SerialResponse* response);

  // Starts a request in the message buffer: id set, the row's payload zeroed. Returns the
  // payload for the caller's fields.
  uint8_t* begin_request(uint32_t msgid);
  // Finalises the request begun with begin_request and runs the exchange.
  bool exchange(int budget = kBudget, int* attempts = nullptr);
  // How an exchange ended: the getters return the value last known whichever it was.
  enum class Outcome { Accepted, Refused, Unanswered };
  Outcome last_exchange_outcome() const { return _lastOutcome; }
  // Whether the camera answered the last exchange, accepting or refusing it.
  bool last_exchange_answered() const { return _lastOutcome != Outcome::Unanswered; }
  // How the latest exchange that failed ended (Accepted while none has): an operation of several
  // exchanges, such as set_camera_parameters, may end on one that succeeded.
  Outcome last_failure() const { return _lastFailure; }
  // Exchanges in a row, up to the last one, that got no answer at all (silence, or a line that
  // went away): a refusal or a garbled answer still shows a camera at the other end.
  int unanswered_in_a_row() const { return _unansweredInARow; }

  // Before the camera lets its port go: waits until every caller inside an operation has left
  // (the camera first abandons the port, so a call in flight fails at its next read), then
  // drops the port, so that nothing reaches it any more.
  void close_channel();

  // One caller's turn on the channel, for the length of an operation; operations nest.
  class Step {
   public:
    explicit Step(CameraCommand_Uart& command);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    CameraCommand_Uart& _command;
  };

  bool reserved_0() override;
  bool set_camera_parameters() override;
  uint32_t* get_firmware_version(uint32_t* out) override;
  bool update_status() override;
  uint32_t get_roi_x1(int type) override;
  uint32_t get_roi_x2(int type) override;
  uint32_t get_roi_y1(int type) override;
  uint32_t get_roi_y2(int type) override;
  uint32_t get_serial_number() override;
  uint32_t get_sensor_serial_number() override;
  bool reserved_10() override;
  bool get_temperature(float out[2]) override;
  bool get_operating_time(uint32_t out[2]) override;
  uint32_t get_width() override;
  uint32_t get_height() override;
  uint32_t get_gsk() override;
  bool set_gsk(uint32_t value) override;
  bool set_gfid(uint32_t value) override;
  bool set_gms(uint32_t value) override;
  uint32_t get_gfid() override;
  uint32_t get_gms() override;
  uint32_t get_integration_time() override;
  bool set_integration_time(uint32_t value) override;
  bool is_bpr_enabled() override;
  bool enable_bpr(bool on) override;
  bool is_offset_enabled() override;
  bool enable_offset(bool on) override;
  bool is_gain_enabled() override;
  bool enable_gain(bool on) override;
  bool get_horizontal_flip() override;
  bool set_horizontal_flip(bool on) override;
  bool get_vertical_flip() override;
  bool set_vertical_flip(bool on) override;
  bool get_vignetting_correction() override;
  bool set_vignetting_correction(bool on) override;
  bool get_column_correction() override;
  bool set_column_correction(bool on) override;
  bool set_test_pattern(bool on) override;
  bool get_test_pattern() override;
  bool set_sdi_output(bool on) override;
  bool get_sdi_output() override;
  bool set_parallel_output(bool on) override;
  bool get_parallel_output() override;
  bool set_mipi_output(bool on) override;
  bool get_mipi_output() override;
  bool set_frame_rate(uint8_t value) override;
  uint8_t get_frame_rate() override;
  bool set_video_output(uint8_t value) override;
  uint8_t get_video_output() override;
  bool set_baudrate(uint32_t baud, bool permanent) override;
  bool set_edge_correction(uint8_t type, uint32_t gain, uint32_t threshold) override;
  EdgeCorrection get_edge_correction() override;
  uint32_t get_image_frequency() override;
  bool set_image_frequency(uint32_t value) override;
  bool set_zoom(ZoomParameters* zoom) override;
  bool get_zoom(ZoomParameters* zoom) override;
  uint32_t* get_zoom_resolution(uint32_t out[2]) override;
  bool set_zoom_resolution(uint32_t x, uint32_t y) override;
  uint8_t get_contrast_type() override;
  bool set_contrast_type(uint8_t value) override;
  bool set_color_lut(uint8_t value) override;
  uint32_t get_color_lut() override;
  bool get_ahc_gain_limitation(uint8_t out[2]) override;
  bool set_ahc_gain_limitation(uint8_t black, uint8_t white) override;
  uint8_t get_lut_temporal_filter() override;
  bool set_lut_temporal_filter(uint8_t value) override;
  uint8_t get_aux_state() override;
  bool check_connection(uint8_t* state) override;
  bool ping() override;
  int read_memory(uint32_t address, uint32_t size, uint8_t area_type, uint8_t* data) override;
  bool write_memory(uint32_t address, uint32_t size, uint8_t area_type,
                    const uint8_t* data) override;
  bool compute_bad_pixels(const std::string& map_path, int* rows, int* cols, int* count) override;
  bool compute_bpr(const std::string& map_path, std::vector<BadPixel>* out, int* rows,
                   int* cols) override;
  bool add_bad_pixel(const std::string& map_path, int x, int y) override;
  bool remove_bad_pixel(const std::string& map_path, int x, int y) override;
  bool fits_bpr_limit(const cv::Mat& map, uint32_t n) override;
  uint32_t get_gamma() override;
  bool set_gamma(uint32_t value) override;
  uint32_t get_clhe() override;
  bool set_clhe(uint32_t value) override;
  bool get_polarity() override;
  bool set_polarity(bool inverted) override;
  bool set_roi_x1(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                  bool roi1_exclusive_on) override;
  bool set_roi_x2(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                  bool roi1_exclusive_on) override;
  bool set_roi_y1(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                  bool roi1_exclusive_on) override;
  bool set_roi_y2(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                  bool roi1_exclusive_on) override;
  bool request_nuc(uint8_t value) override;
  bool set_nuc_mode(uint8_t mode) override;
  bool get_nuc_mode() override;
  bool set_shutter(uint8_t position) override;
  bool get_shutter_position(uint8_t* out) override;

 private:
  friend struct CameraCommandUartProbe;  // tests read the caches

  struct Region {
    uint32_t x1 = 0;
    uint32_t x2 = 0;
    uint32_t y1 = 0;
    uint32_t y2 = 0;
    // Whether the four corners are the camera's: a setter sends all four, so it must not send
    // the zeros of a region never read.
    bool known = false;
  };

  MavlinkMessage _message{};
  uint8_t _channel = 0;
  // Read by the failure helpers on any thread.
  std::atomic<Outcome> _lastOutcome{Outcome::Unanswered};
  std::atomic<Outcome> _lastFailure{Outcome::Accepted};
  bool _refusal = false;  // the answer parse_answer last read was an acknowledgement refusing
  // The response parse_answer last read held a whole frame whose checksum holds: a camera
  // answered. Line noise can start a frame with a stray start byte, and does not count.
  bool _heardFrame = false;
  std::atomic<int> _unansweredInARow{0};
  // The request send_message is waiting on: only its answer is kept. Unset, parse_answer keeps
  // any answer.
  std::optional<uint32_t> _request;
  // Turns on the channel, and the callers inside an operation (taking or waiting for a turn),
  // whom close_channel waits for.
  std::recursive_mutex _turn;
  std::mutex _callersMutex;
  std::condition_variable _callersLeft;
  int _callers = 0;
  bool _bprOn = false;
  bool _gainOn = false;
  bool _offsetOn = false;
  ISerialPort* _serialPort = nullptr;
  uint32_t _gamma = 0;
  uint32_t _clhe = 0;
  uint32_t _colorLut = 0;
  bool _horizontalFlip = false;
  bool _verticalFlip = false;
  bool _vignettingCorrection = false;
  bool _columnCorrection = false;
  bool _testPattern = false;
  bool _sdiOutput = false;
  bool _parallelOutput = false;
  bool _mipiOutput = false;
  uint8_t _frameRate = 0;
  uint8_t _videoOutput = 0;
  EdgeCorrection _edgeCorrection{};
  uint32_t _cameraBaudRate = 0;
  uint16_t _riscvVersion = 0x1234;
  uint16_t _fpgaVersion = 0x1234;
  uint32_t _serialNumber = 0;
  uint32_t _sensorSerialNumber = 0;
  uint32_t _message8193 = 0;
  uint8_t _nucMode = 0;
  Region _roi0Inclusive;
  Region _roi1Inclusive;
  Region _roi0Exclusive;
  Region _roi1Exclusive;
  // The bias and integration time that this camera last accepted or reported. Unset, the getters
  // give the configuration's, which every camera of the process writes.
  std::optional<uint32_t> _gsk;
  std::optional<uint32_t> _gfid;
  std::optional<uint32_t> _gms;
  std::optional<uint32_t> _tint;
  uint32_t _width = 1024;
  uint32_t _height = 768;
  Configuration* _configuration = nullptr;
  float _sensorTemperature = -1.0f;
  float _fpgaTemperature = 0.0f;
  uint32_t _startups = 0;
  uint32_t _operatingMinutes = 0;
  uint8_t _ahcBlackLimit = 0;
  uint8_t _ahcWhiteLimit = 0;
  uint8_t _lutTemporalFilter = 0;
  uint8_t _auxState = 0;
  uint8_t _cameraCheckState = 0;
  bool _invertedPolarity = false;
  float _zoomFactor = 0.0f;
  uint32_t _zoomMethod = 0;
  uint32_t _zoomXCenter = 0;
  uint32_t _zoomYCenter = 0;
  uint32_t _zoomResolutionX = 0;
  uint32_t _zoomResolutionY = 0;
  uint8_t _contrastType = 0;
  uint8_t _shutterPosition = 0;
  uint32_t _crc = 0;
  // Start-byte budget of every exchange of a memory transfer; tests shorten it.
  int _transferBudget = kBudget;
};

}  // namespace vantorix_sdk

#pragma once
// The in-process compression session: libx264 for H.264, libx265 for HEVC and prores_ks for ProRes, or H.264 on
// a VAAPI device (vaapi_session.h), run on the session's own encoder thread. Pictures are converted to the encoder's
// pixel format with libswscale when their layout, size or range differ from it, and come out as portable samples
// (length-prefixed units with an `avcC` or `hvcC` record, or ProRes frames) through the output callback, called from
// that thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/frames/pixel_pool.h"
#include "media/io/libav/format_context.h"

namespace corvelin::av {

// How the settings choose and tune the encoder. One table, so the benchmark measures what sessions run.
struct EncoderTuning {
  std::string encoder;                 // libavcodec's encoder name
  std::optional<std::string> preset;   // x264/x265 preset
  std::optional<std::string> tune;     // "zerolatency" in real time or without reordering
  std::optional<int> max_b_frames;     // 0 when frame reordering is not allowed
  std::optional<double> crf;           // quality without a bit rate
  std::optional<std::string> profile;  // x264/x265 profile name, or the ProRes profile number
  bool slice_threads_only = false;     // ProRes without reordering: frame threads would hold pictures back
  std::int64_t bit_rate = 0;           // bits per second, 0 for none
  int gop_size = -1;                   // the key-frame interval, -1 for the encoder's own
  int pixel_format = -1;               // the encoder's AVPixelFormat (of the uploaded pictures for VAAPI)
};

// x264 "veryfast" / x265 "superfast" when speed is put first, "medium" otherwise, "ultrafast" in real time;
// zero-latency tuning in real time and without frame reordering (which also means no B-frames). Quality q in
// [0, 1] without a bit rate gives CRF 40 - 30 q (51 is worst for both encoders). ProRes in real time or without
// reordering runs its threads on slices of one picture, for the same reason. `hardware` tunes VAAPI's H.264
// encoder by the same table where it has the setting (profile, B-frames, bit rate, key-frame interval); it has no
// presets, tunings or CRF.
EncoderTuning encoder_tuning(const EncoderSettings& settings, bool hardware = false);

struct VaapiDevice;

class AvcodecSession final : public EncoderSession {
 public:
  struct Worker;

  // At most this many pictures wait for the encoder in a session that need not keep up with capture: a caller
  // faster than the encoder (an export's renderer) then waits for room instead of piling up pictures, about 3 MB
  // each at 1080p, for as long as the movie lasts. A real-time caller never waits here.
  static constexpr std::size_t kMostWaiting = 4;

  // -12908 when libavcodec lacks the codec's encoder, -12902 when it refuses the settings. `threads` is the
  // encoder's thread count, 0 for as many as the machine has (tests pin it). With a VAAPI device, H.264 is
  // encoded on it. `waiting` (at least 1) replaces kMostWaiting for a caller that must run further ahead.
  static Result<std::unique_ptr<AvcodecSession>, EncodeStatus> create(
      const EncoderSettings& settings, OutputCallback output, int threads = 0,
      std::shared_ptr<const VaapiDevice> device = nullptr, std::size_t waiting = kMostWaiting);
  ~AvcodecSession() override;

  // -12902 for planes shorter than their rows or a missing chroma plane, -6662 when no buffer can be had. Unless
  // the session runs in real time, waits while a few pictures are already waiting for the encoder.
  Result<void, EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override;
  void complete_frames() override;
  void invalidate() override;
  void force_key_frame() override { force_key_.store(true); }
  // False for the software encoders; true on a VAAPI device whose kernel driver is known, else unknown.
  std::optional<bool> uses_hardware() override { return hardware_; }
  std::optional<std::string> encoder_name() override;
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer& buffer, Time presentation,
                                                 Time duration) override;

  // Tests: the pool `encode_frame` last used.
  std::shared_ptr<encode::PixelPool> pool_for_testing();

 private:
  AvcodecSession(std::unique_ptr<Worker> worker, std::string encoder, std::optional<bool> hardware);
  Result<void, EncodeStatus> submit(libav::Frame frame, Time presentation, Time duration);

  std::unique_ptr<Worker> worker_;
  std::string encoder_;
  std::optional<bool> hardware_;
  std::atomic<bool> force_key_{false};
  std::mutex pool_mutex_;
  std::shared_ptr<encode::PixelPool> pool_;
};

}  // namespace corvelin::av

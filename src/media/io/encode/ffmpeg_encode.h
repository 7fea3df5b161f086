#pragma once
// The portable compression session: an ffmpeg child reads raw frames on its standard input and writes an
// elementary stream (H.264 or HEVC Annex B, or raw ProRes frames) on its standard output. The reader thread cuts
// the stream into pictures, pairs each with the times of the frame that made it (no B-frames, so in order) and
// delivers portable samples that share one format record.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/mux/portable_format.h"

namespace corvelin::av {
class ChildProcess;
namespace ffmpeg {
struct ErrorLog;
}
}  // namespace corvelin::av

namespace corvelin::av::ffmpeg_encode {

// The times of frames written and not yet answered, oldest first.
struct Stamps {
  std::mutex mutex;
  std::deque<std::pair<Time, Time>> pending;  // presentation, duration
};

// The codec-specific part of the command line.
std::optional<std::vector<std::string>> encoder_arguments(const EncoderSettings& settings);

// The colour arguments ("-vf" ... "-color_range" "tv"), or none when the codes have no ffmpeg names.
std::vector<std::string> colour_arguments(const std::optional<ColourCodes>& colour, PixelLayout layout);

struct StreamFacts {
  VideoCodec codec = VideoCodec::h264;
  std::optional<ColourCodes> colour;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool bgra = false;
};

// The sample description every picture of a stream shares: name, code, 'fiel' and 'chrm', colour, the
// parameter-set record when there is one.
std::shared_ptr<const PortableFormat> portable_format(const StreamFacts& facts,
                                                      const std::optional<std::vector<std::uint8_t>>& record);

// Turns Annex B access units into length-prefixed samples, keeping every parameter set seen so far for the
// stream's `avcC` or `hvcC` record.
class AnnexBSamples {
 public:
  struct Sample {
    std::vector<std::uint8_t> data;  // empty when the unit held no picture
    bool sync = false;
    std::optional<std::vector<std::uint8_t>> record;
  };
  explicit AnnexBSamples(bool hevc) : hevc_(hevc) {}
  Sample convert(std::span<const std::uint8_t> bytes);

 private:
  bool hevc_;
  std::vector<std::vector<std::uint8_t>> parameter_sets_;
};

// The reader thread's body: reads the child's output to its end and delivers every picture.
void read_output(int fd, const StreamFacts& facts, Stamps& stamps, const OutputCallback& output);

class FfmpegSession final : public EncoderSession {
 public:
  // Through the process-wide ffmpeg; does not start it.
  static Result<std::unique_ptr<FfmpegSession>, EncodeStatus> create(const EncoderSettings& settings,
                                                                     OutputCallback output);
  static Result<std::unique_ptr<FfmpegSession>, EncodeStatus> create(
      const EncoderSettings& settings, OutputCallback output, const std::optional<std::filesystem::path>& executable);
  ~FfmpegSession() override;

  Result<void, EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override;
  void complete_frames() override;
  void invalidate() override;
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return std::nullopt; }
  std::optional<std::string> encoder_name() override { return std::nullopt; }
  Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer&, Time, Time) override {
    return unexpected(kInvalidParameter);
  }

 private:
  FfmpegSession(const EncoderSettings& settings, OutputCallback output, std::filesystem::path executable);
  Result<void, EncodeStatus> start(const DecodedFrame& frame);
  void stop(bool kill);

  EncoderSettings settings_;
  std::filesystem::path executable_;
  OutputCallback output_;
  std::shared_ptr<ffmpeg::ErrorLog> errors_;
  std::shared_ptr<Stamps> stamps_;
  std::mutex started_mutex_;  // guards the child, the threads and `started_`
  std::unique_ptr<ChildProcess> child_;
  std::thread reader_;
  std::thread error_reader_;
  std::uint8_t started_ = 255;  // the layout of the first frame once the child runs
  std::mutex input_mutex_;
  int input_ = -1;  // the child's standard input, owned by `child_`
};

}  // namespace corvelin::av::ffmpeg_encode

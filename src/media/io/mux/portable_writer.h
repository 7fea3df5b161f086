#pragma once
// The own movie writer: QuickTime, MPEG-4, M4V and M4A movies and 24-bit WAVE files from encoded pictures and
// 48 kHz stereo float sound (stored as AAC through an `AacEncoder`, or as 24-bit PCM). Plain movies are written
// in place, fast-start movies through a scratch file copied behind the index, and recordings as fragmented
// QuickTime movies that a crash leaves readable up to the last fragment; a recording that finishes normally is
// sealed into a plain movie in place.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"
#include "media/io/codecs/aac_encoder.h"
#include "media/io/mux/movie_writer.h"

namespace corvelin::av::mux {

// Makes the AAC encoder of a sound track: rate, channels, bit rate, real time.
using AacEncoderFactory = std::function<Result<std::unique_ptr<AacEncoder>, std::string>(
    std::uint32_t rate, std::uint32_t channels, std::uint32_t bit_rate, bool real_time)>;

// In real time the built-in encoder first, then the ffmpeg child; otherwise the ffmpeg child.
Result<std::unique_ptr<AacEncoder>, std::string> make_aac_encoder(std::uint32_t rate, std::uint32_t channels,
                                                                  std::uint32_t bit_rate, bool real_time);

// The encoder of sound whose length, `frames`, is known before it starts (an export's): ffmpeg children that
// encode it in pieces at once, a quarter of the cores the process may use (at most four), where that pays; else
// one.
Result<std::unique_ptr<AacEncoder>, std::string> make_aac_encoder_for(std::uint32_t rate, std::uint32_t channels,
                                                                      std::uint32_t bit_rate, std::uint64_t frames);

class PortableWriter final : public MovieWriter {
 public:
  struct State;

  // Refuses a path where anything exists: "Cannot Save: the file {} already exists".
  static Result<std::unique_ptr<PortableWriter>, std::string> create(const std::filesystem::path& path,
                                                                     MovieFileType file_type,
                                                                     AacEncoderFactory encoders = make_aac_encoder);
  ~PortableWriter() override;

  void set_optimize_for_network_use(bool optimize) override;
  void set_fragment_interval(std::optional<Time> interval) override;
  void set_real_time(bool real_time) override;
  bool abandon() override;
  bool add_video(const EncodedFormat& format, std::optional<std::int32_t> media_time_scale,
                 std::optional<quicktime::TrackTransform> transform) override;
  bool add_audio(const AudioTrackSettings& settings) override;
  bool start_writing() override;
  void start_session(Time at) override;
  bool is_ready_for_more_media_data(TrackKind kind) override;
  bool append_video(EncodedSample sample) override;
  bool append_audio(std::span<const float> interleaved, Time first_frame) override;
  void mark_as_finished(TrackKind kind) override;
  WriterStatus status() override;
  std::optional<std::string> error() override;
  void cancel_writing() override;
  void end_session(Time at) override;
  void finish_writing() override;

  // Tests: the largest size a 32-bit box field may hold, lowered so the over-4 GiB layouts need no gigabytes.
  void set_size_limit_for_testing(std::uint64_t limit);

 private:
  PortableWriter(std::filesystem::path path, MovieFileType file_type, AacEncoderFactory encoders);

  std::filesystem::path path_;
  MovieFileType file_type_;
  AacEncoderFactory encoders_;
  std::atomic<bool> real_time_{false};
  std::mutex mutex_;
  std::unique_ptr<State> state_;
};

}  // namespace corvelin::av::mux

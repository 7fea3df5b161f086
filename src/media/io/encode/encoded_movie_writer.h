#pragma once
// Pictures with times to a compressed QuickTime movie (the matte movies). A picture is encoded when the next one
// arrives, so its duration is the gap to it; at most 6 pictures are inside the encoder at once, so `append`
// blocks when the encoder falls behind; a failure on the encoder's thread is kept and returned by the caller's
// next call.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/facts/media_error.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/mux/portable_format.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av {

struct EncodedMovieSettings {
  std::optional<double> expected_frame_rate;  // also the last picture's fallback duration (30 when absent)
  ColourTagNames colour;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t max_key_frame_interval = 0;
  double quality = 0.5;
  quicktime::TrackTransform transform;
  std::uint32_t media_time_scale = 600;  // the track's, and the fallback duration's
  bool prioritize_speed = false;
  VideoCodec codec = VideoCodec::hevc;
};

// Makes the compression session; `encoder_session` unless a test gives its own.
using SessionFactory = std::function<Result<std::unique_ptr<EncoderSession>, EncodeStatus>(
    const EncoderSettings& settings, OutputCallback output)>;

class EncodedMovieWriter {
 public:
  struct Shared;

  // Removes whatever is at the path; the movie writer's refusal passes on unchanged, an encoder that doesn't
  // start is "The video encoder couldn't start ({})".
  static Result<std::unique_ptr<EncodedMovieWriter>, MediaError> create(const std::filesystem::path& path,
                                                                        const EncodedMovieSettings& settings,
                                                                        const SessionFactory& sessions = {});
  // Without `finish`, what the movie writer had written stays.
  ~EncodedMovieWriter();

  // Holds the picture and encodes the one held before it. A picture not later than the held one is dropped.
  Result<void, MediaError> append(DecodedFrame picture, Time presentation);
  // Encodes the held picture up to `end` (one frame when `end` is not after it), drains the encoder and
  // finishes the file.
  Result<void, MediaError> finish(Time end);
  // The first failure from the encoder's thread, if any.
  std::optional<MediaError> check() const;
  // Waits up to `limit` for the encoder to take another picture without `append` blocking (or for a failure,
  // which `append` then returns); false when it stayed busy all that time.
  bool ready_within(std::chrono::milliseconds limit) const;

 private:
  EncodedMovieWriter(const EncodedMovieSettings& settings, std::shared_ptr<Shared> shared);
  Result<void, MediaError> encode(const DecodedFrame& picture, Time presentation, Time duration);

  EncodedMovieSettings settings_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<EncoderSession> session_;
  std::mutex pending_mutex_;
  std::optional<DecodedFrame> held_;
  Time held_time_;
};

}  // namespace corvelin::av

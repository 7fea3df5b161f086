#pragma once
// The seam every movie file is written through: encoded pictures and raw sound in, a movie file out.
//
// Calling order, which every caller keeps: create; optionally set_optimize_for_network_use,
// set_fragment_interval and set_real_time; add_video and/or add_audio; start_writing; start_session; appends,
// each only while is_ready_for_more_media_data says so for its input (polling otherwise); mark_as_finished for
// each input; end_session; finish_writing; then status (success is Completed) and error. cancel_writing or
// abandon may come at any point after creation and end the writer's useful life.
//
// A writer may be shared between threads (an encoder's and a writer's, an export's feed and mux) and
// serialises its own state. Failures show as a false answer, status Failed and error; nothing ends the program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/time/time.h"
#include "media/io/mux/encoded_sample.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av {

enum class MovieFileType : std::uint8_t {
  quick_time_movie = 0,
  mpeg4 = 1,
  apple_m4v = 2,
  apple_m4a = 3,
  wave = 4,
};

// The type an export writes for an output file name's extension: "mov" a QuickTime movie, "m4v" an M4V
// file, anything else MPEG-4 (compared ignoring case).
MovieFileType movie_file_type_for_extension(std::string_view extension);

enum class TrackKind : std::uint8_t { video = 0, audio = 1 };

struct AudioTrackSettings {
  bool pcm = false;              // linear PCM instead of AAC
  std::int64_t bit_rate = 0;     // AAC, bits per second
  std::int64_t sample_rate = 0;  // Hz; the export passes 48,000
  std::int64_t channels = 0;     // below 1 counts as 1

  std::int64_t channel_count() const { return channels < 1 ? 1 : channels; }

  friend bool operator==(const AudioTrackSettings&, const AudioTrackSettings&) = default;
};

enum class WriterStatus : std::uint8_t {
  unknown = 0,  // created, not started
  writing = 1,
  completed = 2,
  failed = 3,
  cancelled = 4,
};

// Sound handed to a writer is interleaved 32-bit float stereo at 48 kHz, whatever is stored. The frames in a
// run of values; a lone value at the end is no frame.
constexpr std::size_t stereo_frame_count(std::size_t values) { return values / 2; }

class MovieWriter {
 public:
  virtual ~MovieWriter() = default;

  // Fast-start layout (the index before the media); set before start_writing.
  virtual void set_optimize_for_network_use(bool optimize) = 0;
  // Present and positive: a fragmented movie cut at this interval; absent or not positive: a plain movie.
  virtual void set_fragment_interval(std::optional<Time> interval) = 0;
  // Media will arrive in real time (capture).
  virtual void set_real_time(bool real_time) = 0;
  // Gives the output up at once without finishing; whether the writer did so.
  virtual bool abandon() = 0;
  // The single input of already encoded pictures of `format`; false when refused. The transform is a track
  // matrix (a, b, c, d, tx, ty).
  virtual bool add_video(const EncodedFormat& format, std::optional<std::int32_t> media_time_scale,
                         std::optional<quicktime::TrackTransform> transform) = 0;
  // The single sound input; false when refused.
  virtual bool add_audio(const AudioTrackSettings& settings) = 0;
  // Opens the output; on failure false, status Failed and error says why.
  virtual bool start_writing() = 0;
  // The source time that maps to the movie's start.
  virtual void start_session(Time at) = 0;
  // Whether an append to that input would be taken now; false for an input that does not exist.
  virtual bool is_ready_for_more_media_data(TrackKind kind) = 0;
  // One encoded picture, in decode order.
  virtual bool append_video(EncodedSample sample) = 0;
  // Interleaved stereo values (twice as many as frames) whose first frame is at `first_frame`.
  virtual bool append_audio(std::span<const float> interleaved, Time first_frame) = 0;
  // No more data will come for that input.
  virtual void mark_as_finished(TrackKind kind) = 0;
  virtual WriterStatus status() = 0;
  // The reason of a failure, as a whole sentence.
  virtual std::optional<std::string> error() = 0;
  // Stops writing and gives the output up; status becomes Cancelled.
  virtual void cancel_writing() = 0;
  // The source time at which the movie ends.
  virtual void end_session(Time at) = 0;
  // Completes the file; returns when it is complete or has failed.
  virtual void finish_writing() = 0;
};

}  // namespace corvelin::av

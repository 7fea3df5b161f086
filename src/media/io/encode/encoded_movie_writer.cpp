/*
 * Turns timed pictures into a one-track movie by joining an encoder session to a movie writer. A
 * picture goes from `append` to `encode`, takes one of six places, enters the session, and returns
 * as a compressed sample through the callback into `Shared::output`, which writes it and frees the
 * place. The caller and the encoder's thread meet in `Shared`, where one mutex guards the writer
 * and the failure and a second one the places. `finish` comes after the last `append`, because it
 * drains the session before it closes the file.
 */
#include "media/io/encode/encoded_movie_writer.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/text/path_parts.h"
#include "media/io/encode/choosers.h"

namespace corvelin::av {

namespace {
constexpr int kEncoderPlaces = 6;
constexpr int kReadyChecks = 30'001;  // 1 ms apart: about 30 seconds
}  // namespace

// Held by the writer and by the encoder's output callback; the movie writer goes with the last holder.
struct EncodedMovieWriter::Shared {
  std::string file_name;
  std::unique_ptr<MovieWriter> writer;
  quicktime::TrackTransform transform;
  std::uint32_t time_scale = 600;

  mutable std::mutex guarded;  // the writer, the first failure, the count and `started`
  std::optional<MediaError> failure;
  std::uint64_t written = 0;
  bool started = false;

  std::mutex places_mutex;
  std::condition_variable places_freed;
  int places = kEncoderPlaces;

  // Blocks with no time limit, so it relies on the session answering each accepted picture through
  // the callback.
  void take_place() {
    std::unique_lock lock(places_mutex);
    places_freed.wait(lock, [&] { return places > 0; });
    --places;
  }
  // Looks without taking a place, so the answer holds only until another thread appends.
  bool wait_for_place(std::chrono::milliseconds limit) {
    std::unique_lock lock(places_mutex);
    return places_freed.wait_for(lock, limit, [&] { return places > 0; });
  }
  void give_place() {
    {
      const std::lock_guard lock(places_mutex);
      ++places;
    }
    // Notified after the lock is released, so the woken thread doesn't run into a mutex still held
    // here.
    places_freed.notify_one();
  }

  std::string writer_error(const char* missing) const { return writer->error().value_or(missing); }

  // Under `guarded`.
  void record(std::string sentence) {
    // Later failures are dropped, so the caller reads the one that came first.
    if (!failure) failure = MediaError::failed(std::move(sentence));
  }

  // Under `guarded`, with no failure yet: the first sample starts the writer with its own format.
  void write(EncodedSample sample) {
    // `started` is set after all three steps succeed. When one fails, the recorded failure keeps
    // `output` from calling here again, so the track isn't added twice.
    if (!started) {
      if (!sample.portable_format() ||
          !writer->add_video(sample.format(), static_cast<std::int32_t>(time_scale), transform))
        return record(fmt::format("Couldn't add a video track to {}", file_name));
      if (!writer->start_writing())
        return record(fmt::format("Couldn't write {}: {}", file_name, writer_error("unknown error")));
      writer->start_session(Time{});
      started = true;
    }
    // Polls with `guarded` held, so `check`, and `append` through it, wait as well. A writer that
    // leaves the writing state ends the loop early and is reported as stalled.
    for (int check = 0; check < kReadyChecks && writer->status() == WriterStatus::writing; ++check) {
      if (writer->is_ready_for_more_media_data(TrackKind::video)) {
        if (!writer->append_video(std::move(sample)))
          return record(fmt::format("Couldn't write a frame: {}", writer_error("unknown error")));
        ++written;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    record(fmt::format("The movie writer stalled: {}", writer_error("not ready")));
  }

  // The encoder's output, on its thread: once per picture handed in.
  void output(EncoderOutput result) {
    {
      const std::lock_guard lock(guarded);
      if (auto* sample = std::get_if<EncodedSample>(&result)) {
        if (!failure) write(std::move(*sample));
      } else {
        const auto* failed = std::get_if<EncoderFailed>(&result);
        record(fmt::format("The encoder dropped a frame ({})", failed ? failed->status : 0));
      }
    }
    // Given back whether the sample was written, skipped or failed, since otherwise a caller
    // waiting in `take_place` would never wake. By now `guarded` is released, so the two mutexes
    // are never held together here.
    give_place();
  }
};

Result<std::unique_ptr<EncodedMovieWriter>, MediaError> EncodedMovieWriter::create(const std::filesystem::path& path,
                                                                                   const EncodedMovieSettings& settings,
                                                                                   const SessionFactory& sessions) {
  // The error is ignored: having nothing at the path is the usual case.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  auto writer = movie_writer(path, MovieFileType::quick_time_movie);
  if (!writer) return unexpected(MediaError::failed(std::move(writer.error())));

  // Filled in before the session is made, because the callback may use it as soon as a session
  // exists.
  auto shared = std::make_shared<Shared>();
  shared->file_name = last_path_component(path.string());
  shared->writer = std::move(*writer);
  shared->transform = settings.transform;
  shared->time_scale = settings.media_time_scale;

  EncoderSettings compression;
  compression.codec = settings.codec;
  compression.width = settings.width;
  compression.height = settings.height;
  compression.prefer_hardware = true;
  // Not real time, so `encoder_session` passes over its VAAPI branch even with hardware preferred.
  compression.real_time = false;
  // Without reordering, samples leave the encoder in the order of their times, as the writer is
  // given them.
  compression.allow_frame_reordering = false;
  compression.max_key_frame_interval = settings.max_key_frame_interval;
  compression.quality = settings.quality;
  compression.prioritize_speed = settings.prioritize_speed;
  compression.auto_level_profile = settings.codec == VideoCodec::hevc;
  compression.colour = settings.colour;
  compression.expected_frame_rate = settings.expected_frame_rate;
  auto output = std::make_shared<const std::function<void(EncoderOutput)>>(
      [shared](EncoderOutput result) { shared->output(std::move(result)); });
  auto session = sessions ? sessions(compression, std::move(output)) : encoder_session(compression, output);
  if (!session)
    return unexpected(MediaError::failed(fmt::format("The video encoder couldn't start ({})", session.error())));

  // The constructor is private, out of reach of `make_unique`.
  auto made = std::unique_ptr<EncodedMovieWriter>(new EncodedMovieWriter(settings, std::move(shared)));
  made->session_ = std::move(*session);
  return made;
}

EncodedMovieWriter::EncodedMovieWriter(const EncodedMovieSettings& settings, std::shared_ptr<Shared> shared)
    : settings_(settings), shared_(std::move(shared)) {}

EncodedMovieWriter::~EncodedMovieWriter() {
  if (session_) session_->invalidate();
}

std::optional<MediaError> EncodedMovieWriter::check() const {
  const std::lock_guard lock(shared_->guarded);
  return shared_->failure;
}

bool EncodedMovieWriter::ready_within(std::chrono::milliseconds limit) const {
  if (check()) return true;
  return shared_->wait_for_place(limit);
}

// The place is taken first because the callback may run inside `encode_frame` and give it back
// before the call returns. A refused picture gets no callback, so its place is returned here.
Result<void, MediaError> EncodedMovieWriter::encode(const DecodedFrame& picture, Time presentation, Time duration) {
  shared_->take_place();
  if (auto encoded = session_->encode_frame(picture, presentation, duration); !encoded) {
    shared_->give_place();
    return unexpected(MediaError::failed(fmt::format("The encoder refused a frame ({})", encoded.error())));
  }
  return {};
}

// With pictures at 0, 0.1 and 0.2 s, the second call encodes the first picture for 0.1 s and the
// third call encodes the second. When the encoder refuses the held picture, it stays held and the
// new one isn't taken.
Result<void, MediaError> EncodedMovieWriter::append(DecodedFrame picture, Time presentation) {
  if (auto failure = check()) return unexpected(std::move(*failure));
  const std::lock_guard lock(pending_mutex_);
  if (held_) {
    if (presentation <= held_time_) return {};
    if (auto encoded = encode(*held_, held_time_, presentation - held_time_); !encoded) return encoded;
  }
  held_ = std::move(picture);
  held_time_ = presentation;
  return {};
}

Result<void, MediaError> EncodedMovieWriter::finish(Time end) {
  std::optional<DecodedFrame> last;
  Time last_time;
  {
    const std::lock_guard lock(pending_mutex_);
    // The swap empties `held_`, so a second `finish` wouldn't encode the picture again, and the
    // mutex is free before `encode` can block.
    last.swap(held_);
    last_time = held_time_;
  }
  if (last) {
    Time duration = end - last_time;
    if (duration.flicks <= 0) {
      // One frame at the expected rate, in whole ticks of the track's time scale.
      const double rate = settings_.expected_frame_rate.value_or(30);
      // A rate that is zero, negative or not finite counts as 30. At 25 fps and scale 600 this
      // gives 24 ticks, 0.04 s; at 2000 fps, 0.3 ticks would round to zero, so one tick is the
      // least.
      const double seconds = 1 / (std::isfinite(rate) && rate > 0 ? rate : 30);
      const double scale = settings_.media_time_scale > 0 ? settings_.media_time_scale : 600;
      duration = Time::from_seconds(std::max(1.0, std::round(seconds * scale)) / scale);
    }
    if (auto encoded = encode(*last, last_time, duration); !encoded) return encoded;
  }
  // Drained before `guarded` is taken: the callbacks for the remaining pictures need that mutex,
  // and waiting for them while holding it would deadlock.
  session_->complete_frames();

  const std::lock_guard lock(shared_->guarded);
  // Tested before `started`, which is also false when the first sample failed; the real cause
  // would otherwise read as "No frames to write".
  if (shared_->failure) return unexpected(*shared_->failure);
  if (!shared_->started) return unexpected(MediaError::failed("No frames to write"));
  auto& writer = *shared_->writer;
  writer.mark_as_finished(TrackKind::video);
  writer.finish_writing();
  if (writer.status() != WriterStatus::completed)
    return unexpected(MediaError::failed(
        fmt::format("Couldn't finish {}: {}", shared_->file_name, shared_->writer_error("unknown error"))));
  return {};
}

}  // namespace corvelin::av

/*
 * Records what a movie writer is given and fails, refuses or blocks on request. A test scripts it
 * from one thread while the code under test calls it from another, so the script, the records and
 * the status share one mutex. A blocked append and the test waiting for it use the same condition
 * variable, one to announce the block and the other to end it. Status moves from unknown to
 * writing at the start, and from there to completed, failed or cancelled.
 */
#include "record/take/testing/fake_movie_writer.h"

#include <algorithm>
#include <utility>

namespace corvelin::record {

// The function is later called with the mutex held, so it must not call back into this writer.
void FakeMovieWriter::set_readiness(std::function<bool(av::TrackKind)> ready) {
  const std::lock_guard lock(mutex_);
  ready_ = std::move(ready);
}

// A second call replaces the remaining count rather than adding to it.
void FakeMovieWriter::not_ready_for(av::TrackKind kind, int polls) {
  const std::lock_guard lock(mutex_);
  (kind == av::TrackKind::video ? video_not_ready_ : audio_not_ready_) = polls;
}

// The refusal holds for later calls too, and it sets the error text without changing the status,
// unlike a refused start.
void FakeMovieWriter::refuse_video(std::string error) {
  const std::lock_guard lock(mutex_);
  refuse_video_ = std::move(error);
}

void FakeMovieWriter::refuse_audio(std::string error) {
  const std::lock_guard lock(mutex_);
  refuse_audio_ = std::move(error);
}

void FakeMovieWriter::refuse_start(std::string error) {
  const std::lock_guard lock(mutex_);
  refuse_start_ = std::move(error);
}

// The append number is kept per kind, but the error text is shared: the latest call's text is used
// for both kinds.
void FakeMovieWriter::fail_append(av::TrackKind kind, std::size_t index, std::optional<std::string> error) {
  const std::lock_guard lock(mutex_);
  (kind == av::TrackKind::video ? fail_video_at_ : fail_audio_at_) = index;
  fail_error_ = std::move(error);
}

// The append counters run on. If append 1 failed, the next one is number 2, so the scripted
// failure doesn't strike again.
void FakeMovieWriter::recover() {
  const std::lock_guard lock(mutex_);
  status_ = av::WriterStatus::writing;
  error_.reset();
}

void FakeMovieWriter::block_appends() {
  const std::lock_guard lock(mutex_);
  blocking_ = true;
}

void FakeMovieWriter::release() {
  {
    const std::lock_guard lock(mutex_);
    blocking_ = false;
  }
  changed_.notify_all();
}

// False means the limit ran out first. The flag stays set until the released append wakes, so a
// block that began before this call is seen too.
bool FakeMovieWriter::wait_until_blocked(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return blocked_; });
}

// The caller holds the lock. Waiting gives it up, which lets the test read records or call release
// meanwhile.
void FakeMovieWriter::wait_if_blocked(std::unique_lock<std::mutex>& lock) {
  if (!blocking_) return;
  blocked_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !blocking_; });
  blocked_ = false;
}

// Expects the caller to hold the mutex, as it doesn't lock.
void FakeMovieWriter::fail(std::optional<std::string> error) {
  status_ = av::WriterStatus::failed;
  error_ = std::move(error);
}

std::vector<FakeMovieWriter::Picture> FakeMovieWriter::pictures() const {
  const std::lock_guard lock(mutex_);
  return pictures_;
}

std::vector<FakeMovieWriter::Sound> FakeMovieWriter::sounds() const {
  const std::lock_guard lock(mutex_);
  return sounds_;
}

std::uint64_t FakeMovieWriter::sound_frames() const {
  const std::lock_guard lock(mutex_);
  std::uint64_t frames = 0;
  for (const Sound& sound : sounds_) frames += sound.frames;
  return frames;
}

std::string FakeMovieWriter::order() const {
  const std::lock_guard lock(mutex_);
  return order_;
}

std::optional<Time> FakeMovieWriter::session_start() const {
  const std::lock_guard lock(mutex_);
  return session_start_;
}

std::vector<av::TrackKind> FakeMovieWriter::finished() const {
  const std::lock_guard lock(mutex_);
  return finished_;
}

std::optional<av::AudioTrackSettings> FakeMovieWriter::audio_settings() const {
  const std::lock_guard lock(mutex_);
  return audio_;
}

bool FakeMovieWriter::has_video() const {
  const std::lock_guard lock(mutex_);
  return video_;
}

bool FakeMovieWriter::add_video(const av::EncodedFormat&, std::optional<std::int32_t>,
                                std::optional<av::quicktime::TrackTransform>) {
  const std::lock_guard lock(mutex_);
  if (refuse_video_) {
    error_ = refuse_video_;
    return false;
  }
  video_ = true;
  return true;
}

bool FakeMovieWriter::add_audio(const av::AudioTrackSettings& settings) {
  const std::lock_guard lock(mutex_);
  if (refuse_audio_) {
    error_ = refuse_audio_;
    return false;
  }
  audio_ = settings;
  return true;
}

bool FakeMovieWriter::start_writing() {
  const std::lock_guard lock(mutex_);
  if (refuse_start_) {
    fail(refuse_start_);
    return false;
  }
  status_ = av::WriterStatus::writing;
  return true;
}

void FakeMovieWriter::start_session(Time at) {
  const std::lock_guard lock(mutex_);
  session_start_ = at;
}

bool FakeMovieWriter::is_ready_for_more_media_data(av::TrackKind kind) {
  const std::lock_guard lock(mutex_);
  // A writer that isn't writing answers before the countdown, so such polls don't use it up. With
  // a count of 2, two polls while writing say no and the third asks the function.
  if (status_ != av::WriterStatus::writing) return false;
  int& not_ready = kind == av::TrackKind::video ? video_not_ready_ : audio_not_ready_;
  if (not_ready > 0) {
    --not_ready;
    return false;
  }
  return !ready_ || ready_(kind);
}

bool FakeMovieWriter::append_video(av::EncodedSample sample) {
  std::unique_lock lock(mutex_);
  wait_if_blocked(lock);
  // Counted before the status check, so appends refused after a failure also use up numbers.
  const std::size_t index = video_appends_++;
  if (status_ != av::WriterStatus::writing) return false;
  if (fail_video_at_ == index) {
    fail(fail_error_);
    return false;
  }
  pictures_.push_back(Picture{sample.presentation_time(), sample.decode_time(), sample.duration(), sample.is_key()});
  order_ += 'v';
  return true;
}

bool FakeMovieWriter::append_audio(std::span<const float> interleaved, Time first_frame) {
  std::unique_lock lock(mutex_);
  wait_if_blocked(lock);
  const std::size_t index = audio_appends_++;
  if (status_ != av::WriterStatus::writing) return false;
  if (fail_audio_at_ == index) {
    fail(fail_error_);
    return false;
  }
  // An empty chunk counts as silent, since all_of is true for an empty range.
  const bool silent = std::all_of(interleaved.begin(), interleaved.end(), [](float v) { return v == 0.0f; });
  sounds_.push_back(Sound{first_frame, av::stereo_frame_count(interleaved.size()), silent});
  order_ += 'a';
  return true;
}

void FakeMovieWriter::mark_as_finished(av::TrackKind kind) {
  const std::lock_guard lock(mutex_);
  finished_.push_back(kind);
}

av::WriterStatus FakeMovieWriter::status() {
  const std::lock_guard lock(mutex_);
  return status_;
}

std::optional<std::string> FakeMovieWriter::error() {
  const std::lock_guard lock(mutex_);
  return error_;
}

void FakeMovieWriter::cancel_writing() {
  const std::lock_guard lock(mutex_);
  status_ = av::WriterStatus::cancelled;
}

void FakeMovieWriter::finish_writing() {
  const std::lock_guard lock(mutex_);
  // A failed or cancelled writer keeps its status, so finishing can't hide a failure.
  if (status_ == av::WriterStatus::writing) status_ = av::WriterStatus::completed;
}

}  // namespace corvelin::record

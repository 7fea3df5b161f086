#pragma once
// For tests: a movie writer that keeps what it is given and behaves as scripted: readiness per poll, refused
// tracks or starts, appends that fail (and a writer that is fine again afterwards), and appends that block until
// released, as a stuck writer does.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/io/mux/movie_writer.h"

namespace corvelin::record {

class FakeMovieWriter final : public av::MovieWriter {
 public:
  struct Picture {
    Time presentation;
    Time decode;
    Time duration;
    bool key = false;
  };
  struct Sound {
    Time at;
    std::uint64_t frames = 0;
    bool silent = false;  // every value 0
  };

  // Asked at every readiness poll; by default always ready.
  void set_readiness(std::function<bool(av::TrackKind)> ready);
  // The next `polls` readiness polls of that kind answer not ready.
  void not_ready_for(av::TrackKind kind, int polls);
  // Refuses add_video, add_audio or start_writing, failing with `error`.
  void refuse_video(std::string error);
  void refuse_audio(std::string error);
  void refuse_start(std::string error);
  // The append with this number (from 0, per kind) is refused and the writer fails with `error` (none: no text).
  void fail_append(av::TrackKind kind, std::size_t index, std::optional<std::string> error);
  // After a failure: writing again, and ready.
  void recover();
  // Appends block until `release`.
  void block_appends();
  void release();
  // Whether an append is blocked within `limit`.
  bool wait_until_blocked(std::chrono::milliseconds limit);

  std::vector<Picture> pictures() const;
  std::vector<Sound> sounds() const;
  std::uint64_t sound_frames() const;
  // The kinds of the appends taken, in order: 'v' or 'a'.
  std::string order() const;
  std::optional<Time> session_start() const;
  std::vector<av::TrackKind> finished() const;
  std::optional<av::AudioTrackSettings> audio_settings() const;
  bool has_video() const;

  void set_optimize_for_network_use(bool) override {}
  void set_fragment_interval(std::optional<Time>) override {}
  void set_real_time(bool) override {}
  bool abandon() override { return false; }
  bool add_video(const av::EncodedFormat& format, std::optional<std::int32_t> media_time_scale,
                 std::optional<av::quicktime::TrackTransform> transform) override;
  bool add_audio(const av::AudioTrackSettings& settings) override;
  bool start_writing() override;
  void start_session(Time at) override;
  bool is_ready_for_more_media_data(av::TrackKind kind) override;
  bool append_video(av::EncodedSample sample) override;
  bool append_audio(std::span<const float> interleaved, Time first_frame) override;
  void mark_as_finished(av::TrackKind kind) override;
  av::WriterStatus status() override;
  std::optional<std::string> error() override;
  void cancel_writing() override;
  void end_session(Time) override {}
  void finish_writing() override;

 private:
  void fail(std::optional<std::string> error);
  void wait_if_blocked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<bool(av::TrackKind)> ready_;
  int video_not_ready_ = 0;
  int audio_not_ready_ = 0;
  std::optional<std::string> refuse_video_, refuse_audio_, refuse_start_;
  std::optional<std::size_t> fail_video_at_, fail_audio_at_;
  std::optional<std::string> fail_error_;
  bool blocking_ = false;
  bool blocked_ = false;
  std::size_t video_appends_ = 0, audio_appends_ = 0;
  av::WriterStatus status_ = av::WriterStatus::unknown;
  std::optional<std::string> error_;
  bool video_ = false;
  std::optional<av::AudioTrackSettings> audio_;
  std::optional<Time> session_start_;
  std::vector<Picture> pictures_;
  std::vector<Sound> sounds_;
  std::string order_;
  std::vector<av::TrackKind> finished_;
};

}  // namespace corvelin::record

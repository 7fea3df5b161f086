#pragma once
// For tests: a movie writer that is already writing and finishes as scripted: it completes, fails with an error,
// blocks inside finish_writing until released (a stuck writer, which never lets go of its file), or throws (a
// finishing thread that dies). The file at its path is the test's to prepare.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "media/io/mux/movie_writer.h"

namespace corvelin::record {

class FinishingWriter final : public av::MovieWriter {
 public:
  enum class Finish { completes, fails, blocks, throws };

  explicit FinishingWriter(Finish finish, std::optional<std::string> error = std::nullopt)
      : finish_(finish), error_(std::move(error)) {}
  ~FinishingWriter() override { release(); }

  // Lets a blocked finish_writing return.
  void release();
  bool finish_called() const;
  bool cancelled() const;

  void set_optimize_for_network_use(bool) override {}
  void set_fragment_interval(std::optional<Time>) override {}
  void set_real_time(bool) override {}
  bool abandon() override;
  bool add_video(const av::EncodedFormat&, std::optional<std::int32_t>,
                 std::optional<av::quicktime::TrackTransform>) override {
    return true;
  }
  bool add_audio(const av::AudioTrackSettings&) override { return true; }
  bool start_writing() override { return true; }
  void start_session(Time) override {}
  bool is_ready_for_more_media_data(av::TrackKind) override { return true; }
  bool append_video(av::EncodedSample) override { return true; }
  bool append_audio(std::span<const float>, Time) override { return true; }
  void mark_as_finished(av::TrackKind) override {}
  av::WriterStatus status() override;
  std::optional<std::string> error() override;
  void cancel_writing() override;
  void end_session(Time) override {}
  void finish_writing() override;

 private:
  const Finish finish_;
  const std::optional<std::string> error_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool finish_called_ = false;
  av::WriterStatus status_ = av::WriterStatus::writing;
};

}  // namespace corvelin::record

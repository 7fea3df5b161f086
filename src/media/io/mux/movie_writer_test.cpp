/*
 * Tests the choice of file type by extension and runs the writer interface through its calling
 * order with a recording fake. Pictures are appended on one thread while sound is appended on
 * another, as the interface permits. The fake guards its status and records with one mutex, and
 * the test compares what was recorded after the picture thread has been joined.
 */
#include "media/io/mux/movie_writer.h"

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::av {
namespace {

// The whole extension must match, so "movie" is not taken for "mov". "m4a" also gives MPEG-4: the
// sound-only types are not chosen by extension.
TEST(MovieWriter, FileTypeForAnExtension) {
  struct Case {
    std::string_view extension;
    MovieFileType type;
  } cases[] = {
      {"mov", MovieFileType::quick_time_movie},
      {"MOV", MovieFileType::quick_time_movie},
      {"m4v", MovieFileType::apple_m4v},
      {"M4v", MovieFileType::apple_m4v},
      {"mp4", MovieFileType::mpeg4},
      {"", MovieFileType::mpeg4},
      {"movie", MovieFileType::mpeg4},
      {"m4a", MovieFileType::mpeg4},
  };
  for (const Case& c : cases) EXPECT_EQ(movie_file_type_for_extension(c.extension), c.type) << c.extension;
}

// Keeps what it is given, in order, from any thread.
class FakeMovieWriter final : public MovieWriter {
 public:
  struct Picture {
    Time presentation, decode;
    friend bool operator==(const Picture&, const Picture&) = default;
  };

  // Returns a copy made under the lock, so the caller can look through it while other threads go
  // on appending.
  std::vector<Picture> pictures() {
    std::lock_guard lock(mutex_);
    return pictures_;
  }
  std::size_t sound_frames() {
    std::lock_guard lock(mutex_);
    return sound_frames_;
  }

  void set_optimize_for_network_use(bool) override {}
  void set_fragment_interval(std::optional<Time>) override {}
  void set_real_time(bool) override {}
  bool abandon() override { return false; }
  bool add_video(const EncodedFormat&, std::optional<std::int32_t>, std::optional<quicktime::TrackTransform>) override {
    return true;
  }
  bool add_audio(const AudioTrackSettings&) override { return true; }
  bool start_writing() override {
    std::lock_guard lock(mutex_);
    status_ = WriterStatus::writing;
    return true;
  }
  void start_session(Time) override {}
  bool is_ready_for_more_media_data(TrackKind) override { return true; }
  // The sample is recorded whatever the status; the answer alone tells whether the writer was in
  // the writing state. An append before start_writing or after finish_writing returns false and
  // makes the test's expectations fail.
  bool append_video(EncodedSample sample) override {
    std::lock_guard lock(mutex_);
    pictures_.push_back({sample.presentation_time(), sample.decode_time()});
    return status_ == WriterStatus::writing;
  }
  bool append_audio(std::span<const float> interleaved, Time) override {
    std::lock_guard lock(mutex_);
    sound_frames_ += stereo_frame_count(interleaved.size());
    return status_ == WriterStatus::writing;
  }
  void mark_as_finished(TrackKind) override {}
  WriterStatus status() override {
    std::lock_guard lock(mutex_);
    return status_;
  }
  std::optional<std::string> error() override { return std::nullopt; }
  void cancel_writing() override {
    std::lock_guard lock(mutex_);
    status_ = WriterStatus::cancelled;
  }
  void end_session(Time) override {}
  void finish_writing() override {
    std::lock_guard lock(mutex_);
    status_ = WriterStatus::completed;
  }

 private:
  // Guards the three members below, which the picture thread and the main thread both reach.
  std::mutex mutex_;
  WriterStatus status_ = WriterStatus::unknown;
  std::vector<Picture> pictures_;
  std::size_t sound_frames_ = 0;
};

TEST(MovieWriter, SoundAndPicturesFromTwoThreadsInCallingOrder) {
  FakeMovieWriter writer;
  ASSERT_TRUE(writer.add_video(EncodedFormat::portable(nullptr), 600, std::nullopt));
  ASSERT_TRUE(writer.add_audio(AudioTrackSettings{false, 128'000, 48'000, 0}));
  ASSERT_TRUE(writer.start_writing());
  writer.start_session(Time{});

  // Pictures retimed onto the movie's clock keep their reordering offset.
  std::thread video([&] {
    // Presentation 2,000 and decode 1,000 give a reordering offset of 1,000. Retiming sets the
    // presentation time and keeps that offset, so the first picture, moved to 5,000, is decoded at
    // 4,000.
    const EncodedSample sample(SampleParts{{1}, Time{2000}, Time{1000}, Time{1000}, true}, nullptr);
    for (std::int64_t i = 0; i < 3; ++i)
      EXPECT_TRUE(writer.append_video(sample.retimed(Time{i * 1000 + 5000}, Time{1000})));
  });
  // 2n values are n frames; a lone trailing value is none.
  const std::vector<float> values(2 * 480 + 1, 0.25f);
  // 960 values are 480 frames. The next call passes all 961 values and again counts 480, so the
  // total is 960; the empty append adds nothing and still succeeds.
  EXPECT_TRUE(writer.append_audio(std::span(values).first(960), Time{}));
  EXPECT_TRUE(writer.append_audio(values, Time{480 * Time::per_sample_48k}));
  EXPECT_TRUE(writer.append_audio({}, Time{}));
  // The join must come before finish_writing, since a picture appended after the status has
  // changed would be refused. It also ensures that all three pictures are recorded before they are
  // compared.
  video.join();

  writer.mark_as_finished(TrackKind::video);
  writer.mark_as_finished(TrackKind::audio);
  writer.end_session(Time{8000});
  writer.finish_writing();
  EXPECT_EQ(writer.status(), WriterStatus::completed);
  EXPECT_EQ(writer.error(), std::nullopt);
  EXPECT_EQ(writer.sound_frames(), 960u);
  EXPECT_EQ(writer.pictures(), (std::vector<FakeMovieWriter::Picture>{
                                   {Time{5000}, Time{4000}}, {Time{6000}, Time{5000}}, {Time{7000}, Time{6000}}}));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((AudioTrackSettings{true, 0, 48'000, -2}).channel_count(), 1);
  EXPECT_EQ((AudioTrackSettings{true, 0, 48'000, 6}).channel_count(), 6);
}

}  // namespace
}  // namespace corvelin::av

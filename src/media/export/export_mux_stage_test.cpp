/*
 * Runs the mux stage against a writer that keeps no file and notes what was asked of it. mux_to
 * encodes ten pictures, puts the recording writer in through the pipeline's `writers` and muxes
 * with no sound source. The first test checks the file type and tracks chosen for each output name
 * and preset; the second checks which error comes out when the writer fails or the export is
 * cancelled. The Record belongs to the test, since the writer is gone by the time it is read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "core/files/project_folder.h"
#include "media/analysis_model/analysis_results.h"
#include "media/composition/mix_meter.h"
#include "media/export/export_pipeline.h"
#include "media/export/testing/export_test_support.h"
#include "media/io/mux/movie_writer.h"

namespace corvelin::render {
namespace {

// What the stage did to its writer.
struct Record {
  // The optional fields tell a call that never came from one that passed false or a default.
  std::optional<av::MovieFileType> type;
  std::optional<bool> optimized;
  std::optional<av::AudioTrackSettings> audio;
  // The counters are atomic because the stage appends pictures and sound from different threads.
  std::atomic<int> pictures = 0;
  std::atomic<int> sound = 0;
  std::atomic<bool> cancelled = false;
  std::atomic<bool> finished = false;
  // With 3, the third picture stops the writer; -1 never matches, as the count starts at 1.
  int fail_after = -1;  // pictures before the writer stops on its own
  std::optional<std::string> error;
};

class RecordingWriter final : public av::MovieWriter {
 public:
  explicit RecordingWriter(Record& record) : r_(record) {}
  void set_optimize_for_network_use(bool o) override { r_.optimized = o; }
  void set_fragment_interval(std::optional<Time>) override {}
  void set_real_time(bool) override {}
  bool abandon() override { return true; }
  bool add_video(const av::EncodedFormat&, std::optional<std::int32_t>,
                 std::optional<av::quicktime::TrackTransform>) override {
    return true;
  }
  bool add_audio(const av::AudioTrackSettings& s) override {
    r_.audio = s;
    return true;
  }
  bool start_writing() override {
    status_ = av::WriterStatus::writing;
    return true;
  }
  void start_session(Time) override {}
  bool is_ready_for_more_media_data(av::TrackKind kind) override {
    // Sound is refused until add_audio has stored its settings, so a sound loop run without a
    // track would find no room.
    return kind == av::TrackKind::video || r_.audio.has_value();
  }
  bool append_video(av::EncodedSample) override {
    // The append itself still returns true, so the stage has to notice the failure through
    // status().
    if (++r_.pictures == r_.fail_after) status_ = av::WriterStatus::failed;
    return true;
  }
  bool append_audio(std::span<const float>, Time) override {
    ++r_.sound;
    return true;
  }
  void mark_as_finished(av::TrackKind) override {}
  av::WriterStatus status() override { return status_; }
  // The error shows only while the status is failed. A stage that cancelled the writing before
  // asking would lose it, which the disk-full case below would catch.
  std::optional<std::string> error() override { return status_ == av::WriterStatus::failed ? r_.error : std::nullopt; }
  void cancel_writing() override {
    r_.cancelled = true;
    status_ = av::WriterStatus::cancelled;
  }
  void end_session(Time) override {}
  void finish_writing() override {
    r_.finished = true;
    status_ = av::WriterStatus::completed;
  }

 private:
  Record& r_;
  // Atomic because both of the stage's threads ask for the status while the picture thread may
  // change it.
  std::atomic<av::WriterStatus> status_ = av::WriterStatus::unknown;
};

// Muxes ten pictures of 1/30 s to `output` with the preset.
Result<Loudness, ExportError> mux_to(const std::string& output, ExportPreset preset, Record& record,
                                     bool cancel = false) {
  auto p = std::make_shared<ExportPipeline>(
      RenderContext::create(Project::create("p"), project_folder::ProjectFolder::create("/p"), nullptr, false,
                            std::nullopt),
      output, preset, nullptr, false);
  p->set_preset(preset);
  // Setting `writers` also keeps the pipeline from making an AAC encoder, so the chunks come to
  // the recording writer as plain samples.
  p->writers = [&record](const std::filesystem::path&, av::MovieFileType type) {
    record.type = type;
    return Result<std::unique_ptr<av::MovieWriter>, std::string>(std::make_unique<RecordingWriter>(record));
  };
  auto encoder =
      export_test::answering_encoders(export_test::Answer::sample)(preset.codec, 1'000'000, 30, 1, 32, 32).value();
  const Time frame{Time::per_second / 30};
  // The pictures are encoded and the encoder finished before the mux starts, so no feed thread is
  // needed.
  for (int i = 0; i < 10; ++i) encoder->encode(DecodedFrame{}, Time{i * frame.flicks}, frame);
  encoder->finish();
  const std::optional<av::EncodedFormat> format = encoder->wait_for_format();
  // The cancel comes after the format is known, so the stage starts on a pipeline that is already
  // cancelled.
  if (cancel) p->cancel();
  // The hidden name ends in ".tmp", so the expected file types can come only from `output`.
  return p->mux("/nowhere/.hidden.tmp", *encoder, *format, nullptr, Time{0}, Time{10 * frame.flicks}, -1.5, 0, 0.1);
}

TEST(ExportMuxStage, FileKindAndTracks) {
  struct Case {
    std::string output;
    ExportCodec codec;
    std::optional<std::int64_t> channels;
    av::MovieFileType type;
    bool optimized;
    std::optional<av::AudioTrackSettings> audio;
  };
  // Among the cases are an upper-case extension, a name with none (written as MPEG-4), an unset
  // channel count (stereo), ProRes with its PCM track, and 0 channels, which leaves the sound
  // track out.
  const std::vector<Case> cases = {
      {"/o/a.MOV", ExportCodec::h264, std::nullopt, av::MovieFileType::quick_time_movie, false,
       av::AudioTrackSettings{false, 320'000, 48'000, 2}},
      {"/o/a.mp4", ExportCodec::hevc, 1, av::MovieFileType::mpeg4, true,
       av::AudioTrackSettings{false, 320'000, 48'000, 1}},
      {"/o/a.m4v", ExportCodec::h264, 6, av::MovieFileType::apple_m4v, true,
       av::AudioTrackSettings{false, 320'000, 48'000, 6}},
      {"/o/a", ExportCodec::h264, std::nullopt, av::MovieFileType::mpeg4, true,
       av::AudioTrackSettings{false, 320'000, 48'000, 2}},
      {"/o/a.mov", ExportCodec::prores422, std::nullopt, av::MovieFileType::quick_time_movie, false,
       av::AudioTrackSettings{true, 320'000, 48'000, 2}},
      {"/o/a.mp4", ExportCodec::h264, 0, av::MovieFileType::mpeg4, true, std::nullopt},
  };
  for (const Case& c : cases) {
    ExportPreset preset = ExportPreset::delivery();
    preset.codec = c.codec;
    preset.channels = c.channels;
    Record record;
    const auto result = mux_to(c.output, preset, record);
    ASSERT_TRUE(result) << c.output << ": " << result.error().text();
    EXPECT_EQ(record.type, c.type) << c.output;
    EXPECT_EQ(record.optimized, c.optimized) << c.output;
    EXPECT_EQ(record.audio, c.audio) << c.output;
    // Ten pictures last a third of a second, 16,000 frames at 48 kHz: three chunks of 4,800 and
    // one of 1,600, hence the four sound chunks expected below.
    EXPECT_EQ(record.pictures, 10) << c.output;
    // A third of a second of silence in chunks of 4,800 frames; none without a sound track.
    EXPECT_EQ(record.sound, c.audio ? 4 : 0) << c.output;
    EXPECT_TRUE(record.finished);
    // Without sound the meter measured nothing.
    EXPECT_FALSE(std::isfinite(result->integratedLUFS));
  }
}

TEST(ExportMuxStage, WriterStoppingAndCancel) {
  Record quiet;
  quiet.fail_after = 3;
  // The writer failed without a sentence of its own, so the stage's fallback is expected.
  EXPECT_EQ(mux_to("/o/a.mp4", ExportPreset::delivery(), quiet).error().text(), "Export failed: writing stopped");
  // A writer that failed by itself is still told to cancel, and is never asked to finish.
  EXPECT_TRUE(quiet.cancelled);
  EXPECT_FALSE(quiet.finished);

  Record full;
  full.fail_after = 3;
  full.error = "The disk is full.";
  EXPECT_EQ(mux_to("/o/a.mp4", ExportPreset::delivery(), full).error().text(), "Export failed: The disk is full.");

  Record cancelled;
  EXPECT_EQ(mux_to("/o/a.mp4", ExportPreset::delivery(), cancelled, true).error().text(), "Export cancelled.");
  EXPECT_TRUE(cancelled.cancelled);
  // The recording writer has room for pictures at once, so it is the cancel check before the
  // append that keeps this at 0.
  EXPECT_EQ(cancelled.pictures, 0);
}

}  // namespace
}  // namespace corvelin::render

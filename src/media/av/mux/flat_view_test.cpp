/*
 * Checks that flat_view makes an unfinished fragmented recording readable as a plain movie. A
 * helper records a second of video and sound and either finishes or abandons it. The test compares
 * the view's index with the tables read from the recording itself, then joins the view's head and
 * the file and lets ffmpeg decode the result.
 */
#include "media/av/mux/flat_view.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/scratch_home.h"
#include "media/av/audio/toolbox_aac.h"
#include "media/av/mux/portable_writer.h"
#include "media/av/mux/test_pictures.h"
#include "media/av/quicktime/movie.h"

namespace corvelin::av::mux {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kFrame = Time::per_second / 10;

// Adapts the encoder's create call to the factory signature PortableWriter takes; the last
// argument is ignored.
Result<std::unique_ptr<AacEncoder>, std::string> built_in(std::uint32_t rate, std::uint32_t channels,
                                                          std::uint32_t bit_rate, bool) {
  auto encoder = audio::ToolboxAacEncoder::create(rate, channels, bit_rate);
  if (!encoder) return unexpected(encoder.error());
  return std::unique_ptr<AacEncoder>(std::move(*encoder));
}

// A recording of video and sound left unfinished after a few fragments, as a crash leaves it.
fs::path interrupted_recording(const fs::path& folder, bool finish) {
  const fs::path path = folder / (finish ? "finished.mov" : "interrupted.mov");
  auto writer = std::move(*PortableWriter::create(path, MovieFileType::quick_time_movie, built_in));
  // Ten frames of 0.1 s run past this 0.3 s interval several times, so fragments are on disk
  // before the recording stops.
  writer->set_fragment_interval(Time{Time::per_second * 3 / 10});
  writer->add_video(EncodedFormat::portable(pictures()->format), 600, std::nullopt);
  writer->add_audio(AudioTrackSettings{false, 128000, 48000, 2});
  writer->start_writing();
  writer->start_session(Time{0});
  // 4800 stereo frames at 48000 last 0.1 s, the same as one picture, so sound and video advance
  // together.
  const std::vector<float> sound(4800 * 2, 0.1f);
  for (std::size_t i = 0; i < 10; ++i) {
    const auto at = Time{static_cast<std::int64_t>(i) * kFrame};
    // Pictures 0 and 5 are marked as sync samples, which gives the sync table compared below more
    // than one entry.
    writer->append_video(
        EncodedSample(SampleParts{pictures()->samples[i], at, at, Time{kFrame}, i % 5 == 0}, pictures()->format));
    writer->append_audio(sound, at);
  }
  if (finish)
    writer->finish_writing();
  else
    writer->abandon();
  return path;
}

TEST(FlatView, AFragmentedRecordingReadsAsAPlainMovie) {
  // The test pictures are needed for the recording, so without them there is nothing to check.
  if (!pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("flat-view");
  const fs::path recording = interrupted_recording(scratch.root(), false);
  const auto read = quicktime::Movie::read(recording);
  ASSERT_TRUE(read);
  // Without fragments the recording would not exercise the flattening at all.
  ASSERT_GT(read->fragments, 0u);
  const auto view = flat_view(recording);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->data_length, fs::file_size(recording));
  const auto index = quicktime::Movie::parse(view->index_payload);
  ASSERT_TRUE(index);
  ASSERT_EQ(index->tracks.size(), 1u);  // video only
  EXPECT_EQ(index->tracks[0].handler, quicktime::fourcc("vide"));
  // An index without extends entries no longer announces fragments, so a reader takes its sample
  // tables as complete. The next track ID checked below sits after the first box's 8-byte header
  // and 96 bytes of fields.
  EXPECT_TRUE(index->extends.empty());
  // The next track ID counts the left-out sound track.
  EXPECT_EQ(Bytes(view->index_payload.begin() + 8 + 96, view->index_payload.begin() + 8 + 100), (Bytes{0, 0, 0, 3}));
  const auto video = std::find_if(read->tracks.begin(), read->tracks.end(),
                                  [](const auto& t) { return t.handler == quicktime::fourcc("vide"); });
  ASSERT_NE(video, read->tracks.end());
  const auto flat_offsets = index->tracks[0].samples.sample_offsets();
  const auto file_offsets = video->samples.sample_offsets();
  ASSERT_EQ(flat_offsets.size(), file_offsets.size());
  // The head goes in front of the unchanged file, so every sample moves back by the head's size.
  for (std::size_t i = 0; i < flat_offsets.size(); ++i) EXPECT_EQ(flat_offsets[i], file_offsets[i] + view->head.size());
  EXPECT_EQ(index->tracks[0].samples.sync_samples, video->samples.sync_samples);

  // The head followed by the file is a plain movie that players read.
  const fs::path joined = scratch.root() / "joined.mov";
  {
    // The inner scope closes both streams, so the joined file is flushed before ffmpeg opens it.
    std::ofstream out(joined, std::ios::binary);
    out.write(reinterpret_cast<const char*>(view->head.data()), static_cast<std::streamsize>(view->head.size()));
    std::ifstream in(recording, std::ios::binary);
    out << in.rdbuf();
  }
  // At this log level ffmpeg prints errors alone, and 2>&1 brings them into the captured text, so
  // empty output means a full decode without complaint.
  EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", joined.string())), "");

  // No view is offered for a finished recording, nor for a file that does not exist.
  EXPECT_EQ(flat_view(interrupted_recording(scratch.root(), true)), std::nullopt);  // sealed: plain
  EXPECT_EQ(flat_view(scratch.root() / "missing.mov"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::av::mux

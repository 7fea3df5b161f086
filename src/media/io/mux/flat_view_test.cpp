/*
 * Takes a recording that was never finished, builds its flat view and compares it with what the
 * reader finds in the file itself. The index must describe the same video samples, each offset
 * moved by the length of the head, and the head joined to the file must decode in ffmpeg without a
 * complaint. A finished recording and a missing file must give no view.
 */
#include "media/io/mux/flat_view.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av::mux {
namespace {

namespace fs = std::filesystem;

TEST(FlatView, AFragmentedRecordingReadsAsAPlainMovie) {
  if (!pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("flat-view");
  const fs::path interrupted = recording(scratch.root() / "interrupted.mov", 10, false);
  const auto read = quicktime::Movie::read(interrupted);
  ASSERT_TRUE(read);
  // Makes sure the recording really is fragmented; otherwise the comparison below would prove
  // nothing.
  ASSERT_GT(read->fragments, 0u);
  const auto view = flat_view(interrupted);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->data_length, fs::file_size(interrupted));
  // The payload has no `moov` header, so it goes straight to the parser.
  const auto index = quicktime::Movie::parse(view->index_payload);
  ASSERT_TRUE(index);
  ASSERT_EQ(index->tracks.size(), 1u);  // video only
  EXPECT_EQ(index->tracks[0].handler, quicktime::fourcc("vide"));
  EXPECT_TRUE(index->extends.empty());
  // The next track ID counts the left-out sound track.
  EXPECT_EQ(Bytes(view->index_payload.begin() + 8 + 96, view->index_payload.begin() + 8 + 100), (Bytes{0, 0, 0, 3}));
  const auto video = std::find_if(read->tracks.begin(), read->tracks.end(),
                                  [](const auto& t) { return t.handler == quicktime::fourcc("vide"); });
  ASSERT_NE(video, read->tracks.end());
  const auto flat_offsets = index->tracks[0].samples.sample_offsets();
  const auto file_offsets = video->samples.sample_offsets();
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the length of
  // one.
  ASSERT_EQ(flat_offsets.size(), file_offsets.size());
  for (std::size_t i = 0; i < flat_offsets.size(); ++i) EXPECT_EQ(flat_offsets[i], file_offsets[i] + view->head.size());
  // Passes through the 1-based numbering of `stss` and back, so a slip by one would show here.
  EXPECT_EQ(index->tracks[0].samples.sync_samples, video->samples.sync_samples);

  // The head followed by the file is a plain movie that players read.
  const fs::path joined = scratch.root() / "joined.mov";
  {
    // The block closes the output, so all its bytes are written before ffmpeg opens the file.
    std::ofstream out(joined, std::ios::binary);
    out.write(reinterpret_cast<const char*>(view->head.data()), static_cast<std::streamsize>(view->head.size()));
    std::ifstream in(interrupted, std::ios::binary);
    out << in.rdbuf();
  }
  // Errors alone are printed and sent to standard output, so an empty result means the whole movie
  // was decoded cleanly.
  EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", joined.string())), "");

  EXPECT_EQ(flat_view(recording(scratch.root() / "finished.mov", 10, true)), std::nullopt);  // sealed: plain
  EXPECT_EQ(flat_view(scratch.root() / "missing.mov"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::av::mux

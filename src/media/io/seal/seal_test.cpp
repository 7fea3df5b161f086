/*
 * Seals recordings made by `mux::recording` in a scratch directory and reads them back, with the
 * project's reader and with ffprobe and ffmpeg. Sample counts, offsets or file bytes are taken
 * before `seal` runs, so the result can be compared with what the same file held. Some tests
 * damage the file first: bytes cut off, a header rewritten, a sealing stopped halfway, the length
 * pushed past 4 GiB. All of them skip when ffmpeg is missing.
 */
#include "media/io/seal/seal.h"

#include <sys/stat.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av::seal {
namespace {

namespace fs = std::filesystem;
using mux::Bytes;

// `video_samples` is the count expected in the first track. `-v error` prints nothing but errors
// and `2>&1` brings them into the output, so an empty string means the file was probed and decoded
// without one.
void expect_plain_and_playable(const fs::path& path, std::size_t video_samples) {
  const auto movie = quicktime::Movie::read(path);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->extends.empty());
  EXPECT_EQ(movie->fragments, 0u);
  ASSERT_FALSE(movie->tracks.empty());
  EXPECT_EQ(movie->tracks[0].samples.times.size(), video_samples);
  EXPECT_EQ(mux::command_output(fmt::format("ffprobe -v error '{}' 2>&1", path.string())), "");
  EXPECT_EQ(mux::command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
}

TEST(Seal, AnInterruptedRecordingBecomesPlainInPlace) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal");
  const fs::path path = mux::recording(scratch.root() / "take.mov", 10, false);
  const auto before = quicktime::Movie::read(path);
  ASSERT_TRUE(before);
  ASSERT_GT(before->fragments, 0u);
  const std::size_t kept = before->tracks[0].samples.times.size();
  // Sealing writes new chunk tables, so equal offsets afterwards show that they still point at the
  // same bytes.
  const auto offsets = before->tracks[0].samples.sample_offsets();

  const auto sealed = seal(path);
  ASSERT_TRUE(sealed) << sealed.error();
  ASSERT_TRUE(std::holds_alternative<Sealed>(*sealed));
  EXPECT_EQ(std::get<Sealed>(*sealed).tracks, 2u);
  expect_plain_and_playable(path, kept);
  EXPECT_EQ(quicktime::Movie::read(path)->tracks[0].samples.sample_offsets(), offsets);  // no sample moved
  const Bytes bytes = mux::file_bytes(path);
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("hoov"), std::end("hoov") - 1), bytes.end());

  // The sealed file has no `extends` left, so a second run stops in `begin` and writes nothing.
  const auto again = seal(path);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<AlreadyPlain>(*again));
}

TEST(Seal, PlainMoviesAndMissingIndexes) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal-plain");
  const fs::path finished = mux::recording(scratch.root() / "finished.mov", 10, true);
  const Bytes before = mux::file_bytes(finished);
  ::chmod(finished.c_str(), 0444);  // not opened for writing
  const auto plain = seal(finished);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_TRUE(std::holds_alternative<AlreadyPlain>(*plain));
  EXPECT_EQ(mux::file_bytes(finished), before);

  // Cut off before its first fragment interval ended: only the head.
  const fs::path early = mux::recording(scratch.root() / "early.mov", 2, false);
  const auto refused = seal(early);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("{} has no index yet, so nothing in it can be read", early.string()));

  const fs::path foreign = scratch.root() / "notes.txt";
  std::ofstream(foreign) << "not a movie at all";
  EXPECT_EQ(seal(foreign).error(), fmt::format("{} isn't a QuickTime movie", foreign.string()));
}

// The reader gets through the link; the refusal comes from `O_NOFOLLOW` at the open for writing,
// which fails with the error for too many links. The target's unchanged bytes show that nothing
// was written through it.
TEST(Seal, ALinkAtTheMoviesNameIsNotFollowed) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal-link");
  const fs::path target = mux::recording(scratch.root() / "elsewhere.mov", 10, false);
  const Bytes before = mux::file_bytes(target);
  const fs::path link = scratch.root() / "take.mov";
  fs::create_symlink(target, link);
  const auto refused = seal(link);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("{} couldn't be opened to seal it: {}", link.string(),
                                         std::make_error_code(std::errc::too_many_symbolic_link_levels).message()));
  EXPECT_EQ(mux::file_bytes(target), before);
}

TEST(Seal, CutInsideAFragmentAndInterruptedSealing) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal-cut");
  const fs::path path = mux::recording(scratch.root() / "cut.mov", 10, false);
  // A crash in the middle of the open fragment: the last bytes never reached the disk.
  fs::resize_file(path, fs::file_size(path) - 100);
  // Counted after the cut, since that is the view `seal` starts from.
  const auto kept = quicktime::Movie::read(path)->tracks[0].samples.times.size();

  // The sealing stops after appending its index; a later run finishes the job.
  {
    // Leaving the block closes the file and drops `index_at_`. The second run builds and appends
    // an index of its own, and the leftover one ends up inside the stretched `mdat`.
    auto begun = Sealing::begin(path);
    ASSERT_TRUE(begun) << begun.error();
    ASSERT_TRUE(*begun);
    ASSERT_TRUE((*begun)->open_tail());
    ASSERT_TRUE((*begun)->append_index());
  }
  // The appended index lies inside the open `mdat` of size 0, so it isn't at the top level yet.
  EXPECT_GT(quicktime::Movie::read(path)->fragments, 0u);  // still the fragmented movie
  const auto sealed = seal(path);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_TRUE(std::holds_alternative<Sealed>(*sealed));
  expect_plain_and_playable(path, kept);
}

TEST(Seal, AFinalMdatSizedWithoutItsMoof) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal-sized");
  const fs::path path = mux::recording(scratch.root() / "sized.mov", 10, false);
  // The writer got to size the open `mdat` but died before its `moof`.
  Bytes bytes = mux::file_bytes(path);
  const Bytes open_mdat = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
  const auto last = std::find_end(bytes.begin(), bytes.end(), open_mdat.begin(), open_mdat.end());
  ASSERT_NE(last, bytes.end());
  const auto size = static_cast<std::uint32_t>(bytes.end() - last);
  // High byte first: a size of 0x00012345 is stored as 0, 1, 0x23, 0x45. The box now ends with the
  // file, and `open_tail` has to set it back to size 0.
  for (int i = 0; i < 4; ++i) *(last + i) = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto kept = quicktime::Movie::read(path)->tracks[0].samples.times.size();
  const auto sealed = seal(path);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_TRUE(std::holds_alternative<Sealed>(*sealed));
  expect_plain_and_playable(path, kept);
}

TEST(Seal, PastFourGigabytesOnlyWithAWideBox) {
  if (!mux::pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("seal-large");
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "QuickTime flavour" : "without wide");
    const fs::path path = mux::recording(scratch.root() / (wide ? "large.mov" : "large.mp4"), 10, false);
    if (!wide) {
      // The box in front of the first mdat is no `wide` any more.
      Bytes bytes = mux::file_bytes(path);
      // The box in front of the `mdat` starts at 20, with its type at 24, and the `mdat` follows
      // at 28. Changing the type alone keeps that layout but leaves `begin` no `wide` to use.
      ASSERT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 28), (Bytes{'w', 'i', 'd', 'e'}));
      std::copy_n("free", 4, bytes.begin() + 24);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The open tail runs past 4 GiB (a sparse file: nothing is written there).
    fs::resize_file(path, (std::uint64_t{5} << 30));
    // At 5368709120 bytes the file is past 4294967295, so a 32-bit size can't reach an index at
    // its end.
    const auto sealed = seal(path);
    if (!wide) {
      ASSERT_FALSE(sealed);
      EXPECT_EQ(sealed.error(),
                fmt::format("{} is over 4 GiB with no wide in front of its first mdat, so that can't be "
                            "stretched",
                            path.string()));
      continue;
    }
    ASSERT_TRUE(sealed) << sealed.error();
    const Bytes head = [&] {
      std::ifstream in(path, std::ios::binary);
      Bytes first(40);
      in.read(reinterpret_cast<char*>(first.data()), 40);
      return first;
    }();
    // The header moved from 28 to 20, and its size field of 1 means the real size follows as 64
    // bits at 28.
    EXPECT_EQ(Bytes(head.begin() + 20, head.begin() + 28), (Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't'}));  // over `wide`
    const auto movie = quicktime::Movie::read(path);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->extends.empty());
    EXPECT_EQ(movie->tracks[0].samples.times.size(), 10u - 1);  // the held picture never reached the file
  }
}

}  // namespace
}  // namespace corvelin::av::seal

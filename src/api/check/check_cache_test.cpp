/*
 * Checks that the disk cache of frame statistics renders just what it lacks and treats a damaged
 * entry as a miss. The layout tests call encode and decode on bytes in memory; the fixture tests
 * go through scan, key, load, save and evict in a temporary folder. No video is rendered:
 * CountingCheckRender makes up frames at 30 a second and records the ranges it is asked for, so a
 * grown call count means a miss. The key test edits copies of one small project, and the eviction
 * tests set file sizes and times by hand.
 */
#include "api/check/check_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "core/compression/lzfse.h"
#include "core/files/atomic_write.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using test_timeline::sec;
using test_timeline::span;

constexpr std::int64_t kCacheFrame = Time::per_second / 30;

// Three tile bytes and one scan line byte make a record of 52 + 3 + 1 = 56 bytes, and the offsets
// patched in the layout tests count on that.
FrameStats stats_at(std::int64_t flicks, std::uint8_t shade = 7) {
  return FrameStats::create(Time{flicks}, {shade, 2, 3}, 3, {9}, 0.25, 0.5, 0.0, 0.125);
}

// Every frame of 30 frames a second in the ranges, counting the calls and the ranges asked for.
struct CountingCheckRender {
  int calls = 0;
  std::vector<std::vector<TimeRange>> asked;
  CheckRender callback() {
    // The callback keeps a pointer to this object, which therefore has to stay in place and
    // outlive it.
    return [this](const std::vector<TimeRange>& ranges) -> Result<std::vector<FrameStats>, ServiceError> {
      ++calls;
      asked.push_back(ranges);
      std::vector<FrameStats> frames;
      for (const TimeRange& range : ranges) {
        // Rounds the start up to the frame grid and stops before the end, so two ranges that touch
        // never yield the same frame twice. A start on the grid stays, one flick later moves to
        // the next frame. The division truncates towards zero, so this suits starts from zero on.
        for (std::int64_t t = (range.start.flicks + kCacheFrame - 1) / kCacheFrame * kCacheFrame;
             t < range.end().flicks; t += kCacheFrame) {
          frames.push_back(stats_at(t));
        }
      }
      return frames;
    };
  }
};

class ReadyFlagsAnalysis : public seams::EmptyAnalysisSource {
 public:
  std::map<AnalysisKind, bool> ready;
  // A kind that no test has set is inserted as false, so it counts as not ready. The item plays no
  // part.
  bool is_ready(AnalysisKind kind, const MediaItem&) override { return ready[kind]; }
};

class CheckCacheTest : public testing::Test {
 protected:
  // The process id and the test name keep parallel runs apart, and what an earlier run left is
  // removed first. The cache's own folder lies one level down and is not created here: scan and
  // save have to make it, and a test can put files next to it.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("corvelin-check-cache-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    cache_.folder = folder_ / "check";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The picture clips touch: a covers 0 to 15 seconds, b 15 to 40 and c 40 to 60. The key test
  // picks them by index and relies on c lying far from the piece at 0 to 10.
  static Project project() {
    using namespace test_timeline;
    Project p = timeline({video("v1", "Picture", RippleMode::cut,
                                {media_clip("a", 0, 15), media_clip("b", 15, 25), media_clip("c", 40, 20)}),
                          audio("a1", "Sound", RippleMode::cut, {media_clip("s", 0, 30)})});
    return p;
  }
  std::size_t files() const {
    std::size_t count = 0;
    std::error_code error;
    // With the error code a folder that does not exist counts as 0 files instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(cache_.folder, error))
      count += entry.is_regular_file();
    return count;
  }

  std::filesystem::path folder_;
  CheckCache cache_;
  ReadyFlagsAnalysis analysis_;
};

TEST(CheckCacheLayout, EncodesAndDecodesTheStatsLayout) {
  // The negative time checks the sign: -5 in 64-bit two's complement is fb followed by seven ff
  // bytes.
  const std::vector<FrameStats> frames = {stats_at(-5), stats_at(Time::per_second, 200)};
  const std::vector<std::uint8_t> bytes = CheckCache::encode(frames);
  ASSERT_EQ(bytes.size(), 4u + 2 * (52 + 3 + 1));
  EXPECT_EQ(CheckCache::decode(bytes), frames);
  // Little-endian count and time, then the mean luma's bits.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<std::uint8_t>{2, 0, 0, 0, 0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));

  // A frame without tiles or scan lines takes the fixed 52 bytes.
  FrameStats bare = FrameStats::create(Time{1}, {}, 1, {}, 0, 0, 0, 0);
  // 8 bytes of time, 4 doubles of 8, the column count and two lengths of 4 each: 8 + 32 + 4 + 8 =
  // 52.
  EXPECT_EQ(CheckCache::encode({bare}).size(), 4u + 52);
  EXPECT_EQ(CheckCache::encode({}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(CheckCacheLayout, DecodesOnlyExactLayouts) {
  const std::vector<std::uint8_t> good = CheckCache::encode({stats_at(1), stats_at(2)});
  // Overwrites bytes in place, so the size stays at 116 and a refusal can come only from the
  // patched field.
  const auto with = [&](std::size_t at, std::vector<std::uint8_t> patch) {
    std::vector<std::uint8_t> b = good;
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  // The huge lengths guard against sums that wrap. The scan line bytes of the first record start
  // at 59; adding 0xfffffffe in 32 bits would give 57, which looks as if it lay within the 116
  // bytes. A count of 3 over two records must fail as well, as must a byte left over at the end.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool valid;
  } cases[] = {
      {"zero count alone", {0, 0, 0, 0}, true},
      {"zero count and a byte", {0, 0, 0, 0, 0}, false},
      {"short count", {1, 0, 0}, false},
      {"one byte", {0}, false},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), false},
      {"one byte over", longer, false},
      {"count past the bytes", with(0, {0xff, 0xff, 0xff, 0xff}), false},
      {"count one too many", with(0, {3, 0, 0, 0}), false},
      {"tile length overflowing", with(4 + 44, {0xff, 0xff, 0xff, 0xff}), false},
      {"scan line length overflowing", with(4 + 48 + 3, {0xfe, 0xff, 0xff, 0xff}), false},
      {"records as given", good, true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckCache::decode(c.bytes).has_value(), c.valid) << c.what;

  // A stored column count of 0 reads as 1.
  const auto zero_columns = CheckCache::decode(with(4 + 40, {0, 0, 0, 0}));
  // The column count follows the 4-byte file count, 8 bytes of time and 32 bytes of doubles, hence
  // offset 4 + 40.
  ASSERT_TRUE(zero_columns);
  EXPECT_EQ((*zero_columns)[0].columns, 1u);
}

TEST_F(CheckCacheTest, ScansOnlyWhatIsMissingAndReadsPiecesBack) {
  CountingCheckRender render;
  const Project p = project();
  // 12 to 35 seconds is cut at 20 and 30. All three pieces are missing and touch, so the render
  // gets them as one range.
  auto first = cache_.scan(p, analysis_, {span(12, 23)}, 384, false, render.callback());
  ASSERT_TRUE(first);
  ASSERT_EQ(render.calls, 1);
  EXPECT_EQ(render.asked[0], (std::vector<TimeRange>{span(12, 23)}));
  EXPECT_EQ(files(), 3u);  // 12-20, 20-30, 30-35
  EXPECT_EQ(first->size(), 23u * 30);

  auto again = cache_.scan(p, analysis_, {span(20, 10)}, 384, false, render.callback());
  ASSERT_TRUE(again);
  EXPECT_EQ(render.calls, 1);
  // 20 seconds lies 8 seconds into the first scan, so the piece is frames 240 to 540 of its 690.
  EXPECT_EQ(*again, std::vector<FrameStats>(first->begin() + 8 * 30, first->begin() + 18 * 30));

  // Another width is another file; only the missing stretch between cached ones is rendered, merged.
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(20, 10)}, 640, false, render.callback()));
  EXPECT_EQ(render.calls, 2);
  EXPECT_EQ(files(), 4u);
  // Of the four pieces from 0 to 40, only 20 to 30 has a file at this width. The files for 12 to
  // 20 and 30 to 35 do not serve 10 to 20 and 30 to 40, because the bounds are part of the key.
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 40)}, 384, false, render.callback()));
  EXPECT_EQ(render.asked.back(), (std::vector<TimeRange>{span(0, 20), span(30, 10)}));
}

TEST_F(CheckCacheTest, PiecesFollowTheTenSecondGrid) {
  CountingCheckRender render;
  const Project p = project();
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 10)}, 384, false, render.callback()));
  EXPECT_EQ(files(), 1u);
  // A single frame beyond the grid line opens a second piece one frame long, while the full piece
  // before it is still a hit.
  ASSERT_TRUE(
      cache_.scan(p, analysis_, {TimeRange{Time{}, sec(10) + Time{kCacheFrame}}}, 384, false, render.callback()));
  EXPECT_EQ(files(), 2u);
  EXPECT_EQ(render.asked.back(), (std::vector<TimeRange>{TimeRange{sec(10), Time{kCacheFrame}}}));
}

TEST_F(CheckCacheTest, DamagedFilesAreRenderedAgainAndRewritten) {
  CountingCheckRender render;
  const Project p = project();
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 10)}, 384, false, render.callback()));
  const std::filesystem::path file = cache_.file(cache_.key(span(0, 10), p, analysis_, 384, false));
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto encoded = CheckCache::encode(*cache_.load(cache_.key(span(0, 10), p, analysis_, 384, false)));
  // Builds a file as save would, the layout compressed with LZFSE. The extra 64 bytes leave room
  // for data that does not shrink.
  const auto stream = [](std::vector<std::uint8_t> bytes) {
    const auto s = *lzfse::compress(bytes, bytes.size() + 64);
    return std::string(s.begin(), s.end());
  };
  // These two become intact streams with a wrong layout inside, so it is decode that has to refuse
  // them, not the decompression.
  std::vector<std::uint8_t> short_by_one(encoded.begin(), encoded.end() - 1);
  std::vector<std::uint8_t> long_by_one = encoded;
  long_by_one.push_back(1);
  const struct {
    const char* what;
    std::string bytes;
  } damage[] = {
      {"not a stream", "garbage"},
      {"one byte", "b"},
      {"empty", ""},
      {"truncated stream", stream(encoded).substr(0, 100)},
      {"records one byte short", stream(short_by_one)},
      {"records one byte over", stream(long_by_one)},
  };
  // Counts along with the loop: each damaged file must cost exactly one more render.
  int calls = render.calls;
  for (const auto& d : damage) {
    ASSERT_TRUE(write_atomically(d.bytes, file)) << d.what;
    ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 10)}, 384, false, render.callback())) << d.what;
    EXPECT_EQ(render.calls, ++calls) << d.what;
    // The stem of the file name is the key, since file() only appends the extension.
    EXPECT_TRUE(cache_.load(file.stem().string())) << d.what << ": rewritten";
  }
  // A folder, then a dangling link, in the file's place: a miss, never a crash.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 10)}, 384, false, render.callback()));
  EXPECT_EQ(render.calls, ++calls);
  // The path has to be free before the link is made, as create_symlink fails on an existing one.
  std::filesystem::remove(file);
  std::filesystem::create_symlink(folder_ / "nowhere", file);
  ASSERT_TRUE(cache_.scan(p, analysis_, {span(0, 10)}, 384, false, render.callback()));
  EXPECT_EQ(render.calls, ++calls);
}

TEST_F(CheckCacheTest, AFailedRenderSavesAndEvictsNothing) {
  std::filesystem::create_directories(cache_.folder);
  const std::filesystem::path big = cache_.folder / "old";
  { std::ofstream(big).put('x'); }
  // One byte over the budget, so an eviction would have to remove this file. That it survives
  // shows that a failed render never gets as far as trimming.
  std::filesystem::resize_file(big, CheckCache::kBudget + 1);
  const auto result = cache_.scan(project(), analysis_, {span(0, 25)}, 384, false,
                                  [](const std::vector<TimeRange>&) -> Result<std::vector<FrameStats>, ServiceError> {
                                    return unexpected(ServiceError::create(ServiceErrorCode::invalid, "no renderer"));
                                  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no renderer");
  EXPECT_EQ(files(), 1u);
  EXPECT_TRUE(std::filesystem::exists(big));
}

// A piece without frames is stored with a count of 0, and load must tell that from a missing file.
// Otherwise such a stretch would be rendered again on every scan.
TEST_F(CheckCacheTest, EmptyPiecesAreSavedToo) {
  int calls = 0;
  const CheckRender nothing = [&](const std::vector<TimeRange>&) -> Result<std::vector<FrameStats>, ServiceError> {
    ++calls;
    return std::vector<FrameStats>{};
  };
  ASSERT_TRUE(cache_.scan(project(), analysis_, {span(0, 20)}, 384, true, nothing));
  auto again = cache_.scan(project(), analysis_, {span(0, 20)}, 384, true, nothing);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(files(), 2u);
}

TEST_F(CheckCacheTest, KeysFollowWhatThePieceShows) {
  using namespace test_timeline;
  const Project base = project();
  const TimeRange piece = span(0, 10);
  const std::string key = cache_.key(piece, base, analysis_, 384, false);
  ASSERT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The key covers a window somewhat wider than the piece: b moved to 10.5 seconds changes it, c
  // moved from 40 to 41 does not. Both transitions join b and c at 40 seconds and differ only in
  // length, yet 6 seconds changes the key and half a second does not.
  const struct {
    const char* what;
    std::function<void(Project&)> edit;
    bool changes;
  } cases[] = {
      {"a clip beyond the pad moved", [](Project& p) { p.videoTracks[0].clips[2].start = sec(41); }, false},
      {"a clip inside the pad moved", [](Project& p) { p.videoTracks[0].clips[1].start = sec(10.5); }, true},
      {"an audio track edited", [](Project& p) { p.audioTracks[0].clips[0].duration = sec(3); }, false},
      {"a marker added", [](Project& p) { p.markers.push_back(marker("m1", 2)); }, false},
      {"the project settings",
       [](Project& p) {
         p.settings.frameRate = FrameRate{25, 1};
       },
       true},
      {"a track switch", [](Project& p) { p.videoTracks[0].hidden = true; }, true},
      {"a far transition widening the window onto another clip",
       [](Project& p) { p.videoTracks[0].transitions.push_back(transition("t1", "b", "c", 6)); }, true},
      {"a far transition within the pad",
       [](Project& p) { p.videoTracks[0].transitions.push_back(transition("t1", "b", "c", 0.5)); }, false},
      {"a media item played", [](Project& p) { p.media[0].path = "/media/other.mov"; }, true},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the edits from adding up.
    Project p = base;
    c.edit(p);
    EXPECT_EQ(cache_.key(piece, p, analysis_, 384, false) != key, c.changes) << c.what;
  }
  // The pass, the width, the bounds and a matte becoming ready.
  EXPECT_NE(cache_.key(piece, base, analysis_, 384, true), key);
  EXPECT_NE(cache_.key(piece, base, analysis_, 640, false), key);
  EXPECT_NE(cache_.key(span(0, 9), base, analysis_, 384, false), key);
  analysis_.ready[AnalysisKind::matte] = true;
  EXPECT_NE(cache_.key(piece, base, analysis_, 384, false), key);
  // Taken back first, so that the last comparison differs from the base key's state by the
  // transcript alone.
  analysis_.ready[AnalysisKind::matte] = false;
  analysis_.ready[AnalysisKind::transcript] = true;
  EXPECT_EQ(cache_.key(piece, base, analysis_, 384, false), key);
}

TEST_F(CheckCacheTest, EvictionRemovesTheLeastRecentlyUsedBeyondTheBudget) {
  std::filesystem::create_directories(cache_.folder);
  const auto add = [&](const std::string& name, std::uint64_t size, int age) {
    const std::filesystem::path path = cache_.folder / name;
    { std::ofstream(path).put('x'); }
    std::filesystem::resize_file(path, size);  // sparse: the size counts, no disk is used
    // Set last, because writing and resizing both renew the modification time.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(age));
  };
  constexpr std::uint64_t mib = 1 << 20;
  // 30 files of 10 MiB make 300 MiB, with f0 the oldest. 25 files (250 MiB) fit into 256 MiB and
  // 26 do not, so f0 to f4 go.
  for (int i = 0; i < 30; ++i) add("f" + std::to_string(i) + ".stats", 10 * mib, 100 - i);
  cache_.evict();
  EXPECT_EQ(files(), 25u);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(std::filesystem::exists(cache_.folder / ("f" + std::to_string(i) + ".stats")));
  EXPECT_TRUE(std::filesystem::exists(cache_.folder / "f5.stats"));

  // Exactly the budget stays whole; a link counts by its own size and only the link goes.
  add("g.stats", 6 * mib, 200);
  cache_.evict();
  EXPECT_EQ(files(), 26u);
  const std::filesystem::path outside = folder_ / "outside";
  // The name leads out of the cache folder into its parent, so this file is the link's target and
  // no entry itself.
  add("../outside", 10 * mib, 0);
  const std::filesystem::path link = cache_.folder / "link";
  std::filesystem::create_symlink(outside, link);
  // Leaves the access time alone and dates the link to one second after the epoch; the no-follow
  // flag below applies this to the link, not its target. The link thus goes first, then h.stats at
  // 300 hours, and g.stats at 200 stays because the total is back at the budget.
  const struct timespec long_ago[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), long_ago, AT_SYMLINK_NOFOLLOW), 0);
  add("h.stats", 1, 300);
  cache_.evict();
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(cache_.folder / "h.stats"));
  EXPECT_TRUE(std::filesystem::exists(cache_.folder / "g.stats"));
}

TEST_F(CheckCacheTest, AReadRefreshesTheFileTime) {
  const Project p = project();
  const std::string key = cache_.key(span(0, 10), p, analysis_, 384, false);
  cache_.save({stats_at(0)}, key);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
  std::filesystem::last_write_time(cache_.file(key), old);
  ASSERT_TRUE(cache_.load(key));
  // The file was dated 5 hours back, so a time more than 4 hours later can only come from the
  // load. Eviction goes by this time, which is how a read protects a piece.
  EXPECT_GT(std::filesystem::last_write_time(cache_.file(key)), old + std::chrono::hours(4));
}

}  // namespace
}  // namespace corvelin

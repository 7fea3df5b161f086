/*
 * Drives segment finishing against a real project folder, with ffmpeg-made movies on disk and fake
 * writers that complete, fail, throw or block on demand. The fixture replaces the clock and the
 * thread starter, so limits of up to 60 s pass without sleeping: the wait callback built by tick()
 * moves the clock on one second per round. A test builds movies with movie(), wraps them with
 * segment(), and hands them to the finishing call. It then checks the manifest entry, the notes
 * and the files left on disk. Tests that need a stuck or dying writer install their own thread
 * starter first.
 */
#include "record/package/segment_finishing.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "format/package/package_layout.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/finishing_writer.h"
#include "record/package/testing/test_movies.h"
#include "record/package/testing/test_plan.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using Finish = FinishingWriter::Finish;

// Threads the test holds back: the first `run` start at once, later ones wait until the test runs them.
class HeldThreads {
 public:
  // With a run of 1, the first body gets a detached thread and the second is kept in held_ until
  // run_held().
  explicit HeldThreads(int run) : run_(run) {}
  std::function<bool(std::function<void()>)> starter() {
    // The returned function keeps a pointer to this object, so the object must outlive each call
    // made through it.
    return [this](std::function<void()> body) {
      const std::lock_guard lock(mutex_);
      // The lock covers the count and the list together, because bodies may be handed in from more
      // than one thread.
      if (started_++ < run_)
        std::thread(std::move(body)).detach();
      else
        held_.push_back(std::move(body));
      // A held body is reported as started too, so the caller goes on to wait for it as for a
      // thread that is merely slow.
      return true;
    };
  }
  // Runs the held bodies on the calling thread, so their effects are complete when this returns.
  void run_held() {
    std::vector<std::function<void()>> held;
    {
      // The list is swapped out under the lock and run after it is released. A body that asked the
      // starter for another thread would otherwise deadlock on the same mutex.
      const std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (auto& body : held) body();
  }

 private:
  std::mutex mutex_;
  int run_;
  int started_ = 0;
  std::vector<std::function<void()>> held_;
};

// Tells a replaced file from a changed one: renaming another file over the path gives a new inode,
// while appending to the file keeps the old one.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// A file that can't be read as a movie also gives false, so false by itself doesn't show that the
// movie is readable.
bool is_fragmented(const fs::path& path) {
  auto movie = av::quicktime::Movie::read(path);
  return movie && !movie->extends.empty();
}

class SegmentFinishing : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"segment-finishing"};
  FakeWriters fakes_;
  std::optional<PackageWriter> writer_;
  // Atomic because the finishing code's clock function may be called from a thread other than the
  // test's.
  std::atomic<double> clock_{0};
  int waits_ = 0;
  // Shared with the segments' movies, so a test can still release a writer or ask whether it was
  // cancelled after its segment is gone.
  std::vector<std::shared_ptr<FinishingWriter>> writers_;

  void SetUp() override {
    // Without ffmpeg the tests are skipped on a developer's machine but fail where CI is set, so a
    // build server can't pass by skipping them all.
    if (!test_movies_available()) {
      if (std::getenv("CI")) FAIL() << "ffmpeg is missing";
      GTEST_SKIP() << "no ffmpeg to make the test movies with";
    }
    auto made = PackageWriter::create_project(scratch_.path(), test_plan(), fakes_.factory());
    ASSERT_TRUE(made) << made.error().message;
    writer_.emplace(std::move(*made));
    writer_->finishing.now = [this] { return clock_.load(); };
    // Everything answers within the round it is asked in.
    writer_->finishing.start_thread = [](std::function<void()> body) {
      // The body runs to its end before the starter returns, so a writer that blocks would hold up
      // the test itself. Tests using Finish::blocks therefore replace this starter.
      body();
      return true;
    };
  }
  // Releases writers that may still be blocking a detached thread. WhatASegmentKeeps also calls
  // this between its cases, so it has to bear being run more than once.
  void TearDown() override {
    for (auto& writer : writers_) writer->release();
  }

  // A movie of the segment: its file as `file` makes it (none: no file), finished the way `finish` says.
  SegmentMovie movie(const std::string& source, Finish finish, std::optional<TestMovie> file,
                     std::optional<std::string> error = std::nullopt, std::int64_t number = 1) {
    const std::string relative = source + "/" + segment_file_name(number);
    const fs::path path = writer_->recording_root / relative;
    if (file) {
      // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
      // function that returns one.
      EXPECT_TRUE(write_test_movie(path, *file)) << path;
    }
    writers_.push_back(std::make_shared<FinishingWriter>(finish, std::move(error)));
    return SegmentMovie{source, relative, path, writers_.back()};
  }

  // Chapter 0 and the timecode given here are what the first test expects to find again in the
  // manifest entry.
  ActiveSegment segment(std::vector<SegmentMovie> movies, std::int64_t number = 1) {
    return ActiveSegment{0, std::nullopt, "09:15:00:00", std::move(movies), number, 1};
  }

  // One call stands for one waited round. The extra step sees the clock before it moves on, so in
  // a fresh case it is called with 0, 1, 2 and so on, and waits_ equals the seconds passed.
  std::function<void()> tick(std::function<void(double)> also = {}) {
    return [this, also] {
      ++waits_;
      if (also) also(clock_.load());
      clock_.store(clock_.load() + 1);
    };
  }

  const format::RecordingSegment& only_segment() const {
    // A wrong count is only recorded and front() still runs, which needs at least one entry.
    // Callers therefore assert first that the segment closed.
    EXPECT_EQ(writer_->manifest.segments.size(), 1u);
    return writer_->manifest.segments.front();
  }
};

// The camera's length, 3.0, becomes the segment's duration, while the screen's 2.5 appears only
// among the per-source durations.
TEST_F(SegmentFinishing, MoviesThatCompleteInTheFirstRoundAreKeptWithoutWaiting) {
  const std::map<std::string, SourceEnd> ends = {
      {"camera", SourceEnd{10.0, format::RecordingDroppedSamples{1, 2}, 10, std::nullopt}},
      {"screen", SourceEnd{10.04, std::nullopt, 10, std::nullopt}},
  };
  auto closed = finish_segment(
      *writer_,
      segment({movie("camera", Finish::completes, TestMovie{3.0}), movie("screen", Finish::completes, TestMovie{2.5})}),
      ends, false, tick());
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, (ClosedSegment{1, 3.0}));
  // The fixture's starter has run both finishes before the first look at them, so the wait
  // callback is never called.
  EXPECT_EQ(waits_, 0);
  EXPECT_TRUE(writer_->notes.empty());

  const format::RecordingSegment& entry = only_segment();
  EXPECT_EQ(entry.files,
            (std::map<std::string, std::string>{{"camera", "camera/seg-001.mov"}, {"screen", "screen/seg-001.mov"}}));
  EXPECT_EQ(entry.duration, 3.0);
  EXPECT_EQ(entry.chapter, 0);
  EXPECT_EQ(entry.start_timecode, "09:15:00:00");
  EXPECT_EQ(entry.dropped_samples, (format::RecordingDroppedSamples{1, 2}));
  EXPECT_EQ(entry.source_durations, (std::map<std::string, double>{{"camera", 3.0}, {"screen", 2.5}}));
  // The screen reported no dropped samples, which the per-source map shows as {0, 0}. The entry's
  // own count above is the camera's {1, 2}.
  EXPECT_EQ(entry.source_dropped_samples,
            (std::map<std::string, format::RecordingDroppedSamples>{{"camera", {1, 2}}, {"screen", {0, 0}}}));
  ASSERT_TRUE(entry.source_start_offsets);
  // Offsets are measured back from the latest start: the screen began at 10.04 and the camera at
  // 10.0, so the camera has 0.04 s before the common start and the screen has none.
  EXPECT_NEAR(entry.source_start_offsets->at("camera"), 0.04, 1e-9);
  EXPECT_EQ(entry.source_start_offsets->at("screen"), 0.0);
  EXPECT_FALSE(entry.source_failures);
  EXPECT_FALSE(entry.retake_of);
}

// Eight bytes more at the file's end: a top-level "free" box, as harmless to the movie as growing is.
void grow(const fs::path& path) {
  // The literal is split because "f" is a hex digit and would otherwise be read as part of the
  // \x08 escape. The length is passed since the bytes begin with zeros, which would end a C string
  // at once.
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(
          "\0\0\0\x08"
          "free",
          8);
}

TEST_F(SegmentFinishing, StuckWritersAreGivenUpByTheirLimitsAndTheirMoviesSealed) {
  const struct {
    const char* label;
    double grows_until;  // the file grows while the clock is below this
    // One wait is one second. For the file that grows below 5 s, the last growth comes at clock 4
    // and is seen at 5, and ten still seconds more make 15. The unchanging file is given up after
    // 10, and the one that keeps growing meets the 60 s limit.
    int waits;
    std::string failure;
  } cases[] = {
      {"a file that keeps growing", 1e9, 60, "the movie hadn't finished after 60 s, so it was kept as it stood"},
      {"a file that stops growing at 5 s", 5, 15,
       "the movie's file stood still for 10 s as it finished, so it was kept as it stood"},
      {"a file that never changes", 0, 10,
       "the movie's file stood still for 10 s as it finished, so it was kept as it stood"},
  };
  // Real threads are needed here, because a blocked finish on the test's own thread would never
  // let the clock move.
  writer_->finishing.start_thread = FinishingSeams::real().start_thread;
  std::int64_t number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clock_ = 0;
    waits_ = 0;
    // Each case has its own segment number and so its own file. The manifest isn't cleared between
    // cases, which is why the newest entry is read below.
    SegmentMovie stuck = movie("camera", Finish::blocks, TestMovie{2.0, 10, false, false}, std::nullopt, number);
    // Copied now because the movie is moved into the segment before the path is used again.
    const fs::path path = stuck.path;
    const ino_t before = inode_of(path);
    auto closed = finish_segment(*writer_, segment({std::move(stuck)}, number), {}, false, tick([&](double now) {
      if (now < c.grows_until) grow(path);
    }));
    EXPECT_EQ(waits_, c.waits);
    ASSERT_TRUE(closed);
    const format::RecordingSegment& entry = writer_->manifest.segments.back();
    ASSERT_TRUE(entry.source_failures);
    EXPECT_EQ(entry.source_failures->at("camera"), c.failure);
    // The writer never answered, so this length has to come from the file, which was made 2.0 s
    // long.
    EXPECT_GT(entry.duration, 1.0);
    // Taken away from the writer (a copy renamed over it), then sealed into a plain movie.
    EXPECT_NE(inode_of(path), before);
    EXPECT_FALSE(is_fragmented(path));
    EXPECT_FALSE(fs::exists(atomic_temporary_path(path)));
    // Giving up on a writer is not the same as cancelling it: the blocked writer is left alone and
    // must not have been told to cancel.
    EXPECT_FALSE(writers_.back()->cancelled());
    ++number;
  }
}

TEST_F(SegmentFinishing, WhenTheStepAwayIsTooSlowTheMovieIsReadAsItStands) {
  HeldThreads threads(1);  // the finishing thread runs, the copy waits
  writer_->finishing.start_thread = threads.starter();
  // The copy is held back and can't finish, so this wait always runs out. A short one keeps the
  // test quick.
  writer_->finishing.step_away_wait = std::chrono::milliseconds(10);
  SegmentMovie stuck = movie("camera", Finish::blocks, TestMovie{2.0, 10, false, false});
  const fs::path path = stuck.path;
  const ino_t before = inode_of(path);
  auto closed = finish_segment(*writer_, segment({std::move(stuck)}), {}, false, tick());
  ASSERT_TRUE(closed);
  // The slow copy adds nothing to the sentence: the failure still names only the file that stood
  // still.
  EXPECT_EQ(only_segment().source_failures->at("camera"),
            "the movie's file stood still for 10 s as it finished, so it was kept as it stood");
  EXPECT_TRUE(is_fragmented(path));  // not sealed
  // The length is readable even though the movie was left fragmented.
  EXPECT_GT(closed->duration, 1.0);

  // The copy ends later and finds it was given up: nothing is renamed, nothing is left.
  threads.run_held();
  // run_held() ran the copy on this thread, so these checks can't race with it. The unchanged
  // inode shows that the late copy wasn't renamed over the movie.
  EXPECT_EQ(inode_of(path), before);
  EXPECT_FALSE(fs::exists(atomic_temporary_path(path)));
}

TEST_F(SegmentFinishing, WritersThatFailOrDieLeaveTheirMoviesSealedAndReadBack) {
  // Fixed before the table because the last case's expected sentence contains the full path.
  const fs::path not_a_movie = writer_->recording_root / "screen/seg-003.mov";
  const struct {
    const char* label;
    Finish finish;
    std::optional<std::string> error;
    bool starts = true;
    bool movie_file = true;
    std::string failure;
  } cases[] = {
      {"a thread that dies without answering",
       Finish::throws,
       {},
       true,
       true,
       "the movie's writer panicked as it finished"},
      {"a thread that cannot be started",
       Finish::completes,
       {},
       false,
       true,
       "the movie's finishing couldn't be started, so it was kept as it stood"},
      {"a failed writer with its reason", Finish::fails, "The disk filled up.", true, true, "The disk filled up."},
      {"a failed writer without one", Finish::fails, {}, true, true, "the movie wouldn't finish"},
      {"a failed writer whose file doesn't seal", Finish::fails, "The disk filled up.", true, false,
       "The disk filled up.; " + not_a_movie.string() + " isn't a QuickTime movie"},
  };
  std::int64_t number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Replaced for each case, as it reads the case by reference. Returning false stands for a
    // system that refuses the thread.
    writer_->finishing.start_thread = [&](std::function<void()> body) {
      if (!c.starts) return false;
      // An exception leaving a std::thread's function ends the whole process, so the dying
      // writer's case can pass only if the body catches it.
      std::thread(std::move(body)).detach();
      return true;
    };
    SegmentMovie camera =
        movie("camera", c.finish, c.movie_file ? std::optional(TestMovie{2.0, 10, false, false}) : std::nullopt,
              c.error, number);
    if (!c.movie_file) {
      // Only the path is swapped, so the finishing code finds a file that exists but holds plain
      // text where it looks for the movie.
      camera.path = not_a_movie;
      std::ofstream(not_a_movie) << "not a movie at all";
    }
    const fs::path path = camera.path;
    auto closed = finish_segment(*writer_, segment({std::move(camera)}, number), {}, false, tick());
    if (c.movie_file) {
      ASSERT_TRUE(closed);
      EXPECT_EQ(writer_->manifest.segments.back().source_failures->at("camera"), c.failure);
      // The movies are written fragmented, so a plain one here means it was sealed although its
      // writer failed, died or never started.
      EXPECT_FALSE(is_fragmented(path));
    } else {
      EXPECT_FALSE(closed);
      ASSERT_FALSE(writer_->notes.empty());
      // When sealing fails as well, the writer's reason and the sealing error are joined with ";
      // ", and the segment is dropped with a note instead of getting an entry.
      EXPECT_EQ(writer_->notes.back(),
                fmt::format("Segment {} was dropped and the rest of the recording kept: {}.", number, c.failure));
    }
    ++number;
  }
}

TEST_F(SegmentFinishing, WhatASegmentKeeps) {
  using Dropped = format::RecordingDroppedSamples;
  struct Case {
    const char* label;
    std::vector<std::tuple<std::string, Finish, std::optional<TestMovie>, std::optional<std::string>>> movies;
    std::map<std::string, SourceEnd> ends;
    std::map<std::string, std::string> retired;
    // Passed on to finish_segment. With the same empty camera file, true keeps the segment with
    // the screen's movie alone and false drops it.
    bool keep_without_lead = false;
    bool screen_led_with_pointer = false;
    // Expected: none for a dropped segment (then `note`).
    std::optional<double> duration;
    std::map<std::string, std::string> files;
    Dropped dropped;
    std::optional<std::map<std::string, std::string>> failures;
    // Expected only where two files are kept. With one file the entry's own duration and dropped
    // samples already say everything.
    bool per_source_maps = false;
    std::string note;
  };
  const Case cases[] = {
      {"an empty lead keeps the segment at the end of the sitting",
       {{"camera", Finish::completes, std::nullopt, {}}, {"screen", Finish::completes, TestMovie{3.2}, {}}},
       {{"camera", SourceEnd{{}, {}, {}, "The camera was unplugged."}},
        {"screen", SourceEnd{{}, Dropped{4, 5}, {}, {}}}},
       {},
       true,
       false,
       3.2,
       {{"screen", "screen/seg-001.mov"}},
       {4, 5},
       std::map<std::string, std::string>{{"camera", "The camera was unplugged."}},
       false,
       ""},
      {"an empty lead drops it otherwise",
       {{"camera", Finish::completes, std::nullopt, {}}, {"screen", Finish::completes, TestMovie{3.2}, {}}},
       {},
       {},
       false,
       false,
       std::nullopt,
       {},
       {},
       std::nullopt,
       false,
       "Segment 1 was dropped and the rest of the recording kept: the camera movie has nothing in it."},
      {"one source has no per-source maps",
       {{"camera", Finish::completes, TestMovie{2.0}, {}}},
       {{"camera", SourceEnd{1.0, Dropped{0, 7}, 10, {}}}},
       {},
       false,
       false,
       2.0,
       {{"camera", "camera/seg-001.mov"}},
       {0, 7},
       std::nullopt,
       false,
       ""},
      {"a retired source without a file is named, one with a file is not",
       {{"camera", Finish::completes, TestMovie{2.0}, {}}, {"screen", Finish::completes, TestMovie{2.0}, {}}},
       {},
       {{"screen", "The screen went away."}, {"extra", "The extra camera stopped."}},
       false,
       false,
       2.0,
       {{"camera", "camera/seg-001.mov"}, {"screen", "screen/seg-001.mov"}},
       {0, 0},
       std::map<std::string, std::string>{{"extra", "The extra camera stopped."}},
       true,
       ""},
      {"pictures that never reached a failed writer's file are dropped",
       {{"camera", Finish::fails, TestMovie{5.0, 250}, "it broke"}},
       {{"camera", SourceEnd{{}, Dropped{3, 1}, 300, {}}}},
       {},
       false,
       false,
       5.0,
       {{"camera", "camera/seg-001.mov"}},
       {53, 1},
       std::map<std::string, std::string>{{"camera", "it broke"}},
       false,
       ""},
      {"a pointer-logging screen movie without pictures is empty",
       {{"screen", Finish::completes, TestMovie{2.0, 0, true}, {}}},
       {},
       {},
       false,
       true,
       std::nullopt,
       {},
       {},
       std::nullopt,
       false,
       "Segment 1 was dropped and the rest of the recording kept: The screen's movie has no pictures in it.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lets go of the last case's writers before the list holding them is cleared.
    TearDown();
    writers_.clear();
    writer_->manifest.segments.clear();
    writer_->notes.clear();
    // Files of an earlier case have to go, or a case without a camera file would find the previous
    // one's under the same name.
    for (const auto& kind : {"camera", "screen"}) {
      fs::remove_all(writer_->recording_root / kind);
      fs::create_directories(writer_->recording_root / kind);
    }
    writer_->retired = c.retired;
    // The shape decides which source leads: the camera here, or the screen when the session has
    // only a screen.
    writer_->manifest.session.shape =
        c.screen_led_with_pointer ? format::RecordingSessionShape::screenOnly : format::RecordingSessionShape::camera;
    writer_->manifest.sidecars = sidecar_declarations(c.screen_led_with_pointer);

    std::vector<SegmentMovie> movies;
    for (const auto& [source, finish, file, error] : c.movies) movies.push_back(movie(source, finish, file, error));
    auto closed = finish_segment(*writer_, segment(std::move(movies)), c.ends, c.keep_without_lead, tick());
    // A dropped segment must leave no entry and exactly one note, which is why both lists are
    // emptied before each case.
    if (!c.duration) {
      EXPECT_FALSE(closed);
      EXPECT_TRUE(writer_->manifest.segments.empty());
      EXPECT_EQ(writer_->notes, std::vector<std::string>{c.note});
      continue;
    }
    ASSERT_TRUE(closed);
    EXPECT_NEAR(closed->duration, *c.duration, 1e-9);
    const format::RecordingSegment& entry = only_segment();
    EXPECT_EQ(entry.files, c.files);
    // In the failed writer's case the source counted 300 pictures and the file holds 250. The 50
    // missing ones are added to the 3 already reported, giving 53, while the second count stays 1.
    EXPECT_EQ(entry.dropped_samples, c.dropped);
    // A reason may come from the source's end, the failed writer or the retired list. A retired
    // source that still has a file in this segment isn't named.
    EXPECT_EQ(entry.source_failures, c.failures);
    EXPECT_EQ(entry.source_durations.has_value(), c.per_source_maps);
    EXPECT_EQ(entry.source_dropped_samples.has_value(), c.per_source_maps);
    EXPECT_FALSE(entry.source_start_offsets);  // no start for every file
  }
}

TEST_F(SegmentFinishing, ARetakeDuringRecordingRejectsTheTakeAndMarksTheRetake) {
  for (std::int64_t n : {1, 2}) {
    format::RecordingSegment earlier;
    earlier.index = n;
    earlier.take = 1;
    // Segment 2 is the one finished below and gets its entry there, so only segment 1 is put in
    // beforehand.
    if (n == 1) writer_->manifest.segments.push_back(earlier);
  }
  // The segment already being recorded as the retake: number 3, take 2, chapter 1. The writer's
  // take fields are expected to move to these values.
  const ActiveSegment opened{1, 0, "09:15:10:00", {}, 3, 2};
  ASSERT_TRUE(finish_retake_while(*writer_, segment({movie("camera", Finish::completes, TestMovie{2.0}, {}, 2)}, 2), {},
                                  opened, tick()));
  // Both segments of take 1 are rejected, the one that was there before and the one finished just
  // now.
  ASSERT_EQ(writer_->manifest.segments.size(), 2u);
  for (const auto& entry : writer_->manifest.segments)
    EXPECT_EQ(entry.status, format::RecordingSegmentStatus::rejected) << entry.index;
  EXPECT_EQ(writer_->take, 2);
  EXPECT_EQ(writer_->take_start, 3);
  EXPECT_EQ(writer_->take_chapter, 1);
  ASSERT_EQ(writer_->manifest.markers.size(), 1u);
  // Chapters count from 0 but the label counts from 1, so chapter 1 reads "Retake chapter 2". The
  // marker carries the new segment's number, 3.
  EXPECT_EQ(writer_->manifest.markers[0],
            (format::RecordingMarker{3, 0, format::RecordingMarkerType::retake, "Retake chapter 2", std::nullopt}));
  // Checkpointed.
  auto written = format::RecordingManifestCodec::decode(
      *read_whole_file(format::PrompterProjectLayout::manifest(writer_->recording_root)));
  // Decoded from the file on disk, so the marker was saved and not just set in memory.
  ASSERT_TRUE(written);
  EXPECT_EQ(written->markers, writer_->manifest.markers);
}

TEST_F(SegmentFinishing, FinishingTheSittingFinalisesThePackage) {
  std::vector<std::string> trace;
  // The date is passed in, so the times stored in the manifest and the metadata can be compared
  // exactly.
  auto finished = try_finish(*writer_, Date{763'031'760}, [&](std::string_view label) { trace.emplace_back(label); });
  ASSERT_TRUE(finished) << finished.error().message;
  EXPECT_EQ(*finished, writer_->package);
  // The labels show the order of the steps: the sitting's end is dealt with before the project is
  // marked finalized.
  EXPECT_EQ(trace, (std::vector<std::string>{"ended-at", "project-finalized"}));
  const auto metadata = format::PrompterProjectStore::load_metadata(writer_->package);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->state, format::PrompterProjectMetadataState::finalized);
  EXPECT_EQ(metadata->modified_at, Date{763'031'760});
  auto written = format::RecordingManifestCodec::decode(
      *read_whole_file(format::PrompterProjectLayout::manifest(writer_->recording_root)));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->session.ended_at, Date{763'031'760});
  // One finished sitting: its own manifest serves.
  EXPECT_FALSE(fs::exists(format::PrompterProjectLayout{writer_->package}.project_manifest()));
}

}  // namespace
}  // namespace corvelin::record

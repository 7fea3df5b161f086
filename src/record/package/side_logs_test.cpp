/*
 * Checks the two side logs at two levels. The SideLogLines tests compare exact JSON text, due
 * times and segment lookup without touching the disk, while the SideLogs tests write into scratch
 * folders that stand for two sittings and read the files back. Take time is passed in as plain
 * numbers, so nothing sleeps. Failures are provoked by removing a sitting's folder or never making
 * it.
 */
#include "record/package/side_logs.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  auto bytes = read_whole_file(path);
  return bytes ? *bytes : std::string("<none>");
}

Time seconds(double s) { return Time::from_seconds(s); }

TEST(SideLogLines, PrompterLines) {
  const struct {
    std::int64_t segment;
    // Absent and 0 must differ: the first case has no "chapter" key and the last one writes 0.
    std::optional<std::int64_t> chapter;
    PrompterReading reading;
    double t;
    std::string_view line;
  } cases[] = {
      {1, std::nullopt, {}, 0.1, R"({"isPlaying":false,"progress":0,"seg":1,"t":0.1,"wpm":0})"},
      {3, 2, {0.25, 147.9, true}, 1.5, R"({"chapter":2,"isPlaying":true,"progress":0.25,"seg":3,"t":1.5,"wpm":147})"},
      {4, 0, {1, -12.7, false}, 0, R"({"chapter":0,"isPlaying":false,"progress":1,"seg":4,"t":0,"wpm":-12})"},
  };
  for (const auto& c : cases) EXPECT_EQ(prompter_line(c.segment, c.chapter, c.reading, c.t), c.line);
}

TEST(SideLogLines, AnnotationLines) {
  // The slash inside the id shows that escaping reaches into the stored message, and the two keys
  // come out in sorted order.
  const Json snapshot = *parse(R"({"strokes":[{"id":"a/b","colour":"#ff0000"}]})");
  const Json delta = *parse(R"({"revision":3})");
  const struct {
    AnnotationEvent event;
    // Beside an ordinary time, the cases use -0.5 and not-a-number, which both have to come out as
    // 0.
    double t;
    std::string_view line;
  } cases[] = {
      {{"S/1", annotation_event::Snapshot{snapshot}},
       1.25,
       R"({"annotationSessionID":"S\/1","kind":"snapshot","segmentIndex":2,)"
       R"("snapshot":{"strokes":[{"colour":"#ff0000","id":"a\/b"}]},"timeInSegment":1.25,"version":1})"},
      {{std::nullopt, annotation_event::Delta{delta}},
       -0.5,
       R"({"delta":{"revision":3},"kind":"delta","segmentIndex":2,"timeInSegment":0,"version":1})"},
      {{"s", annotation_event::SessionStarted{}},
       std::nan(""),
       R"({"annotationSessionID":"s","kind":"session_started","segmentIndex":2,"timeInSegment":0,"version":1})"},
      {{std::nullopt, annotation_event::SessionStopped{}},
       0,
       R"({"kind":"session_stopped","segmentIndex":2,"timeInSegment":0,"version":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(annotation_line(2, c.event, c.t), c.line);
}

TEST(SideLogLines, WhenPrompterLinesAreDue) {
  PrompterLog log;
  // Builds a round from plain seconds; leaving out the boundary stands for a segment whose start
  // isn't published yet.
  const auto round = [](double now, std::optional<double> boundary, std::int64_t segment = 1, bool recording = true) {
    return PrompterRound{seconds(now), recording, boundary ? std::optional(seconds(*boundary)) : std::nullopt, segment,
                         std::nullopt};
  };
  EXPECT_FALSE(log.line_due(round(9.9, 10), std::nullopt)) << "before the boundary";
  EXPECT_FALSE(log.line_due(round(10.05, 10), std::nullopt));
  // The call at 10.05 gave no line but did fix the first due time, 0.1 s after the boundary at 10.
  EXPECT_EQ(log.next_due, seconds(10.1));
  EXPECT_EQ(log.line_due(round(10.1, 10), std::nullopt), R"({"isPlaying":false,"progress":0,"seg":1,"t":0.1,"wpm":0})");
  log.next_due = seconds(10.2);  // as the write sets it
  EXPECT_FALSE(log.line_due(round(10.15, 10), PrompterReading{0.5, 120, true}));
  // 10.25 is past the due time of 10.2, so only the pause can be holding the line back, and in the
  // next check only the missing boundary.
  EXPECT_FALSE(log.line_due(round(10.25, 10, 1, false), std::nullopt)) << "paused";
  EXPECT_FALSE(log.line_due(round(10.25, std::nullopt), std::nullopt)) << "no boundary yet";
  // The due time carries over into the next segment.
  EXPECT_EQ(log.line_due(round(10.25, 10.2, 2), PrompterReading{0.5, 120, true}),
            R"({"isPlaying":true,"progress":0.5,"seg":2,"t":0.05,"wpm":120})");
  // At 11 a line would be long due, so nothing but the stop explains its absence.
  log.stopped = true;
  EXPECT_FALSE(log.line_due(round(11, 10.2, 2), std::nullopt));

  PrompterSlot slot;
  EXPECT_FALSE(slot.get());
  slot.set({0.25, 90, true});
  EXPECT_EQ(slot.get(), (PrompterReading{0.25, 90, true}));
}

TEST(SideLogLines, WhichSegmentAnAnnotationBelongsTo) {
  const std::vector<SegmentStart> segments = {{1, seconds(10)}, {2, seconds(20)}};
  // A boundary belongs to the segment it opens, so an event at exactly 20 falls in segment 2 at 0
  // s.
  EXPECT_EQ(annotation_place(segments, seconds(20)), (AnnotationPlace{2, 0}));
  const auto before = annotation_place(segments, seconds(19.99));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->segment, 1);
  // The difference comes from converted decimal times, hence a tolerance instead of an exact
  // match.
  EXPECT_NEAR(before->seconds, 9.99, 1e-4);
  EXPECT_FALSE(annotation_place(segments, seconds(9.99)));
  EXPECT_FALSE(annotation_place({}, seconds(1)));
}

class SideLogs : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"side-logs"};
  // Built from scratch_, which must stay declared above these paths because members are
  // initialised in that order.
  fs::path first_ = scratch_ / "rec-001";
  fs::path second_ = scratch_ / "rec-002";
  void SetUp() override {
    fs::create_directories(first_);
    fs::create_directories(second_);
  }
};

TEST_F(SideLogs, PrompterLinesFollowTheSittingUntilAFailureStopsThem) {
  PrompterLog log;
  ASSERT_TRUE(log.write(first_, "a", seconds(1)));
  EXPECT_EQ(log.next_due, seconds(1.1));
  ASSERT_TRUE(log.write(first_, "b", seconds(1.1)));
  // Another folder makes the log switch files by itself, with no close() from the caller.
  ASSERT_TRUE(log.write(second_, "c", seconds(1.2)));
  EXPECT_EQ(contents(first_ / "prompter.jsonl"), "a\nb\n");
  EXPECT_EQ(contents(second_ / "prompter.jsonl"), "c\n");

  // This folder is never created, and opening a log doesn't create it, so the write has to fail.
  const fs::path gone = scratch_ / "rec-003";
  auto failed = log.write(gone, "d", seconds(1.3));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The prompter log stopped (No such file or directory); the take goes on without it.");
  EXPECT_TRUE(log.stopped);
  // Closing after the failure must be harmless and leave the earlier sitting's file as it was.
  log.close();
  EXPECT_EQ(contents(second_ / "prompter.jsonl"), "c\n");
}

TEST_F(SideLogs, AnnotationLinesAreBufferedAndWrittenTogether) {
  AnnotationLog log;
  ASSERT_TRUE(log.push(first_, "one", seconds(2)));
  ASSERT_TRUE(log.push(first_, "two", seconds(2.3)));
  EXPECT_EQ(log.flush_due, seconds(2.5));  // half a second after the first
  EXPECT_EQ(log.lines, 2u);
  // Both lines are still in memory: passing times to push() doesn't write anything by itself,
  // since the due time is for the caller to act on.
  EXPECT_EQ(contents(first_ / "annotations.jsonl"), "<none>");

  // A new sitting: the old folder's lines go to their own file first.
  ASSERT_TRUE(log.push(second_, "three", seconds(2.4)));
  EXPECT_EQ(contents(first_ / "annotations.jsonl"), "one\ntwo\n");
  EXPECT_EQ(log.flush_due, seconds(2.9));  // the new sitting's first line sets it again
  ASSERT_TRUE(log.flush());
  EXPECT_EQ(contents(second_ / "annotations.jsonl"), "three\n");

  // A failing flush keeps the lines for the next one.
  log.close();
  // The log is closed before its folder is removed. With the file still open, the flush would
  // write to the deleted file and succeed.
  fs::remove_all(second_);
  ASSERT_TRUE(log.push(second_, "four", seconds(3)));
  auto failed = log.flush();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Annotation timeline flush failed; the camera and screen masters are still recording: No such file or "
            "directory");
  // The line has to survive the failure, as the next flush is expected to write it once the folder
  // is back.
  EXPECT_EQ(log.buffer(), "four\n");
  fs::create_directories(second_);
  ASSERT_TRUE(log.flush());
  EXPECT_EQ(contents(second_ / "annotations.jsonl"), "four\n");

  // Unless the folder changes: then they are dropped with the flush's sentence.
  log.close();
  fs::remove_all(second_);
  ASSERT_TRUE(log.push(second_, "five", seconds(4)));
  // The old folder's "five" can't be written, so push() reports that, yet "six" is taken in all
  // the same.
  auto moved_on = log.push(first_, "six", seconds(4.1));
  ASSERT_FALSE(moved_on);
  EXPECT_EQ(log.buffer(), "six\n");
  ASSERT_TRUE(log.flush());
  // The file is opened again for appending, so "six" follows the lines written earlier and "five"
  // appears nowhere.
  EXPECT_EQ(contents(first_ / "annotations.jsonl"), "one\ntwo\nsix\n");
}

}  // namespace
}  // namespace corvelin::record

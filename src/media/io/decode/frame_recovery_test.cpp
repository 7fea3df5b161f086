/*
 * Checks FrameRecovery against a made-up track that counts opened readers, samples read and
 * cancels. The tests tell reuse from reopening by those counts as well as by the times returned,
 * since a reopened window can give the same picture. FakeTrack's readers point back to it and add
 * to its counters as recovery reads or cancels them. The cases go through session reuse, clamping,
 * wider leads, eviction, idle closing by a hand-moved clock, and requests that open nothing.
 */
#include "media/io/decode/frame_recovery.h"

#include <gtest/gtest.h>

namespace corvelin::av::frame_recovery {
namespace {

constexpr std::int64_t kFrame = Time::per_second / 30;

Time at(double seconds) { return Time::from_seconds(seconds); }

// A track of 30 fps frames at the given presentation times. Its readers behave as the movie readers do:
// the first frame is the one whose display interval covers the window's start, else the first one after it.
class FakeTrack : public RecoverySource {
 public:
  FakeTrack(std::string key, std::vector<Time> frames, Time start, Time duration)
      : key_(std::move(key)), frames_(std::move(frames)), start_(start), duration_(duration) {}

  // Frames every 1/30 s over [from, to).
  static std::vector<Time> frames_over(double from, double to) {
    std::vector<Time> out;
    for (Time t = at(from); t < at(to); t += Time{kFrame}) out.push_back(t);
    return out;
  }

  std::unique_ptr<TrackReader> open(Time from, Time to) const override {
    ++opens;
    // Passes over frames that have ended by `from`. For 1 s the frame at 29/30 s is skipped, as it
    // ends exactly there, and the one at 1 s comes first.
    std::size_t i = 0;
    while (i < frames_.size() && frames_[i] + Time{kFrame} <= from) ++i;
    return std::make_unique<Reader>(this, i, to);
  }
  std::string key() const override { return key_; }
  Time start() const override { return start_; }
  Time duration() const override { return duration_; }

  mutable int opens = 0;
  mutable int reads = 0;
  mutable int cancels = 0;

 private:
  struct Reader : TrackReader {
    Reader(const FakeTrack* track, std::size_t next, Time to) : track(track), next(next), to(to) {}
    std::optional<Sample> next_sample() override {
      if (next >= track->frames_.size() || track->frames_[next] >= to) return std::nullopt;
      ++track->reads;
      const Time t = track->frames_[next++];
      return Sample{std::make_shared<platform::PixelBuffer>(libav::make_frame(), t.seconds()), t.seconds(), t};
    }
    void cancel() override { ++track->cancels; }
    // Not owned: the track has to stay alive and in place while a session may still read or cancel
    // through it.
    const FakeTrack* track;
    std::size_t next;
    Time to;
  };

  std::string key_;
  std::vector<Time> frames_;
  Time start_;
  Time duration_;
};

FakeTrack ten_seconds(std::string key = "a.mov") {
  return FakeTrack(std::move(key), FakeTrack::frames_over(0, 10), Time{}, at(10));
}

// The start of the frame that shows at t on a 30 fps grid from zero.
double frame_showing(double t) { return static_cast<double>(at(t).flicks / kFrame * kFrame) / Time::per_second; }

TEST(FrameRecovery, ReusesTheSessionForTheSameAndLaterTimesAndReplacesItOtherwise) {
  FrameRecovery recovery;
  FakeTrack track = ten_seconds();

  const auto first = recovery.frame_within(track, at(1), Time{});
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->seconds, 1.0);
  // By now two samples are read: the frame at 1 s and the next one, which waits as pending.
  const int reads = track.reads;
  const auto again = recovery.frame_within(track, at(1), Time{});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->buffer, first->buffer);
  EXPECT_EQ(track.reads, reads);

  const auto forward = recovery.frame_within(track, at(1.5), Time{});
  ASSERT_TRUE(forward);
  EXPECT_DOUBLE_EQ(forward->seconds, frame_showing(1.5));
  EXPECT_EQ(track.opens, 1);

  // 1.2 s lies before the session's target of 1.5 s, so a second reader is opened and takes the
  // place of the first, which is cancelled.
  const auto backwards = recovery.frame_within(track, at(1.2), Time{});
  ASSERT_TRUE(backwards);
  EXPECT_DOUBLE_EQ(backwards->seconds, frame_showing(1.2));
  EXPECT_EQ(track.opens, 2);
  EXPECT_EQ(recovery.open_readers(), 1u);
  EXPECT_EQ(track.cancels, 1);

  // The window ends 2 s after the session's first target.
  ASSERT_TRUE(recovery.frame_within(track, at(3.2), Time{}));
  // The session was opened for 1.2 s, so 3.2 s is its excluded end and needs a third reader.
  EXPECT_EQ(track.opens, 3);
  // Another tolerance is another session.
  ASSERT_TRUE(recovery.frame_within(track, at(3.3), Time{kFrame}));
  // 3.3 s would fit the window that runs from 3.2 to 5.2 s, so the tolerance alone causes this
  // opening.
  EXPECT_EQ(track.opens, 4);
  EXPECT_EQ(recovery.open_readers(), 1u);
}

TEST(FrameRecovery, ClampsTimesToTheTrack) {
  struct Case {
    const char* name;
    FakeTrack track;
    double time;
    double expected;
  };
  // 50 s is clamped to 9.999 s, which falls in frame 299 of the 30 fps grid. In the last case the
  // track lasts half a millisecond, so its end less a millisecond lies before the start, and the
  // start is used.
  Case cases[] = {
      {"past the end", ten_seconds(), 50, frame_showing(10 - 0.001)},
      {"before the start", FakeTrack("b", FakeTrack::frames_over(5, 8), at(5), at(3)), 1, 5},
      {"shorter than a millisecond", FakeTrack("c", {at(2)}, at(2), Time{Time::per_millisecond / 2}), 9, 2},
  };
  for (Case& c : cases) {
    FrameRecovery recovery;
    const auto found = recovery.frame_within(c.track, at(c.time), Time{});
    ASSERT_TRUE(found) << c.name;
    EXPECT_DOUBLE_EQ(found->seconds, c.expected) << c.name;
  }
}

TEST(FrameRecovery, AcceptsOnlyWindowsThatBeginWhereAsked) {
  struct Case {
    const char* name;
    std::vector<Time> frames;
    double target;
    double tolerance;
    std::optional<double> expected;
    int opens;
  };
  // Frames up to 1 s and again from 3 s; the last one before the hole is frame 29, at 29/30 s.
  std::vector<Time> gap = FakeTrack::frames_over(0, 1);
  for (Time t : FakeTrack::frames_over(3, 5)) gap.push_back(t);
  std::vector<Time> late = FakeTrack::frames_over(0, 1);
  for (Time t : FakeTrack::frames_over(2.5, 5)) late.push_back(t);
  const Case cases[] = {
      // Windows from 2 s and 1 s start at the 3 s frame, after the target; the one reaching the start answers.
      {"gap", gap, 2, 0, static_cast<double>(at(1).flicks / kFrame * kFrame - kFrame) / Time::per_second, 3},
      // Frames within tolerance, but the windows from 2 s and 1 s begin late at 2.5 s.
      {"late start", late, 2, 0.6, frame_showing(2.6), 3},
      {"nothing before the target", FakeTrack::frames_over(3, 5), 1, 0, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    FrameRecovery recovery;
    FakeTrack track("t", c.frames, Time{}, at(5));
    const auto found = recovery.frame_within(track, at(c.target), at(c.tolerance));
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
    if (found) {
      EXPECT_NEAR(found->seconds, *c.expected, 1e-9) << c.name;
    }
    // The number of windows tells which lead answered: a 2 s target tries 2, 1 and 0 s, while a 1
    // s target reaches the start on its second try.
    EXPECT_EQ(track.opens, c.opens) << c.name;
    EXPECT_EQ(recovery.open_readers(), found ? 1u : 0u) << c.name;
  }
}

TEST(FrameRecovery, EvictsTheLeastRecentlyRefreshedSession) {
  FrameRecovery recovery;
  FakeTrack a = ten_seconds("a"), b = ten_seconds("b"), c = ten_seconds("c"), d = ten_seconds("d");
  ASSERT_TRUE(recovery.frame_within(a, at(1), Time{}));
  ASSERT_TRUE(recovery.frame_within(b, at(1), Time{}));
  ASSERT_TRUE(recovery.frame_within(c, at(1), Time{}));
  ASSERT_TRUE(recovery.frame_within(a, at(1.5), Time{}));  // a read forward moves to the back
  // The order is now b, c, a, so a fourth session pushes out b.
  ASSERT_TRUE(recovery.frame_within(d, at(1), Time{}));
  EXPECT_EQ(recovery.open_readers(), 3u);
  EXPECT_EQ(b.cancels, 1);
  EXPECT_EQ(a.cancels, 0);
  // a is still open at this very target, so its count of opened readers stays at one.
  ASSERT_TRUE(recovery.frame_within(a, at(1.5), Time{}));
  EXPECT_EQ(a.opens, 1);
  // Reopening b pushes out c, which keeps the total at three.
  ASSERT_TRUE(recovery.frame_within(b, at(1), Time{}));
  EXPECT_EQ(b.opens, 2);
  EXPECT_EQ(recovery.close_all(), 3u);
  EXPECT_EQ(recovery.open_readers(), 0u);
}

TEST(FrameRecovery, ClosesIdleSessionsByItsClock) {
  auto now = std::chrono::steady_clock::time_point{};
  // The clock reads `now` by reference, so adding to it moves time for recovery without waiting.
  FrameRecovery recovery({}, [&] { return now; });
  FakeTrack a = ten_seconds("a"), b = ten_seconds("b");
  ASSERT_TRUE(recovery.frame_within(a, at(1), Time{}));
  now += std::chrono::seconds(3);
  ASSERT_TRUE(recovery.frame_within(b, at(1), Time{}));
  now += std::chrono::seconds(2);
  // a has been idle for 5 s, which meets the limit, and b for 2 s.
  EXPECT_EQ(recovery.close_idle(std::chrono::seconds(5)), 1u);
  EXPECT_EQ(a.cancels, 1);
  EXPECT_EQ(recovery.open_readers(), 1u);
  EXPECT_EQ(recovery.close_idle(std::chrono::seconds(5)), 0u);
}

TEST(FrameRecovery, GivesNothingWhenDisabledOrEmpty) {
  FakeTrack empty("e", {}, Time{}, Time{});
  EXPECT_FALSE(FrameRecovery().frame_within(empty, at(0), Time{}));
  FakeTrack track = ten_seconds();
  // The setting is checked before a reader is made, so a track full of frames still counts no
  // opens.
  EXPECT_FALSE(FrameRecovery({.max_sessions = 3, .enabled = false}).frame_within(track, at(1), Time{}));
  EXPECT_EQ(track.opens, 0);
}

}  // namespace
}  // namespace corvelin::av::frame_recovery

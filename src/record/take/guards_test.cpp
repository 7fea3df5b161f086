/*
 * Wraps scripted sources in guards and checks the sentences, the lasting failure and the notice
 * left in a movie queue. The fake sources throw or refuse according to flags that a test can flip
 * between calls, and they count calls before throwing. Those counts show whether the guard let a
 * call through, which the returned sentence alone would not prove.
 */
#include "record/take/guards.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "record/take/movie_queue.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record {
namespace {

// A picture source that throws or refuses where a test says.
class GuardTestPicture final : public PictureSource {
 public:
  bool throw_on_timing = false;
  bool throw_on_start = false;
  bool throw_on_key_frame = false;
  bool throw_on_stop = false;
  // When set, start returns this as an ordinary error instead of throwing, which the guard must
  // treat differently.
  std::optional<std::string> refuse;
  int starts = 0;
  int key_frames = 0;
  int timing_reads = 0;

  PictureTiming timing() override {
    ++timing_reads;
    if (throw_on_timing) throw std::runtime_error("no timing");
    // Differs from the guard's default of steady, so a test can tell a value that was read from
    // one that was never filled in.
    return PictureTiming::changes;
  }
  Result<void, std::string> start(PictureSink) override {
    ++starts;
    if (throw_on_start) throw std::runtime_error("stream gone");
    if (refuse) return unexpected(*refuse);
    return {};
  }
  // Forwards to the other request, so either kind adds exactly one to key_frames.
  void request_key_frame() override { request_key_frame_from(Time{0}); }
  void request_key_frame_from(Time) override {
    ++key_frames;
    if (throw_on_key_frame) throw std::logic_error("encoder lost");
  }
  void stop() override {
    if (throw_on_stop) throw std::runtime_error("stuck");
  }
};

class GuardTestSound final : public SoundSource {
 public:
  bool throw_on_start = false;
  int starts = 0;
  // True, unlike the guard's default, so seeing it proves that the value was read from the source.
  bool gaps() override { return true; }
  Result<void, std::string> start(SoundSink) override {
    ++starts;
    if (throw_on_start) throw std::runtime_error("device unplugged");
    return {};
  }
  // Throws on each call, so a test that stops the guard fails if the exception gets out.
  void stop() override { throw std::runtime_error("cannot stop"); }
};

std::shared_ptr<MovieQueue> guard_queue() {
  return std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 10, 1000);
}

// The input supplies the noun, and a crash carries no text, so its sentence has no parentheses.
TEST(Guards, TheSentenceOfEachOutcome) {
  EXPECT_EQ(reason_of(Input::camera_picture, GuardFailure{true, {}}), "The camera's capture panicked.");
  EXPECT_EQ(reason_of(Input::system_sound, GuardFailure{true, {}}), "The system sound's capture panicked.");
  EXPECT_EQ(reason_of(Input::mic, GuardFailure{false, "busy"}),
            "The microphone stopped: the capture call threw an exception (busy).");
  EXPECT_EQ(reason_of(Input::screen_picture, GuardFailure{false, "gone"}),
            "The screen stopped: the capture call threw an exception (gone).");
}

TEST(Guards, AThrowingStartFailsTheGuardForGood) {
  auto inner = std::make_shared<GuardTestPicture>();
  inner->throw_on_start = true;
  auto guard = GuardedPicture::guarding(inner, Input::camera_picture);
  EXPECT_EQ(guard->timing(), PictureTiming::changes);
  const auto first = guard->start(guard_queue());
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "The camera stopped: the capture call threw an exception (stream gone).");
  // The source would now start normally, so the second refusal can only come from the guard's own
  // flag. The sentence also changes: the exception's text is given once, and later starts get the
  // general wording.
  inner->throw_on_start = false;
  const auto second = guard->start(guard_queue());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The camera's capture panicked.");
  EXPECT_EQ(inner->starts, 1);
  guard->request_key_frame();
  // The failed guard returns before calling the source, so the request is not even counted.
  EXPECT_EQ(inner->key_frames, 0);
  // The one read happened in guarding; the timing call above was answered from the stored value.
  EXPECT_EQ(inner->timing_reads, 1);
}

TEST(Guards, ASourcesOwnRefusalLeavesTheGuardUsable) {
  auto inner = std::make_shared<GuardTestPicture>();
  inner->refuse = "The camera is in use by another program.";
  auto guard = GuardedPicture::guarding(inner, Input::camera_picture);
  const auto refused = guard->start(guard_queue());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The camera is in use by another program.");
  inner->refuse.reset();
  EXPECT_TRUE(guard->start(guard_queue()));
  // Both starts reached the source, so its refusal did not set the flag.
  EXPECT_EQ(inner->starts, 2);
  // A stop that throws is dropped and leaves the guard as it was.
  inner->throw_on_stop = true;
  guard->stop();
  EXPECT_TRUE(guard->start(guard_queue()));
}

TEST(Guards, AThrowingKeyFrameRequestEndsThePictureInputInTheLastStartsQueue) {
  auto inner = std::make_shared<GuardTestPicture>();
  auto guard = GuardedPicture::guarding(inner, Input::screen_picture);
  // Two queues show that a second start replaces the stored sink: the notice must land in the last
  // queue and leave the first one empty.
  auto first = guard_queue(), last = guard_queue();
  ASSERT_TRUE(guard->start(first));
  ASSERT_TRUE(guard->start(last));
  inner->throw_on_key_frame = true;
  guard->request_key_frame_from(Time{705'600'000});
  guard->request_key_frame();  // failed: not passed on
  EXPECT_EQ(inner->key_frames, 1);
  EXPECT_TRUE(first->drained());
  // The notice is pushed inside the failing request itself, so it can be taken without waiting.
  const Taken taken = last->take_next(std::chrono::milliseconds(0));
  const auto* ended = std::get_if<queue_item::Ended>(&std::get<QueueItem>(taken));
  ASSERT_NE(ended, nullptr);
  EXPECT_TRUE(ended->picture);
  EXPECT_EQ(ended->reason, "The screen stopped: the capture call threw an exception (encoder lost).");
  // Only one notice was queued, since the second request stopped at the flag.
  EXPECT_TRUE(last->drained());
  EXPECT_EQ(guard->start(last).error(), "The screen's capture panicked.");

  // Without a start there is no queue to tell; the guard only fails.
  auto unstarted = std::make_shared<GuardTestPicture>();
  unstarted->throw_on_key_frame = true;
  auto quiet = GuardedPicture::guarding(unstarted, Input::camera_picture);
  quiet->request_key_frame();
  // The failure was recorded although nobody could be told, so this first start is already
  // refused.
  EXPECT_EQ(quiet->start(last).error(), "The camera's capture panicked.");
}

TEST(Guards, ASourceThatCannotTellItsTimingStartsOutFailed) {
  auto inner = std::make_shared<GuardTestPicture>();
  inner->throw_on_timing = true;
  auto guard = GuardedPicture::guarding(inner, Input::camera_picture);
  // The read threw, so the guard answers with its default, and the start below is refused without
  // reaching the source.
  EXPECT_EQ(guard->timing(), PictureTiming::steady);
  EXPECT_EQ(guard->start(guard_queue()).error(), "The camera's capture panicked.");
  EXPECT_EQ(inner->starts, 0);
}

TEST(Guards, TheSoundGuardFailsLikeThePictureGuard) {
  auto inner = std::make_shared<GuardTestSound>();
  inner->throw_on_start = true;
  auto guard = GuardedSound::guarding(inner, Input::system_sound);
  EXPECT_TRUE(guard->gaps());
  EXPECT_EQ(guard->start(SoundSink::direct(guard_queue())).error(),
            "The system sound stopped: the capture call threw an exception (device unplugged).");
  inner->throw_on_start = false;
  // A fresh queue and a source that no longer throws make no difference once the flag is set.
  EXPECT_EQ(guard->start(SoundSink::direct(guard_queue())).error(), "The system sound's capture panicked.");
  EXPECT_EQ(inner->starts, 1);
  guard->stop();  // throws inside: dropped
}

}  // namespace
}  // namespace corvelin::record

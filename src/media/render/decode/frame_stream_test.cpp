/*
 * Drives a frame stream over an in-memory channel, with the test itself playing the decoding side
 * by sending frames or errors. A fixture keeps the sender and the stop flag, and gives its
 * receiver away by move, so it is good for one stream. Reads and sends then meet in the bounded
 * channel, and the stop flag is how the stream tells the sending side to quit.
 */
#include "media/render/decode/frame_stream.h"

#include <thread>

#include <gtest/gtest.h>

namespace corvelin::av {
namespace {

DecodedFrame frame_at(double seconds) {
  DecodedFrame frame;
  frame.time = seconds;
  frame.width = 2;
  frame.height = 2;
  frame.layout = PixelLayout::bgra;
  frame.planes = {Plane{std::vector<std::uint8_t>(16, 7), 8}};
  return frame;
}

struct Fixture {
  explicit Fixture(std::size_t capacity = 8)
      : channel(make_frame_channel(capacity)), stop(std::make_shared<std::atomic<bool>>(false)) {}
  FrameChannel channel;
  std::shared_ptr<std::atomic<bool>> stop;
  FrameStream stream() { return FrameStream(std::move(channel.receiver), stop); }
};

// An error and an end of stream both come back as nullopt, but an error also fails the test here,
// so comparing with nullopt checks for a clean end.
std::optional<double> next_time(FrameStream& stream) {
  auto next = stream.next_frame();
  EXPECT_TRUE(next.has_value());
  if (!next.has_value() || !next->has_value()) return std::nullopt;
  return (*next)->time;
}

TEST(FrameStream, GivesFramesInOrderThenTheEndOrTheError) {
  Fixture f;
  FrameStream stream = f.stream();
  // The lambda owns the sender, which goes away with the finished thread; that is what ends the
  // stream after the twentieth frame.
  std::thread decode([sender = std::move(f.channel.sender)]() mutable {
    for (int i = 0; i < 20; ++i) sender.send(frame_at(i / 10.0));  // more than the channel holds
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(next_time(stream), i / 10.0);
  // Joined only after the reads: with room for 8 frames the sender waits for the reader, so
  // joining earlier would hang.
  decode.join();
  EXPECT_EQ(next_time(stream), std::nullopt);
  EXPECT_EQ(next_time(stream), std::nullopt);

  Fixture failing;
  FrameStream errors = failing.stream();
  failing.channel.sender.send(unexpected(MediaError::failed("boom")));
  auto next = errors.next_frame();
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error(), MediaError::failed("boom"));
  // The fixture still holds its sender here, so the end comes from the error and not from a closed
  // channel.
  EXPECT_EQ(next_time(errors), std::nullopt);
}

TEST(FrameStream, TimesOutOnceThenStaysStopped) {
  Fixture f;
  FrameStream stream = f.stream();
  stream.set_timeout(std::chrono::milliseconds(20));
  auto first = stream.next_frame();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), MediaError::failed("the reader gave no frame for 0.02 s"));
  EXPECT_TRUE(f.stop->load());
  // A frame arriving after the timeout is not delivered; both later reads give the same stopped
  // error.
  f.channel.sender.send(frame_at(0));
  for (int i = 0; i < 2; ++i) {
    auto later = stream.next_frame();
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error(), MediaError::failed("the reader stopped giving frames"));
  }
}

TEST(FrameStream, DroppingTheStreamStopsTheThreadAndFreesTheSender) {
  Fixture f(1);
  std::optional<FrameStream> stream(f.stream());
  ASSERT_TRUE(f.channel.sender.send(frame_at(0)));
  std::thread decode([&] { EXPECT_FALSE(f.channel.sender.send(frame_at(1))); });  // waits on the full channel
  // Whether the second send is already waiting or has yet to start, it must return false, or the
  // join would hang.
  stream.reset();
  decode.join();
  EXPECT_TRUE(f.stop->load());
}

TEST(FrameStream, ImageAtShowsTheFrameAtOrBeforeTheTimeAndHoldsTheNext) {
  Fixture f;
  FrameStream stream = f.stream();
  for (double t : {1.0, 1.5, 2.0, 2.5}) f.channel.sender.send(frame_at(t));
  // Replacing the sender destroys the old one, so the stream can end after its four frames.
  f.channel.sender = FrameSender(nullptr);

  // Before the first frame: that frame is shown, and the next one held back.
  auto image = stream.image_at(Time::from_seconds(0.5));
  ASSERT_TRUE(image.has_value() && image->has_value());
  EXPECT_EQ((*image)->extent(), (Rect{0, 0, 2, 2}));
  EXPECT_EQ(stream.image_time(), 1.0);

  image = stream.image_at(Time::from_seconds(2.1));
  ASSERT_TRUE(image.has_value() && image->has_value());
  EXPECT_EQ(stream.image_time(), 2.0);
  // An earlier time shows the same image again.
  ASSERT_TRUE(stream.image_at(Time::from_seconds(1.0)).has_value());
  EXPECT_EQ(stream.image_time(), 2.0);
  // The frame read ahead to settle 2.1 was kept, so it is the next one given out.
  EXPECT_EQ(next_time(stream), 2.5);

  Fixture empty;
  FrameStream nothing = empty.stream();
  empty.channel.sender = FrameSender(nullptr);
  auto none = nothing.image_at(Time{});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace corvelin::av

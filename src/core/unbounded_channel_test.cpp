/*
 * Runs integers through unbounded and bounded channels and checks what each end sees. The first
 * two tests cover order, closing and a value sent from a second thread during a wait; the last
 * fills a channel of two, takes a value and sends again. Elsewhere one thread holds both ends, so
 * a zero wait reads what was just sent.
 */
#include "core/unbounded_channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace corvelin {
namespace {

TEST(UnboundedChannel, KeepsOrderAndTellsEachEndWhenTheOtherHasGone) {
  auto [sender, receiver] = make_unbounded_channel<int>();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sender.send(i));
  EXPECT_EQ(receiver.receive_for(0).value, 0);
  EXPECT_EQ(receiver.drain(), (std::vector<int>{1, 2}));

  auto waited = receiver.receive_for(0.01);  // nothing queued, the sender still there
  EXPECT_FALSE(waited.value);
  EXPECT_FALSE(waited.closed);

  sender.send(7);
  sender.close();
  // What was sent before the sender went still arrives; only then is the channel closed.
  EXPECT_EQ(receiver.receive_for(0).value, 7);
  EXPECT_TRUE(receiver.receive_for(5).closed);  // at once, not after five seconds
}

TEST(UnboundedChannel, SendFailsOnceTheReceiverHasGoneAndAWaitWakesForAValue) {
  auto [sender, receiver] = make_unbounded_channel<int>();
  std::thread late([&sender] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sender.send(5);
  });
  EXPECT_EQ(receiver.receive_for(10).value, 5);
  // Joined before this thread uses the sender again, and because destroying a joinable std::thread
  // ends the program.
  late.join();
  receiver.close();
  EXPECT_FALSE(sender.send(6));
}

TEST(BoundedChannel, RefusesAValueOverItsRoomUntilOneIsTaken) {
  auto [sender, receiver] = make_bounded_channel<int>(2);
  EXPECT_EQ(sender.try_send(1), Sent::queued);
  EXPECT_EQ(sender.try_send(2), Sent::queued);
  EXPECT_EQ(sender.try_send(3), Sent::full);
  EXPECT_EQ(receiver.receive_for(0).value, 1);
  // Taking 1 left a single value queued, below the room of 2.
  EXPECT_EQ(sender.try_send(4), Sent::queued);
  EXPECT_EQ(receiver.drain(), (std::vector<int>{2, 4}));
  receiver.close();
  EXPECT_EQ(sender.try_send(5), Sent::receiver_gone);
}

}  // namespace
}  // namespace corvelin

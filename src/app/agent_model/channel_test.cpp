/*
 * Checks the channel from both ends: values from several threads arrive in each sender's own
 * order, and the receiver learns when no sender is left. The second test covers the calls that
 * don't wait, a timeout, a wake-up by the last sender's going, and a send after the receiver has
 * gone.
 */
#include "app/agent_model/channel.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::agent {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsEachSendersOrderAndLearnsWhenAllHaveGone) {
  auto [sender, receiver] = make_channel<int>();
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p)
    producers.emplace_back([p, copy = sender] {
      for (int i = 0; i < 1000; ++i) copy.send(p * 1000 + i);
    });
  { auto gone = std::move(sender); }  // only the producers' copies are left
  // Starting at -1 lets producer 0's first value, 0, count as larger. A value such as 2017 belongs
  // to producer 2 and must exceed last[2]; values of different producers may interleave freely.
  std::vector<int> last(3, -1);
  std::size_t count = 0;
  while (std::optional<int> value = receiver.receive()) {
    const int p = *value / 1000;
    EXPECT_GT(*value, last[p]);
    last[p] = *value;
    ++count;
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(count, 3000u);
  EXPECT_TRUE(receiver.finished());
}

TEST(Channel, TakesWithoutWaitingAndTellsSendersTheReceiverHasGone) {
  auto [sender, receiver] = make_channel<std::string>();
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_EQ(receiver.receive_for(5ms), std::nullopt);  // nothing came, though a sender is left
  EXPECT_FALSE(receiver.finished());
  EXPECT_TRUE(sender.send("a"));
  EXPECT_TRUE(sender.send("b"));
  EXPECT_EQ(receiver.drain(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(receiver.drain().empty());

  // A receiver waiting for a value wakes when the last sender goes.
  std::thread later([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    auto gone = std::move(s);
  });
  EXPECT_EQ(receiver.receive(), std::nullopt);
  later.join();

  auto [orphan, dropped] = make_channel<int>();
  { auto gone = std::move(dropped); }
  EXPECT_FALSE(orphan.send(1));
}

}  // namespace
}  // namespace corvelin::app::agent

/*
 * Drives the queue from a single thread with hand-made times and checks which items come out, in
 * what order and how many are shed. The first test covers the delay, the limit, the end reason and
 * closing; the second covers overlapping holds. Each take empties part of the queue, so later
 * expectations depend on the earlier steps.
 */
#include "record/take/cursor_queue.h"

#include <gtest/gtest.h>

namespace corvelin::record {
namespace {

cursor_item::Position move_at(std::int64_t flicks) {
  return {Time{flicks}, 0.5, 0.5, format::RecordingCursorEventKind::move, std::nullopt, false};
}

Time time_of(const CursorItem& item) {
  return std::visit([](const auto& i) { return i.time; }, item);
}

TEST(CursorQueue, DelaysBoundsAndEnds) {
  CursorQueue queue;
  EXPECT_FALSE(queue.delay());
  queue.push(move_at(100));
  queue.set_delay(Time{1000});
  EXPECT_EQ(queue.delay(), Time{1000});
  queue.push(move_at(200));
  // Queued at 300 + 1000 = 1300, so the take up to 1200 leaves it behind, while the move sampled
  // at 200 lands exactly on 1200 and is taken.
  queue.push(cursor_item::Picture{Time{300}, nullptr, 1, 2, 16, 16, 1});
  const auto early = queue.take_until(Time{1200});
  ASSERT_EQ(early.size(), 2u);
  EXPECT_EQ(time_of(early[0]), Time{100}) << "pushed before the delay was known";
  EXPECT_EQ(time_of(early[1]), Time{1200});
  const auto rest = queue.take_until(Time{1'000'000});
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cursor_item::Picture>(rest[0]));

  // The queue is empty here, so 8192 pushes fit and the last 3 are shed.
  for (std::size_t i = 0; i < CursorQueue::kLimit + 3; ++i) queue.push(move_at(0));
  EXPECT_EQ(queue.shed(), 3u);
  EXPECT_EQ(queue.take_until(Time{1'000'000}).size(), CursorQueue::kLimit);

  EXPECT_FALSE(queue.ended());
  queue.end("The X display connection was lost.");
  queue.end(std::nullopt);
  EXPECT_EQ(queue.ended(), std::optional<std::optional<std::string>>("The X display connection was lost."));
  queue.close();
  queue.push(move_at(0));
  EXPECT_TRUE(queue.take_until(Time{1'000'000}).empty());
  EXPECT_EQ(queue.shed(), 3u) << "a closed queue drops without counting";
}

TEST(CursorQueue, HoldsKeepLaterItemsBackUntilReleasedOrClosed) {
  CursorQueue queue;
  for (std::int64_t t : {100, 200, 300, 400}) queue.push(move_at(t));
  queue.hold_from(1, Time{300});
  queue.hold_from(2, Time{200});
  auto first = queue.take_until(Time{1000});
  ASSERT_EQ(first.size(), 1u) << "the earliest hold counts";
  EXPECT_EQ(time_of(first[0]), Time{100});
  queue.release(2);
  // Hold 1 still starts at 300, so only the item at 200 comes free.
  ASSERT_EQ(queue.take_until(Time{1000}).size(), 1u);
  queue.hold_from(3, Time{300});
  queue.release(1);
  EXPECT_TRUE(queue.take_until(Time{1000}).empty()) << "one hold of two released still holds";
  const auto all = queue.close_and_take_all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(time_of(all[1]), Time{400});
  queue.push(move_at(500));
  // With hold 3 gone too, an empty take can only mean that the push at 500 was dropped.
  queue.release_all();
  EXPECT_TRUE(queue.take_until(Time{1000}).empty());
}

}  // namespace
}  // namespace corvelin::record

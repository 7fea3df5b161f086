#include "media/export/frame_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace corvelin::render {
namespace {

// Jobs that find every lane busy get a lane of their own, up to the lanes' number, each with its own converter:
// three jobs that each wait for the other two to be running all get through; a fourth waits for a lane.
TEST(FrameLanes, JobsRunSideBySideUpToTheLanes) {
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
  };
  const auto meeting = std::make_shared<Meeting>();
  std::vector<std::future<const av::libav::Scaler*>> scalers;
  FrameLanes lanes(3);
  for (int i = 0; i < 4; ++i) {
    auto answer = std::make_shared<std::promise<const av::libav::Scaler*>>();
    scalers.push_back(answer->get_future());
    lanes.post([meeting, answer, waits = i < 3](av::libav::Scaler& scaler) {
      std::unique_lock lock(meeting->mutex);
      ++meeting->running;
      meeting->changed.notify_all();
      // Only a fault keeps the three apart for so long.
      const bool met =
          !waits || meeting->changed.wait_for(lock, std::chrono::seconds(60), [&] { return meeting->running >= 3; });
      answer->set_value(met ? &scaler : nullptr);
    });
    EXPECT_EQ(lanes.started(), static_cast<std::size_t>(std::min(i + 1, 3))) << i;
  }
  std::set<const av::libav::Scaler*> distinct;
  for (int i = 0; i < 3; ++i) distinct.insert(scalers[static_cast<std::size_t>(i)].get());
  EXPECT_FALSE(distinct.contains(nullptr));
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_TRUE(distinct.contains(scalers[3].get()));
}

// A job that throws ends there: its taker is told nothing was made, and the lane serves the next job.
TEST(FrameLanes, AJobThatThrowsLeavesItsTakerWithoutAnAnswer) {
  FrameLanes lanes(1);
  auto broken = std::make_shared<std::promise<int>>();
  auto fine = std::make_shared<std::promise<int>>();
  std::future<int> first = broken->get_future();
  std::future<int> second = fine->get_future();
  lanes.post([broken](av::libav::Scaler&) {
    if (broken) throw std::runtime_error("no memory");
  });
  broken.reset();
  lanes.post([fine](av::libav::Scaler&) { fine->set_value(7); });
  fine.reset();
  EXPECT_THROW(first.get(), std::future_error);
  EXPECT_EQ(second.get(), 7);
  EXPECT_EQ(lanes.started(), 1u);
}

}  // namespace
}  // namespace corvelin::render

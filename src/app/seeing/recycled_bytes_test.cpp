#include "app/seeing/recycled_bytes.h"

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::seeing {
namespace {

// Sizes no scope picture has, so that the pictures other tests leave in the stock stay out of the way.
constexpr std::size_t kSize = 1'000'003;
constexpr std::size_t kOtherSize = 1'000'007;

TEST(RecycledBytes, AFreedBlockServesTheNextOfItsSizeAndTheStockStaysSmall) {
  std::uint8_t* first = recycled_bytes::take(kSize);
  recycled_bytes::give_back(first, kSize);
  std::uint8_t* other = recycled_bytes::take(kOtherSize);
  EXPECT_NE(other, first);
  std::uint8_t* again = recycled_bytes::take(kSize);
  EXPECT_EQ(again, first);
  recycled_bytes::give_back(again, kSize);
  recycled_bytes::give_back(other, kOtherSize);

  std::vector<std::uint8_t*> many;
  for (std::size_t i = 0; i < 3 * recycled_bytes::kMostKept; ++i) many.push_back(recycled_bytes::take(kSize));
  for (std::uint8_t* block : many) recycled_bytes::give_back(block, kSize);
  EXPECT_EQ(recycled_bytes::kept(), recycled_bytes::kMostKept);
}

// Pictures made and dropped on several threads at once, as the colour view's background work and the
// window do: every picture keeps its own bytes (the sanitizers check the blocks' ownership).
TEST(RecycledBytes, PicturesOnManyThreadsKeepTheirOwnBytes) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int round = 0; round < 100; ++round) {
        RecycledBytes picture(16'384, static_cast<std::uint8_t>(t + round));
        RecycledBytes copy = picture;
        for (std::size_t i = 0; i < copy.size(); i += 512) wrong[t] += copy[i] != static_cast<std::uint8_t>(t + round);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace corvelin::app::seeing

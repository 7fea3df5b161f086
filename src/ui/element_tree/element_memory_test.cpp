#include "ui/element_tree/element_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {
namespace {

// A block given back serves the next request whose size rounds to the same class, and only such a one;
// it is filled to the request's full size each time, so a block too small for it shows under ASan.
TEST(ElementMemory, ABlockGivenBackServesRequestsOfItsSizeClassOnly) {
  struct Case {
    std::size_t freed;
    std::size_t asked;
    bool reused;
  };
  const Case cases[] = {
      {64, 1, true},    {1, 64, true},     {64, 65, false},    {65, 128, true},     {128, 129, false},
      {720, 752, true}, {752, 769, false}, {2048, 1985, true}, {2049, 2049, false},  // beyond the classes: nothing is
                                                                                     // kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freed << " then " << c.asked);
    void* block = element_memory::take(c.freed);
    std::memset(block, 0xA5, c.freed);
    const std::size_t before = element_memory::kept();
    element_memory::give_back(block, c.freed);
    EXPECT_EQ(element_memory::kept(), before + (c.freed <= 2048 ? 1 : 0));
    void* again = element_memory::take(c.asked);
    std::memset(again, 0x5A, c.asked);
    // Beyond the classes the block went back to the general allocator, which may hand it out again.
    if (c.freed <= 2048) {
      EXPECT_EQ(again == block, c.reused);
    }
    element_memory::give_back(again, c.asked);
  }
}

// Views drop the frame's tree and build the next one: the second tree is made of the first one's blocks.
TEST(ElementMemory, TheNextTreeIsBuiltFromTheBlocksOfTheOneDropped) {
  const auto build = [] {
    std::vector<AnyElement> rows;
    for (int i = 0; i < 50; ++i) {
      rows.emplace_back(div().id(i).hover_style(StyleRefinement().bg(hsla(0, 0, 1, 1))).child(div()));
    }
    return AnyElement(div().flex_col().children(std::move(rows)));
  };
  { const AnyElement first = build(); }
  const std::size_t kept_after_first = element_memory::kept();
  ASSERT_GE(kept_after_first, 151u);  // 101 elements, 50 state styles
  {
    const AnyElement second = build();
    EXPECT_LE(element_memory::kept(), kept_after_first - 151);
  }
  EXPECT_EQ(element_memory::kept(), kept_after_first);
}

// A block freed on another thread stays with that thread, and goes back to the system when it ends.
TEST(ElementMemory, BlocksFreedOnAnotherThreadStayWithIt) {
  const std::size_t before = element_memory::kept();
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(element_memory::take(200));
  const std::size_t taken = element_memory::kept();
  std::size_t kept_there = 0;
  std::thread([&] {
    for (void* block : blocks) element_memory::give_back(block, 200);
    kept_there = element_memory::kept();
  }).join();
  EXPECT_EQ(kept_there, 8u);
  EXPECT_EQ(element_memory::kept(), taken);
  EXPECT_LE(taken, before);
}

}  // namespace
}  // namespace corvelin::ui

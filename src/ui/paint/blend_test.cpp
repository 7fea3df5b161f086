#include "ui/paint/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvelin::ui {
namespace {

// Fills of every length up to a few wide stores, from each word of a store's width, into rows with words of
// another colour on either side: the words asked for change, no other.
TEST(Blend, FillsAndOpaqueSpansSetExactlyTheWordsAskedFor) {
  constexpr std::uint32_t kAround = 0x12345678u;
  constexpr std::uint32_t kColour = 0xFF336699u;
  for (const bool through_span : {false, true}) {
    for (int start = 0; start < 4; ++start) {
      for (int count = -1; count <= 41; ++count) {
        std::vector<std::uint32_t> row(64, kAround);
        if (through_span) {
          blend::span(row.data() + 8 + start, count, kColour);
        } else if (count >= 0) {
          blend::fill(row.data() + 8 + start, count, kColour);
        }
        for (int i = 0; i < 64; ++i) {
          const bool inside = i >= 8 + start && i < 8 + start + count;
          ASSERT_EQ(row[static_cast<std::size_t>(i)], inside ? kColour : kAround)
              << "span " << through_span << " start " << start << " count " << count << " word " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::ui

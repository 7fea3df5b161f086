#include "ui/paint/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// What masked_span puts down, pixel by pixel: whole groups of four from the span's start blend an opaque
// colour by moving each pixel towards it, the pixels after the last whole group (and every pixel of a
// translucent colour) as the colour scaled by the coverage over the pixel. The two round differently, so
// the test also tells which pixels went which way.
std::uint32_t masked_reference(std::uint32_t dst, std::uint8_t c, std::uint32_t src, bool in_group) {
  if (c == 0) return dst;
  if ((src >> 24) == 255u && in_group) return blend::interpolate(dst, src, c);
  const std::uint32_t s = c == 255u ? src : blend::byte_mul(src, c);
  return blend::over(s, dst);
}

// Spans of every length up to several wide groups, from each offset within one, over pixels and coverage
// of every kind (nothing, full and partial, runs of each): each pixel comes out as the rule above says,
// and the words beyond the span keep their values.
TEST(Blend, MaskedSpansBlendEachPixelByItsCoverage) {
  std::mt19937 random(7);
  const auto word = [&] { return static_cast<std::uint32_t>(random()); };
  const auto premultiplied = [&](std::uint32_t w) {
    const std::uint32_t a = w >> 24;
    const auto channel = [&](int shift) { return (((w >> shift) & 0xffu) * a / 255u) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
  };
  const std::uint32_t sources[] = {0xFF336699u, 0xA6000000u, premultiplied(0x80C08040u), 0x01010101u, 0xFFFFFFFFu};
  constexpr std::uint32_t kAround = 0x5A5A5A5Au;
  for (const std::uint32_t src : sources) {
    for (int start = 0; start < 8; ++start) {
      for (int count = 0; count <= 43; ++count) {
        std::vector<std::uint32_t> row(64, kAround);
        std::vector<std::uint8_t> coverage(64);
        for (int i = 0; i < count; ++i) {
          row[static_cast<std::size_t>(8 + start + i)] =
              random() % 3 == 0 ? 0xFF000000u | word() : premultiplied(word());
          // Runs of nothing and of full coverage, so that whole groups of either occur.
          const int kind = (i / 4 + count) % 4;
          coverage[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kind == 0   ? 0
                                                                            : kind == 1 ? 255
                                                                                        : random() % 256);
        }
        const std::vector<std::uint32_t> before = row;
        blend::masked_span(row.data() + 8 + start, coverage.data(), count, src);
        for (int i = 0; i < 64; ++i) {
          const int at = i - 8 - start;
          const auto index = static_cast<std::size_t>(i);
          const std::uint32_t expected =
              at >= 0 && at < count
                  ? masked_reference(before[index], coverage[static_cast<std::size_t>(at)], src, at < count / 4 * 4)
                  : kAround;
          ASSERT_EQ(row[index], expected)
              << std::hex << "src " << src << std::dec << " start " << start << " count " << count << " word " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::ui

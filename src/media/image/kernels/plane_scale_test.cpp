#include "media/image/kernels/plane_scale.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::image {
namespace {

// Every value lands at its turned place and nothing past the turned rows' ends is written, for sizes below,
// at and around the whole blocks and tiles the turn works in, and the scaler's own (a camera's rows into a
// bubble's).
TEST(PlaneScale, TurnedValuesLandWhereTheyBelong) {
  const struct {
    std::size_t rows, columns, out_row;
  } sizes[] = {{1, 1, 1},  {1, 9, 1},    {9, 1, 12},   {7, 9, 7},    {8, 8, 8},
               {8, 8, 11}, {31, 33, 31}, {32, 32, 40}, {40, 65, 41}, {293, 1280, 293}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.rows << " x " << size.columns << " into rows of " << size.out_row);
    std::vector<std::uint16_t> in(size.rows * size.columns);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint16_t>(i * 40503u + 7);
    constexpr std::uint16_t kUntouched = 0xBEEF;
    std::vector<std::uint16_t> out(size.columns * size.out_row, kUntouched);
    turn_values(in.data(), size.rows, size.columns, size.out_row, out.data());
    for (std::size_t k = 0; k < size.columns; ++k) {
      for (std::size_t r = 0; r < size.out_row; ++r) {
        const std::uint16_t want = r < size.rows ? in[r * size.columns + k] : kUntouched;
        ASSERT_EQ(out[k * size.out_row + r], want) << "row " << r << " column " << k;
      }
    }
  }
}

// The taps the scaler keeps for the maps it was last asked for never leak into another map's picture: every
// scale, on a thread that has just scaled by other maps (more of them than it keeps, the same map on another
// plane size, the axes' maps swapped), gives what it gives on a thread that never scaled before.
TEST(PlaneScale, KeptTapsGiveWhatFreshOnesGive) {
  constexpr std::uint32_t kW = 97;
  constexpr std::uint32_t kH = 61;
  std::vector<std::uint8_t> in(std::size_t{kW} * kH * 2);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const struct {
    AxisMap x, y;
    std::uint32_t width, height;
  } asks[] = {
      {{2.78, 0.3}, {2.5, 0.2}, 34, 24}, {{2.5, 0.2}, {2.78, 0.3}, 34, 24}, {{2.78, 0.3}, {2.5, 0.2}, 33, 24},
      {{-3, 96}, {1.5, 0}, 30, 40},      {{4, 1}, {4, 1}, 20, 15},          {{2.78, 0.3}, {2.5, 0.2}, 34, 24},
      {{3.1, 0}, {2.9, 0.5}, 31, 21},    {{2.5, 0.2}, {2.78, 0.3}, 34, 24},
  };
  const auto scaled = [&](const auto& ask, int channels) {
    const std::uint32_t width = channels == 1 ? kW : kW / 2;
    std::vector<std::uint16_t> out(std::size_t{ask.width} * ask.height * 2, 0);
    scale_plane({in.data(), std::size_t{width} * channels, width, kH},
                {out.data(), std::size_t{ask.width} * channels, ask.width, ask.height}, channels, ask.x, ask.y);
    return out;
  };
  for (int channels = 1; channels <= 2; ++channels) {
    for (std::size_t i = 0; i < std::size(asks); ++i) {
      SCOPED_TRACE(testing::Message() << channels << " channels, ask " << i);
      std::vector<std::uint16_t> fresh;
      std::thread([&] { fresh = scaled(asks[i], channels); }).join();
      EXPECT_EQ(scaled(asks[i], channels), fresh);
    }
  }
}

}  // namespace
}  // namespace corvelin::image

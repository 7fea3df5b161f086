/*
 * Checks the tick conversion on exact, negative, half-way, zero-base and overflowing input, and
 * one libav error text.
 */
#include "media/io/libav/time_base.h"

#include <gtest/gtest.h>

#include "media/io/libav/format_context.h"

namespace corvelin::av::libav {
namespace {

TEST(LibavTimeBase, TicksToFlicksRoundedHalvesAwayFromZero) {
  EXPECT_EQ(flicks_of(1, 1, 48000), Time{14'700});
  EXPECT_EQ(flicks_of(-3, 1, 90000), Time{-23'520});
  EXPECT_EQ(flicks_of(1, 1, 1'411'200'000), Time{1});  // exactly half a flick
  EXPECT_EQ(flicks_of(-1, 1, 1'411'200'000), Time{-1});
  EXPECT_EQ(flicks_of(5, 0, 1), Time{});
  // INT64_MAX seconds make far more flicks than 64 bits hold, so the result clamps.
  EXPECT_EQ(flicks_of(INT64_MAX, 1, 1), Time{INT64_MAX});
  EXPECT_EQ(error_text(-2), "No such file or directory");
}

}  // namespace
}  // namespace corvelin::av::libav

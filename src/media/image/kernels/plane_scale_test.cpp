#include "media/image/kernels/plane_scale.h"

#include <cstdint>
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

}  // namespace
}  // namespace corvelin::image

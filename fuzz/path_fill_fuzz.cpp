// Path commands from card props and shapes: arbitrary commands and coordinates, non-finite ones included,
// filled on a small canvas with and without a mask; the coverage within the path's bounds must be the whole
// frame's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/text/canvas.h"
#include "media/text/path_raster.h"

using namespace corvelin::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<PathCommand> commands;
  // Per command one kind byte and three points of two floats.
  constexpr std::size_t kStride = 1 + 6 * sizeof(float);
  for (std::size_t at = 2; at + kStride <= size; at += kStride) {
    PathCommand c;
    c.kind = PathCommand::Kind(data[at] % 5);
    float v[6];
    std::memcpy(v, data + at + 1, sizeof v);
    for (int i = 0; i < 3; ++i) c.points[std::size_t(i)] = {v[2 * i], v[2 * i + 1]};
    commands.push_back(c);
  }
  auto canvas = Canvas::create(1 + data[0] % 64, 1 + data[1] % 64);
  const std::vector<float> mask(std::size_t(canvas.width) * canvas.height, 0.5f);
  canvas.fill_path(commands, {1, 0.5, 0, 0.75});
  canvas.fill_path(commands, {0, 0, 1, 1}, mask);
  (void)canvas.make_image();

  const auto frame = rasterise_path(commands, canvas.width, canvas.height);
  const auto within = rasterise_path_within(commands, canvas.width, canvas.height);
  std::vector<std::uint8_t> placed(frame.size(), 0);
  for (std::uint32_t row = 0; row < within.height; ++row)
    std::memcpy(placed.data() + std::size_t(within.top + row) * canvas.width + within.left,
                within.bytes.data() + std::size_t(row) * within.width, within.width);
  if (placed != frame) __builtin_trap();
  return 0;
}

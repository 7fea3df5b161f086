// Agents send the bodies of "frame" and "frames" as bytes: each reads as its request or a decode error, and a
// sheet's times come out sorted, without repeats, between 1 and 48 of them, or as one "badRequest", without
// any request making the generation run long or grow a long list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/ops/image_ops.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  if (size < 8) return 0;
  // The first eight bytes are the timeline's length in flicks, the rest the body.
  std::int64_t flicks = 0;
  for (std::size_t i = 0; i < 8; ++i) flicks = std::int64_t(std::uint64_t(flicks) << 8 | data[i]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 8, size - 8);
  auto json = parse_bytes(bytes);
  if (!json) return 0;
  (void)JsonCodec<FrameRequest>::read(*json);
  auto request = JsonCodec<FramesRequest>::read(*json);
  if (!request) return 0;
  auto times = image_ops::sheet_times(*request, Time{flicks});
  if (!times) {
    if (times.error().code != "badRequest" || times.error().message.empty()) std::abort();
    return 0;
  }
  if (times->empty() || times->size() > image_ops::kMostSheetFrames) std::abort();
  if (!std::is_sorted(times->begin(), times->end()) ||
      std::adjacent_find(times->begin(), times->end()) != times->end() || times->front().flicks < 0)
    std::abort();
  return 0;
}

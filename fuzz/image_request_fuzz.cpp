// Agents send the bodies of "frame" and "frames" as bytes: each reads as its request or a decode error, and a
// sheet's times come out sorted, without repeats, between 1 and 48 of them, or as one "badRequest", without
// any request making the generation run long or grow a long list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "api/ops/image_ops.h"
#include "core/json/parse.h"
#include "timed_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const auto input = timed_body(data, size);
  if (!input) return 0;
  auto json = parse_bytes(input->body);
  if (!json) return 0;
  (void)JsonCodec<FrameRequest>::read(*json);
  auto request = JsonCodec<FramesRequest>::read(*json);
  if (!request) return 0;
  auto times = image_ops::sheet_times(*request, input->duration);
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

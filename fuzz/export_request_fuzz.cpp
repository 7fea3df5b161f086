// Agents send the body of "export" as bytes: it reads as its request or a decode error; its preset name finds
// a preset or one "notFound"; its range is a stretch of positive length from its start, none, or one
// "badRequest".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/ops/export_ops.h"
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
  auto request = JsonCodec<ExportRequest>::read(*json);
  if (!request) return 0;
  if (auto preset = export_ops::preset_named(request->preset); preset) {
    if (request->preset && !*preset) std::abort();
  } else if (preset.error().code != "notFound") {
    std::abort();
  }
  auto range = export_ops::export_range(*request, Time{flicks});
  if (!range) {
    if (range.error().code != "badRequest" || range.error().message.empty()) std::abort();
    return 0;
  }
  if (range->has_value() != (request->from || request->to)) std::abort();
  if (*range) {
    if ((*range)->duration.flicks <= 0 || (*range)->start != request->from.value_or(Time{})) std::abort();
  }
  return 0;
}

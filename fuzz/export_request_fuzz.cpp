// Agents send the body of "export" as bytes: it reads as its request or a decode error; its preset name finds
// a preset or one "notFound"; its range is a stretch of positive length from its start, none, or one
// "badRequest".

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "api/ops/export_ops.h"
#include "core/json/parse.h"
#include "timed_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const auto input = timed_body(data, size);
  if (!input) return 0;
  auto json = parse_bytes(input->body);
  if (!json) return 0;
  auto request = JsonCodec<ExportRequest>::read(*json);
  if (!request) return 0;
  if (auto preset = export_ops::preset_named(request->preset); preset) {
    if (request->preset && !*preset) std::abort();
  } else if (preset.error().code != "notFound") {
    std::abort();
  }
  auto range = export_ops::export_range(*request, input->duration);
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

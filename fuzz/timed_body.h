#pragma once
// The fuzz input of a request whose reading depends on the timeline's length: eight bytes of that length in
// flicks (big-endian), then the body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/time/time.h"

struct TimedBody {
  corvelin::Time duration;
  std::string_view body;
};

inline std::optional<TimedBody> timed_body(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return std::nullopt;
  std::uint64_t flicks = 0;
  for (std::size_t i = 0; i < 8; ++i) flicks = flicks << 8 | data[i];
  return TimedBody{corvelin::Time{std::int64_t(flicks)},
                   std::string_view(reinterpret_cast<const char*>(data) + 8, size - 8)};
}

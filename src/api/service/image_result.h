#pragma once
// The answer of the engine's image operations: a PNG written to the path the caller named, or carried
// inline as Base64 text, with the warnings the render produced.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

struct ImageResult {
  std::optional<Time> time;         // a single still's time
  std::optional<std::string> path;  // the file written, as text without trailing "/"
  std::optional<std::string> png;   // the PNG in Base64 when no output was given
  std::int64_t bytes = 0;           // the PNG's length
  std::vector<std::string> warnings;
  std::optional<std::vector<Time>> times;  // a contact sheet's times

  friend bool operator==(const ImageResult&, const ImageResult&) = default;
};

// "time" and "times" in seconds; absent fields left out.
template <>
struct JsonCodec<ImageResult> {
  static Json write(const ImageResult& result);
};

}  // namespace corvelin

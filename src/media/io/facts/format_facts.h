#pragma once
// The facts of one video sample description that probing reads from its extensions.

#include <cstdint>
#include <optional>
#include <string>

namespace corvelin {

struct FormatFacts {
  std::optional<std::int64_t> depth;             // the Depth extension when it is a whole number
  std::optional<std::string> transfer_function;  // the TransferFunction extension when it is a text
  std::uint32_t codec = 0;                       // the media subtype, a four-character code
  std::optional<bool> contains_alpha;            // number 0 false, 1 true, anything else none
  std::optional<bool> full_range;                // read the same way

  friend bool operator==(const FormatFacts&, const FormatFacts&) = default;
};

}  // namespace corvelin

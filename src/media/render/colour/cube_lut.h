#pragma once
// Colour lookup tables read from .cube text files: three-dimensional tables, or one-dimensional ones resampled
// into a 33-point cube, with an optional title and input domain; and a table applied to a picture.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/image/image.h"

namespace corvelin {

struct CubeLUTParseError {
  struct MissingSize {
    friend bool operator==(const MissingSize&, const MissingSize&) = default;
  };
  struct EntryCount {
    std::uint64_t expected = 0;
    std::uint64_t found = 0;
    friend bool operator==(const EntryCount&, const EntryCount&) = default;
  };
  struct TooLarge {
    std::int64_t size = 0;
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
  };

  std::variant<MissingSize, EntryCount, TooLarge> value;

  std::string message() const;

  friend bool operator==(const CubeLUTParseError&, const CubeLUTParseError&) = default;
};

struct CubeLUT {
  static constexpr std::int64_t kLargestSize = 128;
  static constexpr std::int64_t kResampledSize = 33;  // per axis, for a table read from a one-dimensional file

  std::vector<float> data;  // size³ entries of red, green, blue and 1; red fastest, then green, then blue
  std::optional<std::string> title;
  std::int64_t size = 0;
  std::array<float, 3> domain_min{0, 0, 0};
  std::array<float, 3> domain_max{1, 1, 1};

  static Result<CubeLUT, CubeLUTParseError> parse(std::string_view text);

  // The table applied to the image, its input first mapped from the domain to 0..1.
  static image::Image apply(const CubeLUT& lut, const image::Image& image);
  // The same over a shared table, whose entries the image then shares rather than copies (one per frame).
  static image::Image apply(const std::shared_ptr<const CubeLUT>& lut, const image::Image& image);

  friend bool operator==(const CubeLUT&, const CubeLUT&) = default;
};

}  // namespace corvelin

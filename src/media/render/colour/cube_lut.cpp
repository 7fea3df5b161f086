/*
 * Reads .cube text into a flat table of red, green, blue and 1, and runs pictures through such a
 * table. Parsing goes over the lines once, noting keywords and collecting rows of three numbers,
 * and compares the row count with the declared size only after the last line, so keywords may
 * stand before or after the rows. A one-dimensional table is expanded into a cube at that point,
 * which leaves apply a single shape to handle. apply scales the picture from the table's domain
 * first, then hands the table to a colour cube filter.
 */
#include "media/render/colour/cube_lut.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/json/number_text.h"
#include "core/text/unicode_text.h"
#include "media/image/filter.h"

namespace corvelin {

namespace {

// The bytes of a line separator starting at `i`, 0 when there is none: line feed, vertical tab, form feed,
// carriage return, U+0085, U+2028 and U+2029.
std::size_t separator_at(std::string_view s, std::size_t i) {
  // Past the end a byte reads as 0, so a sequence cut short by the end of the text is no
  // separator.
  const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = byte(i);
  // CR LF counts as two separators with an empty line between them, which parse skips.
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && byte(i + 1) == 0x85) return 2;
  if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) return 3;
  return 0;
}

std::optional<float> float_of(std::string_view token) {
  const std::optional<double> value = typed_decimal_to_double(token);
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

std::vector<float> floats_of(const std::vector<std::string_view>& tokens, std::size_t from) {
  std::vector<float> values;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    // Tokens that aren't numbers are dropped rather than refused, so "0.5 0.5 0.5 # x" still gives
    // three values.
    if (const std::optional<float> v = float_of(tokens[i])) values.push_back(*v);
  }
  return values;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change; the bytes of other characters pass through as they are.
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The first `count` characters (code points) of a line dropped.
std::string_view without_characters(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t dropped = 0; dropped < count && i < s.size(); ++dropped) {
    // Steps over the first byte of a character, then over its continuation bytes (10xxxxxx).
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(i);
}

std::array<float, 3> domain_or(const std::vector<float>& values, std::array<float, 3> fallback) {
  if (values.size() != 3) return fallback;
  return {values[0], values[1], values[2]};
}

}  // namespace

std::string CubeLUTParseError::message() const {
  struct Text {
    std::string operator()(const MissingSize&) const { return "The .cube file has no LUT_3D_SIZE or LUT_1D_SIZE."; }
    std::string operator()(const EntryCount& e) const {
      return fmt::format("The .cube file should have {} entries but has {}.", e.expected, e.found);
    }
    // The 128 in this text repeats kLargestSize and has to change with it.
    std::string operator()(const TooLarge& e) const { return fmt::format("LUT size {} is larger than 128.", e.size); }
  };
  return std::visit(Text{}, value);
}

Result<CubeLUT, CubeLUTParseError> CubeLUT::parse(std::string_view text) {
  std::optional<std::int64_t> size_3d;
  std::optional<std::int64_t> size_1d;
  std::vector<float> domain_min{0, 0, 0};
  std::vector<float> domain_max{1, 1, 1};
  std::optional<std::string> title;
  std::vector<std::array<float, 3>> entries;

  std::size_t i = 0;
  // The end itself counts as a line start, so an empty text still makes one pass, over an empty
  // line.
  while (i <= text.size()) {
    std::size_t end = i;
    std::size_t separator = 0;
    while (end < text.size() && (separator = separator_at(text, end)) == 0) ++end;
    const std::string_view line = trim_whitespace_and_newlines(text.substr(i, end - i));
    // At the end of the text the extra 1 carries i past the size and ends the loop; adding a
    // separator of 0 would repeat it for ever.
    i = end + (end < text.size() ? separator : 1);
    // Empty lines must leave here, since tokens.front() below needs a token.
    if (line.empty() || line.front() == '#') continue;

    const std::vector<std::string_view> tokens = split_at_whitespace(line);
    const std::string keyword = upper(tokens.front());
    // A missing or unreadable number gives none and so clears an earlier size: "LUT_3D_SIZE 2"
    // followed by "LUT_3D_SIZE two" ends with no size.
    const auto size_of = [&] { return tokens.size() > 1 ? parse_decimal_i64(tokens[1], true) : std::nullopt; };
    if (keyword == "LUT_3D_SIZE") {
      size_3d = size_of();
    } else if (keyword == "LUT_1D_SIZE") {
      size_1d = size_of();
    } else if (keyword == "DOMAIN_MIN") {
      domain_min = floats_of(tokens, 1);
    } else if (keyword == "DOMAIN_MAX") {
      domain_max = floats_of(tokens, 1);
    } else if (keyword == "TITLE") {
      // Taken from the line rather than the tokens, to keep the spaces inside the title; 5 is the
      // length of the keyword.
      std::string_view t = trim_whitespace_and_newlines(without_characters(line, 5));
      while (!t.empty() && t.front() == '"') t.remove_prefix(1);
      while (!t.empty() && t.back() == '"') t.remove_suffix(1);
      title = std::string(t);
    } else if (const std::vector<float> values = floats_of(tokens, 0); values.size() == 3) {
      entries.push_back({values[0], values[1], values[2]});
    }
  }

  CubeLUT lut;
  lut.title = std::move(title);
  lut.domain_min = domain_or(domain_min, {0, 0, 0});
  lut.domain_max = domain_or(domain_max, {1, 1, 1});
  const std::uint64_t found = entries.size();

  // A three-dimensional size wins over a one-dimensional one, even when the rows would fit only
  // the latter.
  if (size_3d) {
    const std::int64_t n = *size_3d;
    // Checked before cubing, because a huge n would overflow; at 128 the cube is 2,097,152.
    if (n > kLargestSize) return unexpected(CubeLUTParseError{CubeLUTParseError::TooLarge{n}});
    // A negative size can't be met and shows as 0 expected entries.
    const std::uint64_t expected = n < 0 ? 0 : static_cast<std::uint64_t>(n * n * n);
    if (n < 0 || expected != found) {
      return unexpected(CubeLUTParseError{CubeLUTParseError::EntryCount{expected, found}});
    }
    lut.data.reserve(found * 4);
    for (const auto& e : entries) lut.data.insert(lut.data.end(), {e[0], e[1], e[2], 1.0f});
    lut.size = n;
    return lut;
  }
  if (!size_1d) return unexpected(CubeLUTParseError{CubeLUTParseError::MissingSize{}});

  const std::int64_t m = *size_1d;
  // Resampling reads two neighbouring entries, so a one-dimensional table needs at least two.
  if (m < 2 || static_cast<std::uint64_t>(m) != found) {
    const std::uint64_t expected = m < 2 ? 2 : static_cast<std::uint64_t>(m);
    return unexpected(CubeLUTParseError{CubeLUTParseError::EntryCount{expected, found}});
  }
  constexpr std::int64_t n = kResampledSize;
  const auto sample = [&](std::int64_t index, int channel) {
    // Index 0..32 is spread over entries 0..m-1. With m = 3, index 16 gives p = 16 / 32 * 2 = 1,
    // exactly the middle entry.
    const float p = static_cast<float>(index) / static_cast<float>(n - 1) * static_cast<float>(m - 1);
    // Held at m - 2 so that k + 1 stays a valid entry: with m = 3, index 32 gives p = 2, k = 1 and
    // f = 1, the last entry.
    const std::int64_t k = std::min(static_cast<std::int64_t>(p), m - 2);
    const float f = p - static_cast<float>(k);
    const auto ku = static_cast<std::size_t>(k);
    return entries[ku][channel] * (1 - f) + entries[ku + 1][channel] * f;
  };
  lut.data.reserve(static_cast<std::size_t>(n * n * n * 4));
  // Blue is the outermost loop and red the innermost, which gives the order that data promises.
  // Each channel depends on its own axis alone.
  for (std::int64_t b = 0; b < n; ++b) {
    for (std::int64_t g = 0; g < n; ++g) {
      for (std::int64_t r = 0; r < n; ++r) {
        lut.data.insert(lut.data.end(), {sample(r, 0), sample(g, 1), sample(b, 2), 1.0f});
      }
    }
  }
  lut.size = n;
  return lut;
}

// Copies the table once, so that the image can own what it reads after the caller's table is gone.
image::Image CubeLUT::apply(const CubeLUT& lut, const image::Image& picture) {
  return apply(std::make_shared<const CubeLUT>(lut), picture);
}

image::Image CubeLUT::apply(const std::shared_ptr<const CubeLUT>& table, const image::Image& picture) {
  const CubeLUT& lut = *table;
  image::Image input = picture;
  const bool unit_domain =
      lut.domain_min == std::array<float, 3>{0, 0, 0} && lut.domain_max == std::array<float, 3>{1, 1, 1};
  if (!unit_domain) {
    image::Filter::ColorMatrix matrix;
    std::array<double, 3> scale{};
    for (int c = 0; c < 3; ++c) {
      // The floor keeps an empty or reversed domain from dividing by zero or flipping the picture;
      // 0.5 to 0.5 gives a scale of a million.
      scale[c] = 1 / std::max(static_cast<double>(lut.domain_max[c]) - lut.domain_min[c], 0.000001);
    }
    matrix.red = {scale[0], 0, 0, 0};
    matrix.green = {0, scale[1], 0, 0};
    matrix.blue = {0, 0, scale[2], 0};
    // Together with the scale this is (v - min) * scale: for a domain of 0 to 2, an input of 0.5
    // becomes 0.25.
    matrix.offset = {-lut.domain_min[0] * scale[0], -lut.domain_min[1] * scale[1], -lut.domain_min[2] * scale[2], 0};
    input = input.filter(image::Filter{matrix});
  }
  // The size is a public field and may hold anything, so it is checked before it is narrowed to 32
  // bits.
  const std::uint32_t dimension = lut.size < 0 || lut.size > kLargestSize ? 0 : static_cast<std::uint32_t>(lut.size);
  // The pointer addresses the entries but shares ownership of the whole table, so the filter keeps
  // it alive without copying.
  return input.filter(
      image::Filter{image::Filter::ColorCube{dimension, std::shared_ptr<const std::vector<float>>(table, &lut.data)}});
}

}  // namespace corvelin

/*
 * Reads the text of a 3D colour table into floats, four to an entry, and draws a preview of what
 * it does to colours. CubeLUT::read cuts the file into runs of whole lines and feeds them to a
 * Reader, which gathers entries, size, domain and the first error. Its finish then decides between
 * an error and a look. The preview draws a chart of colours on the left and the same chart taken
 * through looked_up on the right, which needs its colours clamped to 0 to 1 first.
 */
#include "assets/files/cube_lut.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "assets/text/trimmed_by.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::looks {
namespace {

static_assert(std::endian::native == std::endian::little, "tables are kept as little-endian floats");

constexpr std::size_t kMostEntries = std::size_t{CubeLUT::kLargest} * CubeLUT::kLargest * CubeLUT::kLargest;
// A piece of text with no line break in it is no line of a look; past this it is not held any longer.
constexpr std::size_t kLongestLine = std::size_t{16} << 20;

bool horizontal_space(char32_t c) {
  return c == '\t' || c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// A 32-bit float written in decimal (an optional sign, "inf" and "nan" included); one beyond the float range is
// infinite, one too small for it is zero.
std::optional<float> number(std::string_view token) {
  // from_chars accepts a minus but no plus, so one plus is taken off. "+-5" and "++5" are left
  // whole and fail.
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be used up, so "1.5x" is no number.
  if (end != token.data() + token.size()) return std::nullopt;
  // from_chars gives the same error for too large and too small and leaves value untouched, so the
  // sign of the exponent decides: 1e-60 gives 0 and -1e60 gives minus infinity.
  if (error == std::errc::result_out_of_range) {
    const std::size_t e = token.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
    const bool negative = token[0] == '-';
    if (tiny) return negative ? -0.0f : 0.0f;
    return negative ? -HUGE_VALF : HUGE_VALF;
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

// The tokens are views into the line and last only as long as its text.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The reading state across lines; the first error ends the reading of lines.
class Reader {
 public:
  explicit Reader(std::string name) : name_(std::move(name)) {}

  // A run of whole lines.
  void lines(std::string_view text) {
    // Checked even after an error, because text that can't be read outranks other errors in
    // finish.
    if (!utf8::is_valid(text)) {
      not_text_ = true;
      return;
    }
    if (error_) return;
    std::size_t start = 0, i = 0;
    while (i < text.size() && !error_) {
      std::size_t next = i;
      const char32_t c = utf8::decode_next(text, next);
      if (is_line_break(c)) {
        line(text.substr(start, i - start));
        start = next;
      }
      i = next;
    }
    // The last line of a file may have no break after it.
    if (start < text.size() && !error_) line(text.substr(start));
  }

  void not_text() { not_text_ = true; }
  bool not_text_seen() const { return not_text_; }

  // Moves the entries into the look, so it can be called only once.
  Result<CubeLUT, AssetError> finish() {
    if (not_text_) return unexpected(AssetError::normalise(fmt::format("can't read {} as text", name_)));
    if (error_) return unexpected(*error_);
    if (const auto incomplete = completeness()) return unexpected(*incomplete);
    const bool identity_domain = min_ == std::array<float, 3>{0, 0, 0} && max_ == std::array<float, 3>{1, 1, 1};
    if (!identity_domain) {
      std::array<float, 3> span{};
      // The lower bound keeps an empty or reversed domain from dividing by zero or by a negative
      // number.
      for (std::size_t k = 0; k < 3; ++k) span[k] = std::max(max_[k] - min_[k], 0.0001f);
      for (std::size_t i = 0; i < entries_.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k) entries_[i + k] = (entries_[i + k] - min_[k]) / span[k];
    }
    CubeLUT look;
    look.size = static_cast<std::uint32_t>(size_);
    look.entries = std::move(entries_);
    return look;
  }

 private:
  std::size_t entry_count() const { return entries_.size() / 4; }

  std::optional<AssetError> completeness() const {
    const bool sized = size_ >= CubeLUT::kSmallest && size_ <= CubeLUT::kLargest;
    // The range is tested first, because the size can be as large as the file claims and its cube
    // would overflow. A size of 33 needs 35937 entries.
    if (sized && entry_count() == static_cast<std::size_t>(size_ * size_ * size_)) return std::nullopt;
    return AssetError::normalise(
        fmt::format("{} isn't a complete 3D LUT (size {}, {} entries)", name_, size_, entry_count()));
  }

  void line(std::string_view raw) {
    const std::string_view text = trimmed_by(raw, horizontal_space);
    if (text.empty() || text[0] == '#') return;
    const std::vector<std::string_view> parts = tokens(text);
    std::size_t first_end = 0;
    const char32_t first = utf8::decode_next(text, first_end);
    // The first character tells a row of the table from a keyword line.
    if (first == '-' || first == '.' || has_numeric_value(first)) {
      std::array<float, 3> values{};
      std::size_t count = 0;
      for (const std::string_view token : parts) {
        if (const auto v = number(token)) {
          if (count < 3) values[count] = *v;
          ++count;
        }
      }
      // Tokens that aren't numbers don't count, and a fourth number does: "0.1 0.2 0.3 x" is an
      // entry, while "0.1 0.2 0.3 0.4" is skipped whole.
      if (count != 3) return;
      // A table larger than the largest accepted one is refused before it can fill memory.
      if (entry_count() > kMostEntries) {
        // This is sure to give an error, since the count is already past the cube of the largest
        // accepted size.
        error_ = completeness();
        return;
      }
      // The fixed 1 fills the fourth channel; entry_count and finish rely on four floats to an
      // entry.
      entries_.insert(entries_.end(), {values[0], values[1], values[2], 1.0f});
      return;
    }
    if (parts.empty()) return;
    const std::string_view keyword = parts[0];
    std::vector<float> values;
    std::optional<std::string_view> not_number;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (const auto v = number(parts[i])) {
        values.push_back(*v);
      } else if (!not_number) {
        not_number = parts[i];
      }
    }
    if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
      // Without exactly three numbers the line is ignored and the domain stays as it was.
      if (values.size() != 3) return;
      auto& target = keyword == "DOMAIN_MIN" ? min_ : max_;
      std::copy(values.begin(), values.end(), target.begin());
    } else if (keyword == "LUT_3D_SIZE") {
      if (values.empty()) {
        // A size of 0 is below the smallest accepted, so finish refuses the file as incomplete.
        size_ = 0;
        return;
      }
      const double value = values.front();
      // Converting a double outside the int64 range is undefined, so the limit lies just below
      // 2^63, about 9.22e18.
      if (!std::isfinite(value) || std::abs(value) >= 9.2e18) {
        error_ = AssetError::normalise(fmt::format("{} has LUT_3D_SIZE {}, which isn't a number of points", name_,
                                                   not_number.value_or(std::string_view())));
        return;
      }
      size_ = static_cast<std::int64_t>(value);
    } else if (keyword == "LUT_1D_SIZE") {
      // Ends the reading of lines, and finish reports it ahead of the missing 3D size.
      error_ = AssetError::unsupported(fmt::format("{} is a 1D LUT; looks need 3D LUTs", name_));
    }
  }

  std::string name_;
  std::int64_t size_ = 0;
  std::vector<float> entries_;
  std::array<float, 3> min_{0, 0, 0}, max_{1, 1, 1};
  std::optional<AssetError> error_;
  bool not_text_ = false;
};

// The end of the last line break in the text, 0 when it holds none. The multi-byte breaks are found by their
// bytes, which in UTF-8 stand for nothing else.
std::size_t after_last_break(std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    const unsigned char c = static_cast<unsigned char>(text[i - 1]);
    // Line feed, vertical tab, form feed and carriage return.
    if (c >= 0x0A && c <= 0x0D) return i;
    if (c == 0x85 && i >= 2 && static_cast<unsigned char>(text[i - 2]) == 0xC2) return i;
    // A break whose bytes have only partly arrived isn't found yet and stays with the pending text
    // until the next piece.
    if ((c == 0xA8 || c == 0xA9) && i >= 3 && text.substr(i - 3, 2) == "\xE2\x80") return i;
  }
  return 0;
}

// std::clamp would let a NaN through, so it becomes 0 first; infinities end at 0 or 1.
float clamped(double v) { return static_cast<float>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0)); }

std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::lround(clamped(v) * 255.0)); }

// The look applied to one colour by trilinear interpolation between the eight surrounding lattice points.
std::array<double, 3> looked_up(const CubeLUTTable& table, const std::array<double, 3>& colour) {
  const std::uint32_t n = table.size();
  std::array<std::uint32_t, 3> low{}, high{};
  std::array<double, 3> fraction{};
  for (std::size_t k = 0; k < 3; ++k) {
    const double c = colour[k] * (n - 1);
    const double floor = std::floor(c);
    low[k] = std::min(static_cast<std::uint32_t>(floor), n - 1);
    high[k] = std::min(low[k] + 1, n - 1);
    fraction[k] = c - floor;
  }
  std::array<double, 3> out{};
  // Each bit of corner picks the low or high point on one axis, and the eight weights add up to 1.
  for (int corner = 0; corner < 8; ++corner) {
    const bool r = corner & 1, g = corner & 2, b = corner & 4;
    const double weight =
        (r ? fraction[0] : 1 - fraction[0]) * (g ? fraction[1] : 1 - fraction[1]) * (b ? fraction[2] : 1 - fraction[2]);
    // Not just a saving: an entry can be infinite, and zero times infinity would turn the sum into
    // a NaN.
    if (weight == 0) continue;
    for (std::uint32_t k = 0; k < 3; ++k)
      out[k] += weight * table.value(r ? high[0] : low[0], g ? high[1] : low[1], b ? high[2] : low[2], k);
  }
  return out;
}

std::array<double, 3> chart(std::uint32_t x, std::uint32_t y, std::uint32_t half, std::uint32_t band) {
  // The divisor is at least 1, so a chart one pixel wide doesn't divide by zero.
  const double t = static_cast<double>(x) / std::max<double>(half - 1.0, 1.0);
  // Rows below the band are a grey ramp. With a band of 0 every row returns here, before the
  // division by band.
  if (y >= band) return {t, t, t};
  // Brightness falls from 1 in the top row towards one half at the band's end.
  const double v = 1 - 0.5 * y / band;
  const double f = 6 * t - std::floor(6 * t);
  // The hue runs through six parts. At the right edge t is 1 and the part is 6, which wraps to 0,
  // so the chart ends on the red it began with.
  switch (static_cast<int>(std::floor(6 * t)) % 6) {
    case 0: return {v, v * f, 0};
    case 1: return {v * (1 - f), v, 0};
    case 2: return {0, v, v * f};
    case 3: return {0, v * (1 - f), v};
    case 4: return {v * f, 0, v};
    default: return {v, 0, v * (1 - f)};
  }
}

}  // namespace

std::span<const std::uint8_t> CubeLUT::bytes() const {
  // A view into entries, good only until they change or the look goes.
  return {reinterpret_cast<const std::uint8_t*>(entries.data()), entries.size() * sizeof(float)};
}

Result<CubeLUT, AssetError> CubeLUT::read(const std::filesystem::path& path) {
  Reader reader(last_path_component(project_folder::path_string(path)));
  std::string pending;
  const auto read = read_file_in_pieces(path, [&](std::string_view piece) {
    pending.append(piece);
    // Cutting only after a line break means that neither a line nor a multi-byte character is
    // split between two calls of lines.
    const std::size_t end = after_last_break(pending);
    if (end > 0) {
      reader.lines(std::string_view(pending).substr(0, end));
      pending.erase(0, end);
    } else if (pending.size() > kLongestLine) {
      reader.not_text();
    }
    return !reader.not_text_seen();
  });
  // A file that can't be opened or read gives the same error as one that isn't text.
  if (!read) reader.not_text();
  if (!reader.not_text_seen() && !pending.empty()) reader.lines(pending);
  return reader.finish();
}

RasterImage CubeLUT::preview(const CubeLUT& look, std::uint32_t width, std::uint32_t height) {
  // An odd width loses a column: 101 gives two halves of 50.
  const std::uint32_t half = width / 2;
  RasterImage image = RasterImage::filled(2 * half, height, 0xFFFFFF);
  const CubeLUTTable table = look.table();
  // A look whose entries don't fit its size isn't looked up, and the right half then repeats the
  // left.
  const bool usable = look.size >= 1 && look.entries.size() == std::size_t{look.size} * look.size * look.size * 4;
  // Widened before doubling, so a large height can't overflow.
  const std::uint32_t band = static_cast<std::uint32_t>(2 * std::uint64_t{height} / 3);
  const std::size_t stride = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.pixels.data() + y * stride;
    for (std::uint32_t x = 0; x < half; ++x) {
      std::array<double, 3> colour = chart(x, y, half, band);
      for (double& c : colour) c = clamped(c);
      const std::array<double, 3> after = usable ? looked_up(table, colour) : colour;
      for (std::size_t k = 0; k < 3; ++k) {
        row[x * 4 + k] = byte_of(colour[k]);
        row[(half + x) * 4 + k] = byte_of(after[k]);
      }
    }
    // A white line two pixels wide parts the halves. With no columns, half - 1 would wrap around.
    if (half > 0)
      for (const std::uint32_t x : {half - 1, half})
        for (std::size_t k = 0; k < 3; ++k) row[x * 4 + k] = 0xFF;
  }
  return image;
}

}  // namespace corvelin::looks

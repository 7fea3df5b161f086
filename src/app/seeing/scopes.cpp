#include "app/seeing/scopes.h"

#include <algorithm>
#include <cmath>

#include "core/hash/fnv1a.h"

namespace corvelin::app::seeing {
namespace {

constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

std::size_t whole_pixels(std::span<const std::uint8_t> picture) { return picture.size() / 4; }

// Keeps a trace as bright whatever the sample's size: 32,400 pixels over `cells` / `per` cells is unity.
float gain(std::size_t pixels, std::uint32_t scope_width, std::uint32_t scope_height, double per) {
  const double cells = static_cast<double>(scope_width) * static_cast<double>(scope_height);
  return static_cast<float>((32'400.0 / static_cast<double>(std::max<std::size_t>(pixels, 1))) * (cells / per));
}

// byte / 255 for every byte, looked up: the scopes read three of them per pixel.
const std::array<double, 256>& channels() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = static_cast<double>(b) / 255.0;
    return t;
  }();
  return table;
}

double channel(std::uint8_t byte) { return channels()[byte]; }

// The scope column (scale × c) / columns of pixel column c = 0, 1, … in turn, wrapping to 0 after the last
// column, without a division per pixel.
class Columns {
 public:
  Columns(std::uint64_t scale, std::uint64_t columns) : scale_(scale), columns_(columns) {}
  std::uint32_t x() const { return x_; }
  void next() {
    if (++column_ == columns_) {
      column_ = 0;
      rest_ = 0;
      x_ = 0;
      return;
    }
    rest_ += scale_;
    if (rest_ < columns_) return;
    if (scale_ <= columns_) {  // at most one step: no division
      rest_ -= columns_;
      ++x_;
      return;
    }
    const std::uint64_t whole = rest_ / columns_;
    x_ += static_cast<std::uint32_t>(whole);
    rest_ -= whole * columns_;
  }

 private:
  std::uint64_t scale_;
  std::uint64_t columns_;
  std::uint64_t column_ = 0;
  std::uint64_t rest_ = 0;
  std::uint32_t x_ = 0;
};

// The row of a level 0..1, bright at the top.
std::uint32_t level_row(double value, std::uint32_t scope_height) {
  // Never negative, so the cast floors (and costs no call).
  return static_cast<std::uint32_t>((1.0 - std::min(value, 1.0)) * static_cast<double>(scope_height - 1));
}

void add(std::array<float, 3>& cell, float r, float g, float b) {
  cell[0] += r;
  cell[1] += g;
  cell[2] += b;
}

inline std::pair<std::uint32_t, std::uint32_t> place_of(std::uint32_t scope_width, std::uint32_t scope_height, double red,
                                                        double green, double blue) {
  const double cb = -0.1146 * red - 0.3854 * green + 0.5 * blue;
  const double cr = 0.5 * red - 0.4542 * green - 0.0458 * blue;
  const double w = scope_width;
  const double h = scope_height;
  const auto place = [](double v, std::uint32_t size) -> std::uint32_t {
    if (!(v >= 1.0)) return 0;  // below the first cell's end, or NaN
    const double top = size > 0 ? static_cast<double>(size - 1) : 0.0;
    return static_cast<std::uint32_t>(std::min(v, top));  // positive: the cast floors
  };
  return {place(0.5 * w + cb * w * 1.6, scope_width), place(0.5 * h - cr * h * 1.6, scope_height)};
}

}  // namespace

void Piling::levels() {
  if (width == 0) return;
  for (const double share : {0.25, 0.5, 0.75}) {
    const auto row = static_cast<std::uint32_t>(std::floor(share * static_cast<double>(height)));
    if (row >= height) continue;
    for (std::uint32_t x = 0; x < width; ++x)
      for (float& c : at(x, row)) c = std::min(c, 1.0f) * 0.92f + 0.08f;
  }
}

ScopeImage Piling::plot() && {
  ScopeImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(cells.size() * 4);
  std::uint8_t* out = image.pixels.data();
  const float* sums = cells.data()->data();
  const auto byte = [](float c) {
    // Clamped into 0..1 first, so the cast truncates within 0..255.
    return static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f));
  };
  for (std::size_t i = 0; i < cells.size(); ++i, out += 4, sums += 3) {
    out[0] = byte(sums[2]);
    out[1] = byte(sums[1]);
    out[2] = byte(sums[0]);
    out[3] = 255;
  }
  return image;
}

std::pair<std::uint32_t, std::uint32_t> vector_place(std::uint32_t scope_width, std::uint32_t scope_height,
                                                     double red, double green, double blue) {
  return place_of(scope_width, scope_height, red, green, blue);
}

namespace scopes {

ScopeImage waveform(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                    std::uint32_t scope_height) {
  Piling piling(scope_width, scope_height);
  const std::size_t n = whole_pixels(picture);
  if (scope_width > 0 && scope_height > 0) {
    const float g = gain(n, scope_width, scope_height, 50'400.0);
    const float r_add = 0.09f * g;
    const float g_add = 0.11f * g;
    Columns columns(scope_width, std::max<std::uint32_t>(width, 1));
    for (std::size_t i = 0; i < n; ++i, columns.next()) {
      const std::uint8_t* p = &picture[i * 4];
      const double y = kRedWeight * channel(p[0]) + kGreenWeight * channel(p[1]) + kBlueWeight * channel(p[2]);
      add(piling.at(columns.x(), level_row(y, scope_height)), r_add, g_add, r_add);
    }
  }
  piling.levels();
  return std::move(piling).plot();
}

ScopeImage parade(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                  std::uint32_t scope_height) {
  Piling piling(scope_width, scope_height);
  const std::size_t n = whole_pixels(picture);
  if (scope_width > 0 && scope_height > 0) {
    const float g = gain(n, scope_width, scope_height, 50'400.0);
    const float m = 0.02f * g;
    const float o = 0.16f * g + 0.02f * g;
    const std::uint32_t third = scope_width / 3;
    const std::uint64_t inner = third >= 2 ? third - 2 : 0;
    std::array<std::uint32_t, 256> rows{};
    for (std::size_t b = 0; b < rows.size(); ++b) rows[b] = level_row(channel(static_cast<std::uint8_t>(b)), scope_height);
    Columns columns(inner, std::max<std::uint32_t>(width, 1));
    for (std::size_t i = 0; i < n; ++i, columns.next()) {
      const std::uint8_t* p = &picture[i * 4];
      const std::uint32_t x = columns.x();
      add(piling.at(x, rows[p[0]]), o, m, m);
      add(piling.at(third + x, rows[p[1]]), m, o, m);
      add(piling.at(2 * third + x, rows[p[2]]), m, m, o);
    }
  }
  piling.levels();
  return std::move(piling).plot();
}

ScopeImage vectorscope(std::span<const std::uint8_t> picture, std::uint32_t scope_width, std::uint32_t scope_height) {
  Piling piling(scope_width, scope_height);
  const std::size_t n = whole_pixels(picture);
  if (scope_width > 0 && scope_height > 0) {
    const float g = gain(n, scope_width, scope_height, 21'000.0);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &picture[i * 4];
      const double r = channel(p[0]);
      const double gr = channel(p[1]);
      const double b = channel(p[2]);
      const auto [x, y] = place_of(scope_width, scope_height, r, gr, b);
      // A grey base tinted by the pixel's own colour.
      add(piling.at(x, y), static_cast<float>(0.06 + 0.05 * r) * g, static_cast<float>(0.06 + 0.05 * gr) * g,
          static_cast<float>(0.06 + 0.05 * b) * g);
    }

    const double w = scope_width;
    const double h = scope_height;
    const double radius = 0.42 * w;
    for (std::uint32_t j = 0; j < scope_height; ++j)
      for (std::uint32_t i = 0; i < scope_width; ++i) {
        const double dx = i + 0.5 - w / 2;
        const double dy = j + 0.5 - h / 2;
        const double d = std::abs(std::sqrt(dx * dx + dy * dy) - radius);
        if (d >= 1) continue;
        const auto a = static_cast<float>(0.14 * (1 - d));
        for (float& c : piling.at(i, j)) c = std::min(c, 1.0f) * (1 - a) + a;
      }

    // The skin-tone line, at 123° counted counter-clockwise from +Cb with +Cr up: up and to the left.
    const auto points = static_cast<std::int64_t>(std::trunc(2 * radius));
    constexpr std::array<float, 3> kSkin = {0.5005f, 0.3465f, 0.242f};
    for (std::int64_t i = 0; i < points; ++i) {
      const double s = static_cast<double>(i) / 2;
      const double x = std::trunc(w / 2 - 0.5446390350150272 * s);
      const double y = std::trunc(h / 2 - 0.838670567945424 * s);
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      std::array<float, 3>& cell = piling.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      for (std::size_t k = 0; k < 3; ++k) cell[k] = std::min(cell[k], 1.0f) * 0.45f + kSkin[k];
    }
  }
  piling.levels();
  return std::move(piling).plot();
}

Scopes scopes(std::span<const std::uint8_t> picture, std::uint32_t width) {
  Scopes result;
  result.waveform = waveform(picture, width, kTraceWidth, kTraceHeight);
  result.parade = parade(picture, width, kTraceWidth, kTraceHeight);
  result.vectorscope = vectorscope(picture, kVectorSide, kVectorSide);

  const std::size_t n = whole_pixels(picture);
  double red = 0;
  double green = 0;
  double blue = 0;
  for (std::size_t i = 0; i < n; ++i) {
    red += channel(picture[i * 4]);
    green += channel(picture[i * 4 + 1]);
    blue += channel(picture[i * 4 + 2]);
  }
  const auto count = static_cast<double>(std::max<std::size_t>(n, 1));
  result.red = red / count;
  result.green = green / count;
  result.blue = blue / count;
  result.luma = kRedWeight * result.red + kGreenWeight * result.green + kBlueWeight * result.blue;

  Fnv1a64 hash;
  for (const std::uint8_t byte : picture) hash.add_byte(byte);
  result.fingerprint = hash.value();
  return result;
}

}  // namespace scopes
}  // namespace corvelin::app::seeing

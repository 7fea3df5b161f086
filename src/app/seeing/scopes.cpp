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

double channel(std::uint8_t byte) { return static_cast<double>(byte) / 255.0; }

// The row of a level 0..1, bright at the top.
std::uint32_t level_row(double value, std::uint32_t scope_height) {
  const double row = std::floor((1.0 - std::min(value, 1.0)) * static_cast<double>(scope_height - 1));
  return static_cast<std::uint32_t>(row);
}

void add(std::array<float, 3>& cell, float r, float g, float b) {
  cell[0] += r;
  cell[1] += g;
  cell[2] += b;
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
  std::size_t at = 0;
  const auto byte = [](float c) {
    return static_cast<std::uint8_t>(std::min(static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f), 255));
  };
  for (const std::array<float, 3>& cell : cells) {
    image.pixels[at++] = byte(cell[2]);
    image.pixels[at++] = byte(cell[1]);
    image.pixels[at++] = byte(cell[0]);
    image.pixels[at++] = 255;
  }
  return image;
}

std::pair<std::uint32_t, std::uint32_t> vector_place(std::uint32_t scope_width, std::uint32_t scope_height,
                                                     double red, double green, double blue) {
  const double cb = -0.1146 * red - 0.3854 * green + 0.5 * blue;
  const double cr = 0.5 * red - 0.4542 * green - 0.0458 * blue;
  const double w = scope_width;
  const double h = scope_height;
  const auto place = [](double v, std::uint32_t size) {
    const double top = size > 0 ? static_cast<double>(size - 1) : 0.0;
    return static_cast<std::uint32_t>(std::clamp(std::floor(v), 0.0, top));
  };
  return {place(0.5 * w + cb * w * 1.6, scope_width), place(0.5 * h - cr * h * 1.6, scope_height)};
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
    const std::uint64_t columns = std::max<std::uint32_t>(width, 1);
    std::uint64_t column = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &picture[i * 4];
      const double y = kRedWeight * channel(p[0]) + kGreenWeight * channel(p[1]) + kBlueWeight * channel(p[2]);
      const auto x = static_cast<std::uint32_t>(std::uint64_t{scope_width} * column / columns);
      add(piling.at(x, level_row(y, scope_height)), r_add, g_add, r_add);
      if (++column == columns) column = 0;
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
    const std::uint64_t columns = std::max<std::uint32_t>(width, 1);
    std::uint64_t column = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &picture[i * 4];
      const auto x = static_cast<std::uint32_t>(column * inner / columns);
      add(piling.at(x, level_row(channel(p[0]), scope_height)), o, m, m);
      add(piling.at(third + x, level_row(channel(p[1]), scope_height)), m, o, m);
      add(piling.at(2 * third + x, level_row(channel(p[2]), scope_height)), m, m, o);
      if (++column == columns) column = 0;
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
      const auto [x, y] = vector_place(scope_width, scope_height, r, gr, b);
      // A grey base tinted by the pixel's own colour.
      add(piling.at(x, y), static_cast<float>(0.06 + 0.05 * r) * g, static_cast<float>(0.06 + 0.05 * gr) * g,
          static_cast<float>(0.06 + 0.05 * b) * g);
    }

    const double w = scope_width;
    const double h = scope_height;
    const double radius = 0.42 * w;
    for (std::uint32_t j = 0; j < scope_height; ++j)
      for (std::uint32_t i = 0; i < scope_width; ++i) {
        const double d = std::abs(std::hypot(i + 0.5 - w / 2, j + 0.5 - h / 2) - radius);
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

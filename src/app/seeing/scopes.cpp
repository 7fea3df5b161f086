#include "app/seeing/scopes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/hash/fnv1a.h"

namespace corvelin::app::seeing {
namespace {

constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

using Levels = std::array<double, 256>;

std::size_t whole_pixels(std::span<const std::uint8_t> picture) { return picture.size() / 4; }

// Keeps a trace as bright whatever the sample's size: 32,400 pixels over `cells` / `per` cells is unity.
float gain(std::size_t pixels, std::uint32_t scope_width, std::uint32_t scope_height, double per) {
  const double cells = static_cast<double>(scope_width) * static_cast<double>(scope_height);
  return static_cast<float>((32'400.0 / static_cast<double>(std::max<std::size_t>(pixels, 1))) * (cells / per));
}

// byte / 255 for every byte, looked up: the scopes read three of them per pixel.
const Levels& channels() {
  static const Levels table = [] {
    Levels t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = static_cast<double>(b) / 255.0;
    return t;
  }();
  return table;
}

double channel(std::uint8_t byte) { return channels()[byte]; }

// `weight` × byte / 255 for every byte: the same product the arithmetic would form, looked up.
Levels weighted(double weight) {
  Levels t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = weight * channels()[b];
  return t;
}

// The luma weights and the BT.709 chroma weights times every channel level.
struct Weighted {
  Levels luma_red = weighted(kRedWeight);
  Levels luma_green = weighted(kGreenWeight);
  Levels luma_blue = weighted(kBlueWeight);
  Levels cb_red = weighted(-0.1146);
  Levels cb_green = weighted(0.3854);
  Levels half = weighted(0.5);  // blue's share of Cb, red's of Cr
  Levels cr_green = weighted(0.4542);
  Levels cr_blue = weighted(0.0458);
};

const Weighted& weights() {
  static const Weighted table;
  return table;
}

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

// The scope column of each picture column that holds a pixel, for `pixels` in rows of `width`.
std::vector<std::uint32_t> scope_columns(std::uint64_t scale, std::uint32_t width, std::size_t pixels) {
  const std::uint32_t row = std::max<std::uint32_t>(width, 1);
  std::vector<std::uint32_t> places(std::min<std::size_t>(row, pixels));
  Columns columns(scale, row);
  for (std::uint32_t& x : places) {
    x = columns.x();
    columns.next();
  }
  return places;
}

// Calls `visit(pixel, column)` for every whole pixel in order, rows of `width` (0 counts as 1).
template <typename Visit>
void each_pixel(std::span<const std::uint8_t> picture, std::uint32_t width, Visit&& visit) {
  const std::size_t n = whole_pixels(picture);
  const std::size_t row = std::max<std::uint32_t>(width, 1);
  const std::uint8_t* p = picture.data();
  for (std::size_t start = 0; start < n; start += row) {
    const std::size_t columns = std::min(row, n - start);
    for (std::size_t c = 0; c < columns; ++c, p += 4) visit(p, c);
  }
}

// Calls `visit(pixels, column, count)` for runs of at most `most` whole pixels in order, each within one row of
// `width` (0 counts as 1) and starting at `column`.
template <typename Visit>
void each_run(std::span<const std::uint8_t> picture, std::uint32_t width, std::size_t most, Visit&& visit) {
  const std::size_t n = whole_pixels(picture);
  const std::size_t row = std::max<std::uint32_t>(width, 1);
  const std::uint8_t* p = picture.data();
  for (std::size_t start = 0; start < n; start += row) {
    const std::size_t columns = std::min(row, n - start);
    for (std::size_t c = 0; c < columns; c += most) {
      const std::size_t count = std::min(most, columns - c);
      visit(p, c, count);
      p += 4 * count;
    }
  }
}

// The row of a level 0..1, bright at the top.
std::uint32_t level_row(double value, std::uint32_t scope_height) {
  // Never negative, so the cast floors (and costs no call).
  return static_cast<std::uint32_t>((1.0 - std::min(value, 1.0)) * static_cast<double>(scope_height - 1));
}

// How many times the faint level lines at 25 %, 50 % and 75 % pass over each row: a short scope puts more than
// one on a row.
std::vector<std::uint8_t> level_passes(std::uint32_t height) {
  std::vector<std::uint8_t> passes(height);
  for (const double share : {0.25, 0.5, 0.75}) {
    const auto row = static_cast<std::uint32_t>(std::floor(share * static_cast<double>(height)));
    if (row < height) ++passes[row];
  }
  return passes;
}

float level_blend(float c) { return std::min(c, 1.0f) * 0.92f + 0.08f; }

// The byte of a level, 0..1 clamped: truncated first and clamped in integers, without a branch, as whether a
// cell has saturated is no better than a guess. Sums stay far inside the cast's range.
std::uint8_t plot_byte(float c) {
  return static_cast<std::uint8_t>(
      std::clamp(static_cast<std::int64_t>(c * 255.0f), std::int64_t{0}, std::int64_t{255}));
}

void pile(std::array<float, 3>& cell, float r, float g, float b) {
  cell[0] += r;
  cell[1] += g;
  cell[2] += b;
}

std::uint32_t chroma_place(double v, std::uint32_t size) {
  if (!(v >= 1.0)) return 0;  // below the first cell's end, or NaN
  const double top = size > 0 ? static_cast<double>(size - 1) : 0.0;
  return static_cast<std::uint32_t>(std::min(v, top));  // positive: the cast floors
}

std::pair<std::uint32_t, std::uint32_t> chroma_cell(std::uint32_t scope_width, std::uint32_t scope_height, double cb,
                                                    double cr) {
  const double w = scope_width;
  const double h = scope_height;
  return {chroma_place(0.5 * w + cb * w * 1.6, scope_width), chroma_place(0.5 * h - cr * h * 1.6, scope_height)};
}

using Colour = std::array<std::uint8_t, 4>;

// The plotted colours of a trace whose every pixel adds one of a few fixed amounts to its cell, the one of the
// cell's column. A cell's sum then depends only on how many pixels landed on it, so the trace counts them, and
// the sums (added one by one in float, as pixel after pixel would) are formed once for every count it can plot.
class Shades {
 public:
  // No cell holds more than `most` pixels.
  Shades(std::span<const std::array<float, 3>> amounts, std::size_t most) : kinds_(amounts.size()) {
    // The sums of 0, 1, 2, … pixels of every kind, up to where they are all at least 1 and so plot alike.
    std::vector<std::array<float, 3>> running(kinds_, {0.0f, 0.0f, 0.0f});
    std::vector<std::array<float, 3>> sums = running;
    const auto saturated = [&] {
      return std::all_of(running.begin(), running.end(),
                         [](const std::array<float, 3>& s) { return s[0] >= 1.0f && s[1] >= 1.0f && s[2] >= 1.0f; });
    };
    for (std::size_t k = 1; k <= most && !saturated(); ++k)
      for (std::size_t kind = 0; kind < kinds_; ++kind) {
        for (std::size_t c = 0; c < 3; ++c) running[kind][c] += amounts[kind][c];
        sums.push_back(running[kind]);
      }
    last_ = kinds_ > 0 ? sums.size() / kinds_ - 1 : 0;
    per_passes_ = sums.size();

    // Their plotted colours under 0 to 3 level lines, by passes, count and kind.
    colours_.resize(4 * sums.size());
    for (std::size_t passes = 0; passes < 4; ++passes)
      for (std::size_t i = 0; i < sums.size(); ++i) {
        std::array<float, 3> s = sums[i];
        for (float& c : s)
          for (std::size_t p = 0; p < passes; ++p) c = level_blend(c);
        colours_[passes * sums.size() + i] = {plot_byte(s[2]), plot_byte(s[1]), plot_byte(s[0]), 255};
      }
  }

  // Counts from here on plot alike.
  std::size_t last() const { return last_; }
  std::size_t kinds() const { return kinds_; }

  // The colour of `count` pixels of `kind` under `passes` level lines.
  const Colour& colour(std::size_t passes, std::size_t count, std::size_t kind) const {
    return colours_[passes * per_passes_ + std::min(count, last_) * kinds_ + kind];
  }

 private:
  std::size_t kinds_;
  std::size_t last_ = 0;
  std::size_t per_passes_ = 0;
  std::vector<Colour> colours_;
};

// Pixel counts of one cell, each its own type so that a trace is built for one of them.
enum class NarrowCount : std::uint16_t {};  // for traces where no cell can get more pixels than it holds
enum class WideCount : std::uint32_t {};    // saturating: past `Shades::last` every count plots alike

// At most how many of `pixels` in rows of `width` land on one cell of a trace with scope_columns(scale, …).
std::uint64_t most_on_a_cell(std::uint64_t scale, std::uint32_t width, std::size_t pixels) {
  const std::uint64_t row = std::max<std::uint32_t>(width, 1);
  const std::uint64_t per_column = scale == 0 ? row : (row + scale - 1) / scale;
  return per_column * ((pixels + row - 1) / row);
}

// Calls `visit` with the count type for traces with at most `most` pixels on a cell.
template <typename Visit>
auto with_counts(std::uint64_t most, Visit&& visit) {
  if (most <= std::numeric_limits<std::uint16_t>::max()) return visit(NarrowCount{});
  return visit(WideCount{});
}

// Scratch kept by each thread between calls, so that a call touches no fresh pages for it.
template <typename Count>
std::vector<Count>& kept_counts(std::size_t which) {
  thread_local std::array<std::vector<Count>, 2> kept;
  return kept[which];
}

// The pixels on each cell of a trace.
template <typename Count>
class Tally {
 public:
  Tally(std::vector<Count>& counts, std::uint32_t width, std::uint32_t height)
      : counts_(counts), width_(width), height_(height) {
    counts_.resize(std::size_t{width} * height);
    std::memset(counts_.data(), 0, counts_.size() * sizeof(Count));
  }

  void add(std::size_t cell) {
    using Number = std::underlying_type_t<Count>;
    const auto count = static_cast<Number>(counts_[cell]);
    if constexpr (std::is_same_v<Count, NarrowCount>)
      counts_[cell] = static_cast<Count>(count + 1);
    else
      counts_[cell] = static_cast<Count>(count + (count != std::numeric_limits<Number>::max()));
  }

  // `kinds[x]` is the kind of the pixels on column x.
  ScopeImage plot(const Shades& shades, std::span<const std::uint8_t> kinds) const {
    ScopeImage image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(counts_.size() * 4);
    // Every count's colour by level passes and kind, so that a cell's colour is one look-up.
    const std::size_t top = shades.last();
    const std::size_t per_kind = top + 1;
    std::vector<Colour> colours(4 * shades.kinds() * per_kind);
    for (std::size_t passes = 0; passes < 4; ++passes)
      for (std::size_t kind = 0; kind < shades.kinds(); ++kind)
        for (std::size_t count = 0; count <= top; ++count)
          colours[(passes * shades.kinds() + kind) * per_kind + count] = shades.colour(passes, count, kind);
    // The columns where each run of one kind ends.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> runs;
    for (std::uint32_t x = 0; x < width_; ++x)
      if (x + 1 == width_ || kinds[x + 1] != kinds[x]) runs.emplace_back(x + 1, kinds[x]);

    const std::vector<std::uint8_t> passes = level_passes(height_);
    const Count* count = counts_.data();
    std::uint8_t* out = image.pixels.data();
    for (std::uint32_t y = 0; y < height_; ++y) {
      std::uint32_t x = 0;
      for (const auto& [end, kind] : runs) {
        const Colour* shade = colours.data() + (passes[y] * shades.kinds() + kind) * per_kind;
        for (; x < end; ++x, ++count, out += 4)
          std::memcpy(out, shade[std::min<std::size_t>(static_cast<std::size_t>(*count), top)].data(), 4);
      }
    }
    return image;
  }

 private:
  std::vector<Count>& counts_;
  std::uint32_t width_;
  std::uint32_t height_;
};

std::array<float, 3> waveform_amount(std::size_t pixels, std::uint32_t scope_width, std::uint32_t scope_height) {
  const float g = gain(pixels, scope_width, scope_height, 50'400.0);
  return {0.09f * g, 0.11f * g, 0.09f * g};
}

std::array<std::array<float, 3>, 3> parade_amounts(std::size_t pixels, std::uint32_t scope_width,
                                                   std::uint32_t scope_height) {
  const float g = gain(pixels, scope_width, scope_height, 50'400.0);
  const float m = 0.02f * g;
  const float o = 0.16f * g + 0.02f * g;
  return {{{o, m, m}, {m, o, m}, {m, m, o}}};
}

// The luma waveform: each pixel lights the cell of its column and luma.
template <typename Count>
class WaveformTrace {
 public:
  // The scope is not empty.
  WaveformTrace(std::size_t pixels, std::uint32_t width, std::uint32_t scope_width, std::uint32_t scope_height)
      : tally_(kept_counts<Count>(0), scope_width, scope_height),
        places_(scope_columns(scope_width, width, pixels)),
        width_(scope_width),
        height_(scope_height) {}

  // The cell a pixel lights.
  std::uint32_t cell(const std::uint8_t* pixel, std::size_t column) const {
    const double y = weights_.luma_red[pixel[0]] + weights_.luma_green[pixel[1]] + weights_.luma_blue[pixel[2]];
    return level_row(y, height_) * width_ + places_[column];
  }
  void light(std::uint32_t cell) { tally_.add(cell); }
  void add(const std::uint8_t* pixel, std::size_t column) { light(cell(pixel, column)); }

  ScopeImage plot(const Shades& shades) const {
    const std::vector<std::uint8_t> kinds(width_, 0);
    return tally_.plot(shades, kinds);
  }

 private:
  const Weighted& weights_ = weights();
  Tally<Count> tally_;
  std::vector<std::uint32_t> places_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// The columns of each of the parade's channels: a third of the scope less a two-column gap.
std::uint32_t parade_scale(std::uint32_t scope_width) { return scope_width / 3 >= 2 ? scope_width / 3 - 2 : 0; }

// The RGB parade: red, green and blue levels side by side, each a third of the scope less a two-column gap.
template <typename Count>
class ParadeTrace {
 public:
  // The scope is at least 3 columns wide, so each channel has its own.
  ParadeTrace(std::size_t pixels, std::uint32_t width, std::uint32_t scope_width, std::uint32_t scope_height)
      : tally_(kept_counts<Count>(1), scope_width, scope_height),
        third_(scope_width / 3),
        places_(scope_columns(parade_scale(scope_width), width, pixels)),
        width_(scope_width) {
    for (std::size_t b = 0; b < rows_.size(); ++b)
      rows_[b] = std::size_t{level_row(channel(static_cast<std::uint8_t>(b)), scope_height)} * scope_width;
  }

  void add(const std::uint8_t* pixel, std::size_t column) {
    const std::size_t x = places_[column];
    tally_.add(rows_[pixel[0]] + x);
    tally_.add(rows_[pixel[1]] + third_ + x);
    tally_.add(rows_[pixel[2]] + 2 * third_ + x);
  }

  ScopeImage plot(const Shades& shades) const {
    std::vector<std::uint8_t> kinds(width_);
    for (std::uint32_t x = 0; x < width_; ++x)
      kinds[x] = static_cast<std::uint8_t>(std::min<std::size_t>(x / third_, 2));
    return tally_.plot(shades, kinds);
  }

 private:
  Tally<Count> tally_;
  std::size_t third_;
  std::vector<std::uint32_t> places_;
  std::array<std::size_t, 256> rows_{};
  std::uint32_t width_;
};

// A parade too narrow to part the channels: they share column 0, so their sums mix and are added as they come.
ScopeImage narrow_parade(std::span<const std::uint8_t> picture, std::uint32_t scope_width, std::uint32_t scope_height) {
  Piling piling(scope_width, scope_height);
  const std::size_t n = whole_pixels(picture);
  if (scope_width > 0 && scope_height > 0) {
    const float g = gain(n, scope_width, scope_height, 50'400.0);
    const float m = 0.02f * g;
    const float o = 0.16f * g + 0.02f * g;
    const std::uint32_t third = scope_width / 3;
    std::array<std::uint32_t, 256> rows{};
    for (std::size_t b = 0; b < rows.size(); ++b)
      rows[b] = level_row(channel(static_cast<std::uint8_t>(b)), scope_height);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = &picture[i * 4];
      pile(piling.at(0, rows[p[0]]), o, m, m);
      pile(piling.at(third, rows[p[1]]), m, o, m);
      pile(piling.at(2 * third, rows[p[2]]), m, m, o);
    }
  }
  piling.levels();
  return std::move(piling).plot();
}

// The ring's cells and their blends, which depend only on the scope's size.
struct RingCell {
  std::size_t cell;
  float blend;
};

std::vector<RingCell> ring_cells(std::uint32_t scope_width, std::uint32_t scope_height) {
  std::vector<RingCell> ring;
  const double w = scope_width;
  const double h = scope_height;
  const double radius = 0.42 * w;
  for (std::uint32_t j = 0; j < scope_height; ++j)
    for (std::uint32_t i = 0; i < scope_width; ++i) {
      const double dx = i + 0.5 - w / 2;
      const double dy = j + 0.5 - h / 2;
      const double d = std::abs(std::sqrt(dx * dx + dy * dy) - radius);
      if (d < 1) ring.push_back({std::size_t{j} * scope_width + i, static_cast<float>(0.14 * (1 - d))});
    }
  return ring;
}

// The vectorscope's sums, kept by each thread between calls and cleared for each.
Piling& kept_piling(std::uint32_t width, std::uint32_t height) {
  thread_local Piling kept(0, 0);
  kept.width = width;
  kept.height = height;
  kept.cells.assign(std::size_t{width} * height, {0.0f, 0.0f, 0.0f});
  return kept;
}

// The vectorscope: each pixel lights the cell of its chroma, tinted by its own colour.
class VectorTrace {
 public:
  // The scope is not empty.
  VectorTrace(std::size_t pixels, std::uint32_t scope_width, std::uint32_t scope_height)
      : piling_(kept_piling(scope_width, scope_height)),
        half_width_(0.5 * scope_width),
        half_height_(0.5 * scope_height),
        scope_width_(scope_width),
        scope_height_(scope_height),
        scope_width_u_(scope_width),
        right_(scope_width - 1),
        bottom_(scope_height - 1) {
    const float g = gain(pixels, scope_width, scope_height, 21'000.0);
    // A grey base tinted by the pixel's own colour.
    for (std::size_t b = 0; b < tint_.size(); ++b) tint_[b] = static_cast<float>(0.06 + 0.05 * channels()[b]) * g;
  }

  // The cell a pixel lights.
  std::uint32_t cell(const std::uint8_t* pixel) const {
    const Weighted& w = weights_;
    const double cb = w.cb_red[pixel[0]] - w.cb_green[pixel[1]] + w.half[pixel[2]];
    const double cr = w.half[pixel[0]] - w.cr_green[pixel[1]] - w.cr_blue[pixel[2]];
    const std::uint32_t x = place(half_width_ + cb * scope_width_ * 1.6, right_);
    const std::uint32_t y = place(half_height_ - cr * scope_height_ * 1.6, bottom_);
    return y * scope_width_u_ + x;
  }
  void light(std::uint32_t cell, const std::uint8_t* pixel) {
    pile(piling_.cells[cell], tint_[pixel[0]], tint_[pixel[1]], tint_[pixel[2]]);
  }
  void add(const std::uint8_t* pixel) { light(cell(pixel), pixel); }

  ScopeImage plot() {
    draw_ring();
    draw_skin_line();
    piling_.levels();
    return piling_.plot();
  }

 private:
  // chroma_place with the top cell worked out once.
  // Clamped in integers, without a branch: a colourful picture's chroma falls off either edge too often to
  // guess. The cast truncates towards zero, which puts all of (-1, 1) on the first cell, as the clamp would; the
  // chroma keeps v within a few scope widths.
  static std::uint32_t place(double v, std::int64_t top) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<std::int64_t>(v), std::int64_t{0}, top));
  }

  void draw_ring() {
    const auto blend = [&](const std::vector<RingCell>& ring) {
      for (const RingCell& r : ring)
        for (float& c : piling_.cells[r.cell]) c = std::min(c, 1.0f) * (1 - r.blend) + r.blend;
    };
    if (piling_.width == scopes::kVectorSide && piling_.height == scopes::kVectorSide) {
      static const std::vector<RingCell> usual = ring_cells(scopes::kVectorSide, scopes::kVectorSide);
      blend(usual);
    } else {
      blend(ring_cells(piling_.width, piling_.height));
    }
  }

  // The skin-tone line, at 123° counted counter-clockwise from +Cb with +Cr up: up and to the left.
  void draw_skin_line() {
    const double w = piling_.width;
    const double h = piling_.height;
    const double radius = 0.42 * w;
    const auto points = static_cast<std::int64_t>(std::trunc(2 * radius));
    constexpr std::array<float, 3> kSkin = {0.5005f, 0.3465f, 0.242f};
    for (std::int64_t i = 0; i < points; ++i) {
      const double s = static_cast<double>(i) / 2;
      const double x = std::trunc(w / 2 - 0.5446390350150272 * s);
      const double y = std::trunc(h / 2 - 0.838670567945424 * s);
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      std::array<float, 3>& cell = piling_.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      for (std::size_t k = 0; k < 3; ++k) cell[k] = std::min(cell[k], 1.0f) * 0.45f + kSkin[k];
    }
  }

  const Weighted& weights_ = weights();
  Piling& piling_;
  std::array<float, 256> tint_{};
  double half_width_;
  double half_height_;
  double scope_width_;
  double scope_height_;
  std::uint32_t scope_width_u_;
  std::int64_t right_;
  std::int64_t bottom_;
};

}  // namespace

void Piling::levels() {
  if (width == 0) return;
  const std::vector<std::uint8_t> passes = level_passes(height);
  for (std::uint32_t row = 0; row < height; ++row)
    for (std::uint8_t pass = 0; pass < passes[row]; ++pass)
      for (std::uint32_t x = 0; x < width; ++x)
        for (float& c : at(x, row)) c = level_blend(c);
}

ScopeImage Piling::plot() const {
  ScopeImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(cells.size() * 4);
  std::uint8_t* out = image.pixels.data();
  for (const std::array<float, 3>& sums : cells) {
    const Colour colour = {plot_byte(sums[2]), plot_byte(sums[1]), plot_byte(sums[0]), 255};
    std::memcpy(out, colour.data(), 4);
    out += 4;
  }
  return image;
}

std::pair<std::uint32_t, std::uint32_t> vector_place(std::uint32_t scope_width, std::uint32_t scope_height, double red,
                                                     double green, double blue) {
  const double cb = -0.1146 * red - 0.3854 * green + 0.5 * blue;
  const double cr = 0.5 * red - 0.4542 * green - 0.0458 * blue;
  return chroma_cell(scope_width, scope_height, cb, cr);
}

namespace scopes {

ScopeImage waveform(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                    std::uint32_t scope_height) {
  if (scope_width == 0 || scope_height == 0) return {{}, scope_width, scope_height};
  const std::size_t n = whole_pixels(picture);
  const std::array<float, 3> amount = waveform_amount(n, scope_width, scope_height);
  const Shades shades({&amount, 1}, n);
  return with_counts(most_on_a_cell(scope_width, width, n), [&](auto zero) {
    WaveformTrace<decltype(zero)> trace(n, width, scope_width, scope_height);
    each_pixel(picture, width, [&](const std::uint8_t* p, std::size_t column) { trace.add(p, column); });
    return trace.plot(shades);
  });
}

ScopeImage parade(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                  std::uint32_t scope_height) {
  if (scope_width < 3 || scope_height == 0) return narrow_parade(picture, scope_width, scope_height);
  const std::size_t n = whole_pixels(picture);
  const auto amounts = parade_amounts(n, scope_width, scope_height);
  const Shades shades(amounts, n);
  return with_counts(most_on_a_cell(parade_scale(scope_width), width, n), [&](auto zero) {
    ParadeTrace<decltype(zero)> trace(n, width, scope_width, scope_height);
    each_pixel(picture, width, [&](const std::uint8_t* p, std::size_t column) { trace.add(p, column); });
    return trace.plot(shades);
  });
}

ScopeImage vectorscope(std::span<const std::uint8_t> picture, std::uint32_t scope_width, std::uint32_t scope_height) {
  if (scope_width == 0 || scope_height == 0) {
    Piling empty(scope_width, scope_height);
    empty.levels();
    return empty.plot();
  }
  VectorTrace trace(whole_pixels(picture), scope_width, scope_height);
  for (std::size_t i = 0; i < whole_pixels(picture); ++i) trace.add(&picture[i * 4]);
  return trace.plot();
}

Scopes scopes(std::span<const std::uint8_t> picture, std::uint32_t width) {
  static_assert(kTraceWidth >= 3 && kTraceHeight > 0 && kVectorSide > 0);
  const std::size_t n = whole_pixels(picture);
  const std::array<float, 3> waveform_shade = waveform_amount(n, kTraceWidth, kTraceHeight);
  const Shades waveform_shades({&waveform_shade, 1}, n);
  const Shades parade_shades(parade_amounts(n, kTraceWidth, kTraceHeight), n);
  const std::uint64_t most =
      std::max(most_on_a_cell(kTraceWidth, width, n), most_on_a_cell(parade_scale(kTraceWidth), width, n));
  return with_counts(most, [&](auto zero) {
    using Count = decltype(zero);
    // One pass over the picture feeds every scope, the means and the fingerprint.
    WaveformTrace<Count> waveform(n, width, kTraceWidth, kTraceHeight);
    ParadeTrace<Count> parade(n, width, kTraceWidth, kTraceHeight);
    VectorTrace vectors(n, kVectorSide, kVectorSide);
    const Levels& level = channels();
    double red = 0;
    double green = 0;
    double blue = 0;
    Fnv1a64 hash;
    // A run of pixels at a time: their cells first, whose arithmetic hides the fingerprint's chain of
    // multiplies, then the cells lit scope by scope with every address at hand.
    constexpr std::size_t kRun = 256;
    std::array<std::uint32_t, kRun> waveform_cells;
    std::array<std::uint32_t, kRun> vector_cells;
    each_run(picture, width, kRun, [&](const std::uint8_t* run, std::size_t column, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = run + 4 * i;
        waveform_cells[i] = waveform.cell(p, column + i);
        vector_cells[i] = vectors.cell(p);
        red += level[p[0]];
        green += level[p[1]];
        blue += level[p[2]];
        hash.add_byte(p[0]);
        hash.add_byte(p[1]);
        hash.add_byte(p[2]);
        hash.add_byte(p[3]);
      }
      for (std::size_t i = 0; i < count; ++i) waveform.light(waveform_cells[i]);
      for (std::size_t i = 0; i < count; ++i) parade.add(run + 4 * i, column + i);
      for (std::size_t i = 0; i < count; ++i) vectors.light(vector_cells[i], run + 4 * i);
    });
    for (std::size_t i = n * 4; i < picture.size(); ++i) hash.add_byte(picture[i]);

    Scopes result;
    result.waveform = waveform.plot(waveform_shades);
    result.parade = parade.plot(parade_shades);
    result.vectorscope = vectors.plot();
    const auto count = static_cast<double>(std::max<std::size_t>(n, 1));
    result.red = red / count;
    result.green = green / count;
    result.blue = blue / count;
    result.luma = kRedWeight * result.red + kGreenWeight * result.green + kBlueWeight * result.blue;
    result.fingerprint = hash.value();
    return result;
  });
}

}  // namespace scopes
}  // namespace corvelin::app::seeing

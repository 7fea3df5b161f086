#include "ui/paint/quad.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/paint/blend.h"
#include "ui/paint/dashed_border.h"

namespace corvelin::ui {
namespace {

// Coordinates are kept within this many pixels of the origin: beyond it nothing is on any target, and
// the conversions to whole pixels stay defined.
constexpr float kCoordinateLimit = 16'777'216.0f;

float limited(float v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

float positive_or_zero(float v) { return v > 0 ? std::min(v, kCoordinateLimit) : 0; }  // NaN gives 0

// How much of a pixel whose centre is `distance` outside an edge lies inside it.
float edge_coverage(float distance) { return blend::saturate(0.5f - distance); }

// An absent border counts as -0.5 so its side gets no anti-aliasing fringe.
float effective(float width) { return width == 0 ? -0.5f : width; }

// How a pixel of a quad comes out, seen from the corner of its quarter of the box: `qx` and `qy` are
// how far its centre lies past the two edges meeting there (negative inside), `r` is the corner's
// radius and `bx`, `by` the borders of the side and of the end (absent ones as -0.5).
struct Factors {
  float mix = 0;    // how far the colour goes from the fill towards the border laid over the fill
  float cover = 1;  // how much of the pixel the shape covers
};

Factors factors(float qx, float qy, float r, float bx, float by) {
  const float cx = qx + r;
  const float cy = qy + r;
  const bool near_corner = cx >= 0 && cy >= 0;
  const float sx = qx + bx;
  const float sy = qy + by;
  if (sx < -0.5f && sy < -0.5f && !near_corner) return {};

  float outer = 0;
  if (r == 0) {
    outer = std::max(qx, qy);
  } else {
    const float ox = std::max(cx, 0.0f);
    const float oy = std::max(cy, 0.0f);
    outer = std::sqrt(ox * ox + oy * oy) + std::min(0.0f, std::max(cx, cy)) - r;
  }
  // Positive inside the border's inner edge.
  float inner = 0;
  if (cx <= 0 || cy <= 0) {
    inner = -std::max(sx, sy);
  } else if (sx > 0 || sy > 0) {
    inner = -1;
  } else if (bx == by) {
    inner = -(outer + bx);
  } else {
    // The inner edge of a corner whose two borders differ is a quarter ellipse.
    const float rx = std::max(0.0f, r - bx);
    const float ry = std::max(0.0f, r - by);
    if (rx > 0 && ry > 0) {
      const float ex = cx / rx;
      const float ey = cy / ry;
      inner = (std::sqrt(ex * ex + ey * ey) - 1) * (rx + ry) * -0.5f;
    } else {
      inner = -std::max(sx, sy);
    }
  }
  return {std::max(inner, outer) < 0.5f ? blend::saturate(0.5f - inner) : 0.0f, edge_coverage(outer)};
}

Rgba premultiply(const Rgba& c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// The border laid over the fill, both straight colours.
Rgba border_over(const Rgba& border, const Rgba& fill) {
  const float alpha = border.a + fill.a * (1 - border.a);
  if (!(alpha > 0)) return {};
  const float keep = fill.a * (1 - border.a);
  return {(border.r * border.a + fill.r * keep) / alpha, (border.g * border.a + fill.g * keep) / alpha,
          (border.b * border.a + fill.b * keep) / alpha, alpha};
}

// Where each pixel lies relative to the corner of its quarter of the box.
struct Quarters {
  explicit Quarters(const QuadShape& shape)
      : shape(shape),
        centre_x((shape.left + shape.right) / 2),
        centre_y((shape.top + shape.bottom) / 2),
        top(effective(shape.borders.top)),
        right(effective(shape.borders.right)),
        bottom(effective(shape.borders.bottom)),
        left(effective(shape.borders.left)) {}

  const QuadShape& shape;
  float centre_x;
  float centre_y;
  float top;
  float right;
  float bottom;
  float left;
};

// Every pixel worked out in floats, as the rules have it: for dashed borders and for fills that change
// along a row.
class PixelShader {
 public:
  PixelShader(const QuadShape& shape, const Rgba& border, const DashedBorder* dashes)
      : q_(shape), border_(border), dashes_(dashes) {}

  // The premultiplied colour of the pixel centred at (x, y), where the fill is `fill`.
  Rgba shade(float x, float y, const Rgba& fill) const {
    const float vx = x - q_.centre_x;
    const float vy = y - q_.centre_y;
    const bool left = vx < 0;
    const bool up = vy < 0;
    const Corners<float>& radii = q_.shape.radii;
    const Factors f =
        factors(std::fabs(vx) - q_.shape.width() / 2, std::fabs(vy) - q_.shape.height() / 2,
                up ? (left ? radii.top_left : radii.top_right) : (left ? radii.bottom_left : radii.bottom_right),
                left ? q_.left : q_.right, up ? q_.top : q_.bottom);
    Rgba out = premultiply(fill);
    if (f.mix > 0 && border_.a > 0) {
      Rgba border = border_;
      if (dashes_ != nullptr) border.a *= dashes_->coverage(x, y);
      const Rgba over = premultiply(border_over(border, fill));
      out = Rgba{out.r + (over.r - out.r) * f.mix, out.g + (over.g - out.g) * f.mix, out.b + (over.b - out.b) * f.mix,
                 out.a + (over.a - out.a) * f.mix};
    }
    return Rgba{out.r * f.cover, out.g * f.cover, out.b * f.cover, out.a * f.cover};
  }

 private:
  Quarters q_;
  Rgba border_;
  const DashedBorder* dashes_;
};

// The factors of one kind of corner (radius and borders), a byte each, for the pixels within `size`
// of the corner in both directions; index `size` stands for any pixel further along that direction,
// where the factors no longer change with it.
class CornerTile {
 public:
  struct Key {
    float radius;
    float side;  // the border along the side
    float end;   // the border along the end

    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    std::uint8_t mix;
    std::uint8_t cover;

    bool plain() const { return mix == 0 && cover == 255; }
  };

  // One row of the tile: pixels before `empty_to` are not covered at all and those from `plain_from`
  // on (up to `size`) show the fill alone; only the ones between need their factors.
  struct Row {
    const Entry* entries;
    int empty_to;
    int plain_from;
  };

  explicit CornerTile(const Key& key)
      : size_(static_cast<int>(std::ceil(std::max({key.radius, key.side, key.end}))) + 1),
        entries_(static_cast<std::size_t>(size_ + 1) * (size_ + 1)),
        empty_to_(static_cast<std::size_t>(size_ + 1)),
        plain_from_(static_cast<std::size_t>(size_ + 1)) {
    constexpr float kFar = 1e6f;
    for (int y = 0; y <= size_; ++y) {
      Entry* row = entries_.data() + static_cast<std::size_t>(y) * (size_ + 1);
      for (int x = 0; x <= size_; ++x) {
        const float lx = x < size_ ? static_cast<float>(x) + 0.5f : kFar;
        const float ly = y < size_ ? static_cast<float>(y) + 0.5f : kFar;
        const Factors f = factors(-lx, -ly, key.radius, key.side, key.end);
        row[x] = {static_cast<std::uint8_t>(blend::to_byte(f.mix)), static_cast<std::uint8_t>(blend::to_byte(f.cover))};
      }
      int empty = 0;
      while (empty < size_ && row[empty].cover == 0) ++empty;
      int plain = size_;
      while (plain > empty && row[plain - 1].plain()) --plain;
      empty_to_[y] = empty;
      plain_from_[y] = plain;
    }
  }

  int size() const { return size_; }
  // The row y pixels in from the corner (past `size`: far from it).
  Row row(int y) const {
    const std::size_t i = static_cast<std::size_t>(std::min(y, size_));
    return {entries_.data() + i * (size_ + 1), empty_to_[i], plain_from_[i]};
  }

 private:
  int size_;
  std::vector<Entry> entries_;
  std::vector<int> empty_to_;
  std::vector<int> plain_from_;
};

struct CornerKeyHash {
  std::size_t operator()(const CornerTile::Key& key) const {
    std::size_t h = 0;
    for (const float f : {key.radius, key.side, key.end}) h = (h ^ std::bit_cast<std::uint32_t>(f)) * 0x100000001b3ull;
    return h;
  }
};

// Corners come in few kinds (a toolkit uses a handful of radii and border widths), so their tiles are
// kept, and the last few asked for are looked at first; the painter runs on one thread at a time.
const CornerTile& corner_tile(const CornerTile::Key& key) {
  struct Kept {
    std::unordered_map<CornerTile::Key, CornerTile, CornerKeyHash> tiles;
    std::array<std::pair<CornerTile::Key, const CornerTile*>, 4> recent{};
    std::size_t next = 0;
  };
  thread_local Kept kept;
  for (const auto& [recent_key, tile] : kept.recent) {
    if (tile != nullptr && recent_key == key) return *tile;
  }
  auto found = kept.tiles.find(key);
  if (found == kept.tiles.end()) {
    if (kept.tiles.size() >= 4096) {
      kept.tiles.clear();
      kept.recent = {};
    }
    found = kept.tiles.emplace(key, CornerTile(key)).first;
  }
  kept.recent[kept.next++ % kept.recent.size()] = {key, &found->second};
  return found->second;
}

// A row's colours as premultiplied words, before the opacity: the fill, the border, and the border
// laid over the fill.
struct RowColours {
  RowColours(const Rgba& fill_colour, const Rgba& border_colour, float opacity)
      : fill(blend::premultiplied(fill_colour)),
        border(blend::premultiplied(border_colour)),
        border_over_fill(blend::premultiplied(border_over(border_colour, fill_colour))),
        opacity(blend::to_byte(opacity)),
        plain(opacity == 255 ? fill : blend::byte_mul(fill, this->opacity)) {}

  // The pixel's word from its corner's factors; `dash` scales the border where dashes fall.
  std::uint32_t at(CornerTile::Entry e, std::uint32_t dash = 255) const {
    if (e.plain()) return plain;
    std::uint32_t word = fill;
    if (e.mix != 0) {
      const std::uint32_t over = dash == 255 ? border_over_fill : blend::over(blend::byte_mul(border, dash), fill);
      word = blend::interpolate(fill, over, e.mix);
    }
    const std::uint32_t scale = e.cover == 255 ? opacity : (e.cover * opacity + 127) / 255;
    return scale == 255 ? word : blend::byte_mul(word, scale);
  }

  std::uint32_t fill;
  std::uint32_t border;
  std::uint32_t border_over_fill;
  std::uint32_t opacity;
  std::uint32_t plain;  // the fill alone, at the opacity
};

// The corners' tiles of a quad, and which corner each pixel belongs to: pixels whose centres lie left
// of (above) the centre belong to the left (top) corners.
struct QuadRows {
  explicit QuadRows(const QuadShape& shape)
      : quarters(shape),
        box(shape.pixels()),
        top_left(corner_tile({shape.radii.top_left, quarters.left, quarters.top})),
        top_right(corner_tile({shape.radii.top_right, quarters.right, quarters.top})),
        bottom_left(corner_tile({shape.radii.bottom_left, quarters.left, quarters.bottom})),
        bottom_right(corner_tile({shape.radii.bottom_right, quarters.right, quarters.bottom})),
        split_x(static_cast<int>(std::ceil(quarters.centre_x - 0.5f))),
        split_y(static_cast<int>(std::ceil(quarters.centre_y - 0.5f))),
        far_from(std::max({top_left.size(), top_right.size(), bottom_left.size(), bottom_right.size()})) {}

  // One row of the area: its corners' tile rows, and which of the area's columns belong to the left
  // tile ([area.x0, left_end)), the middle ([left_end, right_start)) and the right tile.
  struct Row {
    CornerTile::Row left;
    CornerTile::Row right;
    CornerTile::Entry middle;  // every pixel of the middle
    int left_end;
    int right_start;
    // Columns of the left tile: not covered up to `left_shaded`, worked out up to `left_plain`, then
    // the fill alone up to `left_end`. The right tile mirrors it: the fill alone from `right_start` up
    // to `right_shaded`, worked out up to `right_empty`, then nothing.
    int left_shaded;
    int left_plain;
    int right_shaded;
    int right_empty;
  };
  // Rows beyond every corner's tile are all alike (above the middle and below it too: far from the
  // ends a corner's factors no longer depend on its radius or its end's border), so one layout serves
  // them; `scratch` holds the layout of any other row.
  const Row& row(int y, const PixelRect& area, const Row& far, Row& scratch) const {
    const bool up = y < split_y;
    const int in = up ? y - box.y0 : box.y1 - 1 - y;
    if (in >= far_from) return far;
    scratch = layout(up, in, area);
    return scratch;
  }
  Row far_row(const PixelRect& area) const { return layout(true, far_from, area); }
  Row layout(bool up, int in, const PixelRect& area) const {
    const CornerTile& l = up ? top_left : bottom_left;
    const CornerTile& r = up ? top_right : bottom_right;
    Row row{l.row(in), r.row(in), {}, 0, 0, 0, 0, 0, 0};
    row.middle = row.left.entries[l.size()];
    row.left_end = std::clamp(std::min(box.x0 + l.size(), split_x), area.x0, area.x1);
    row.right_start = std::clamp(std::max(box.x1 - r.size(), split_x), row.left_end, area.x1);
    row.left_shaded = std::clamp(box.x0 + row.left.empty_to, area.x0, row.left_end);
    row.left_plain = std::clamp(box.x0 + row.left.plain_from, row.left_shaded, row.left_end);
    row.right_empty = std::clamp(box.x1 - row.right.empty_to, row.right_start, area.x1);
    row.right_shaded = std::clamp(box.x1 - row.right.plain_from, row.right_start, row.right_empty);
    return row;
  }
  // The entries of the tiles for a column of the left or right tile.
  CornerTile::Entry left(const Row& row, int x) const { return row.left.entries[x - box.x0]; }
  CornerTile::Entry right(const Row& row, int x) const { return row.right.entries[box.x1 - 1 - x]; }

  Quarters quarters;
  PixelRect box;
  const CornerTile& top_left;
  const CornerTile& top_right;
  const CornerTile& bottom_left;
  const CornerTile& bottom_right;
  int split_x;
  int split_y;
  int far_from;  // rows this far in from both ends lie beyond every tile
};

// Premultiplied words laid over the pixels, each as `blend::over` lays it; an opaque word replaces its pixel.
void put_words(std::uint32_t* pixels, const std::uint32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t word = words[i];
    if ((word >> 24) == 255u) {
      pixels[i] = word;
    } else if (word != 0) {
      pixels[i] = blend::over(word, pixels[i]);
    }
  }
}

// A quad whose fill changes only from row to row: each pixel takes its factors from its corner's tile
// and mixes the row's colours with them; only dashes are worked out pixel by pixel. Colours are mixed
// premultiplied, so a border over a clear fill keeps its colour across its inner edge.
void draw_by_rows(const PixelTarget& target, const PixelRect& area, const QuadShape& shape, const FillShader& fill,
                  const Rgba& border, const DashedBorder* dashes, float opacity) {
  const QuadRows rows(shape);
  const QuadRows::Row far = rows.far_row(area);
  QuadRows::Row scratch = far;
  std::optional<RowColours> colours;
  if (fill.uniform()) colours.emplace(fill.colour(), border, opacity);
  std::vector<std::uint8_t> dash;
  const auto one_row = [&](int y) {
    std::uint32_t* pixels = target.row(y);
    const QuadRows::Row& row = rows.row(y, area, far, scratch);
    const float py = static_cast<float>(y) + 0.5f;
    if (!fill.uniform()) colours.emplace(fill.at(0, py), border, opacity);
    const auto put = [&](int x, CornerTile::Entry e) {
      const std::uint32_t dash =
          dashes != nullptr && e.mix != 0 ? blend::to_byte(dashes->coverage(static_cast<float>(x) + 0.5f, py)) : 255;
      const std::uint32_t word = colours->at(e, dash);
      if (word != 0) pixels[x] = blend::over(word, pixels[x]);
    };
    for (int x = row.left_shaded; x < row.left_plain; ++x) put(x, rows.left(row, x));
    if (row.middle.plain()) {
      // The fill alone from the left tile's plain part to the right one's.
      blend::span(pixels + row.left_plain, row.right_shaded - row.left_plain, colours->plain);
    } else {
      blend::span(pixels + row.left_plain, row.left_end - row.left_plain, colours->plain);
      // Along the middle nothing depends on x, but where the dashes fall.
      if (dashes != nullptr && row.middle.mix != 0) {
        dash.resize(static_cast<std::size_t>(std::max(row.right_start - row.left_end, 0)));
        dashes->along_edge(y < rows.split_y, row.left_end, row.right_start, dash.data());
        for (int x = row.left_end; x < row.right_start; ++x) {
          const std::uint32_t word = colours->at(row.middle, dash[x - row.left_end]);
          if (word != 0) pixels[x] = blend::over(word, pixels[x]);
        }
      } else {
        blend::span(pixels + row.left_end, row.right_start - row.left_end, colours->at(row.middle));
      }
      blend::span(pixels + row.right_start, row.right_shaded - row.right_start, colours->plain);
    }
    for (int x = row.right_shaded; x < row.right_empty; ++x) put(x, rows.right(row, x));
  };

  // With one colour and no dashes the rows far from both ends are all alike: their words along the sides
  // (the border and its edges) are worked out once, and a narrow quad's whole row of them, so that the
  // band of such rows costs little more than its pixels however many clips a timeline lays side by side.
  constexpr int kKept = 32;
  const bool far_kept = colours && dashes == nullptr && far.left_plain - far.left_shaded <= kKept &&
                        far.right_empty - far.right_shaded <= kKept;
  if (!far_kept) {
    for (int y = area.y0; y < area.y1; ++y) one_row(y);
    return;
  }
  // Only the words a far row uses are set.
  std::array<std::uint32_t, kKept> far_left;
  std::array<std::uint32_t, kKept> far_right;
  const int left_count = far.left_plain - far.left_shaded;
  const int right_count = far.right_empty - far.right_shaded;
  const int middle_count = far.right_shaded - far.left_plain;
  const std::uint32_t middle = colours->at(far.middle);
  for (int x = far.left_shaded; x < far.left_plain; ++x) far_left[x - far.left_shaded] = colours->at(rows.left(far, x));
  for (int x = far.right_shaded; x < far.right_empty; ++x)
    far_right[x - far.right_shaded] = colours->at(rows.right(far, x));
  // A row is far when it lies `far_from` rows or more from the end of its half: together the rows from
  // that far below the top to that far above the bottom, split where the halves meet.
  const int band_top = std::clamp(std::min(rows.box.y0 + rows.far_from, rows.split_y), area.y0, area.y1);
  const int band_bottom = std::clamp(std::max(rows.box.y1 - rows.far_from, rows.split_y), band_top, area.y1);
  for (int y = area.y0; y < band_top; ++y) one_row(y);
  const int whole = far.right_empty - far.left_shaded;
  if (whole <= kKept) {
    std::array<std::uint32_t, kKept> words;
    std::copy_n(far_left.data(), left_count, words.data());
    std::fill_n(words.data() + left_count, std::max(middle_count, 0), middle);
    std::copy_n(far_right.data(), right_count, words.data() + far.right_shaded - far.left_shaded);
    for (int y = band_top; y < band_bottom; ++y) put_words(target.row(y) + far.left_shaded, words.data(), whole);
  } else {
    for (int y = band_top; y < band_bottom; ++y) {
      std::uint32_t* pixels = target.row(y);
      put_words(pixels + far.left_shaded, far_left.data(), left_count);
      blend::span(pixels + far.left_plain, middle_count, middle);
      put_words(pixels + far.right_shaded, far_right.data(), right_count);
    }
  }
  for (int y = band_bottom; y < area.y1; ++y) one_row(y);
}

// Any other quad, pixel by pixel, except where the fill shows alone.
void draw_by_pixels(const PixelTarget& target, const PixelRect& area, const QuadShape& shape, const FillShader& fill,
                    const Rgba& border, const DashedBorder* dashes, float opacity) {
  const QuadRows rows(shape);
  const QuadRows::Row far = rows.far_row(area);
  QuadRows::Row scratch = far;
  const PixelShader shader(shape, border, dashes);
  for (int y = area.y0; y < area.y1; ++y) {
    std::uint32_t* pixels = target.row(y);
    const QuadRows::Row& row = rows.row(y, area, far, scratch);
    const float py = static_cast<float>(y) + 0.5f;
    const auto shade = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        blend::premultiplied_pixel(pixels[x], shader.shade(px, py, fill.at(px, py)), opacity);
      }
    };
    shade(row.left_shaded, row.left_plain);
    fill.blend_row(pixels, row.left_plain, row.left_end, py, opacity);
    if (row.middle.plain()) {
      fill.blend_row(pixels, row.left_end, row.right_start, py, opacity);
    } else {
      shade(row.left_end, row.right_start);
    }
    fill.blend_row(pixels, row.right_start, row.right_shaded, py, opacity);
    shade(row.right_shaded, row.right_empty);
  }
}

// Narrow quads of one colour come back again and again with the same shape and colours: a fitted
// timeline's clip bodies, badges, dots. Each pixel of such a quad comes out as a word of its own laid over
// what was there, so its words are worked out once, on a clear target, and kept: the next quad like it only
// puts them down. Wider quads keep drawing their rows, whose plain middles are laid many pixels at a time.
constexpr float kKeptWidest = 16;
constexpr int kKeptMostWords = 2048;
constexpr std::size_t kKeptMostQuads = 256;  // at most 8 KiB each

struct KeptQuadKey {
  int width;
  int height;
  Corners<float> radii;
  Edges<float> borders;
  Rgba fill;
  Rgba border;
  float opacity;

  friend bool operator==(const KeptQuadKey&, const KeptQuadKey&) = default;
};

struct KeptQuadHash {
  std::size_t operator()(const KeptQuadKey& key) const {
    std::size_t h = static_cast<std::size_t>(key.width) * 0x9E3779B97F4A7C15ull ^ static_cast<std::size_t>(key.height);
    for (const float f :
         {key.radii.top_left, key.radii.top_right, key.radii.bottom_right, key.radii.bottom_left, key.borders.top,
          key.borders.right, key.borders.bottom, key.borders.left, key.fill.r, key.fill.g, key.fill.b, key.fill.a,
          key.border.r, key.border.g, key.border.b, key.border.a, key.opacity}) {
      h = (h ^ std::bit_cast<std::uint32_t>(f)) * 0x100000001b3ull;
    }
    return h;
  }
};

// The words of a quad of one colour without dashes, row after row from its top left; snapped shapes lie on
// whole pixels, so the same shape anywhere has the same words.
const std::vector<std::uint32_t>& kept_words(const QuadShape& shape, const FillShader& fill, const Rgba& border,
                                             float opacity) {
  thread_local std::unordered_map<KeptQuadKey, std::vector<std::uint32_t>, KeptQuadHash> kept;
  const int width = static_cast<int>(shape.width());
  const int height = static_cast<int>(shape.height());
  const KeptQuadKey key{width, height, shape.radii, shape.borders, fill.colour(), border, opacity};
  if (const auto found = kept.find(key); found != kept.end()) return found->second;
  if (kept.size() >= kKeptMostQuads) kept.clear();
  std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  QuadShape at_origin = shape;
  at_origin.left = 0;
  at_origin.top = 0;
  at_origin.right = static_cast<float>(width);
  at_origin.bottom = static_cast<float>(height);
  const PixelTarget clear{words.data(), width, height, width};
  draw_by_rows(clear, {0, 0, width, height}, at_origin, fill, border, nullptr, opacity);
  return kept.emplace(key, std::move(words)).first->second;
}

bool keeps_words(const QuadShape& shape, const FillShader& fill, bool dashed) {
  return fill.uniform() && !dashed && shape.width() <= kKeptWidest &&
         shape.width() * shape.height() <= static_cast<float>(kKeptMostWords);
}

}  // namespace

std::optional<QuadShape> QuadShape::snap(const Bounds& bounds, const Corners<float>& radii, const Edges<float>& borders,
                                         float scale) {
  const float x0 = bounds.origin.x * scale;
  const float y0 = bounds.origin.y * scale;
  const float x1 = (bounds.origin.x + bounds.size.width) * scale;
  const float y1 = (bounds.origin.y + bounds.size.height) * scale;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  if (!(bounds.size.width > 0) || !(bounds.size.height > 0) || !(scale > 0)) return std::nullopt;
  QuadShape shape;
  shape.left = std::round(limited(x0));
  shape.top = std::round(limited(y0));
  shape.right = std::max(std::round(limited(x1)), shape.left + 1);
  shape.bottom = std::max(std::round(limited(y1)), shape.top + 1);
  const float limit = std::min(shape.width(), shape.height()) / 2;
  const auto radius = [&](float r) { return std::min(positive_or_zero(r * scale), limit); };
  shape.radii = {radius(radii.top_left), radius(radii.top_right), radius(radii.bottom_right),
                 radius(radii.bottom_left)};
  const auto width = [&](float w) { return positive_or_zero(w * scale); };
  shape.borders = {width(borders.top), width(borders.right), width(borders.bottom), width(borders.left)};
  return shape;
}

bool QuadShape::rounded() const {
  return radii.top_left > 0 || radii.top_right > 0 || radii.bottom_right > 0 || radii.bottom_left > 0;
}

bool QuadShape::bordered() const {
  return borders.top > 0 || borders.right > 0 || borders.bottom > 0 || borders.left > 0;
}

PixelRect QuadShape::pixels() const {
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

struct OutlineCoverage::Rows {
  explicit Rows(const QuadShape& shape)
      : outline{shape.left, shape.top, shape.right, shape.bottom, shape.radii, {}}, rows(outline) {}

  QuadShape outline;  // the shape without its borders
  QuadRows rows;
};

OutlineCoverage::OutlineCoverage(const QuadShape& shape) : rows_(std::make_unique<Rows>(shape)) {}

OutlineCoverage::~OutlineCoverage() = default;

void OutlineCoverage::row(int y, int x0, int x1, std::uint8_t* coverage) const {
  const QuadRows& rows = rows_->rows;
  const PixelRect area{x0, y, x1, y + 1};
  QuadRows::Row scratch = rows.far_row(area);
  const QuadRows::Row& row = rows.row(y, area, scratch, scratch);
  std::fill(coverage, coverage + (x1 - x0), 255);
  for (int x = x0; x < row.left_plain; ++x) coverage[x - x0] = rows.left(row, x).cover;
  std::fill(coverage + (row.left_end - x0), coverage + (row.right_start - x0), row.middle.cover);
  for (int x = row.right_shaded; x < x1; ++x) coverage[x - x0] = rows.right(row, x).cover;
}

void draw_quad(const PixelTarget& target, const PixelRect& clip, const QuadShape& shape, const FillShader& fill,
               const Rgba& border, bool dashed, float opacity) {
  const PixelRect area = shape.pixels().intersect(clip);
  if (area.empty() || !(opacity > 0)) return;
  const Rgba border_colour = shape.bordered() ? border : Rgba{};
  const bool border_shows = border_colour.a > 0;
  if (fill.invisible() && !border_shows) return;
  // Square corners and no border: every pixel of the snapped box is wholly inside it.
  if (!shape.rounded() && !shape.bordered()) {
    fill.blend_rect(target, area, opacity);
    return;
  }
  std::optional<DashedBorder> dashes;
  if (dashed && border_shows) dashes.emplace(shape);
  const DashedBorder* pattern = dashes ? &*dashes : nullptr;
  if (keeps_words(shape, fill, pattern != nullptr)) {
    const std::vector<std::uint32_t>& words = kept_words(shape, fill, border_colour, opacity);
    const int width = static_cast<int>(shape.width());
    const PixelRect box = shape.pixels();
    for (int y = area.y0; y < area.y1; ++y) {
      const std::uint32_t* row = words.data() + static_cast<std::ptrdiff_t>(y - box.y0) * width + (area.x0 - box.x0);
      put_words(target.row(y) + area.x0, row, area.width());
    }
    return;
  }
  if (fill.flat_across()) return draw_by_rows(target, area, shape, fill, border_colour, pattern, opacity);
  draw_by_pixels(target, area, shape, fill, border_colour, pattern, opacity);
}

}  // namespace corvelin::ui

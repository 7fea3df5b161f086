/*
 * Turns a text request into a picture, or into just its measurements. On a cache miss the text
 * becomes UTF-16, gets one or two faces, is broken into lines and measured, and is then painted on
 * up to three canvases if pixels are wanted. Measuring and drawing share that path, so a
 * placeholder has the size its drawing will have. Finished drawings and measured sizes sit in two
 * caches, each behind its own mutex. Neither mutex is held during layout, so slow work does not
 * block other callers.
 */
#include "media/text/text_renderer.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <span>
#include <string>

#include "core/text/unicode_text.h"
#include "media/text/card_fonts.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/font_registry.h"
#include "media/text/typeset.h"
#include "media/text/utf16_text.h"

namespace corvelin::text {
namespace {

constexpr std::uint32_t kWeightAxis = 0x77676874;

// Gives nothing when there is no built-in folder or the file does not read, which lets `make_font`
// go on to its next choice. The weight is passed as a setting of the variable font's axis, so one
// file serves every weight asked for.
std::optional<Font> built_in(std::string_view file_name, double size, double weight) {
  const auto& folder = card_fonts::folder();
  if (!folder) return std::nullopt;
  const auto data = font_file(*folder / file_name);
  if (!data) return std::nullopt;
  return Font::from_data(data, std::nullopt, {{kWeightAxis, float(weight)}}, size);
}

constexpr double kMaxSide = 16383;

RGBA colour_of(const std::vector<double>& values) {
  if (values.size() != 4) return RGBA{0, 0, 0, 1};
  return RGBA{values[0], values[1], values[2], values[3]};
}

RGBA colour_of(const std::optional<std::vector<double>>& values) {
  return values ? colour_of(*values) : RGBA{0, 0, 0, 1};
}

bool all_finite(const std::optional<std::vector<double>>& values) {
  if (!values) return true;
  for (const double v : *values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The settings that size the drawing must all be numbers: anything else is refused before it is converted.
bool sizes_finite(const TextRendererRequest& r) {
  return std::isfinite(r.size) && std::isfinite(r.first_line_scale) && std::isfinite(r.stroke_width) &&
         std::isfinite(r.line_spacing) && (!r.line_height || std::isfinite(*r.line_height)) &&
         all_finite(r.box_padding);
}

void log_no_face_once() {
  static std::atomic<bool> logged = false;
  // `exchange` returns the old value in one atomic step, so when several threads arrive together
  // just one of them prints.
  if (!logged.exchange(true))
    std::fputs("corvelin-media: no face to draw text with (no built-in fonts and no system font); text is not drawn\n",
               stderr);
}

enum class Alignment { Left, Centre, Right };

Alignment alignment_of(std::string_view word) {
  const std::string lowered = to_lower(word);
  if (lowered == "left" || lowered == "leading") return Alignment::Left;
  if (lowered == "right" || lowered == "trailing") return Alignment::Right;
  return Alignment::Centre;
}

struct LineSpan {
  std::size_t start = 0, end = 0;
  TypesetLine line;
  double ascent = 0, descent = 0, width = 0;
};

// The pixels of this thread's last canvases, kept for the next drawing: a fresh allocation of a few megabytes
// per drawing costs more in page faults than drawing the text. Buffers above kKeptFloats are given back.
class ScratchCanvases {
 public:
  static constexpr std::size_t kKeptFloats = std::size_t(1) << 22;  // 16 MB

  Canvas take(std::uint32_t w, std::uint32_t h, const Point& offset) {
    Canvas c;
    if (!free_.empty()) {
      c.pixels = std::move(free_.back());
      free_.pop_back();
    }
    // `assign` clears a reused buffer as well as sizing it. Without that, the last drawing would
    // show through wherever the new one paints nothing.
    c.pixels.assign(std::size_t(w) * h * 4, 0.0f);
    c.width = w;
    c.height = h;
    c.offset = offset;
    return c;
  }
  void give_back(Canvas& c) {
    // Three buffers are kept because one drawing uses at most three canvases: box, result and
    // text. The limit goes by capacity, as a small drawing may hold a buffer that once served a
    // large one.
    if (c.pixels.capacity() <= kKeptFloats && free_.size() < 3) free_.push_back(std::move(c.pixels));
  }

 private:
  std::vector<std::vector<float>> free_;
};

// The box, the text and the result, each W × H × 4 floats: a size the allocator refuses gives nothing rather
// than an exception out of the module.
std::optional<Bitmap> draw(const TextRendererRequest& r, const std::vector<LineSpan>& lines,
                           std::span<const Font* const> fonts, const std::vector<RGBA>& fills,
                           const std::vector<RGBA>& strokes, std::uint32_t w, std::uint32_t h, double widest,
                           double text_height, double pad_x, double pad_y) {
  const Point offset = r.subpixel_offset && r.subpixel_offset->size() == 2
                           ? Point{(*r.subpixel_offset)[0], (*r.subpixel_offset)[1]}
                           : Point{};
  const double box_width = widest + 2 * pad_x;
  // The block is centred in the canvas, which leaves the margin around it. Vertical positions grow
  // upwards from here on: lines start at the block's top and step down by subtraction, and the
  // shadow's negative offset puts it below.
  const double left = (w - widest - 2 * pad_x) / 2;
  const double bottom = (h - text_height - 2 * pad_y) / 2;
  const Shadow shadow{RGBA{0, 0, 0, 0.6}, 0, -0.04 * r.size, 0.12 * r.size};
  // Each thread has its own buffers, so drawing needs no lock.
  thread_local ScratchCanvases scratch;
  std::vector<Canvas> used;  // given back when done, also after a refused allocation
  // The room for three must be reserved first: `box`, `text` and `result` refer to elements of
  // this vector, and growing it would move them while they are still in use.
  used.reserve(3);
  const auto canvas = [&]() -> Canvas& { return used.emplace_back(scratch.take(w, h, offset)); };
  std::optional<Bitmap> bitmap;
  try {
    Canvas* result = nullptr;
    if (r.background_color) {
      double x = left, width = box_width;
      if (r.max_box_width && box_width > *r.max_box_width) {
        // The drawn box shrinks equally on both sides. A box of 100 limited to 60 starts 20
        // further right, while the text keeps its own position.
        x += (box_width - *r.max_box_width) / 2;
        width = *r.max_box_width;
      }
      Canvas& box = canvas();
      box.fill_rounded_rect(x, bottom, width, text_height + 2 * pad_y, colour_of(*r.background_color), 0.22 * r.size);
      result = &canvas();
      // With a box the shadow belongs to the box, and the text composited later gets none.
      result->composite(box, r.shadow ? std::optional<Shadow>(shadow) : std::nullopt);
    }
    Canvas& text = canvas();
    const Alignment alignment = alignment_of(r.alignment);
    const bool outline = r.stroke_width > 0 && r.stroke_color;
    const double x0 = left + pad_x;
    double top = bottom + pad_y + text_height;
    for (const auto& line : lines) {
      const double x = alignment == Alignment::Left    ? x0
                       : alignment == Alignment::Right ? x0 + widest - line.width
                                                       : x0 + (widest - line.width) / 2;
      const double baseline = top - (r.line_height ? 0.72 * r.size * *r.line_height : line.ascent);
      // The stroke is centred on the glyph's edge, so it is drawn twice as wide to show
      // `stroke_width` outside. The fill must come after it, to cover the inner half.
      if (outline) text.draw_line(line.line, fonts, strokes, 2 * r.stroke_width, x, baseline);
      text.draw_line(line.line, fonts, fills, std::nullopt, x, baseline);
      top -= r.line_height ? r.size * *r.line_height : r.size * r.line_spacing + line.ascent + line.descent;
    }
    // Over a transparent result the text alone is the result: no third canvas without a box or a shadow.
    if (!result && !r.shadow) {
      bitmap = text.make_image();
    } else {
      if (!result) result = &canvas();
      result->composite(text, r.shadow && !r.background_color ? std::optional<Shadow>(shadow) : std::nullopt);
      bitmap = result->make_image();
    }
  } catch (const std::bad_alloc&) {
    bitmap.reset();
  }
  // This runs after a refused allocation too, so the canvases already taken return to the thread's
  // store.
  for (auto& c : used) scratch.give_back(c);
  return bitmap;
}

void append_text(std::string& out, std::string_view name, std::string_view text) {
  // The byte count in front keeps free text from passing for other fields. "a;b" is written as
  // `text=3:a;b;`, so its semicolon cannot be mistaken for the end of the field.
  fmt::format_to(std::back_inserter(out), "{}={}:{};", name, text.size(), text);
}

void append_number(std::string& out, std::string_view name, double value) {
  // The plain format prints the shortest digits that read back as the same double, so sizes that
  // differ even slightly get different keys.
  fmt::format_to(std::back_inserter(out), "{}={};", name, value);
}

void append_list(std::string& out, std::string_view name, const std::optional<std::vector<double>>& values) {
  if (!values) {
    fmt::format_to(std::back_inserter(out), "{}=none;", name);
    return;
  }
  fmt::format_to(std::back_inserter(out), "{}=[{}];", name, fmt::join(*values, ","));
}

}  // namespace

bool is_system_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"system",      "system-ui",      "-apple-system", "sf pro",
                                                             "sf pro text", "sf pro display", "san francisco"};
  if (name.empty()) return true;
  const std::string lowered = to_lower(name);
  for (const auto n : kNames)
    if (lowered == n) return true;
  return false;
}

std::optional<Font> make_font(std::string_view name, double size, double weight) {
  const std::string lowered = to_lower(name);
  // When neither monospaced face is found, the name carries on down the chain. None of the three
  // is a system name, so it is also tried as an installed face.
  if (lowered == "sf mono" || lowered == "ui-monospace" || lowered == "system-mono") {
    if (auto font = platform::system_mono_font(size, weight)) return font;
    if (auto font = built_in("JetBrainsMono-Variable.ttf", size, weight)) return font;
  }
  if (!is_system_name(name)) {
    (void)card_fonts::preset_fonts();
    if (auto font = platform::installed_font(name, size, weight)) return font;
  }
  if (auto font = platform::system_font(size, weight)) return font;
  if (auto font = built_in("InstrumentSans-Variable.ttf", size, weight)) return font;
  // The last resort passes no axis settings, so the requested weight has no effect on a face found
  // here.
  for (const auto& file : FontRegistry::shared().files()) {
    if (const auto data = font_file(file))
      if (auto font = Font::from_data(data, std::nullopt, {}, size)) return font;
  }
  return std::nullopt;
}

}  // namespace corvelin::text

namespace corvelin::text {

// Cached pictures are found by this string alone. A field added to the request must be added here
// as well, or requests that differ only in that field would share one picture.
std::string TextRenderer::key(const TextRendererRequest& r) {
  std::string out;
  out.reserve(r.text.size() + r.font.size() + 320);
  append_text(out, "text", r.text);
  append_text(out, "font", r.font);
  append_number(out, "size", r.size);
  append_number(out, "weight", r.weight);
  append_list(out, "color", r.color);
  append_list(out, "stroke_color", r.stroke_color);
  append_number(out, "stroke_width", r.stroke_width);
  append_list(out, "background_color", r.background_color);
  append_text(out, "alignment", r.alignment);
  append_number(out, "shadow", r.shadow ? 1 : 0);
  append_number(out, "line_spacing", r.line_spacing);
  append_number(out, "max_width", r.max_width);
  if (r.highlight)
    fmt::format_to(std::back_inserter(out), "highlight={}+{};", r.highlight->start, r.highlight->length);
  else
    out += "highlight=none;";
  append_list(out, "highlight_color", r.highlight_color);
  if (r.visible_length)
    fmt::format_to(std::back_inserter(out), "visible_length={};", *r.visible_length);
  else
    out += "visible_length=none;";
  append_number(out, "first_line_scale", r.first_line_scale);
  append_list(out, "first_line_color", r.first_line_color);
  if (r.line_height)
    append_number(out, "line_height", *r.line_height);
  else
    out += "line_height=none;";
  append_list(out, "box_padding", r.box_padding);
  if (r.max_box_width)
    append_number(out, "max_box_width", *r.max_box_width);
  else
    out += "max_box_width=none;";
  append_list(out, "subpixel_offset", r.subpixel_offset);
  return out;
}

std::optional<TextLayout> TextRenderer::lay_out(const TextRendererRequest& r, bool draw_it) {
  if (r.text.empty() || !sizes_finite(r) || !(r.size > 0)) return std::nullopt;
  const auto text = Utf16Text::create(r.text);
  // Counted in UTF-16 units, as are the line bounds, the highlight, the visible length and the
  // per-unit colours below.
  const std::size_t n = text.len;
  const auto font0 = make_font(r.font, r.size, r.weight);
  if (!font0) {
    log_no_face_once();
    return std::nullopt;
  }
  const std::size_t first_end = text.first_newline.value_or(n);
  // Declared outside the branch because `fonts` holds its address, which must stay valid until the
  // drawing is done.
  std::optional<Font> font1;
  std::vector<const Font*> fonts{&*font0};
  std::vector<std::uint8_t> font_of_unit(n, 0);
  if (first_end < n && r.first_line_scale != 1) {
    font1 = make_font(r.font, r.size * r.first_line_scale, r.weight);
    if (!font1) {
      log_no_face_once();
      return std::nullopt;
    }
    fonts.push_back(&*font1);
    // The first line's units take font 1, but the line feed that ends it keeps font 0.
    std::fill_n(font_of_unit.begin(), first_end, std::uint8_t(1));
  }

  const auto typeset = Typeset::create(text, fonts, font_of_unit, std::nullopt);
  // `max_width` is not among the values refused above. `fmax` passes over a NaN and raises a small
  // or negative width, so these all wrap at `size`.
  const double wrap = std::fmax(r.max_width, r.size);
  std::vector<LineSpan> lines;
  const auto add_line = [&](std::size_t start, std::size_t end) {
    auto& line = lines.emplace_back();
    line.start = start;
    line.end = end;
  };
  for (std::size_t at = 0; at < n;) {
    const std::size_t taken = typeset.suggest_line_break(at, wrap);
    // A break that takes no units would leave `at` where it is and loop forever.
    if (taken == 0) break;
    add_line(at, at + taken);
    at += taken;
  }
  if (r.text.back() == '\n') add_line(n, n);
  if (lines.empty()) return std::nullopt;

  const FontExtent& main = typeset.font_metrics()[0];
  double widest = 0, text_height = 0;
  for (auto& line : lines) {
    line.line = typeset.line(line.start, line.end);
    if (line.line.glyph_count > 0) {
      line.ascent = line.line.ascent;
      line.descent = line.line.descent;
      // Spaces left hanging at a wrap do not count, or they would widen the box and push centred
      // and right-aligned lines off.
      line.width = std::fmax(line.line.width - line.line.trailing_whitespace, 0);
    } else {
      // A line without glyphs still needs a height, which it takes from font 0.
      line.ascent = main.ascent;
      line.descent = main.descent;
    }
    widest = std::fmax(widest, line.width);
    text_height += line.ascent + line.descent;
  }
  const double count = double(lines.size());
  // Three lines at size 50 and height 1.2 make 180. Without a fixed height the spacing is added
  // between lines only, so two lines at size 40 and spacing 0.5 gain 20.
  text_height = r.line_height ? count * r.size * *r.line_height : text_height + r.size * r.line_spacing * (count - 1);

  double pad_x = 0, pad_y = 0;
  if (r.background_color) {
    // A list of one value pads both directions alike, since its first and last are the same.
    if (r.box_padding && !r.box_padding->empty()) {
      pad_x = r.size * r.box_padding->front();
      pad_y = r.size * r.box_padding->back();
    } else {
      pad_x = 0.35 * r.size;
      pad_y = 0.18 * r.size;
    }
  }
  // Room on every side for what reaches past the block. Size 40 with a stroke of 3 and a shadow
  // gives 3 + 12 + 2 = 17.
  const double margin =
      std::ceil(r.stroke_width + (r.shadow ? 0.3 * r.size : 0) + (r.line_height ? 0.15 * r.size : 0) + 2);
  const double w = std::ceil(widest + 2 * pad_x + 2 * margin);
  const double h = std::ceil(text_height + 2 * pad_y + 2 * margin);
  // Written as a negated range so that a NaN fails it too. It must come before the conversions to
  // 32 bits, which are undefined for values that do not fit.
  if (!(w >= 1 && w <= kMaxSide && h >= 1 && h <= kMaxSide)) return std::nullopt;
  TextLayout layout{std::uint32_t(w), std::uint32_t(h), text_height, std::nullopt};
  if (!draw_it) return layout;

  // One colour per unit, painted in layers whose order matters: the text colour, then the first
  // line, then the highlight, and last the transparent tail that hides whatever lies beyond the
  // visible length.
  std::vector<RGBA> fills(n, colour_of(r.color));
  if (r.first_line_color && first_end < n) std::fill_n(fills.begin(), first_end, colour_of(*r.first_line_color));
  // Subtracting avoids the overflow that start + length could have. With 11 units, 9+3 fails
  // because 3 > 2, and the whole highlight is dropped, not shortened.
  if (const auto& hl = r.highlight; hl && hl->length > 0 && hl->start <= n && hl->length <= n - hl->start)
    std::fill_n(fills.begin() + hl->start, hl->length, colour_of(r.highlight_color));
  std::vector<RGBA> strokes(n, colour_of(r.stroke_color));
  if (r.visible_length) {
    const std::size_t from = std::min(*r.visible_length, n);
    std::fill(fills.begin() + from, fills.end(), RGBA{0, 0, 0, 0});
    std::fill(strokes.begin() + from, strokes.end(), RGBA{0, 0, 0, 0});
  }
  layout.bitmap = draw(r, lines, fonts, fills, strokes, layout.width, layout.height, widest, text_height, pad_x, pad_y);
  if (!layout.bitmap) return std::nullopt;
  return layout;
}

TextRenderer& TextRenderer::shared() {
  static TextRenderer renderer;
  return renderer;
}

std::uint64_t TextRenderer::drawings_held() const {
  const std::lock_guard lock(drawings_mutex_);
  return images_.bytes();
}

std::optional<TextImage> TextRenderer::cached(const std::string& key) {
  const std::lock_guard lock(drawings_mutex_);
  const TextImage* found = images_.find(key);
  if (!found) return std::nullopt;
  // The entry is copied out while the lock is held, since another thread may push it out of the
  // cache straight afterwards.
  return *found;
}

std::optional<TextImage> TextRenderer::image(const TextRendererRequest& request) {
  std::string k = key(request);
  if (auto hit = cached(k)) return hit;
  // Drawn without the lock, so two threads that miss the same key may both draw it. The results
  // are alike and both are stored under the one key.
  auto layout = lay_out(request, true);
  if (!layout || !layout->bitmap) return std::nullopt;
  // The bytes move into the picture; `Bitmap::image` would copy them.
  auto& bitmap = *layout->bitmap;
  TextImage made{image::Image::source(image::SourcePixels{image::SourcePixels::Rgba8{std::move(bitmap.data)}},
                                      bitmap.width, bitmap.height),
                 layout->text_height};
  const std::lock_guard lock(drawings_mutex_);
  images_.set(k, made);
  return made;
}

std::optional<TextImage> TextRenderer::stand_in(const TextRendererRequest& request) {
  if (auto hit = cached(key(request))) return hit;
  // Highlight, reveal and offset change the pixels but not the size. Dropping them lets a caption
  // that highlights word after word be measured once.
  TextRendererRequest placeholder = request;
  placeholder.highlight.reset();
  placeholder.visible_length.reset();
  placeholder.subpixel_offset.reset();
  const std::string k = key(placeholder);
  std::optional<Size> size;
  bool known = false;
  {
    const std::lock_guard lock(sizes_mutex_);
    if (const auto found = sizes_.find(k); found != sizes_.end()) {
      size = found->second;
      known = true;
    }
  }
  if (!known) {
    if (const auto layout = lay_out(placeholder, false))
      size = Size{layout->width, layout->height, layout->text_height};
    const std::lock_guard lock(sizes_mutex_);
    // A full table is emptied whole, which bounds its memory at the cost of measuring again.
    if (sizes_.size() >= kSizes) sizes_.clear();
    // A failed measurement is stored as an empty size, so a request that cannot be drawn is not
    // laid out again on each call.
    sizes_.insert_or_assign(k, size);
  }
  if (!size) return std::nullopt;
  return TextImage{
      image::Image::source(image::SourcePixels{image::SourcePixels::Placeholder{}}, size->width, size->height),
      size->text_height};
}

void TextRenderer::forget_drawings() {
  const std::lock_guard drawings(drawings_mutex_);
  const std::lock_guard sizes(sizes_mutex_);
  images_.clear();
  sizes_.clear();
}

}  // namespace corvelin::text

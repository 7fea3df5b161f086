/*
 * Turns a card's props into positioned rectangles and shaped text lines, then paints them.
 * `create` normalises the strings and asks one helper per row for a block placed relative to its
 * own top edge; a row with nothing to show is left out. It then stacks the rows, centres the stack
 * vertically and shifts each row's contents into frame coordinates. The helpers share `line` for
 * shaping, and the title and subtitle rows also use `wrap`. Drawing needs just the finished
 * layout, not the props.
 */
#include "media/render/section_card/section_card_layout.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "media/text/canvas.h"
#include "media/text/card_fonts.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/text_renderer.h"
#include "media/text/utf16_text.h"

namespace corvelin::section_card {
namespace {

using text::Font;

constexpr RGBA kWhite{1, 1, 1, 1};
constexpr RGBA kDim{1, 1, 1, 0.28};
constexpr RGBA kKickerGrey{0.8509803921568627, 0.8627450980392157, 0.8823529411764706, 1};
constexpr RGBA kCountGrey{0.8117647058823529, 0.8274509803921568, 0.8509803921568627, 1};

struct Extent {
  double ascent = 0, descent = 0;
};

Extent extent_of(const Font& font) {
  const auto m = font.metrics();
  return {double(m.ascent), double(m.descent)};
}

// The baseline that centres a font's ascent and descent in a band `height` high from `top`.
double centred_baseline(const Extent& e, double top, double height) {
  // With ascent 8, descent 2 and a band of 20 from 0, 5 stay free above and below, and the
  // baseline lands at 13.
  return top + (height - (e.ascent + e.descent)) / 2 + e.ascent;
}

// Instrument Sans at 600 when it is loaded, else the system face.
std::optional<Font> sans_600(double size) {
  if (const auto& face = text::card_fonts::instrument_sans()) return text::card_fonts::variable(*face, 600, size);
  return text::make_font("system", size, 600);
}

SectionCardLayoutText placed(std::string text, SectionCardLine line, double x, double y, SectionCardTextKind kind) {
  return {std::move(text), std::move(line), x, y, kind};
}

// Lays out badge and kicker side by side in two passes: the first shapes each item and records its
// size, the second places them, since the starting x depends on the total width and each y on the
// tallest item. An item whose font can't be had is skipped, and the other is then centred alone.
std::optional<SectionCardLayoutRow> head_row(const std::string& number, const std::optional<std::string>& kicker,
                                             const SectionCardProps& props, double w, double u) {
  struct Item {
    SectionCardLayoutText text;
    double width = 0, height = 0;
    bool badge = false;
  };
  std::vector<Item> items;
  if (!number.empty()) {
    const double size = 1.6 * u;
    if (const auto font = text::card_fonts::mono(size, 700)) {
      const RGBA& accent = props.colors.accent;
      // Weighted brightness of the accent picks the text colour: pure green gives 0.7152 and takes
      // the background colour, pure red gives 0.2126 and takes white.
      const double luminance = 0.2126 * accent.r + 0.7152 * accent.g + 0.0722 * accent.b;
      auto line =
          SectionCardLayout::line(number, *font, luminance > 0.6 ? props.colors.background : kWhite, 0.08 * size);
      const double width = line.width + 2 * u;
      items.push_back(
          {placed(number, std::move(line), 0, 0, SectionCardTextKind::number), width, size + 1.1 * u, true});
    }
  }
  if (kicker) {
    const double size = 1.45 * u;
    if (const auto font = sans_600(size)) {
      auto line = SectionCardLayout::line(*kicker, *font, kKickerGrey, 0.2 * size);
      const double width = line.width;
      items.push_back({placed(*kicker, std::move(line), 0, 0, SectionCardTextKind::kicker), width, size, false});
    }
  }
  // `items.size() - 1` below is unsigned, so an empty list must leave here.
  if (items.empty()) return std::nullopt;
  SectionCardLayoutRow row;
  double total = 1.4 * u * double(items.size() - 1);
  for (const auto& item : items) {
    row.height = std::fmax(row.height, item.height);
    total += item.width;
  }
  double x = (w - total) / 2;
  // Shorter items are centred on the tallest: beside a 2.7u badge, a 1.45u kicker starts 0.625u
  // down.
  for (auto& item : items) {
    const double y = (row.height - item.height) / 2;
    const Font& font = item.text.line.font;
    if (item.badge) {
      row.rects.push_back({x, y, item.width, item.height, props.colors.accent, u / 2});
      item.text.x = x + u;
      item.text.y = centred_baseline(extent_of(font), y + 0.55 * u, 1.6 * u);
    } else {
      item.text.x = x;
      item.text.y = centred_baseline(extent_of(font), y, item.height);
    }
    // `font` refers into `item.text`, so this move must follow its last use.
    row.texts.push_back(std::move(item.text));
    x += item.width + 1.4 * u;
  }
  return row;
}

// Tries the font named in the props at weight 700; a blank name or one that isn't installed falls
// back to the card's own title face.
std::optional<Font> title_font(const SectionCardProps& props, double size) {
  const std::string_view name = trim_whitespace_and_newlines(props.font);
  if (!name.empty()) {
    (void)text::card_fonts::preset_fonts();
    if (auto font = text::platform::installed_font(name, size, 700)) return font;
  }
  return text::card_fonts::title(size);
}

std::optional<SectionCardLayoutRow> title_row(const std::string& title, const SectionCardProps& props, double w,
                                              double u) {
  if (title.empty()) return std::nullopt;
  const double size = 9.4 * u, pitch = 0.95 * size, tracking = 0.01 * size;
  const auto font = title_font(props, size);
  if (!font) return std::nullopt;
  const Extent extent = extent_of(*font);
  SectionCardLayoutRow row;
  // `row.height` doubles as the top of the next line's band, so line i (from 0) sits i × pitch
  // below the row's top.
  for (auto& text : SectionCardLayout::wrap(title, *font, tracking, 84 * u, true)) {
    auto line = SectionCardLayout::line(text, *font, kWhite, tracking);
    const double x = (w - line.width) / 2;
    row.texts.push_back(placed(std::move(text), std::move(line), x, centred_baseline(extent, row.height, pitch),
                               SectionCardTextKind::title));
    row.height += pitch;
  }
  // Needs the finished lines, because the cursor stands after the last one, from its baseline up
  // to cap height.
  if (props.cursor && !row.texts.empty()) {
    const auto& last = row.texts.back();
    const double cap = font->metrics().cap_height;
    row.cursor = Rect{last.x + last.line.width + 0.07 * size, last.y - cap, 0.1 * size, cap};
  }
  return row;
}

std::optional<SectionCardLayoutRow> subtitle_row(const std::string& subtitle, const SectionCardProps& props, double w,
                                                 double u) {
  if (subtitle.empty()) return std::nullopt;
  const double size = 1.7 * u, tracking = 0.34 * size;
  const auto font = sans_600(size);
  if (!font) return std::nullopt;
  const Extent extent = extent_of(*font);
  SectionCardLayoutRow row;
  for (auto& text : SectionCardLayout::wrap(subtitle, *font, tracking, 84 * u, false)) {
    auto line = SectionCardLayout::line(text, *font, props.colors.accent, tracking);
    // Centred as if the letter space after the last character were not there.
    const double x = tracking + (w - (tracking + line.width)) / 2;
    row.texts.push_back(placed(std::move(text), std::move(line), x, centred_baseline(extent, row.height, size),
                               SectionCardTextKind::subtitle));
    row.height += size;
  }
  return row;
}

// Builds either a run of equal segments or a two-part bar with a count, centred as one group.
// Returns no row when the props give no progress.
std::optional<SectionCardLayoutRow> progress_row(const SectionCardProps& props, double w, double u) {
  const auto progress = corvelin::progress(props);
  if (!progress) return std::nullopt;
  struct Segment {
    double width;
    RGBA colour;
  };
  std::vector<Segment> segments;
  std::optional<SectionCardLayoutText> count;
  if (const auto* dots = std::get_if<SectionCardSegments>(&progress->form)) {
    // Counts from 1 so that the current segment is lit too: at 3 of 5, three are accent and two
    // dim.
    for (std::int64_t i = 1; i <= dots->count; ++i)
      segments.push_back({5 * u, i <= dots->current ? props.colors.accent : kDim});
  } else if (const auto* counter = std::get_if<SectionCardCounter>(&progress->form)) {
    const double n = double(counter->current), total = double(counter->total);
    // The two parts share 30u in proportion: 3 of 12 gives 7.5u and 22.5u.
    segments.push_back({n / total * 30 * u, props.colors.accent});
    segments.push_back({(total - n) / total * 30 * u, kDim});
    const auto text = progress->count_text();
    // Without the font the bar is still laid out and centred, just without its count.
    if (const auto font = text::card_fonts::mono(1.5 * u, 500); font && text)
      count = placed(*text, SectionCardLayout::line(*text, *font, kCountGrey, 0), 0, 0, SectionCardTextKind::count);
  }
  const double bar = 0.35 * u, gap = 0.6 * u;
  SectionCardLayoutRow row;
  row.top = 0.6 * u;
  row.height = std::fmax(count ? 1.5 * u : 0, bar);
  // One gap between neighbours, plus one before the count: five segments span 5 × 5u + 4 × 0.6u =
  // 27.4u.
  double total = gap * (double(segments.size()) - 1 + (count ? 1 : 0)) + (count ? count->line.width : 0);
  for (const auto& s : segments) total += s.width;
  double x = (w - total) / 2;
  for (const auto& s : segments) {
    row.rects.push_back({x, (row.height - bar) / 2, s.width, bar, s.colour, std::fmin(bar / 2, u)});
    x += s.width + gap;
  }
  if (count) {
    count->x = x;
    count->y = centred_baseline(extent_of(count->line.font), (row.height - 1.5 * u) / 2, 1.5 * u);
    row.texts.push_back(std::move(*count));
  }
  return row;
}

}  // namespace

// Shapes the whole text as a single line and makes it independent of the local typeset: the glyphs
// are copied into one shared vector, which is not resized afterwards, so the clusters' spans stay
// valid when the line is copied or moved.
SectionCardLine SectionCardLayout::line(std::string_view text, const Font& font, const RGBA& colour, double tracking) {
  const auto units = text::Utf16Text::create(text);
  const auto shaped = typeset(units, font, tracking);
  const auto whole = shaped.line(0, units.len);
  auto glyphs = std::make_shared<std::vector<text::ShapedGlyph>>();
  for (const auto& c : whole.clusters) glyphs->insert(glyphs->end(), c.glyphs.begin(), c.glyphs.end());
  SectionCardLine out{font, glyphs, {whole.clusters.begin(), whole.clusters.end()}, colour, whole.width};
  // The clusters point into this line's own copy of the glyphs, which every copy of the line shares.
  std::size_t at = 0;
  // Clusters must be visited in the order in which their glyphs were appended, since `at` just
  // advances by each one's count.
  for (auto& c : out.clusters) {
    c.glyphs = std::span<const text::ShapedGlyph>(*glyphs).subspan(at, c.glyphs.size());
    at += c.glyphs.size();
  }
  return out;
}

text::Typeset SectionCardLayout::typeset(const text::Utf16Text& text, const Font& font, double tracking) {
  const Font* fonts[] = {&font};
  return text::Typeset::create(text, fonts, std::vector<std::uint8_t>(text.len, 0), tracking);
}

std::vector<std::string> SectionCardLayout::wrap(std::string_view text, const Font& font, double tracking, double width,
                                                 bool balanced) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // `<=` lets the position reach the end of the text once; with no further line feed, `feed` is
  // the size and `from` becomes size + 1, which ends the loop.
  while (from <= text.size()) {
    const std::size_t feed = std::min(text.find('\n', from), text.size());
    const std::string_view paragraph = trim_whitespace_and_newlines(text.substr(from, feed - from));
    from = feed + 1;
    if (paragraph.empty()) continue;
    const auto units = text::Utf16Text::create(paragraph);
    const auto shaped = typeset(units, font, tracking);
    // Breaks the paragraph at width `at`. Whitespace-only pieces are dropped but still advance
    // `start`; a zero-length break stops the loop, which would otherwise never end.
    const auto greedy = [&](double at) {
      std::vector<std::string> lines;
      for (std::size_t start = 0; start < units.len;) {
        const std::size_t n = shaped.suggest_line_break(start, at);
        if (n == 0) break;
        const std::string_view piece = trim_whitespace_and_newlines(units.slice(start, start + n));
        if (!piece.empty()) lines.emplace_back(piece);
        start += n;
      }
      return lines;
    };
    auto lines = greedy(width);
    const std::size_t k = lines.size();
    if (balanced && k > 1) {
      // Bisects for a narrower width that still needs no more than k lines. `hi` is a width that
      // worked and `lines` is its result, so stopping at any step is valid; a width giving more
      // lines raises `lo`. For k = 2 and width 1612.8, `lo` starts at 537.6 and 24 halvings leave
      // an interval below 0.0001.
      double hi = width, lo = width / double(k + 1);
      for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        auto narrower = greedy(mid);
        if (narrower.size() > k) {
          lo = mid;
        } else {
          lines = std::move(narrower);
          hi = mid;
        }
      }
    }
    for (auto& line : lines) out.push_back(std::move(line));
  }
  return out;
}

SectionCardLayout SectionCardLayout::create(const SectionCardProps& props, double width, double height) {
  const double u = width / 100;
  const std::string number(trim_whitespace_and_newlines(props.number));
  std::optional<std::string> kicker = kicker_line(props);
  if (kicker) kicker = to_upper(*kicker);
  // Upper-casing comes before any measuring, because it can change a text's length.
  const std::string title = to_upper(trim_whitespace_and_newlines(props.title));
  const std::string subtitle = to_upper(trim_whitespace_and_newlines(props.subtitle));

  std::vector<SectionCardLayoutRow> rows;
  if (!number.empty() || kicker)
    if (auto row = head_row(number, kicker, props, width, u)) rows.push_back(std::move(*row));
  if (auto row = title_row(title, props, width, u)) rows.push_back(std::move(*row));
  if (auto row = subtitle_row(subtitle, props, width, u)) rows.push_back(std::move(*row));
  if (auto row = progress_row(props, width, u)) rows.push_back(std::move(*row));

  SectionCardLayout layout;
  layout.width = width;
  layout.height = height;
  const double gap = 1.6 * u;
  // With no rows this is negative, but then the loop below places nothing.
  double total = gap * (double(rows.size()) - 1);
  for (const auto& row : rows) total += row.top + row.height;
  double y = (height - total) / 2;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    // The first row gets no gap above it, though its own `top` still counts; a progress row under
    // another row therefore starts 1.6u + 0.6u = 2.2u below it.
    const double origin = y + (i == 0 ? 0 : gap) + row.top;
    for (auto& rect : row.rects) {
      rect.y += origin;
      layout.rects.push_back(rect);
    }
    for (auto& text : row.texts) {
      text.y += origin;
      layout.texts.push_back(std::move(text));
    }
    if (row.cursor) {
      row.cursor->y += origin;
      layout.cursor = row.cursor;
    }
    y = origin + row.height;
  }
  return layout;
}

// Flips y for the canvas, whose coordinates grow upwards: a rectangle is given by its bottom edge
// and a text by its flipped baseline. The title cursor isn't drawn here.
void SectionCardLayout::draw(text::Canvas& canvas) const {
  for (const auto& r : rects)
    canvas.fill_rounded_rect(r.x, height - (r.y + r.height), r.width, r.height, r.colour,
                             std::fmin(std::fmin(r.width / 2, r.height / 2), r.radius));
  for (const auto& t : texts) {
    // `back()` below needs at least one cluster.
    if (t.line.clusters.empty()) continue;
    const Font* fonts[] = {&t.line.font};
    const std::vector<RGBA> colours(t.line.clusters.back().end, t.line.colour);
    text::TypesetLine line;
    line.clusters = t.line.clusters;
    canvas.draw_line(line, fonts, colours, std::nullopt, t.x, height - t.y);
  }
}

}  // namespace corvelin::section_card

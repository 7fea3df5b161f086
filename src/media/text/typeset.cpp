/*
 * Turns a text and its per-unit font choice into glyph clusters in text order, then finds and
 * measures lines from them. Typeset::create() cuts the text into runs of one font, and shape_run()
 * shapes each with HarfBuzz, appending to one glyph store and a pending list; glyph spans are
 * attached only once that store is full. Line search and measuring read the stored clusters, break
 * classes and font metrics, and both search by cluster start, so that order must hold.
 */
#include "media/text/typeset.h"

#include <hb.h>

#include <algorithm>

#include "core/text/unicode_text.h"
#include "media/text/fonts/shaping_context.h"
#include "media/text/line_breaks.h"

namespace corvelin::text {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The code point at unit i of well-formed UTF-16 (lone surrogates stand for themselves), moving i past it.
char32_t next_code_point(const std::u16string& u, std::size_t& i, std::size_t end) {
  const char32_t c = u[i++];
  // The i < end test keeps a high surrogate at the end of the range from pairing with a unit
  // outside it. U+1F600 is D83D DE00: 0x3D << 10 is 0xF400, and adding 0x200 and 0x10000 gives
  // 0x1F600.
  if (c >= 0xD800 && c <= 0xDBFF && i < end && u[i] >= 0xDC00 && u[i] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (char32_t(u[i++]) - 0xDC00);
  return c;
}

// The run's script: that of its first character of a real script, else Latin.
hb_script_t run_script(const std::u16string& u, std::size_t start, std::size_t end) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  for (std::size_t i = start; i < end;) {
    const hb_script_t s = hb_unicode_script(funcs, next_code_point(u, i, end));
    // Spaces and digits are Common, so a run holding a digit, a space and a Cyrillic letter is
    // shaped as Cyrillic.
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) return s;
  }
  return HB_SCRIPT_LATIN;
}

// Holds indices into the glyph store, not a span: later runs append to the same vector, and a
// reallocation would leave a span dangling.
struct PendingCluster {
  std::size_t glyph_begin, glyph_end;
  ShapedCluster cluster;
};

void shape_run(const std::u16string& units, std::size_t start, std::size_t end, const Font& font,
               std::uint8_t font_index, std::optional<double> spacing, std::vector<ShapedGlyph>& glyphs,
               std::vector<PendingCluster>& out) {
  hb_font_t* hb = shaping_context::font_for(font);
  if (!hb) return;  // a face checked when the font was made: no glyphs rather than a stop
  hb_buffer_t* buffer = shaping_context::buffer();
  // The run is passed as if it were the whole text, so HarfBuzz sees no neighbouring context and
  // its cluster values count from the run's start; start is added back below.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(units.data()) + start, int(end - start), 0,
                      int(end - start));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, run_script(units, start, end));
  const hb_feature_t no_kerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  // Only a spacing of exactly 0 turns kerning off; an absent or different spacing leaves it to the
  // font.
  const bool kerning_off = spacing && *spacing == 0;
  hb_shape(hb, buffer, kerning_off ? &no_kerning : nullptr, kerning_off ? 1 : 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  const unsigned upem = hb_face_get_upem(hb_font_get_face(hb));
  // Positions are taken as font units: at size 12 with 2048 units per em, an advance of 1024
  // becomes 6 points.
  const double scale = font.size / (upem ? upem : 1);
  const double tracking = font.tracking();
  for (unsigned g = 0; g < count;) {
    unsigned g_end = g + 1;
    while (g_end < count && infos[g_end].cluster == infos[g].cluster) ++g_end;
    ShapedCluster c;
    c.start = start + infos[g].cluster;
    // Left-to-right shaping keeps cluster values ascending, so a cluster ends where the next
    // begins, and the last at the run's end.
    c.end = g_end < count ? start + infos[g_end].cluster : end;
    c.font = font_index;
    // Both flags start true and are cleared by the first character that fails them; an empty range
    // gets neither.
    c.whitespace = c.control = c.end > c.start;
    for (std::size_t i = c.start; i < c.end && (c.whitespace || c.control);) {
      const char32_t cp = next_code_point(units, i, c.end);
      c.whitespace = c.whitespace && is_white_space(cp);
      c.control = c.control && is_control(cp);
    }
    const std::size_t glyph_begin = glyphs.size();
    // A control cluster keeps advance 0, without tracking or spacing, but is still stored so that
    // the line search meets its position.
    if (!c.control) {
      double pen = 0;
      for (unsigned k = g; k < g_end; ++k) {
        glyphs.push_back(
            {pen + scale * positions[k].x_offset, std::uint16_t(infos[k].codepoint), scale * positions[k].y_offset});
        pen += scale * positions[k].x_advance + tracking;
      }
      // Tracking is added per glyph but spacing per UTF-16 unit, so a ligature over two units gets
      // the spacing twice.
      if (spacing) pen += *spacing * double(c.end - c.start);
      c.advance = pen;
    }
    out.push_back({glyph_begin, glyphs.size(), c});
    g = g_end;
  }
}

}  // namespace

Typeset Typeset::create(const Utf16Text& text, std::span<const Font* const> fonts,
                        std::span<const std::uint8_t> font_of_unit, std::optional<double> spacing) {
  Typeset t;
  // Only the address is kept, so the text must outlive the Typeset's use of it and stay in place.
  t.text_ = &text;
  const std::u16string units = text.units();
  const auto font_at = [&](std::size_t i) -> std::uint8_t {
    const std::uint8_t f = i < font_of_unit.size() ? font_of_unit[i] : 0;
    return f < fonts.size() ? f : 0;
  };
  std::vector<PendingCluster> pending;
  if (!fonts.empty()) {
    for (std::size_t start = 0; start < text.len;) {
      // Runs compare resolved indices, so a unit with an invalid index joins its neighbours in
      // font 0. Indices {1, 1, 1, 0, 0} give the runs [0, 3) and [3, 5).
      const std::uint8_t f = font_at(start);
      std::size_t end = start + 1;
      while (end < text.len && font_at(end) == f) ++end;
      if (fonts[f]) shape_run(units, start, end, *fonts[f], f, spacing, t.glyphs_, pending);
      start = end;
    }
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const PendingCluster& a, const PendingCluster& b) { return a.cluster.start < b.cluster.start; });
  // The glyph store is complete, so the clusters' views into it stay valid from here on (moves keep them too).
  t.clusters_.reserve(pending.size());
  for (auto& p : pending) {
    p.cluster.glyphs = std::span<const ShapedGlyph>(t.glyphs_).subspan(p.glyph_begin, p.glyph_end - p.glyph_begin);
    t.clusters_.push_back(p.cluster);
  }
  t.breaks_ = line_break_classes(units);
  t.font_metrics_.reserve(fonts.size());
  for (const Font* f : fonts) {
    // A null font still gets an entry, which keeps this list indexed by the same number as
    // ShapedCluster::font.
    const auto m = f ? f->metrics() : FontMetrics{};
    t.font_metrics_.push_back({m.ascent, m.descent});
  }
  return t;
}

// Walks the clusters from start, adding advances and remembering in b the last permitted break
// (class 2) that fitted; class 3 ends the line at once. For "aaa bbb ccc" at the width of "aaa
// bbb", b becomes 4, then the c at 8 overflows right at a break and 8 is returned.
std::size_t Typeset::suggest_line_break(std::size_t start, double width) const {
  const std::size_t len = text_->len;
  if (start >= len) return 0;
  auto it = std::lower_bound(clusters_.begin(), clusters_.end(), start,
                             [](const ShapedCluster& c, std::size_t s) { return c.start < s; });
  // Happens when the remaining units have no clusters, as with a null font: they all go into one
  // line.
  if (it == clusters_.end()) return len - start;
  double g = 0, f = 0;  // all advances; and all but the white space ending the line, which never counts
  std::optional<std::size_t> b;
  const auto add = [&](const ShapedCluster& c) {
    g += c.advance;
    // White space counts only once something visible follows it, at which point f catches up with
    // g.
    if (!c.whitespace) f = g;
  };
  {
    const ShapedCluster& c = *it;
    const std::size_t q = c.start;
    // The class at start itself is ignored: a line that follows a line feed has 3 there and would
    // otherwise get length 0.
    if (q > start && breaks_[q] == 3) return q - start;
    add(c);
    if (q > start && breaks_[q] == 2) {
      if (f > width) return q - start;
      b = q;
    } else if (f > width) {
      return c.end - start;  // a line always takes at least its first cluster
    }
  }
  for (auto prev = it++; it != clusters_.end(); prev = it++) {
    const std::size_t q = it->start;
    if (breaks_[q] == 3) return q - start;
    add(*it);
    if (breaks_[q] == 2) {
      if (f > width) return q - start;
      b = q;
    } else if (f > width) {
      return b ? *b - start : prev->end - start;  // an over-long word breaks between clusters
    }
  }
  return len - start;
}

TypesetLine Typeset::line(std::size_t start, std::size_t end) const {
  const auto by_start = [](const ShapedCluster& c, std::size_t s) { return c.start < s; };
  const auto first = std::lower_bound(clusters_.begin(), clusters_.end(), start, by_start);
  // The max turns a reversed range into an empty one, which also keeps this search from ending
  // before first.
  const auto last = std::lower_bound(first, clusters_.end(), std::max(start, end), by_start);
  TypesetLine line;
  if (first == last) return line;
  line.clusters = std::span<const ShapedCluster>(&*first, std::size_t(last - first));
  std::optional<std::uint8_t> previous_font;
  for (const auto& c : line.clusters) {
    line.glyph_count += c.control ? 1 : c.glyphs.size();
    line.width += c.advance;
    if (c.font != previous_font && c.font < font_metrics_.size()) {
      line.ascent = std::max(line.ascent, font_metrics_[c.font].ascent);
      line.descent = std::max(line.descent, font_metrics_[c.font].descent);
    }
    previous_font = c.font;
  }
  // A line feed is white space with advance 0, so it does not stop the walk to the spaces before
  // it.
  for (auto c = line.clusters.rbegin(); c != line.clusters.rend() && c->whitespace; ++c)
    line.trailing_whitespace += c->advance;
  return line;
}

}  // namespace corvelin::text

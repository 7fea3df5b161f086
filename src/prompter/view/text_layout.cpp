/*
 * Lays the script out once and paints it many times. build_text_layout styles and wraps each
 * chapter line into a paragraph with a fixed place, then finds for each word its paragraph, row
 * and shown bytes; layout_for passes the result on to the scroll model. paint_text only reads a
 * finished layout and moves it by the scroll offset, so scrolling or a new spoken word needs no
 * new layout. Two byte counts run through it all: positions in the joined source text, and
 * positions in a paragraph's shown text, with shown_position converting from the first to the
 * second.
 */
#include "prompter/view/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/voice/foundation_words.h"
#include "prompter/styling/lay_out.h"
#include "prompter/view/font_names.h"
#include "ui/paint/painter.h"
#include "ui/text/text_system.h"

namespace corvelin::prompter {
namespace {

// Text larger than this is laid out at this size: glyphs are rasterised at their size, and a look that asks
// for 1e12 points must not ask the glyph cache for a mask that large.
constexpr double kLargestFontSize = 4096;

// Ties go away from zero for both signs: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5) alone
// would give -2.
double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Entry 1 of the kit is the text colour. Without readable colours the result is empty, which
// leaves the choice to lay_out.
std::optional<Rgb> text_colour(const PrompterModel& model) {
  if (!model.colours) return std::nullopt;
  const auto rgb = PrompterColours::rgb(*model.colours);
  if (!rgb) return std::nullopt;
  return Rgb{(*rgb)[1].r, (*rgb)[1].g, (*rgb)[1].b};
}

// Entry 2 is the accent, with a fixed default as soon as any of the kit's colours can't be read.
ui::Hsla accent_of(const PrompterModel& model) {
  if (!model.colours) return kDefaultAccent;
  const auto rgb = PrompterColours::rgb(*model.colours);
  if (!rgb) return kDefaultAccent;
  return opaque(Rgb{(*rgb)[2].r, (*rgb)[2].g, (*rgb)[2].b});
}

// The row of a paragraph that shows the byte at `index`; with `at_end`, the row a range ending there ends on.
std::optional<std::size_t> row_of(const Para& para, std::size_t index, bool at_end) {
  // A byte on a row boundary belongs to two rows, and `at_end` picks one. With rows 0 to 10 and 10
  // to 20, byte 10 starts on the second row, but a range ending at 10 ends on the first. A byte
  // that no row covers gives nothing, and the caller then skips the box.
  for (std::size_t r = 0; r < para.rows.size(); ++r) {
    const ui::ShapedLine& row = para.rows[r];
    if (at_end ? (index > row.start() && index <= row.end()) : (index >= row.start() && index < row.end())) {
      return r;
    }
  }
  return std::nullopt;
}

// Looks up a byte of the joined text in the paragraph's table from source to shown bytes.
// Positions before the paragraph count as its start and positions past the table as its last
// entry, so a word reaching beyond the line still gives a valid range.
std::size_t shown_position(const Para& para, std::size_t source_byte) {
  if (para.offsets.empty()) return 0;
  const std::size_t local = source_byte >= para.source ? source_byte - para.source : 0;
  return para.offsets[std::min(local, para.offsets.size() - 1)];
}

}  // namespace

double text_width_fraction(TextWidth width) {
  switch (width) {
    case TextWidth::narrow: return 0.5;
    case TextWidth::medium: return 0.65;
    case TextWidth::wide: return 0.8;
    case TextWidth::full: break;
  }
  // Reached by the full width and by any value outside the enum.
  return 1.0;
}

// The given width and height are those of the script's rectangle. Paragraph positions count from
// the first line, with `top` kept apart; chapter tops already include it.
TextLayout build_text_layout(const PrompterModel& model, float width, float height, ui::TextSystem& text) {
  TextLayout layout;
  const PrompterLook& look = model.look;
  double size = look.fontSize * look.fontMultiplier;
  // Kept before the limit is applied, so the layout reports the size asked for while the rows use
  // the limited one.
  layout.font_size = size;
  // A size that is no number draws nothing; zero and negative sizes draw nothing either.
  const bool drawable = std::isfinite(size) && size > 0;
  // An undrawable size becomes 0, so gaps and heights below collapse to zero instead of spreading
  // NaN through the positions.
  size = drawable ? std::min(size, kLargestFontSize) : 0;
  // At least 1, so that a very narrow window still gives the wrapping a positive width.
  layout.wrap_width = static_cast<float>(std::max(text_width_fraction(look.textWidth) * width, 1.0));
  layout.text_x = static_cast<float>(width * look.margin);
  // Scrolled to 0, the first line starts at the cue's height.
  layout.top = static_cast<float>(height * look.cuePosition);
  layout.generation = model.generation;
  layout.width = width;
  layout.height = height;
  layout.viewport_height = height;
  layout.accent = accent_of(model);

  ui::FontRequest base;
  base.family = toolkit_family(model.colours && model.colours->font ? *model.colours->font : kSystemUiFont);
  const std::optional<Rgb> colour = text_colour(model);

  // `cursor` is the y of the next paragraph; `running` is where the current chapter begins in
  // `joined`, and has to advance in step with it.
  double cursor = 0;
  double last_gap = 0;
  std::size_t running = 0;
  std::string joined;
  for (std::size_t c = 0; c < model.chapters.size(); ++c) {
    const std::string& chapter = model.chapters[c];
    // Chapters after the first start 32 lower.
    const double start_y = cursor + (c == 0 ? 0.0 : 32.0);
    layout.chapter_tops.push_back(layout.top + start_y);
    cursor = start_y;
    // The newline put between chapters counts as one byte. For "ab" and "cd" the joined text is
    // "ab\ncd" and the second chapter begins at 3.
    if (c > 0) {
      ++running;
      joined += '\n';
    }
    joined += chapter;
    std::vector<Styled> lines = style_chapter(chapter);
    std::size_t source = running;
    for (Styled& line : lines) {
      Para para;
      para.source = source;
      // Matches the styled lines with the chapter's own lines in order, so style_chapter has to
      // return one entry for each. The search starts at this line's offset within the chapter, and
      // the next paragraph begins just after the newline found, or at the chapter's end.
      const std::size_t line_end = chapter.find('\n', source - running);
      source = line_end == std::string::npos ? running + chapter.size() : running + line_end + 1;
      ui::FontRequest font = base;
      double para_size = size;
      if (line.heading) {
        font.weight = 600;
        para_size = size * heading_size_multiple(*line.heading);
      }
      para.font_size = static_cast<float>(para_size);
      double ascent = 0;
      double descent = 0;
      std::vector<ui::FontRun> font_runs;
      std::vector<TextRun> runs = lay_out(line, font, colour);
      if (drawable) {
        // Without a usable font the ascent and descent stay 0, and only the gap gives the line its
        // height.
        if (auto id = text.font_id(font)) {
          const ui::FontMetrics metrics = text.metrics(*id);
          if (metrics.units_per_em > 0) {
            ascent = metrics.ascent / metrics.units_per_em * para_size;
            descent = metrics.descent / metrics.units_per_em * para_size;
          }
        }
        for (const TextRun& run : runs) {
          auto id = text.font_id(run.font);
          // A run without a font still gets an entry, because the lengths must add up to the whole
          // line for the later runs to fall on the right bytes.
          font_runs.push_back(ui::FontRun{run.length, id ? *id : ui::FontId{}});
        }
      }
      // Each part is rounded by itself, and the descent by its size, as its sign may be negative.
      // At size 20 an ascent of 18.5 and a descent of -4.5 give 19 + 5 = 24; with the gap of 8 the
      // line is 32 high.
      para.text_height = static_cast<float>(round_half_away(ascent) + round_half_away(std::fabs(descent)));
      const double gap = 0.4 * para_size;
      para.line_height = static_cast<float>(para.text_height + gap);
      if (drawable && !line.text.empty()) {
        para.rows = text.wrap_lines(line.text, para.font_size, font_runs, layout.wrap_width);
      }
      // A blank line has no rows but still takes the height of one.
      para.height = para.line_height * static_cast<float>(std::max<std::size_t>(para.rows.size(), 1));
      para.cues = cue_colours(line);
      std::size_t at = 0;
      // Splits the styled runs into colours for painting and byte ranges for highlights; `at` is
      // the running start of each run in the shown text.
      for (const TextRun& run : runs) {
        para.runs.push_back(ColourRun{run.length, run.colour});
        if (run.background) para.highlights.push_back(ByteRange{at, at + run.length});
        at += run.length;
      }
      para.offsets = std::move(line.offsets);
      para.y = static_cast<float>(cursor);
      cursor += para.height;
      last_gap = gap;
      layout.paras.push_back(std::move(para));
    }
    running += chapter.size();
  }

  // Words: the paragraph that holds a word's first byte is the last one starting at or before it.
  std::vector<WordMapEntry> entries;
  for (const voice::WordPiece& word : voice::foundation_words(joined)) {
    // This search relies on paragraphs being stored in source order. With starts at 0, 6 and 12, a
    // word at 8 finds the one at 12, and the one before it is the answer.
    auto after = std::upper_bound(layout.paras.begin(), layout.paras.end(), word.start,
                                  [](std::size_t at, const Para& p) { return at < p.source; });
    if (after == layout.paras.begin()) continue;
    const std::size_t index = static_cast<std::size_t>(std::distance(layout.paras.begin(), after)) - 1;
    const Para& para = layout.paras[index];
    const std::size_t start = shown_position(para, word.start);
    const std::size_t end = shown_position(para, word.end);
    std::size_t wraps = 0;
    // Counts the wrapped rows that begin at or before the word. With rows starting at 0, 10 and
    // 20, a word at 12 has one wrap above it, so it sits one line height below the paragraph's
    // top.
    for (std::size_t r = 1; r < para.rows.size(); ++r) {
      if (para.rows[r].start() <= start) ++wraps;
    }
    const double y = para.y + static_cast<double>(wraps) * para.line_height;
    entries.push_back(WordMapEntry{word.start, word.end, y, para.line_height});
    // One entry is added to each list for each word kept, so the spoken word's index fits `words`
    // directly.
    layout.word_tops.push_back(y);
    layout.words.push_back(WordPlace{index, ByteRange{start, end}});
  }
  layout.word_map = PrompterWordMap::create(std::move(entries));

  // The first two terms add up to the height, so the content is one viewport plus the text without
  // its last gap. With height 200, cursor 300 and a last gap of 16 it is 484, which leaves 284 to
  // scroll: enough to bring the end of the text up to the cue.
  layout.content_height =
      model.chapters.empty() ? height : height * (1 - look.cuePosition) + layout.top + cursor - last_gap;
  return layout;
}

// Writes one JSON object on a single line. Positions get three decimals so that tiny float
// differences don't change the text, and a comma goes before each entry but the first. Word
// positions are read from the word map, not from `word_tops`.
std::string measure_line(const TextLayout& layout) {
  std::string out;
  auto add = std::back_inserter(out);
  fmt::format_to(add, "{{\"width\":{},\"height\":{},\"fontSize\":{},\"textX\":{},\"wrapWidth\":{},", layout.width,
                 layout.height, layout.font_size, layout.text_x, layout.wrap_width);
  fmt::format_to(add, "\"contentHeight\":{:.3f},\"chapterTops\":[", layout.content_height);
  for (std::size_t k = 0; k < layout.chapter_tops.size(); ++k) {
    fmt::format_to(add, "{}{:.3f}", k ? "," : "", layout.chapter_tops[k]);
  }
  out += "],\"paragraphs\":[";
  for (std::size_t k = 0; k < layout.paras.size(); ++k) {
    const Para& p = layout.paras[k];
    fmt::format_to(add, "{}[{:.3f},{:.3f},{:.3f}]", k ? "," : "", p.y, p.height, p.line_height);
  }
  out += "],\"wordTops\":[";
  for (std::size_t k = 0; k < layout.word_map.size(); ++k) {
    fmt::format_to(add, "{}{:.3f}", k ? "," : "", layout.word_map.entries()[k].y);
  }
  out += "]}\n";
  return out;
}

std::shared_ptr<const TextLayout> layout_for(PrompterModel& model, float width, float height, ui::TextSystem& text,
                                             const std::optional<std::filesystem::path>& measure,
                                             std::optional<std::uint64_t>& measured_generation) {
  auto layout = std::make_shared<TextLayout>(build_text_layout(model, width, height, text));
  // The model gets the scroll figures and the word map from the same layout, so the two never
  // describe different wrappings.
  model.update_layout(layout->scroll_layout());
  model.set_word_map(layout->word_map);
  // Written once for each generation: an empty optional differs from any number, so the first
  // layout with chapters is written. The generation is noted before the write, so a failed one
  // isn't tried again until it changes.
  if (measure && !model.chapters.empty() && measured_generation != model.generation) {
    measured_generation = model.generation;
    (void)write_atomically(measure_line(*layout), *measure);  // a measure file that can't be written is ignored
  }
  return layout;
}

namespace {

// Where a paragraph stands relative to the spoken word: before it, holding it, or untouched, which
// covers later paragraphs and the case of no spoken word.
enum class Reading { plain, read, current };

// The colour of each stretch of a paragraph's shown text, as the reader's progress and the runs make it.
struct Stretch {
  std::size_t start = 0;
  std::size_t end = 0;
  ui::Hsla colour;
};

ui::Hsla with_alpha(ui::Hsla c, float a) {
  c.a *= std::clamp(a, 0.0f, 1.0f);
  return c;
}

// Splits each colour run at the spoken word, in order and without overlaps. For a run of 0 to 20
// with the word at 5 to 9 it gives 0 to 5 dimmed, 5 to 9 in the accent and 9 to 20 in full.
std::vector<Stretch> stretches(const Para& para, Reading reading, ByteRange spoken, const ui::Hsla& accent) {
  std::vector<Stretch> out;
  std::size_t at = 0;
  for (const ColourRun& run : para.runs) {
    const std::size_t end = at + run.length;
    auto add = [&](std::size_t a, std::size_t b, ui::Hsla c) {
      // Drops empty and reversed ranges, which lets the three calls below run without asking first
      // whether the word touches the run.
      if (a < b) out.push_back(Stretch{a, b, c});
    };
    if (reading == Reading::read) {
      add(at, end, with_alpha(run.colour, 0.45f));
    } else if (reading == Reading::current) {
      add(at, std::min(end, spoken.start), with_alpha(run.colour, 0.45f));
      ui::Hsla word = accent;
      // The accent replaces the colour but keeps the run's own alpha, so faint text stays faint
      // while it is spoken.
      word.a = run.colour.a;
      add(std::max(at, spoken.start), std::min(end, spoken.end), word);
      add(std::max(at, spoken.end), end, run.colour);
    } else {
      add(at, end, run.colour);
    }
    at = end;
  }
  return out;
}

}  // namespace

// Within a row, highlights go under the glyphs, and a paragraph's cue boxes are painted before all
// its rows.
void paint_text(const TextLayout& layout, const ui::Bounds& bounds, const std::optional<Fade>& fade,
                std::optional<std::int64_t> spoken, float offset, ui::Painter& painter) {
  std::optional<WordPlace> word;
  // The sign is checked before the cast, since a negative index would turn into a huge one. An
  // index out of range paints the text plain.
  if (spoken && *spoken >= 0 && static_cast<std::uint64_t>(*spoken) < layout.words.size()) {
    word = layout.words[static_cast<std::size_t>(*spoken)];
  }
  const float left = bounds.origin.x + layout.text_x;
  const float right = left + layout.wrap_width;
  // Worked out once for the whole column, so text that the fade doesn't reach keeps the quick
  // path.
  const bool masked = fade && !fully_shown(fade->settings, fade->column, fade->mirror, left, right);
  auto mask_at = [&](double x) { return fade ? script_mask(fade->settings, fade->column, fade->mirror, x) : 1.0; };

  for (std::size_t k = 0; k < layout.paras.size(); ++k) {
    const Para& para = layout.paras[k];
    const Reading reading = !word             ? Reading::plain
                            : k < word->para  ? Reading::read
                            : k == word->para ? Reading::current
                                              : Reading::plain;
    const float py = layout.top + para.y - offset;
    // Skips paragraphs wholly above or below the view. Written as a negated test, it also skips a
    // position that is NaN, as comparisons with NaN are false.
    if (!(py <= bounds.size.height && py + para.height >= 0) || para.rows.empty()) continue;
    // Rows are a full line high, and moving them up by half the gap puts the box of the text's own
    // height exactly at the paragraph's position. With 32 and 24 the shift is 4.
    const float lift = (para.line_height - para.text_height) / 2;
    const float y0 = bounds.origin.y + py - lift;
    auto row_top = [&](std::size_t r) { return y0 + static_cast<float>(r) * para.line_height; };
    auto row_visible = [&](std::size_t r) {
      const float top = row_top(r);
      return top < bounds.bottom() && top + para.line_height > bounds.origin.y;
    };

    // Cue boxes: at most a box on the row the cue starts on and one on the row it ends on.
    const float pad = para.font_size * 0.125f;
    for (const auto& [cue, rgb] : para.cues) {
      auto start_row = row_of(para, cue.start, false);
      auto end_row = row_of(para, cue.end, true);
      if (!start_row || !end_row) continue;
      // Covers the text's height without the gap, widened by an eighth of the text size on each
      // side. A fade is sampled once, at the middle of the box.
      auto box = [&](std::size_t r, float x0, float x1) {
        ui::Quad quad;
        quad.bounds = ui::Bounds{{left + x0 - pad, row_top(r) + lift}, {x1 - x0 + 2 * pad, para.text_height}};
        float alpha = 0.14f;
        if (fade) alpha *= static_cast<float>(mask_at(quad.bounds.origin.x + quad.bounds.size.width / 2));
        quad.background = ui::solid(with_alpha(opaque(rgb), alpha));
        const float radius = para.font_size * 0.25f;
        quad.corner_radii = {radius, radius, radius, radius};
        painter.paint_quad(quad);
      };
      const float sx = para.rows[*start_row].x_for_index(cue.start);
      const float ex = para.rows[*end_row].x_for_index(cue.end);
      if (*start_row == *end_row) {
        box(*start_row, sx, ex);
      } else {
        // A cue across several rows runs to the wrap width on its first row and from the left edge
        // on its last.
        box(*start_row, sx, layout.wrap_width);
        box(*end_row, 0, ex);
      }
    }

    for (std::size_t r = 0; r < para.rows.size(); ++r) {
      if (!row_visible(r)) continue;
      const ui::ShapedLine& row = para.rows[r];
      for (const ByteRange& h : para.highlights) {
        // Cuts the highlight to this row's bytes, so one that wraps is painted piece by piece.
        const std::size_t a = std::max(h.start, row.start());
        const std::size_t b = std::min(h.end, row.end());
        if (a >= b) continue;
        float x0 = row.x_for_index(a);
        float x1 = row.x_for_index(b);
        // In right-to-left text x falls as the byte index rises; swapping keeps the width
        // positive.
        if (x1 < x0) std::swap(x0, x1);
        ui::Quad quad;
        quad.bounds = ui::Bounds{{left + x0, row_top(r)}, {x1 - x0, para.line_height}};
        quad.background = ui::solid(kHighlightBackground);
        painter.paint_quad(quad);
      }

      const ui::Point origin{left, row_top(r)};
      const std::vector<Stretch> parts = stretches(para, reading, word ? word->range : ByteRange{}, layout.accent);
      // One colour and no fade: the whole row in one call.
      bool one_colour = !masked;
      for (const Stretch& s : parts) {
        // Only stretches on this row matter, but they are compared with the paragraph's first
        // colour because that is the one the single call below paints with.
        if (s.end > row.start() && s.start < row.end() && !(s.colour == parts.front().colour)) one_colour = false;
      }
      if (one_colour) {
        row.paint(painter, origin, para.line_height, parts.empty() ? ui::hsla(0, 0, 1, 1) : parts.front().colour);
        continue;
      }
      // Otherwise each stretch of one colour is painted through a clip of its columns, and a faded row in
      // strips a quarter of the text size wide, each at the mask's opacity there.
      const float strip = std::max(para.font_size * 0.25f, 1.0f);
      for (std::size_t s = 0; s < parts.size(); ++s) {
        const std::size_t a = std::max(parts[s].start, row.start());
        const std::size_t b = std::min(parts[s].end, row.end());
        if (a >= b) continue;
        float x0 = row.x_for_index(a);
        float x1 = row.x_for_index(b);
        if (x1 < x0) std::swap(x0, x1);
        // Glyphs that overhang the row's ends stay whole.
        const bool first = a == row.start();
        const bool last = b == row.end();
        const float clip_left = first ? bounds.origin.x : left + x0;
        const float clip_right = last ? bounds.right() : left + x1;
        // Paints the entire row and lets the clip cut out the wanted columns, so glyph shaping and
        // positions are the same in each piece. The clip must be popped again before the next
        // piece.
        auto paint_between = [&](float from, float to, float alpha) {
          if (to <= from || alpha <= 0.002f) return;
          painter.push_clip(ui::Bounds{{from, bounds.origin.y}, {to - from, bounds.size.height}});
          row.paint(painter, origin, para.line_height, with_alpha(parts[s].colour, alpha));
          painter.pop_clip();
        };
        if (!masked) {
          paint_between(clip_left, clip_right, 1.0f);
          continue;
        }
        // Neighbouring strips at full strength are painted as one.
        float whole_from = clip_left;
        bool in_whole = false;
        for (float x = clip_left; x < clip_right; x += strip) {
          const float to = std::min(x + strip, clip_right);
          // Sampled at the middle of the strip. With strips of 10 from 100 to 140 and masks 1, 1,
          // 0.5 and 0, it paints 100 to 120 in full, 120 to 130 at half, and skips the last.
          const float m = static_cast<float>(mask_at(x + strip / 2));
          if (m >= 1.0f) {
            if (!in_whole) whole_from = x;
            in_whole = true;
            continue;
          }
          // The open full-strength stretch ends where this weaker strip begins, so it is painted
          // before the strip.
          if (in_whole) paint_between(whole_from, x, 1.0f);
          in_whole = false;
          paint_between(x, to, m);
        }
        // A stretch still open at the right end has no weaker strip after it to close it.
        if (in_whole) paint_between(whole_from, clip_right, 1.0f);
      }
    }
  }
}

}  // namespace corvelin::prompter

#pragma once
// The script laid out for one script area: every shown line of every chapter as a paragraph of wrapped rows,
// where each chapter starts, how far the text scrolls, and where each script word sits. A layout never changes
// once built; the view keeps it while the model's generation and the area's size stay, and shares it with the
// paint callback.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/prompter/overlay_settings.h"
#include "prompter/model/scroll_model.h"
#include "prompter/model/word_map.h"
#include "prompter/styling/styling.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"
#include "ui/text/shaped_line.h"

namespace corvelin::ui {
class Painter;
class TextSystem;
}  // namespace corvelin::ui

namespace corvelin::prompter {

struct ColourRun {
  std::size_t length = 0;
  ui::Hsla colour;
};

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

// One shown line of a chapter.
struct Para {
  std::vector<std::pair<CueRange, Rgb>> cues;
  std::vector<ColourRun> runs;        // covering the shown text
  std::vector<ByteRange> highlights;  // highlighted stretches of the shown text
  std::vector<ui::ShapedLine> rows;   // empty for an empty line or when shaping failed
  std::size_t source = 0;             // byte offset of the source line in the joined script
  std::vector<std::size_t> offsets;   // source byte -> shown byte (Styled::offsets)
  float y = 0;                        // top, from the layout's `top`
  float height = 0;                   // rows × line_height
  float line_height = 0;
  float font_size = 0;
  float text_height = 0;
};

struct WordPlace {
  std::size_t para = 0;
  ByteRange range;  // in the paragraph's shown text
};

struct TextLayout {
  std::vector<Para> paras;
  PrompterWordMap word_map;
  std::vector<double> word_tops;  // the y of each word as laid out, before the map makes them relative
  std::vector<WordPlace> words;
  std::vector<double> chapter_tops;  // from the area's top, `top` included
  double content_height = 0;
  double viewport_height = 0;
  std::uint64_t generation = 0;
  float width = 0;
  float height = 0;
  ui::Hsla accent;
  float text_x = 0;
  float wrap_width = 1;
  float top = 0;
  double font_size = 0;  // the base size

  ScrollLayout scroll_layout() const { return {chapter_tops, content_height, viewport_height}; }
};

// The default accent for the spoken word, an orange red.
inline constexpr ui::Hsla kDefaultAccent{0.042122319f, 0.85997903f, 0.4785f, 1.0f};

// The fraction of the area's width the rows wrap at.
double text_width_fraction(TextWidth width);

// Lays the model's script out for an area `width` × `height` points.
TextLayout build_text_layout(const PrompterModel& model, float width, float height, ui::TextSystem& text);

// Builds the layout, hands the model its scroll layout and word map, and writes the measure file when there is
// a path, a script, and the generation was not measured yet.
std::shared_ptr<const TextLayout> layout_for(PrompterModel& model, float width, float height, ui::TextSystem& text,
                                             const std::optional<std::filesystem::path>& measure,
                                             std::optional<std::uint64_t>& measured_generation);

// The measure file's one line, line feed included.
std::string measure_line(const TextLayout& layout);

// What the painter needs to fade the script beside captured video.
struct Fade {
  OverlaySettings settings;
  Rect column;
  bool mirror = false;
};

// Paints the visible rows of the layout into `bounds` at the scroll offset: cue boxes, highlight backgrounds
// and the glyphs, dimming what was read before the spoken word and drawing the word itself in the accent.
void paint_text(const TextLayout& layout, const ui::Bounds& bounds, const std::optional<Fade>& fade,
                std::optional<std::int64_t> spoken, float offset, ui::Painter& painter);

}  // namespace corvelin::prompter

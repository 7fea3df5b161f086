/*
 * Builds the grid of caption style tiles and the small captioned picture inside each. The view
 * reads its settings from the panel and takes the clock once, then hands both to a frame per
 * choice; the frame turns the clock into a spoken word, that word into a group of sample words,
 * and the position into a top offset. The optional clock steers everything that moves: with a
 * value the frames ask for redraws, without one they hold a fixed word and ask for nothing. Values
 * out of range or not finite are replaced on the way, so layout gets usable numbers.
 */
#include "app/editor/inspector_view/caption_styles.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/inspector/field_input.h"
#include "app/motion_preview/motion_preview.h"
#include "app/shell/model/motion.h"
#include "ui/core/app.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using inspector::Field;

// The array is sized by kSampleWords, so a longer sample would not compile and a shorter one would
// leave empty words at the end; change both together.
constexpr std::array<std::string_view, kSampleWords> kSample = {
    "The", "most", "interesting", "software", "this", "year", "was", "written", "by", "people", "who", "ship"};

// Also keeps the group size above zero, which shown_words relies on when it takes a remainder by
// it.
std::int64_t held_words(std::int64_t words) { return std::clamp<std::int64_t>(words, 2, 5); }

// Matches anywhere in the style key, so "caption-mono" counts as mono and one key can carry
// several traits.
bool has(std::string_view style, std::string_view word) { return style.find(word) != std::string_view::npos; }

// Changes only ASCII a to z and leaves other bytes as they are, which is enough for the sample
// words.
std::string capitals(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Keeps the window drawing while the previews move; painted, it asks for the next frame.
ui::AnyElement frame_asker() {
  // Absolute and of size 0, so it takes no room in the layout. The request is made in paint, so
  // the chain of frames ends once this element is no longer painted.
  return ui::AnyElement(ui::canvas([](const ui::Bounds&, ui::PaintContext& cx) {
                          if (ui::Window* window = cx.window()) window->request_animation_frame();
                        })
                            .absolute()
                            .size(0));
}

}  // namespace

// Looks through every card rather than for one by title; if a field appears twice, the later row
// wins.
PreviewSettings preview_settings(const inspector::Panel& panel) {
  PreviewSettings out;
  for (const inspector::Card& card : panel.cards) {
    for (const inspector::Row& row : card.rows) {
      if (const auto* slider = std::get_if<inspector::Row::Slider>(&row.value)) {
        const std::optional<double>& value = slider->slider.value;
        // A slider without a value, or with NaN or infinity, is passed over so that the default in
        // `out` stands.
        if (!value || !std::isfinite(*value)) continue;
        if (slider->slider.field.word == Field::CaptionSize) out.size = *value;
        if (slider->slider.field.word == Field::CaptionPosition) out.position = *value;
      } else if (const auto* stepper = std::get_if<inspector::Row::Stepper>(&row.value)) {
        if (stepper->field.word == Field::CaptionWords && stepper->value) out.words = *stepper->value;
      }
    }
  }
  // Held after the loop so that the result is in range wherever the number came from: a stepper at
  // 9 gives 5.
  out.words = held_words(out.words);
  return out;
}

std::size_t spoken_word(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return 2;
  // The inner fmod keeps the sign of its input, so 2.4 is added and the result folded again to
  // land in 0 to 2.4. For -0.1 that is 2.3, a phase of about 0.958, and word 11.
  const double phase = std::fmod(std::fmod(*seconds, 2.4) + 2.4, 2.4) / 2.4;
  // The cap guards the index should rounding bring the product up to 12.
  return std::min<std::size_t>(static_cast<std::size_t>(phase * kSampleWords), kSampleWords - 1);
}

ShownWords shown_words(std::string_view style, std::size_t spoken, std::int64_t words) {
  // Without this cap a larger index would put `first` past the sample, and the unsigned
  // subtraction below would wrap.
  spoken = std::min(spoken, kSampleWords - 1);
  if (style == "caption") return {spoken, 1};
  const auto size = static_cast<std::size_t>(held_words(words));
  // Rounds down to the start of the group: word 11 in groups of 5 gives 10, and only 2 words are
  // left to show from there.
  const std::size_t first = spoken - spoken % size;
  return {first, std::min(size, kSampleWords - first)};
}

double caption_top(double position) {
  // Clamping lets NaN through, so it is replaced first.
  if (!std::isfinite(position)) position = 0.88;
  // The result may be slightly negative: a position of 0.02 is held to 0.1 and gives -0.02, a row
  // starting just above the frame, whose overflow is hidden.
  return std::clamp(position, 0.1, 0.95) - 0.12;
}

ui::AnyElement caption_frame(std::string_view style, std::int64_t words, double size, double position, float height,
                             std::optional<double> seconds) {
  // Zero is let through; only negative and non-finite sizes fall back to 1.
  if (!std::isfinite(size) || size < 0) size = 1;
  const std::size_t spoken = spoken_word(seconds);
  const ShownWords shown = shown_words(style, spoken, words);
  const bool big = style == "caption";
  const bool mono = has(style, "mono");
  const bool backdrop = has(style, "backdrop");
  const bool highlight = has(style, "highlight");
  // Text scales with the frame: 8.5 px at height 70 and size 1, 11.9 px at size 1.4. The gaps and
  // paddings of the words below are fractions of it.
  const auto f = static_cast<float>(height * size * 8.5 / 70);

  ui::Div row = ui::div()
                    .flex()
                    .flex_row()
                    .flex_wrap()
                    .justify_center()
                    .items_center()
                    .gap(f * 0.26f)
                    .text_size(big ? f * 1.8f : f)
                    .font_weight(big ? 800 : 700)
                    .text_colour(ui::rgb(0xFFFFFF));
  if (mono) row.font_family("Sometype Mono");
  for (std::size_t i = shown.first; i < shown.first + shown.count; ++i) {
    const bool current = i == spoken;
    const bool after = i > spoken;
    ui::Div word = ui::div().child(ui::text(mono || big ? capitals(kSample[i]) : std::string(kSample[i])));
    // The branches are tried in order, so a key with both "backdrop" and "highlight" gets the
    // backdrop treatment. A key with none of the three traits draws its words alike.
    if (backdrop) {
      if (after) word.text_colour(ui::rgba(0xFFFFFFA6));
    } else if (highlight) {
      // Every word gets the padding, not just the spoken one, so widths stay the same and the row
      // does not shift as the highlight moves on.
      word.padding_x(f * 0.12f).rounded(2);
      if (current) word.bg(ui::rgb(0xE34611));
      if (after) word.text_colour(ui::rgba(0xFFFFFFB3));
    } else if (mono && current) {
      word.text_colour(ui::rgb(0xFF7A45));
    }
    row.child(std::move(word));
  }
  ui::Div caption =
      backdrop
          ? ui::div().bg(ui::rgba(0x000000C2)).padding_y(f * 0.25f).padding_x(f * 0.5f).rounded(3).child(std::move(row))
          : std::move(row);
  // Placed against the relative frame below, with 6% free on either side, so a long row wraps
  // inside the picture.
  ui::Div place = ui::div()
                      .absolute()
                      .left(ui::percent(6))
                      .right(ui::percent(6))
                      .top(static_cast<float>(caption_top(position)) * height)
                      .flex()
                      .flex_row()
                      .justify_center()
                      .child(std::move(caption));
  // The picture is added before the caption so that the text is drawn over it.
  ui::Div frame = ui::div()
                      .relative()
                      .w_full()
                      .h(height)
                      .rounded(8)
                      .overflow_hidden()
                      .child(motion_preview::person_frame().size_full())
                      .child(std::move(place));
  // Each frame brings its own asker, so it also animates when used outside the picker's grid.
  if (seconds) frame.child(frame_asker());
  return ui::AnyElement(std::move(frame));
}

std::optional<double> caption_clock(ui::Context<Editor>& cx) {
  if (motion::reduce_motion()) return std::nullopt;
  // Only the phase within 2.4 s is used later, so it does not matter where the clock's epoch lies.
  return std::chrono::duration<double>(cx.app().dispatcher().now().time_since_epoch()).count();
}

ui::AnyElement caption_styles_view(Editor& e, const std::vector<inspector::Choice>& choices,
                                   const std::optional<std::string>& current, bool disabled,
                                   const inspector::Panel& panel, ui::Context<Editor>& cx) {
  const PreviewSettings settings = preview_settings(panel);
  // Read once for the whole grid, so all tiles show the same spoken word in a frame.
  const std::optional<double> seconds = caption_clock(cx);
  const std::string field_id = Field(Field::CaptionPreset).id();
  ui::Div grid = ui::div().id("caption-styles").flex().flex_row().flex_wrap().w_full().gap(6).padding_y(2);
  if (disabled) grid.opacity(0.45f);
  for (const inspector::Choice& choice : choices) {
    // With no current style the comparison is false for each choice, and no tile is selected.
    const bool selected = current == choice.key;
    const std::string mark = fmt::format("{}-{}", field_id, choice.key);
    // Two tiles take 97% of the width, which leaves 3% for the 6 px gap; wider tiles could wrap to
    // one per row.
    ui::Div tile = controls::tile(mark, selected, std::nullopt)
                       .w(ui::percent(48.5f))
                       .flex_none()
                       .child(named_mark(mark, e.marks))
                       .child(caption_frame(choice.key, settings.words, settings.size, settings.position, 70, seconds))
                       .child(ui::div()
                                  .text_size(12)
                                  .padding_x(2)
                                  .text_colour(ui::rgb(selected ? 0xEDEDED : 0xD4D4D4))
                                  .child(ui::text(choice.label).truncate()));
    // A tile that takes no picks gets no click handler at all, so nothing has to be checked at
    // click time.
    if (!disabled && !choice.off) {
      // The targets and key are copied into the handler, because it runs after this function's
      // arguments may be gone.
      tile.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [targets = panel.targets, key = choice.key](
                                                                    Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        ed.inspector_commit(Field::CaptionPreset, targets, inspector::FieldInput::text(key), c);
      }));
    }
    grid.child(std::move(tile));
  }
  if (seconds) grid.child(frame_asker());
  return ui::AnyElement(std::move(grid));
}

}  // namespace corvelin::app::editor::inspector_view

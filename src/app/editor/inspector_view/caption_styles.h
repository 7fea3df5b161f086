#pragma once
// The captions card's style picker: one small animated preview per caption style, two to a row, each a
// stylised picture with sample words captioned in that style at the project's caption size, position and
// words per caption, the spoken word stepping along. The same preview serves the library's caption tiles.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor::inspector_view {

// The sample caption: "The most interesting software this year was written by people who ship".
inline constexpr std::size_t kSampleWords = 12;

// What the previews show, read from the panel's caption rows: the size (1 without its slider), the place
// from the top as a fraction of the height (0.88 without its slider) and the words per caption (4 without
// the stepper, held to 2..5).
struct PreviewSettings {
  double size = 1;
  double position = 0.88;
  std::int64_t words = 4;

  friend bool operator==(const PreviewSettings&, const PreviewSettings&) = default;
};
PreviewSettings preview_settings(const inspector::Panel& panel);

// The spoken word: one every 0.2 s through the sample's 12, or word 2 held still when there is no clock
// (motion reduced).
std::size_t spoken_word(std::optional<double> seconds);

// The words on show with the spoken one: from the start of its group of `words` (held to 2..5), up to
// `words` of them or the sample's end; the "caption" style shows the spoken word alone.
struct ShownWords {
  std::size_t first = 0;
  std::size_t count = 0;

  friend bool operator==(const ShownWords&, const ShownWords&) = default;
};
ShownWords shown_words(std::string_view style, std::size_t spoken, std::int64_t words);

// The caption row's top as a fraction of the frame's height: the position held to 0.1..0.95, less 0.12.
double caption_top(double position);

// The captions previews' clock in seconds, from the editor's dispatcher; none when motion is reduced.
std::optional<double> caption_clock(ui::Context<Editor>& cx);

// One preview `height` px tall of the style; `seconds` is the clock, none when motion is reduced (the
// preview then asks for no frames).
ui::AnyElement caption_frame(std::string_view style, std::int64_t words, double size, double position, float height,
                             std::optional<double> seconds);

// The picker over the choices; a pick commits the style for the panel's targets. Off choices and a
// disabled picker show but take no picks.
ui::AnyElement caption_styles_view(Editor& e, const std::vector<inspector::Choice>& choices,
                                   const std::optional<std::string>& current, bool disabled,
                                   const inspector::Panel& panel, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view

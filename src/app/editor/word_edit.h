#pragma once
// Fixing one transcript word in place and cutting the selected words: the word edit the editor holds while
// its one-line field is open, where the press in the words view landed, the cells the Script tab's words
// view shares with the editor from one frame to the next, and where the field goes over its word.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/subscription.h"
#include "ui/style/geometry.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::transcript {
struct ReadingLayout;
}
namespace corvelin::app::timeline {
struct Viewport;
}

namespace corvelin::app::editor {

// Where the word being fixed is shown: a word of a timeline lane, of the Script tab's words view, or a
// caption word of the inspector's words card.
enum class WordKind : std::uint8_t { lane = 0, reading = 1, caption = 2 };

struct WordEdit {
  ui::Entity<ui::TextInput> input;
  std::vector<ui::Subscription> events;  // Enter and loss of focus commit
  std::size_t index = 0;                 // the word's position in the pane's words; the token's for a caption word
  WordKind kind = WordKind::reading;
  std::string clip;  // the caption clip, for a caption word only
};

// The words view's last layout bounds (window pixels) and how long each of its paints took.
struct ScriptCells {
  static constexpr std::size_t max_paint_samples = 200'000;
  std::shared_ptr<ui::Bounds> bounds = std::make_shared<ui::Bounds>();
  std::shared_ptr<std::vector<float>> paint_ms = std::make_shared<std::vector<float>>();
};

// The word field's box, window pixels: its left and top edges and its width.
struct FieldPlace {
  float left = 0;
  float top = 0;
  float width = 0;

  friend bool operator==(const FieldPlace&, const FieldPlace&) = default;
};

// The field over a word of the words view laid out at `origin` and scrolled by `offset`; none when the
// word is not on a laid-out line.
std::optional<FieldPlace> reading_field_place(const transcript::ReadingLayout& layout, const std::vector<float>& widths,
                                              std::size_t index, ui::Point origin, double offset);
// The field over a lane word starting `start_seconds` into the timeline drawn at `origin`; a word beyond the
// widths counts as width 0.
FieldPlace lane_field_place(const timeline::Viewport& viewport, const std::vector<float>& widths, std::size_t index,
                            double start_seconds, ui::Point origin);

// The hint under the field: what was heard, when the word was fixed before.
std::string word_field_hint(const std::string* heard);

}  // namespace corvelin::app::editor

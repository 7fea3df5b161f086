#pragma once
// The background work drawn: one row of the list (the kind, the label, how far it is and a bar), the
// entrance the top bar's chip comes in with, and the one-line read-out of the list for the scripted driver.
// Nothing here knows the editor: the editor wires the clicks, the marks and the list around these pieces.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/background/model/matte_prompt.h"
#include "app/background/model/matte_state.h"
#include "app/background/model/work.h"
#include "ui/element_tree/element.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::background {

inline constexpr std::string_view kChipTip = "Work in the background: mattes, transcripts and proxies";

// What a row shows: "{} %" of its progress kept to 0 to 1 and cut to a whole number, with the bar filled as
// far; a row not yet running is "Waiting" with an empty bar.
struct RowFace {
  std::string_view kind;
  std::string label;
  std::string progress;
  double fill = 0;
  bool waiting = false;

  friend bool operator==(const RowFace&, const RowFace&) = default;
};
RowFace row_face(const WorkRow& row);

// The i-th row of the list, "background-row-{i}".
ui::AnyElement row_view(const WorkRow& row, std::size_t index);

// The chip's entrance: 180 ms eased out while rising 6 px, or a 120 ms linear fade under reduced motion.
ui::Animation chip_entrance(bool reduced);

// "background chip {} list {} rows [{}] mattes [{}] prompt {}": the chip's label and fill or "hidden", the
// list open or closed, each row as kind:label:progress, each take's matte badge, and the matte prompt.
// Spaces inside labels, progress texts and badges are written as "_" so the line splits on spaces.
std::string describe(const std::vector<WorkRow>& rows, const std::optional<std::map<std::string, MatteState>>& mattes,
                     bool list_open, const MattePrompt& prompt);

}  // namespace corvelin::app::background

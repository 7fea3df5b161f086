#pragma once
// The Library's item lists and the small pieces every Library view shares: the element-id maker, the
// compact button, the picture of a take or file row, which buttons each kind of item carries, and the
// search for where the typed words are said on the timeline.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls/buttons.h"
#include "app/library_tabs/items.h"
#include "core/time/time.h"
#include "ui/elements/styled_element.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::timeline {
struct LaneMedia;
}

namespace corvelin::app::transcript {
struct Word;
}

namespace corvelin::app::library_view {

// The compact button of tiles, rows and cards (the widget kit's, which the Brands tab shares).
using controls::small_button;

// "{prefix}-{id}" with every ":" of the id made "_": element ids and mark names of items.
std::string mark(std::string_view prefix, std::string_view id);

// The word's letters and digits (Unicode's alphabetic and numeric characters), each fully lower-cased.
std::string clean_word(std::string_view word);

// One place where the searched words are said: the words with up to four on each side, and the time of
// the first matched word.
struct SaidHit {
  std::string snippet;
  Time at;

  friend bool operator==(const SaidHit&, const SaidHit&) = default;
};

inline constexpr std::size_t kMostSaidHits = 30;

// The places, in transcript order and at most 30, where the query's cleaned words follow one another, the
// last one as the start of a word. `cleaned` holds `clean_word` of each word's text, in the same order.
std::vector<SaidHit> said_hits(const std::vector<transcript::Word>& words, const std::vector<std::string>& cleaned,
                               std::string_view query);
// The same, cleaning the words here.
std::vector<SaidHit> said_hits(const std::vector<transcript::Word>& words, std::string_view query);

// The picture of a take or file row: an image file itself, else the frame a third of the way into the
// media's thumbnail strip; none for other kinds, sound-only takes and media without a strip. `folder` gives
// the project folder a relative image path is under; it is asked only for such a path.
std::optional<std::filesystem::path> thumbnail(const library_tabs::Item& item, const timeline::LaneMedia& media,
                                               const Project& project,
                                               const std::function<std::filesystem::path()>& folder);

// Placeable kinds go onto the timeline as clips; the others (caption styles, effects, transitions, lights,
// camera moves) are applied to what is there.
bool placeable(const library_tabs::ItemKind& kind);
// Dragged onto the timeline: the placeable kinds but takes.
bool draggable(const library_tabs::ItemKind& kind);
// A double click on a row inserts takes and applied kinds; other placeable kinds are placed over.
bool row_double_click_inserts(const library_tabs::ItemKind& kind);

// A button of an item row: its mark prefix ("place", "insert", "apply"), label, strength and whether it
// inserts.
struct RowButton {
  std::string_view prefix;
  std::string_view label;
  bool strong = false;
  bool insert = false;

  friend bool operator==(const RowButton&, const RowButton&) = default;
};
std::vector<RowButton> row_buttons(const library_tabs::ItemKind& kind);

// What a list with no groups and no said places says.
std::string_view empty_note(library_tabs::Tab tab, std::string_view sub_tab, std::string_view query);

// A length as a preview tile writes it: one decimal and " s" ("0.5 s").
std::string written_length(double seconds);
// The preview tile's detail line: none when it only repeats the written length.
std::optional<std::string> tile_detail(const library_tabs::Item& item);

}  // namespace corvelin::app::library_view

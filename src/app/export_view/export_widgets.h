#pragma once
// The small pieces the Export sheet and the export rows of the main window are drawn from. Each is a plain
// function returning a new element with its sizes, colours and type fixed here once; where a piece goes and
// what it says is the caller's. A file's name as the pieces show it is `exporting::file_name_of`
// (export_job.h); the pointer guard that keeps presses inside the card from its backdrop is
// `controls::stops_left_presses` (app/controls/press_guard.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/element_tree/element.h"
#include "ui/element_tree/element_id.h"
#include "ui/elements/styled_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::exporting {

// The export UI's accent. The mono face of these pieces is the application's (fonts::kMonospaceFamily).
inline constexpr std::uint32_t kAccent = 0xF0562A;

// A quiet line of help: 11 px on 15, grey.
ui::Div hint(std::string text);
// A figure under its label: the label upper-cased in the mono face at 10 px, dim, then the value in the mono
// face at 14 px in the inherited colour, 3 px apart.
ui::Div stat(std::string_view label, std::string value);
// The small upper-cased overline above a block.
ui::Div over(std::string_view text);
// A group heading of the settings list: 14 px above it, the title upper-cased in the mono face at 9.5 px.
ui::Div group(std::string_view title);
// A small button: 22 high, 8 each side, radius 6, 11 px text, in the secondary control face.
ui::Div btn_sm(ui::ElementId id, std::string label);
// A larger button's box: 28 high, 11 each side, radius 8, 12 px text, and no face: the caller dresses it.
ui::Div button_box(ui::ElementId id, std::string label);
// One labelled row of the settings list: the label in a 96 px column, the content in the rest; ruled below
// unless `last`.
ui::Div sheet_row(std::string label, ui::AnyElement content, bool last);
// A preset's frame shape: a landscape (16 × 9) or portrait (8 × 14) outline in a 30 px square, in the accent
// when `on`.
ui::Div shape_glyph(bool portrait, bool on);
// A result's large mark: a 44 px disc of the colour at 12 % holding the icon tinted with it at 18 px.
ui::Div big_mark(std::string icon_path, ui::Hsla colour);
// An underlined text link, white while hovered.
ui::Div link(ui::ElementId id, std::string text);

// The pieces of a text cut at each line feed, in order; a final line feed leaves an empty last piece.
std::vector<std::string> split_lines(std::string_view text);

// Rows of text, one a line or an item, in order; nothing for no items.
// A check's detail in the checks list.
std::vector<ui::AnyElement> check_detail_rows(std::string_view detail);
// The description's preview: each line at least 17 px high, so an empty one keeps its height.
std::vector<ui::AnyElement> description_rows(std::string_view description);
// The description's notes, and its warnings.
std::vector<ui::AnyElement> note_rows(const std::vector<std::string>& notes);
std::vector<ui::AnyElement> warning_rows(const std::vector<std::string>& warnings);
// The warnings under a finished export, and in a queued job's row.
std::vector<ui::AnyElement> done_warning_rows(const std::vector<std::string>& warnings);
std::vector<ui::AnyElement> job_warning_rows(const std::vector<std::string>& warnings);

}  // namespace corvelin::app::exporting

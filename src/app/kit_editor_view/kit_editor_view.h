#pragma once
// The pieces the Brands list and the kit editor sheet are drawn with: three label styles, the swatch
// colour rule and its two swatches, the press and drag of the sheet's slider bars, and the actions of the
// backdrop and delivery chips. Every change to a kit goes through the open kit editor, then the editor
// redraws; with no kit editor open the chips and bars change nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/kit_editor_view/kit_host.h"
#include "core/json/json.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/style/colour.h"

namespace corvelin::ui {
class Window;
struct MouseDownEvent;
struct MouseMoveEvent;
}  // namespace corvelin::ui

namespace corvelin::app::kit_editor {
struct KitEditor;
}

namespace corvelin::app::kit_editor_view {

// 11 px grey (#8A8A8A) text: hints, notes and secondary lines.
ui::Div small_label(std::string text);
// A 110 px cell of 12 px #A1A1A1 text: the left column of a labelled row, so a group's controls line up.
ui::Div row_label(std::string text);
// The heading of a group inside a section: the text upper-cased, 10.5 px, #8A8A8A.
ui::Div group_head(std::string_view text);
// The swatch colour of hex text: its red, green and blue, always opaque; black for text that doesn't read.
ui::Hsla rgba_of(std::string_view hex);

// One `size` square a colour, 2 px apart, radius 3, a 1 px #222222 border.
ui::Div swatch_strip(const std::vector<std::string>& colours, float size);
// One row per (token name, hex): a 14 px square and "{name} {hex}" with the leading "brand." left out.
ui::Div kit_colours(const std::vector<std::pair<std::string, std::string>>& colours);

// What a value under the pointer does to the kit.
using BarSetter = std::shared_ptr<const std::function<void(kit_editor::KitEditor&, double)>>;

// The value under the pointer on the bar painted under "kit-bar-{key}": none before it was painted.
std::optional<double> kit_bar_value(const drive::NamedMarks& marks, std::string_view key, float x, double minimum,
                                    double maximum);
// The bar's press: the left button while over it, kept from the elements beneath; it starts the drag and
// sets the value under the pointer.
ui::Div with_bar_press(ui::Div bar, KitReach reach, std::string key, double minimum, double maximum, BarSetter setter);
// A pointer move over the sheet: with the left button held the dragged bar follows it, else the drag ends.
void kit_bar_move(KitEditorView& view, const ui::MouseMoveEvent& event, KitEditorHost& host);

// A backdrop chip's press: "none", "solid" with the kit's background colour as the chip drew it, "gradient".
void kit_backdrop(KitEditorView& view, std::string_view kind, std::string_view background, KitEditorHost& host);
// A quiet button recorded under its id whose click runs `click` in an update of the view, then redraws:
// for the buttons that start work of their own (a file chooser, a sound preview).
ui::AnyElement kit_task_button(std::string label, const std::string& id,
                               std::function<void(KitEditorView&, KitEditorHost&)> click, KitEditorHost& host);

// A delivery chip's press: the export preset added to the kit.
void kit_delivery(KitEditorView& view, const Json& preset, KitEditorHost& host);

}  // namespace corvelin::app::kit_editor_view

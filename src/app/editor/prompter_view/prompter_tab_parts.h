#pragma once
// The prompter tab's building blocks: the small pictures on its tiles and the row parts every section is made
// of (row labels, stepper buttons, read-outs, toggle chips, picture tiles, stepper groups), each control marked
// under its id for the scripted driver and handing its click to the editor. The last two sections, the video
// behind the script and voice follow, are built from them too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/prompter/prompter_settings.h"
#include "ui/core/entity.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::prompter_view {

// The picture inside a tile: kind 0 to 2 the outputs (off, floating, external), 3 a text size, 4 a text
// width, 5 a reading-line style, 6 (and above) a video mode behind the script; `index` picks the option.
ui::Div prompter_picture(int kind, int index);

// What a control does when clicked, run inside an update of the editor.
using Act = std::function<void(Editor&, ui::Window&, ui::Context<Editor>&)>;

// Makes the row parts: each control gets its named mark in `marks` and its click through the weak handle.
struct RowParts {
  ui::WeakEntity<Editor> editor;
  std::shared_ptr<drive::NamedMarks> marks;

  // A horizontal flow of parts that wraps when the rack is narrow.
  ui::Div row() const;
  // The text in capitals in the row's fixed first column; an empty text keeps the indent.
  ui::Div label(std::string_view text) const;
  // "−", "+", "↑" or "↓"; at the end of its range it looks disabled but still clicks (the change clamps).
  ui::Div stepper(std::string id, std::string text, bool enabled, Act act) const;
  ui::Div readout(std::string text) const;
  // No act: dimmed and inert.
  ui::Div chip(std::string id, std::string text, bool on, std::optional<Act> act) const;
  // The tile takes `fraction` of the row's width; no act: dimmed and inert.
  ui::Div tile(std::string id, std::string caption, bool selected, ui::Div picture, float fraction,
               std::optional<Act> act) const;
  // "{stem}-down", the read-out, "{stem}-up", both buttons drawn enabled, each sending its tweak.
  std::vector<ui::Div> stepper_group(const std::string& stem, std::string text, prompter::Tweak down,
                                     prompter::Tweak up) const;
  // A line of 12 px text in the colour, marked under the id when one is given.
  ui::Div note(std::string text, std::uint32_t colour, std::optional<std::string> id) const;
};

// The tweak as the click of a control.
Act tweak_act(prompter::Tweak tweak);

// Sections 5 and 6 of the tab: "Behind the script" and "Follow my voice".
ui::AnyElement video_behind_section(Editor& e, const RowParts& parts);
ui::AnyElement voice_section(Editor& e, const RowParts& parts, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::prompter_view

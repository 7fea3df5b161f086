#pragma once
// What floats over the main view and what lies between its top bar and the room: the route note and the
// last take's notices in the flow, then the activity feed and the background list under their chips of
// the top bar. `main_view_layers` appends every overlay and sheet of the main view to the root, in the
// order later layers paint over earlier ones.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/host/activity.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The activity log's two lists, copied under its lock; nothing else is done while it is held.
struct ActivityCopy {
  std::vector<ActivityStep> done;    // oldest first
  std::vector<ActivityStep> undone;  // the most recently undone last
};
ActivityCopy copy_activity(SharedActivity& shared);

// The person's steps (and the application's) are grey; every other author is an agent, in violet.
bool agent_author(const std::string& author);
// The done step of that revision and every newer one, newest first as the engine host takes them back; none
// when it left the log. A step's
// revision is its id: the search starts from the newest.
std::optional<std::vector<ActivityStep>> steps_back_to(const Activity& log, std::int64_t revision);

// The redo row's struck-through name: the newest undone step's label, "Edit" for an empty one.
std::string redo_name(const ActivityCopy& copy);

// The two strips under the top bar, each when it has something to say.
std::optional<ui::AnyElement> route_note_strip(Editor& e, ui::Context<Editor>& cx);
std::optional<ui::AnyElement> take_notices_strip(Editor& e, ui::Context<Editor>& cx);
// The popovers under the activity and background chips.
std::optional<ui::AnyElement> activity_feed(Editor& e, ui::Context<Editor>& cx);
std::optional<ui::AnyElement> background_list(Editor& e, ui::Context<Editor>& cx);

// Appends the strips between the top bar and the room's body.
void append_strips(ui::Div& root, Editor& e, ui::Context<Editor>& cx);
// Appends the overlays, then the sheets, after the room's body.
void main_view_layers(ui::Div& root, Editor& e, ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor

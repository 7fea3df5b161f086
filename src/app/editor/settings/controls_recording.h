#pragma once
// The Recording page's controls: the camera, microphone and screen picks the recording room's knobs show,
// system sound, the permissions with the walk behind Show…, and the count-down. A click moves a pick to
// the next choice; nothing changes while a take is under way.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/record/rec_room.h"
#include "app/record/room_choice.h"
#include "app/record/walk.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// None, the system default, then each listed device once, in listing order.
std::vector<record::DeviceChoice> device_choices(
    const std::vector<std::pair<record::DeviceChoice, record::Row>>& listed);
// The choice after the pick, wrapping; the system default when the pick is not among them.
record::DeviceChoice next_device(const record::DeviceChoice& pick, const std::vector<record::DeviceChoice>& choices);
// None, the main display, then each listed display once; windows are not offered.
std::vector<record::ScreenSetting> screen_choices(const record::MenuRows& rows);
// The choice after the pick, wrapping; none when the pick is not among them (a window, a display gone).
record::ScreenSetting next_screen(const record::ScreenSetting& pick, const std::vector<record::ScreenSetting>& choices);
// The select button's label: the knob's text, "None" for no pick, and the default's or the main display's
// words while the room is still looking.
std::string pick_label(record::Knob knob, const record::RoomChoice& choice, const record::MenuRows& rows);
// "Camera allowed · Microphone refused · Screen recording not asked", and whether all three are allowed.
std::pair<std::string, bool> permission_words(
    const std::vector<std::pair<record::walk::Step, record::walk::State>>& states);

// None for a key that is not the Recording page's.
std::optional<ui::AnyElement> recording_control(Editor& e, std::string_view key, ui::Window& window,
                                                ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor

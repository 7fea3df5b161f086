#pragma once
// The editor's start-up order, and the rules of the steps that read the settings. `start_up` runs every
// step in turn on the new editor; each step is a function of its own in start_up.cpp, in the same order.
// Later parts of the application fill the steps' callees, never the order.

#include <optional>
#include <string>

#include "app/agent/agent_ui.h"
#include "app/record/kit.h"
#include "app/record/room_ui.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app {
struct Launch;
struct Settings;
}  // namespace corvelin::app

namespace corvelin::app::editor {

class Editor;

void start_up(Editor& editor, Launch launch, ui::Context<Editor>& cx);

// The first-run flag: an absent `firstRunShown` becomes false for a new user (no settings file yet) and
// true for a user of an earlier version; the sheet shows while the flag is false.
bool decide_first_run(Settings& settings, bool settings_file_existed);

// `agentWidth` held to 300..560 (340 when absent or not finite), `agentPanel` (false when absent), and the
// left side only for exactly "left".
agent::AgentUi agent_panel_from(const Settings& settings);

// "console" and "full" name their meters; anything else, or nothing, the essentials.
record::ControlLevel meter_style_from(const std::optional<std::string>& record_level);

// `recordKit` trimmed: "plain" is the plain look, empty or absent no choice, anything else a kit's name.
record::KitChoice kit_choice_from(const std::optional<std::string>& record_kit);

// The window may be captured by screen recordings: CORVELIN_RECORD_OWN_WINDOWS set to anything (empty
// too), `showInScreenshots` on, or --on-top.
bool capturable(bool record_own_windows_set, const Settings& settings, bool on_top);

}  // namespace corvelin::app::editor

#pragma once
// The prompter's editor side beside the editor's own methods: the displays as the window system lists them, the
// helper program with its arguments, and the speech-model card's buttons.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/prompter/displays.h"
#include "app/prompter/voice_controls.h"
#include "ui/elements/styled_element.h"
#include "ui/platform/displays.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::prompter_view {

// One display as the prompter sees it: named by its monitor (the connector's name without one), its serial
// number as the uuid, numbered from 1 in the system's order; built in when its connector is a laptop panel's.
prompter::Screen screen_of(const ui::ConnectedDisplay& display);
// The connected displays in the system's order; empty without any.
std::vector<prompter::Screen> read_screens();

// The helper beside the application's executable (none: "nimbrello-prompter" in the current folder).
std::filesystem::path prompter_program(const std::optional<std::filesystem::path>& executable);
// CORVELIN_PROMPTER_ARGS split on white space; none when it is unset or not UTF-8.
std::vector<std::string> prompter_args();

// A press on the speech-model card's button of that id ("prompter-voice-download", "-cancel", "-not-now").
void voice_card_press(Editor& e, const std::string& id, ui::Context<Editor>& cx);
// The speech-model card drawn, each button and the privacy link marked under its id; `wire` gives each its click.
ui::Div voice_card_view(const prompter::VoiceCard& card, const std::shared_ptr<drive::NamedMarks>& marks,
                        const std::function<void(const std::string& id, ui::Div& element)>& wire);

}  // namespace corvelin::app::editor::prompter_view

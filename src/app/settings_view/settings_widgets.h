#pragma once
// The pieces the Settings dialog draws its rows and their controls from: a switch, buttons, a heading, a
// choice button, a stepper, a path line, the chip that says a setting is overridden from outside, and the
// words of a few values. Each is a plain function that builds a new element every drawing; those with an
// id carry a named mark under it, so the scripted driver finds them. (The small button and the status
// line come from settings_pieces.h.)

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/controls/named_mark.h"
#include "app/settings_view/settings_pieces.h"
#include "core/result.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::settings_view {

using Marks = std::shared_ptr<controls::NamedMarks>;

// The kit's switch drawn on or off, following hover and press, under the id and its mark; the caller
// attaches the click that flips the setting.
// A switch that can't be turned is pinned to the disabled look; its caller attaches no click.
ui::Div switch_row(const std::string& id, bool on, const Marks& marks, bool enabled = true);

// Why the last Reveal of each row (by the button's id) showed nothing; a row's entry goes when its Reveal works.
using RevealFailures = std::shared_ptr<std::map<std::string, std::string>>;

// A small "Reveal" button whose click shows the path in the file manager. A folder the settings name that
// doesn't exist yet is made first; when it can't be made, or nothing on this desktop shows files, the reason
// goes into `failures` under the id and the window is drawn again.
ui::Div reveal_button(const std::string& id, std::filesystem::path path, const Marks& marks,
                      RevealFailures failures = nullptr);

// The folder made when it isn't there yet; the sentence saying why not when it can't be.
Result<void, std::string> made_to_reveal(const std::filesystem::path& folder);

// The heading of a section or group: 12 px, semibold, 18 px above and 4 px below.
ui::Div section_title(std::string text);

// The closed form of a choice menu: the label (cut with an ellipsis) and a chevron, at least 190 px wide,
// live when enabled, else held disabled. The caller attaches the click.
ui::Div select_button(const std::string& id, std::string label, bool enabled);

// The minus button "{id}-down", the value and the plus button "{id}-up"; a disabled button has no click at
// all. `step` gets -1 or +1. The stepper never clamps: the caller works out the value and both flags.
using Step = std::function<void(int step, ui::Window& window)>;
ui::Div stepper(const std::string& id, std::string value, bool down_enabled, bool up_enabled, const Marks& marks,
                Step step);

// What a path line shows: the path as text (lossy UTF-8, a trailing "/" dropped), with the home folder
// written "~" when the path lies in it. The home is compared by path components, so "/home/ann2" is not
// under "/home/ann"; a home that is none, empty or "/" is never replaced.
std::string path_words(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home);
// The path line: path_words under HOME, monospaced, on one line of at most 360 px.
ui::Div path_text(const std::filesystem::path& path);

// "{name} wins", in an amber chip.
ui::Div env_chip(std::string_view name);

// Whether the environment variable is set to something (an empty value counts as unset).
bool env_set(const char* name);

// The standard speech model's folder.
std::filesystem::path speech_folder();

// "0.1.0 (40)" and "0.1.0 (40) · alpha".
std::string version_build();
std::string version_words();

// The graphic render cache's size against its cap: "empty of 4.3 GB", "12 MB of 4.3 GB".
std::string graphic_cache_words(std::uint64_t bytes);

// The camera picture delay after one press of its stepper: whole milliseconds moved by 10 per step, held
// within -0.5 and +0.5 s; a result that is not a number is 0.
double camera_delay_after(double delay, int step);

}  // namespace corvelin::app::settings_view

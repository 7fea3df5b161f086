#pragma once
// Where the teleprompter's window goes: the connected screens, the display the person pinned (found again after
// it was unplugged or renumbered), the maker's prompter screens recognised by name, the label of the external
// output, and the window placement the prompter room sends to the helper.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app::prompter {

using corvelin::prompter::Frame;
using corvelin::prompter::PlaceMode;

// One connected display, in the X screen's pixels.
struct Screen {
  std::string name;
  std::optional<std::string> uuid;  // from the monitor's EDID; none without one
  Frame frame;
  Frame visible;  // the frame less the panels and docks the window manager reserves
  std::uint32_t id = 0;
  bool builtin = false;  // a laptop's own panel
  bool primary = false;  // the primary output

  friend bool operator==(const Screen&, const Screen&) = default;
};

// The primary screen, else the first whose frame starts at (0, 0), else the first; none without screens.
const Screen* main_screen(const std::vector<Screen>& screens);

// The display the person chose for the external output.
struct DisplayPin {
  std::optional<std::string> uuid;
  std::uint32_t display_id = 0;
  std::string name;

  // The number of the listed screen that is the pinned one. When the pin has a uuid and any screen reports
  // one, display numbers are not trusted (the system may have given the pinned number to another display):
  // only the uuid, then the name, match.
  std::optional<std::uint32_t> resolve(const std::vector<Screen>& screens) const;

  friend bool operator==(const DisplayPin&, const DisplayPin&) = default;
};

// Whether a display's name marks it as one of the maker's prompter screens (or capture devices).
bool is_elgato(std::string_view name);

// The display the external output uses: the pinned one (none while it isn't connected); without a pin, the
// first prompter screen by name, else the first screen that is neither built in nor the main one.
std::optional<Screen> target_display(const std::vector<Screen>& screens, const std::optional<DisplayPin>& pin);

// The text of the external-output choice.
std::string external_label(const std::vector<Screen>& screens, const std::optional<DisplayPin>& pin);

struct Placement {
  Frame frame;
  PlaceMode mode = PlaceMode::floating;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// External: the target's whole frame, none without a target. Floating: the saved frame while it still overlaps
// a listed screen's visible frame, else a window of at most 960 by 540 centred on the main screen's visible
// frame (on 0, 0, 1440, 900 without screens).
std::optional<Placement> placement(bool external, const std::vector<Screen>& screens,
                                   const std::optional<DisplayPin>& pin, const std::optional<Frame>& floating_frame);

using ScreenReader = std::function<std::vector<Screen>()>;

// Lists the screens anew with `read`, replaces `screens` with them and says whether they differ.
bool read_again(std::vector<Screen>& screens, const ScreenReader& read);

// The X display's screens (`x_display`, "" for $DISPLAY); empty when it doesn't open. A screen whose monitor
// tells no name is named "Display {id}".
std::vector<Screen> read_screens(std::string_view x_display = "");

}  // namespace corvelin::app::prompter

namespace corvelin {

// As JSON: "uuid" optional and left out when absent, "displayID" and "name" required.
template <>
struct JsonCodec<app::prompter::DisplayPin> {
  static Result<app::prompter::DisplayPin, DecodeError> read(const Json& j);
  static Json write(const app::prompter::DisplayPin& pin);
};

}  // namespace corvelin

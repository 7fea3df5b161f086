/*
 * Turns the connected screens, an optional pin and a saved window frame into the place of the
 * prompter's window. read_screens builds the list, and the choosing functions are pure functions
 * of the list they are given. target_display settles which screen is external, and both the label
 * and the external placement go through it, so they agree on the display. The JSON codec at the
 * end stores and restores the pin.
 */
#include "app/prompter/displays.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"
#include "record/screen/x11_connection.h"
#include "record/session/devices.h"
#include "record/session/x11_outputs.h"

namespace corvelin::app::prompter {
namespace {

constexpr Frame kNoScreenArea{0, 0, 1440, 900};
constexpr double kDefaultWidth = 960;
constexpr double kDefaultHeight = 540;

const Screen* by_name(const std::vector<Screen>& screens, std::string_view name) {
  for (const Screen& screen : screens)
    if (screen.name == name) return &screen;
  return nullptr;
}

// The comparisons are strict, so frames that only share an edge don't overlap: a frame starting at
// x 2560 is off a screen that spans 0 to 2560.
bool overlaps(const Frame& a, const Frame& b) {
  return a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
}

// The finite checks also reject NaN origins, which the size comparisons alone would let through.
bool usable_area(const Frame& f) {
  return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height) && f.width > 0 &&
         f.height > 0;
}

Frame from_rect(const Rect& r) { return Frame{r.x, r.y, r.width, r.height}; }

}  // namespace

// The result points into `screens`, so it is good only while that vector lives and isn't changed.
const Screen* main_screen(const std::vector<Screen>& screens) {
  if (screens.empty()) return nullptr;
  for (const Screen& screen : screens)
    if (screen.primary) return &screen;
  for (const Screen& screen : screens)
    if (screen.frame.x == 0 && screen.frame.y == 0) return &screen;
  return &screens.front();
}

std::optional<std::uint32_t> DisplayPin::resolve(const std::vector<Screen>& screens) const {
  const bool any_uuid = std::any_of(screens.begin(), screens.end(), [](const Screen& s) { return s.uuid.has_value(); });
  // A pin with a uuid still falls through to the number when no screen reports a uuid, since there
  // is then nothing to compare it with.
  if (uuid && any_uuid) {
    for (const Screen& screen : screens)
      if (screen.uuid == uuid) return screen.id;
    // The uuid may be new while the name is the same: a pin on "Studio" finds a "Studio" with
    // another uuid, but never a differently named screen that took its number.
    if (const Screen* named = by_name(screens, name)) return named->id;
    return std::nullopt;
  }
  // Here the number wins over the name: a pin with number 2 and name "Studio" picks screen 2 even
  // if screen 3 is called "Studio".
  for (const Screen& screen : screens)
    if (screen.id == display_id) return screen.id;
  if (const Screen* named = by_name(screens, name)) return named->id;
  return std::nullopt;
}

bool is_elgato(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kMarks = {"elgato devovoru", "cam link", "camlink",
                                                             "facecam",         "epoccam",  "elgato"};
  // Matching is by substring in lower case, so "FACECAM Pro" counts, while "Cam-Link" doesn't
  // because of its hyphen.
  const std::string lower = to_lower(name);
  return std::any_of(kMarks.begin(), kMarks.end(),
                     [&](std::string_view mark) { return lower.find(mark) != std::string::npos; });
}

std::optional<Screen> target_display(const std::vector<Screen>& screens, const std::optional<DisplayPin>& pin) {
  if (pin) {
    // The pinned display unplugged is not connected: the prompter never moves to another display by itself.
    const auto id = pin->resolve(screens);
    if (!id) return std::nullopt;
    for (const Screen& screen : screens)
      if (screen.id == *id) return screen;
    return std::nullopt;
  }
  // A name match is taken even when the screen is built in or the main one; those are excluded
  // only in the fallback below.
  for (const Screen& screen : screens)
    if (is_elgato(screen.name)) return screen;
  const Screen* main = main_screen(screens);
  // Comparing addresses works because main_screen returns a pointer into this same vector, so two
  // screens with equal contents stay distinct.
  for (const Screen& screen : screens)
    if (!screen.builtin && &screen != main) return screen;
  return std::nullopt;
}

std::string external_label(const std::vector<Screen>& screens, const std::optional<DisplayPin>& pin) {
  const std::optional<Screen> target = target_display(screens, pin);
  // A connected pin shows the screen's present name, which can differ from the pinned name when
  // the number made the match. The pinned name is used only when nothing matched.
  if (target) return pin ? target->name : fmt::format("Auto ({})", target->name);
  return pin ? fmt::format("{} (not connected)", pin->name) : std::string("No external display");
}

std::optional<Placement> placement(bool external, const std::vector<Screen>& screens,
                                   const std::optional<DisplayPin>& pin, const std::optional<Frame>& floating_frame) {
  if (external) {
    const std::optional<Screen> target = target_display(screens, pin);
    if (!target) return std::nullopt;
    return Placement{target->frame, PlaceMode::external};
  }
  // Any overlap is enough, so a window mostly off screen keeps its saved frame. Without screens
  // the saved frame is ignored.
  if (floating_frame && std::any_of(screens.begin(), screens.end(),
                                    [&](const Screen& s) { return overlaps(*floating_frame, s.visible); })) {
    return Placement{*floating_frame, PlaceMode::floating};
  }
  const Screen* main = main_screen(screens);
  // A display that reports no usable visible frame would centre the window on nothing.
  const Frame area = main && usable_area(main->visible) ? main->visible : kNoScreenArea;
  const double width = std::min(area.width, kDefaultWidth);
  const double height = std::min(area.height, kDefaultHeight);
  // For a visible frame of 2560 by 1415 at (0, 25), x is (2560 - 960) / 2 = 800 and y is 25 +
  // (1415 - 540) / 2 = 462.5.
  return Placement{Frame{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height},
                   PlaceMode::floating};
}

bool read_again(std::vector<Screen>& screens, const ScreenReader& read) {
  std::vector<Screen> fresh = read();
  // The comparison must come before the move, which leaves `fresh` without its contents.
  const bool changed = fresh != screens;
  screens = std::move(fresh);
  return changed;
}

std::vector<Screen> read_screens(std::string_view x_display) {
  const std::vector<corvelin::record::session::ScreenEntry> entries =
      corvelin::record::session::platform::screens(x_display);
  std::optional<std::uint32_t> primary;
  if (!entries.empty()) {
    // If this connection fails the screens are still listed, but none is primary, and main_screen
    // falls back to the origin or the first entry.
    if (auto x = corvelin::record::screen::XConnection::open(x_display))
      primary = corvelin::record::session::primary_output(**x);
  }
  std::vector<Screen> screens;
  screens.reserve(entries.size());
  for (const corvelin::record::session::ScreenEntry& entry : entries) {
    Screen screen;
    screen.name = entry.name.empty() ? fmt::format("Display {}", entry.id) : entry.name;
    screen.uuid = entry.uuid;
    screen.frame = from_rect(entry.frame);
    screen.visible = from_rect(entry.visible);
    screen.id = entry.id;
    screen.builtin = entry.builtin;
    // An empty `primary` equals no id, so the flag then stays false for each screen.
    screen.primary = primary == entry.id;
    screens.push_back(std::move(screen));
  }
  return screens;
}

}  // namespace corvelin::app::prompter

namespace corvelin {

using app::prompter::DisplayPin;

Result<DisplayPin, DecodeError> JsonCodec<DisplayPin>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  DisplayPin pin;
  // Each TRY returns the decode error at once, so a pin is handed back only when all three fields
  // were read.
  pin.uuid = TRY(o.opt<std::string>("uuid"));
  pin.display_id = TRY(o.req<std::uint32_t>("displayID"));
  pin.name = TRY(o.req<std::string>("name"));
  return pin;
}

Json JsonCodec<DisplayPin>::write(const DisplayPin& pin) {
  return Json::from(ObjOut().put_opt("uuid", pin.uuid).put("displayID", pin.display_id).put("name", pin.name));
}

}  // namespace corvelin

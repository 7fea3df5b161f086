/*
 * Turns the record room's state into plain values for its knobs and dropdowns, and applies a
 * picked row back to that state. The builders keep nothing between calls: a knob's face, its value
 * text and its menu lines are computed afresh from the arguments. A device line carries the pick
 * of the menu item it came from, and carry_pick checks such a pick against the rows listed at the
 * time of the call, since the line may be older than the listing. Only carry_pick writes to the
 * room and the choice, and it reports through PickDone what is left for the caller.
 */
#include "app/record/knob_menus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace corvelin::app::record {
namespace {

struct KnobKind {
  std::string_view name;
  std::string_view caption;
  std::string_view icon;
  std::string_view title;
};

// Indexed by the numeric value of Knob in knob_face, so the entries have to follow the enum's
// order; a swapped pair would show one knob with the other's name and icon.
constexpr std::array<KnobKind, 5> kKnobs = {{
    {"Screen", "SCREEN", "icons/screen.svg", "Screen"},
    {"Camera", "CAMERA", "icons/camera.svg", "Camera"},
    {"Mic", "MIC", "icons/mic.svg", "Microphone"},
    {"Script", "SCRIPT", "icons/script.svg", "My scripts"},
    {"Devovoru", "DEVOVORU", "icons/prompter.svg", "Devovoru output"},
}};

bool is_source(Knob knob) { return knob == Knob::screen || knob == Knob::camera || knob == Knob::mic; }

// Whether a screen, camera or microphone pick is one of the rows listed now.
bool listed_now(const Pick& pick, const MenuRows& rows) {
  // Screens are matched through the setting's own picks(), while cameras and microphones below are
  // matched by equality.
  if (const auto* screen = std::get_if<pick::Screen>(&pick)) {
    return std::any_of(rows.screens.begin(), rows.screens.end(),
                       [&](const auto& row) { return row.first.picks(screen->setting); });
  }
  const auto among = [](const std::vector<std::pair<DeviceChoice, Row>>& list, const DeviceChoice& device) {
    return std::any_of(list.begin(), list.end(), [&](const auto& row) { return row.first == device; });
  };
  if (const auto* camera = std::get_if<pick::Camera>(&pick)) return among(rows.cameras, camera->device);
  if (const auto* mic = std::get_if<pick::Mic>(&pick)) return among(rows.mics, mic->device);
  return true;
}

// Leaves pick, script and output unset; the caller fills in the one its row needs.
MenuLine line_of(LineKind kind, std::string key, std::string label, std::string detail, bool ticked, bool enabled) {
  MenuLine line;
  line.kind = kind;
  line.key = std::move(key);
  line.label = std::move(label);
  line.detail = std::move(detail);
  line.ticked = ticked;
  line.enabled = enabled;
  return line;
}

MenuLine separator() { return line_of(LineKind::line, "", "", "", false, false); }

}  // namespace

KnobFace knob_face(Knob knob, const KnobFacts& facts) {
  // The modulo keeps the index inside the table even for a value outside the enum: 5 would read
  // entry 0 instead of running past the end.
  const KnobKind& kind = kKnobs[static_cast<std::size_t>(knob) % kKnobs.size()];
  const bool idle = facts.phase == Phase::idle;
  KnobFace face;
  face.name = std::string(kind.name);
  face.caption = std::string(kind.caption);
  face.icon = std::string(kind.icon);
  face.title = std::string(kind.title);
  face.value = facts.value;
  face.tip = fmt::format("{}: {}", kind.name, facts.value);
  face.lit = facts.lit;
  face.live_dot = facts.live && knob != Knob::mic && knob != Knob::script;
  face.clickable = !is_source(knob) || idle;
  face.dimmed = !idle && (knob == Knob::screen || knob == Knob::camera);
  face.open = facts.open;
  return face;
}

std::string script_value(const std::optional<std::string>& open_name) { return open_name.value_or("None chosen"); }

std::string output_value(Output output, std::string_view external_label) {
  switch (output) {
    case Output::off: return "Off";
    case Output::floating: return "Floating";
    case Output::external: return std::string(external_label);
  }
  // Reached only by a value that is none of the three enumerators. The switch has no default, so a
  // compiler can warn when a new one is added.
  return "Off";
}

double level_fill(std::optional<double> db) {
  // NaN has to leave before the clamp: comparisons with it are false, so it would come out as NaN.
  // On the scale, -60 gives 0, -30 gives 0.5 and 0 gives 1.
  if (!db || std::isnan(*db)) return 0;
  return std::clamp((*db + 60.0) / 60.0, 0.0, 1.0);
}

std::vector<std::pair<float, float>> arc_points(float cx, float cy, float radius, double fraction) {
  const double turn = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  // Taking off 1e-9 keeps a rounding error in a whole product from adding a segment: 0.5 gives 20,
  // while 0.51 gives 20.4 and so 21. The max matters for a zero fraction, where no segments would
  // make the loop divide zero by zero.
  const int segments = std::max(static_cast<int>(std::ceil(turn * 40.0 - 1e-9)), 1);
  const double angle = turn * 2.0 * std::numbers::pi;
  std::vector<std::pair<float, float>> points;
  points.reserve(static_cast<std::size_t>(segments) + 1);
  for (int k = 0; k <= segments; ++k) {
    const double a = angle * k / segments;
    // y grows downwards here, so minus the cosine puts angle 0 at the top and plus the sine moves
    // to the right: a quarter turn lands on (cx + radius, cy).
    points.emplace_back(static_cast<float>(cx + radius * std::sin(a)), static_cast<float>(cy - radius * std::cos(a)));
  }
  return points;
}

std::vector<MenuLine> device_menu_lines(Knob knob, const std::vector<MenuItem>& items, const DeviceMenuFacts& facts) {
  std::vector<MenuLine> lines;
  // An empty item list counts as still looking even after a listing landed.
  if (items.empty() || !facts.listed)
    lines.push_back(line_of(LineKind::row, "rec-looking", "Looking…", "", false, false));
  bool windows = false;  // a window row is among the items
  for (const MenuItem& item : items) {
    if (item.line_above) lines.push_back(separator());
    MenuLine line = line_of(LineKind::row, item.id, item.label, item.detail, item.checked, item.enabled);
    line.pick = item.pick;
    if (std::holds_alternative<pick::Windows>(item.pick)) {
      line.detail = fmt::format("{} {}", item.detail, facts.windows_open ? "▾" : "▸");
      // Enabled whatever the item says, so an open list can still be folded away.
      line.enabled = true;
      lines.push_back(std::move(line));
      continue;
    }
    if (std::holds_alternative<pick::SystemSound>(item.pick)) {
      line.kind = LineKind::toggle;
    } else if (std::holds_alternative<pick::Refresh>(item.pick)) {
      line.label = facts.listing ? "Looking…" : item.label;
      line.detail.clear();
      line.ticked = false;
      // Stays enabled while a listing runs; only the label tells that one is under way.
      line.enabled = true;
    } else if (const auto* screen = std::get_if<pick::Screen>(&item.pick);
               screen && std::holds_alternative<screen_setting::Window>(screen->setting.value)) {
      windows = true;
    }
    lines.push_back(std::move(line));
  }
  if (knob == Knob::screen && facts.windows_open && !windows) {
    // Where the windows would be: right under the windows row.
    const auto after =
        std::find_if(lines.begin(), lines.end(), [](const MenuLine& l) { return l.key == "rec-windows-open"; });
    MenuLine none = line_of(LineKind::row, "rec-windows-none",
                            facts.screen_allowed ? "No windows listed" : "Listed once screen recording is allowed", "",
                            false, false);
    // Found by key because the looking row and the separators shift positions. With the windows
    // row at index 3 the new row becomes index 4; without a windows row it goes last, as stepping
    // past end() would be undefined.
    lines.insert(after == lines.end() ? lines.end() : after + 1, std::move(none));
  }
  return lines;
}

std::vector<MenuLine> script_menu_lines(const std::vector<format::Script>& mine, const std::vector<format::Script>& hub,
                                        const std::optional<std::string>& chosen) {
  std::vector<MenuLine> lines;
  if (mine.empty() && hub.empty()) {
    lines.push_back(line_of(LineKind::row, "script-none", "No scripts yet", "", false, false));
    return lines;
  }
  // The tick compares script ids, not names, so two scripts with the same name aren't confused.
  // The key only holds the position in its own list, and the hub prefix keeps the two lists' keys
  // apart.
  const auto row = [&](const format::Script& script, std::string key) {
    MenuLine line = line_of(LineKind::row, std::move(key), script.display_name(),
                            fmt::format("{} ch", script.chapters.size()), chosen && *chosen == script.id.text(), true);
    line.script = script.id.text();
    return line;
  };
  for (std::size_t i = 0; i < mine.size(); ++i) lines.push_back(row(mine[i], fmt::format("script-{}", i)));
  if (!mine.empty() && !hub.empty()) {
    lines.push_back(separator());
    lines.push_back(line_of(LineKind::title, "", "Revazi Zav · read only", "", false, false));
  }
  for (std::size_t i = 0; i < hub.size(); ++i) lines.push_back(row(hub[i], fmt::format("script-hub-{}", i)));
  return lines;
}

// External stays ticked when it is the chosen output but has no display; has_target governs only
// whether the row is enabled.
std::vector<MenuLine> output_lines(Output output, std::string_view external_label, bool has_target) {
  std::vector<MenuLine> lines = {
      line_of(LineKind::row, "out-off", "Off", "", output == Output::off, true),
      line_of(LineKind::row, "out-floating", "Floating", "over your apps", output == Output::floating, true),
      line_of(LineKind::row, "out-external", "External", fmt::format("Auto · {}", external_label),
              output == Output::external, has_target),
  };
  lines[0].output = Output::off;
  lines[1].output = Output::floating;
  lines[2].output = Output::external;
  return lines;
}

PickDone carry_pick(RecRoomUi& room, RoomChoice& choice, const Pick& pick, bool idle, const MenuRows& rows) {
  PickDone done;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, pick::Windows>) {
          room.windows_open = !room.windows_open;
        } else if constexpr (std::is_same_v<P, pick::SystemSound>) {
          // This return leaves only the visitor, so the caller gets an empty PickDone and the
          // sound stays as it was.
          if (!idle) return;
          choice.system_sound = !choice.system_sound;
          done.saved = true;
        } else if constexpr (std::is_same_v<P, pick::Refresh>) {
          done.list = true;
        } else {
          // Has to come before the reset below: a stale pick leaves the dropdown open as well as
          // the choice untouched.
          if (!listed_now(pick, rows)) return;
          // Closes before the idle test, so a pick during a take still shuts the dropdown though
          // it changes nothing.
          room.menu.reset();
          if (!idle) return;
          // These tests must be constexpr, since the visitor is compiled for each alternative and
          // a camera pick has no setting to read.
          if constexpr (std::is_same_v<P, pick::Screen>) choice.screen = p.setting;
          if constexpr (std::is_same_v<P, pick::Camera>) choice.camera = p.device;
          if constexpr (std::is_same_v<P, pick::Mic>) choice.mic = p.device;
          // Set even when the picked row was the chosen one already.
          done.saved = true;
        }
      },
      pick);
  return done;
}

}  // namespace corvelin::app::record

/*
 * Turns the Recording room's state into what it shows: the ready line, the values and menus of the
 * knobs, the tools of a rolling take and the toast after one is used. It also works out the number
 * of the next take. The functions build their results from their arguments and keep no state
 * between calls. A knob's value and its menu are read from the same rows, so both must be given
 * the same listing. Menu items don't act; each carries a pick value that says what was chosen.
 */
#include "app/record/rec_room.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "app/take_panel/take_panel.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "record/running/recorder.h"
#include "record/session/preflight.h"

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;

// The keys of the rolling-take tools as the shortcut table words them.
constexpr std::string_view kRetakeKey = "Ctrl+Shift+T";
constexpr std::string_view kPauseKey = "Ctrl+Shift+P";
constexpr std::string_view kChapterKey = "Ctrl+Right";
constexpr std::string_view kMarkerKey = "Ctrl+Shift+M";

std::string sources(const ReadyFacts& f) {
  std::vector<std::string> words;
  if (f.camera) words.emplace_back("camera");
  if (f.screen) words.emplace_back("screen");
  if (f.mic) words.emplace_back("mic");
  if (f.prompter) words.emplace_back("prompter");
  return joined(words);
}

// The order of the checks is the priority: a room error hides a blocker, a blocker hides the
// cautions, and any caution keeps the line from saying "Ready". After that the mic decides: with
// it the room is ready even without a picture, without it a camera or screen only earns a warning.
ReadyLine idle_line(const ReadyFacts& f) {
  if (f.room_error) return {"Can't record", *f.room_error, Tone::blocked};
  if (f.blocker) return {"Can't record", *f.blocker, Tone::blocked};
  if (!f.cautions.empty()) {
    // Only the first caution is spelled out; three of them read as the first and "(+2 more)". The
    // list isn't empty here, so taking one from its size can't wrap.
    const std::string detail = f.cautions.size() == 1
                                   ? f.cautions.front()
                                   : fmt::format("{} (+{} more)", f.cautions.front(), f.cautions.size() - 1);
    return {"Check", detail, Tone::caution};
  }
  if (f.mic) {
    std::string detail = fmt::format("{} live", sources(f));
    if (f.free) detail += fmt::format(" · {}", free_text(f.free->first, f.free->second));
    return {"Ready", std::move(detail), Tone::ready};
  }
  if (f.camera || f.screen) return {"No mic", "this take will be silent", Tone::caution};
  return {"Nothing to record", "pick a camera, a screen or a mic", Tone::caution};
}

// Finds the row of the picked device and gives its label. A pick without a row reads "Looking…",
// which covers the time before the rows are filled.
std::string device_value(const DeviceChoice& pick, const std::vector<std::pair<DeviceChoice, Row>>& rows,
                         std::string_view none) {
  if (std::holds_alternative<device_choice::None>(pick)) return std::string(none);
  for (const auto& [device, row] : rows) {
    if (device != pick) continue;
    // A default row with a detail shows it after "Default", so a detail of "USB mic" gives
    // "Default · USB mic"; without a detail the row's own label is used.
    if (std::holds_alternative<device_choice::Default>(device) && !row.detail.empty()) {
      return fmt::format("Default · {}", row.detail);
    }
    return row.label;
  }
  return "Looking…";
}

// Whether the listing found a device of its own beyond the two fixed rows (none and the default): with none,
// the default stands for no device at all, and the knob says so as the list does.
bool lists_a_device(const std::vector<std::pair<DeviceChoice, Row>>& rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [](const auto& row) { return std::holds_alternative<device_choice::Device>(row.first); });
}

std::string screen_value(const ScreenSetting& pick, const std::vector<std::pair<ScreenSetting, Row>>& rows) {
  if (std::holds_alternative<screen_setting::None>(pick.value)) return "No screen";
  for (const auto& [setting, row] : rows) {
    if (setting.picks(pick)) return row.label;
  }
  // A picked window that isn't in the listing can still be named, because the pick carries the
  // window itself; a display without a row has only "Looking…".
  if (const auto* window = std::get_if<screen_setting::Window>(&pick.value)) return window->window.label();
  return "Looking…";
}

bool is_window(const ScreenSetting& setting) { return std::holds_alternative<screen_setting::Window>(setting.value); }

MenuItem screen_item(const ScreenSetting& setting, const Row& row, const RoomChoice& choice) {
  return {row.id, row.label, row.detail, pick::Screen{setting}, setting.picks(choice.screen), true, false};
}

// Goes through the rows twice so that the windows come after the item that unfolds them. The first
// pass adds the other screens and counts the windows, since the count is shown even while they are
// folded away.
std::vector<MenuItem> screen_items(const RoomChoice& choice, const MenuRows& rows, bool windows_open, bool screen_on) {
  std::vector<MenuItem> items;
  std::size_t windows = 0;
  for (const auto& [setting, row] : rows.screens) {
    if (is_window(setting)) {
      ++windows;
      continue;
    }
    items.push_back(screen_item(setting, row, choice));
  }
  // Ticked only while folded: once the windows are listed, the picked one carries the tick itself.
  items.push_back({"rec-windows-open", "One window…", fmt::format("{}", windows), pick::Windows{},
                   is_window(choice.screen) && !windows_open, true, true});
  if (windows_open) {
    for (const auto& [setting, row] : rows.screens) {
      if (is_window(setting)) items.push_back(screen_item(setting, row, choice));
    }
  }
  // Without a screen the item is disabled and unticked, but choice.system_sound is left as it is,
  // so the tick comes back with the screen.
  items.push_back({"rec-system", "System sound", screen_on ? "what the computer plays" : "with a screen only",
                   pick::SystemSound{}, screen_on && choice.system_sound, screen_on, true});
  items.push_back({"rec-refresh", "Look again", "", pick::Refresh{}, false, true, false});
  return items;
}

// P is the pick type that wraps the device, so cameras and mics share this code and still give
// different picks. The tick needs an exact match: with the default picked, the default row is
// ticked and not the device behind it.
template <class P>
std::vector<MenuItem> device_items(const std::vector<std::pair<DeviceChoice, Row>>& rows, const DeviceChoice& pick) {
  std::vector<MenuItem> items;
  items.reserve(rows.size());
  for (const auto& [device, row] : rows) {
    items.push_back({row.id, row.label, row.detail, P{device}, device == pick, true, false});
  }
  return items;
}

std::string hint(std::string_view words, std::string_view key) { return fmt::format("{}  {}", words, key); }

}  // namespace

ReadyLine ready_line(const ReadyFacts& facts) {
  switch (facts.phase) {
    case Phase::idle: return idle_line(facts);
    // A missing countdown is worded as 1, the last number before the start.
    case Phase::counting:
      return {"Counting", fmt::format("Take {} starts in {}", facts.take, facts.countdown.value_or(1)), Tone::live};
    case Phase::starting: return {"Starting", "opening the sources…", Tone::busy};
    case Phase::rolling:
      return {facts.paused ? "Paused" : "Recording", fmt::format("Take {} · {}", facts.take, sources(facts)),
              Tone::live};
    case Phase::stopping: return {"Finishing", "the movies are being finished…", Tone::busy};
    case Phase::landing: return {"Opening", "bringing the recording into the project…", Tone::busy};
  }
  // Reached only if the phase holds a value outside the cases above; it is then worded as idle.
  return idle_line(facts);
}

// The names are indexed by the enum's value, so they must stay in the order of Knob. The remainder
// keeps an unexpected value inside the table: 5 would give "knob-screen".
std::string mark(Knob knob) {
  static constexpr std::array<std::string_view, 5> kNames = {"screen", "camera", "mic", "script", "prompter"};
  return fmt::format("knob-{}", kNames[static_cast<std::size_t>(knob) % kNames.size()]);
}

std::string knob_value(Knob knob, const RoomChoice& choice, const MenuRows& rows) {
  switch (knob) {
    case Knob::screen: return screen_value(choice.screen, rows.screens);
    case Knob::camera: {
      // A listed machine without a camera: its default is no camera, so the knob says what the list says.
      const bool none_there = std::holds_alternative<device_choice::Default>(choice.camera) && !rows.cameras.empty() &&
                              !lists_a_device(rows.cameras);
      // Passing none makes device_value return "No camera" at once, without a look at the rows.
      // The choice itself stays on the default, so a camera listed later is picked up.
      return device_value(none_there ? DeviceChoice{device_choice::None{}} : choice.camera, rows.cameras, "No camera");
    }
    case Knob::mic: return device_value(choice.mic, rows.mics, "No mic");
    case Knob::script:
    case Knob::prompter: break;
  }
  return {};
}

// The two flags matter only for the screen menu. Script and prompter get a title and no items.
SourceMenu source_menu(Knob knob, const RoomChoice& choice, const MenuRows& rows, bool windows_open, bool screen_on) {
  switch (knob) {
    case Knob::screen: return {screen_items(choice, rows, windows_open, screen_on), "Screen"};
    case Knob::camera: return {device_items<pick::Camera>(rows.cameras, choice.camera), "Camera"};
    case Knob::mic: return {device_items<pick::Mic>(rows.mics, choice.mic), "Microphone"};
    case Knob::script: return {{}, "My scripts"};
    case Knob::prompter: return {{}, "Devovoru output"};
  }
  return {};
}

// Every tool is disabled until the take has started, and the marker also while it is paused. The
// pause tool changes its label and icon but keeps its id and its place in the list.
std::vector<ToolView> rolling_tools(const TakeState& state, bool started) {
  const bool paused = state.paused;
  const char* pause_label = paused ? "Resume" : "Pause";
  return {
      {hint("Retake", kRetakeKey), "rec-retake", "Retake", "icons/retake.svg", started, true, TakeTool::retake},
      {hint(pause_label, kPauseKey), "rec-pause", pause_label, paused ? "icons/play.svg" : "icons/pause.svg", started,
       true, TakeTool::pause},
      {hint("New chapter", kChapterKey), "rec-chapter", "Chapter", "icons/chapter.svg", started, false,
       TakeTool::chapter},
      {fmt::format("Marker  {}{}", kMarkerKey, paused ? " (not while paused)" : ""), "rec-marker", "Marker",
       "icons/marker.svg", started && !paused, false, TakeTool::marker},
  };
}

// The state must be the one after the tool was used: an accepted pause with state.paused set reads
// "Paused at", and with it clear "Recording again at". A missing clock reads 0:00.
Toast verb_toast(TakeTool tool, bool accepted, const TakeState& state, std::optional<double> clock) {
  const std::string at = clock ? take_clock(*clock) : std::string("0:00");
  if (accepted) {
    switch (tool) {
      case TakeTool::retake:
        return {state.paused ? "Retake · the chapter starts again on Resume" : "Retake · rewound to the chapter start",
                1};
      case TakeTool::pause:
        return state.paused ? Toast{fmt::format("Paused at {}", at), 3}
                            : Toast{fmt::format("Recording again at {}", at), 0};
      case TakeTool::chapter:
        // The shown number is one above state.chapter, so 1 reads "Chapter 2"; the saturating sum
        // keeps the largest value from overflowing.
        if (state.chapter) return {fmt::format("Chapter {} at {}", saturating_add(*state.chapter, 1), at), 2};
        return {fmt::format("New chapter at {}", at), 2};
      case TakeTool::marker: return {fmt::format("Marker at {}", at), 3};
    }
  }
  // A refused chapter gets the same words whatever the state. For a marker the pause is checked
  // first, and what remains is put down to a take that is still starting.
  if (tool == TakeTool::chapter) return {"No next chapter", 1};
  if (tool == TakeTool::marker && state.paused) return {"No marker while paused", 1};
  return {"Not yet: the take is starting", 1};
}

// A word counts anywhere in the name. The name is lowered first, so the words in the table must be
// lower case to match at all. The space in "obs " is part of the match and keeps "Observatory mic"
// from counting.
bool is_virtual_device(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kWords = {
      "virtual", "blackhole", "loopback", "soundflower", "zoomaudio", "teams audio", "loomaudio", "background music",
      "cuecam",  "obs ",      "ndi",      "krisp",       "camo",      "aggregate",   "hue sync",  "multi-output",
  };
  const std::string lower = to_lower(name);
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Commas go between all but the last two words, which are joined by "and": "camera, screen and
// mic".
std::string joined(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  if (words.size() == 1) return words.front();
  std::string head;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (i != 0) head += ", ";
    head += words[i];
  }
  return fmt::format("{} and {}", head, words.back());
}

// The rate is raised to at least 1 so that a zero can't divide. Both estimates round down: 3599
// seconds are "about 59 min", 7199 are "about 1 h", and less than a minute is "about 0 min".
std::string free_text(std::uint64_t free, std::uint64_t bytes_per_second) {
  const std::uint64_t seconds = free / std::max<std::uint64_t>(bytes_per_second, 1);
  const std::string estimate =
      seconds < 3600 ? fmt::format("about {} min", seconds / 60) : fmt::format("about {} h", seconds / 3600);
  return fmt::format("{} free, {}", ::corvelin::record::session::bytes_text(free), estimate);
}

std::string take_clock(double seconds) { return take_panel::running_time(seconds); }

std::string SittingTake::detail() const { return fmt::format("{} · {}", take_clock(seconds), project); }

// Without a project the sitting's takes are simply counted. With one, the number follows the
// higher of the project's own highest take and this sitting's takes in the same package: 4 in the
// project and 6 in the sitting give 7. A negative highest counts as 0.
std::uint64_t next_take(const std::vector<SittingTake>& takes, const std::optional<std::filesystem::path>& project,
                        std::int64_t project_highest) {
  if (!project) return static_cast<std::uint64_t>(takes.size()) + 1;
  std::uint64_t highest = static_cast<std::uint64_t>(std::max<std::int64_t>(project_highest, 0));
  for (const SittingTake& take : takes)
    if (take.package == *project) highest = std::max(highest, take.number);
  // At the largest value the number stays put, as adding one would wrap it to 0.
  return highest == std::numeric_limits<std::uint64_t>::max() ? highest : highest + 1;
}

// Gives 0 for a project without a production or takes, which makes next_take start at 1 if the
// sitting has none there either.
std::int64_t highest_take(const Project& project) {
  std::int64_t highest = 0;
  if (project.production)
    for (const ProductionTake& take : project.production->takes) highest = std::max(highest, take.take);
  return highest;
}

}  // namespace corvelin::app::record

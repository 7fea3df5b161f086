// The editor's state dump: one line of areas separated by " || ", each a label and its value, for driver
// scripts to print, wait on and compare. Every panel gives its area; a field with nothing to show at the
// moment (no take, no helper running, a value this system cannot read back) reads "-", so its label
// stays where scripts look for it.
//
// Areas 1 to 22 are always there; areas 23 to 37 follow while a project is open, and the Library Lines tab's
// read-out after them. Areas 12 and 13 are joined by a space.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/service/engine_service.h"
#include "app/account/account_session.h"
#include "app/agent_model/session.h"
#include "app/background/background_view.h"
#include "app/create_model/alternates_card.h"
#include "app/editor/brands_dump.h"
#include "app/editor/editor.h"
#include "app/editor/graphics_mode_host_of.h"
#include "app/editor/open_project.h"
#include "app/export_model/description.h"
#include "app/export_model/run_texts.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/library/configured.h"
#include "app/library/package_name.h"
#include "app/library_tabs/generate/generate_state.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/keys/key_setup.h"
#include "app/library_tabs/lines/line_chips.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_tabs/posters/graphics_preview.h"
#include "app/library_tabs/posters/poster_states.h"
#include "app/prompter/voice_controls.h"
#include "app/record/choice_text.h"
#include "app/record/room_dump.h"
#include "app/record/warnings.h"
#include "app/render_view/render_pieces.h"
#include "app/scripts/script_facts.h"
#include "app/scripts/vault_folder.h"
#include "app/shell/model/motion.h"
#include "app/shell/model/product_name.h"
#include "app/shell/model/save_indicator.h"
#include "app/shell/model/top_bar.h"
#include "core/composition/composition_variables.h"
#include "core/editing/alternates.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/online/privacy_switches.h"
#include "core/params/debug_text.h"
#include "media/analysis/engine_settings.h"
#include "media/image/backend/backend.h"
#include "record/running/recorder.h"
#include "record/session/preflight.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/desktop/window_calls.h"
#include "ui/platform/status_item.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

std::string_view flag(bool on) { return on ? "true" : "false"; }

// Keeps three states apart: "None" for a value that was never set, "Some(true)" and "Some(false)"
// for one that was.
std::string debug(const std::optional<bool>& value) {
  if (!value) return "None";
  return fmt::format("Some({})", flag(*value));
}

// The wrapper keeps an empty string distinct from no value at all, which areas printing
// `value_or("")` can't do.
std::string debug(const std::optional<std::string>& value) {
  if (!value) return "None";
  return fmt::format("Some({})", debug_quoted(*value));
}

std::string number(double value) { return display_double_text(value); }

// The text on one line: each line feed as a backslash and an n.
std::string line_breaks_escaped(std::string_view text) {
  // Some texts, such as the export description, run over several lines while the dump must stay on
  // one. Only line feeds are replaced, so a, line feed, b comes out as four characters. A
  // backslash followed by an n that was already in the text passes unchanged and looks the same
  // afterwards. The reserved size is just a start, as each replacement adds a character.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    // The string starts with the opening bracket, so a size above 1 means an element has already
    // been written and a comma is due. An empty list comes out as "[]".
    if (out.size() > 1) out += ", ";
    out += debug_quoted(text);
  }
  return out + "]";
}

std::string_view open_or_closed(bool open) { return open ? "open" : "closed"; }

// Decides in `Editor::dump` whether the project areas are printed. The areas still test
// `open_project()` and its snapshot for themselves, because an open project may not have a
// snapshot to read.
bool project_open(const Editor& e) { return e.state.is_open(); }

// The painted width of a marked element, 0 when it was not painted.
float painted_width(const Editor& e, const std::string& id) {
  // `marks` holds the bounds of painted elements by id. A missing id is an ordinary case here, for
  // instance a panel that is folded away, and gives 0 instead of an error.
  const auto found = e.marks->find(id);
  return found == e.marks->end() ? 0 : found->second.size.width;
}

top_bar::Bar top_bar_of(const Editor& e) { return e.bar(); }

namespace areas {

// 1. The updater: its readiness, whether the privacy switch kept it from starting, and its update framework.
std::string updater(const Editor& e) {
  const updater::State& u = e.updater;
  // The engine is absent until a controller has been made, and "running" reports just that.
  // Without it there is no feed to ask for, so the feed reads "-". The last-check value is a fixed
  // "-" in the format string, and the closing words are the reason when the updater isn't ready.
  const updater::Engine* engine = u.controller.get();
  const bool can_check = u.can_check();
  const std::optional<std::string> feed = engine ? engine->feed() : std::nullopt;
  return fmt::format("updater ready {} off {} running {} can-check {} feed {} last-check - checks {} words \"{}\"",
                     flag(u.readiness.ready()), flag(u.off_for_privacy), flag(engine != nullptr), flag(can_check),
                     feed.value_or("-"), u.checks_asked,
                     u.readiness.ready() ? std::string(updater::kChecksOnceADay) : u.readiness.reason);
}

// 2. The menu-bar item and the main window.
std::string menu_bar(const Editor& e) {
  // There may be no window, as in a headless run. The pointer is then null and "visible" reads
  // false without the platform being asked.
  const ui::Window* window = e.window.get();
  const std::string native = e.status_item ? e.status_item->read_back() : std::string("none");
  return fmt::format("menubar {} native [{}] window visible {} hidden-by-close {} waiting-record {}",
                     e.menu_bar_model().describe(), native, flag(window && ui::is_on_screen(*window)),
                     flag(e.hidden_by_close), flag(e.waiting_record));
}

// 3. The take panel and the windows' capture sharing, which X11 and Wayland cannot read back ("-").
std::string sharing(const Editor& e) {
  // No window and a window whose number the platform doesn't give both read "None", so a script
  // can't tell these two cases apart from this value alone.
  const auto number_text = [](const ui::Window* w) {
    const auto number = w ? ui::window_number(*w) : std::nullopt;
    return number ? fmt::format("Some({})", *number) : std::string("None");
  };
  const ui::Window* window = e.window.get();
  const ui::Window* panel = e.take_panel.window.get();
  // The panel as it shows now, on the application's clock (without a window, a count-down at its start).
  const Instant now = window ? window->app().dispatcher().now() : e.record.count_started.value_or(Instant{});
  // The panel's view depends on the time, so it is computed for `now` here. `recording_room` picks
  // its time by the same rule, which keeps the count-down in both areas in step within a dump.
  const take_panel::View shown = e.take_panel_model(now);
  std::string origin = "None";
  if (panel) {
    const ui::Point at = ui::window_origin(*panel);
    origin = fmt::format("Some(({}, {}))", shortest_double_text(at.x), shortest_double_text(at.y));
  }
  // True when the environment variable is unset and the editor wasn't launched to stay on top.
  // Either one alone turns it off, and the variable's value isn't looked at.
  const bool keeps_out = !environment_value("CORVELIN_RECORD_OWN_WINDOWS").has_value() && !e.launch.on_top;
  // This text contains a separator of its own, between the panel and the main window. Splitting
  // the dump on " || " therefore gives two pieces for area 3, and the pieces after it sit one
  // place later than their area numbers.
  return fmt::format(
      "panel {} shown {} number {} onscreen {} origin {} sharing - || main number {} sharing - "
      "keeps-out {} kept [{}]",
      shown.describe(), flag(e.take_panel.shown), number_text(panel), flag(panel && ui::is_on_screen(*panel)), origin,
      number_text(window), flag(keeps_out), fmt::join(e.live_state.kept_out_windows, ", "));
}

// 4. Agent access.
std::string agent_access(const Editor& e) {
  const auto& ui = e.agent_access.ui;
  const auto& access = ui.access;
  // The port is printed only while access is on. The grants and calls below need just the access
  // object, so they can be above 0 next to a port of "-".
  const std::string port = access && access->on() ? std::to_string(access->port()) : std::string("-");
  return fmt::format("agent-access port {} grants {} calls {} claude-code {} busy {} write {} message \"{}\"", port,
                     access ? access->live().size() : 0, access ? access->calls() : 0,
                     ui.status ? ui.status->describe() : std::string("-"), ui.busy, ui.write, ui.message.value_or(""));
}

// 5. The account.
std::string account(const Editor& e) {
  // The session is optional, and the area keeps its label without one. The description takes a
  // clock as well as the snapshot because it is made for the present moment.
  if (!e.account.session) return "account -";
  return account::describe(e.account.session->snapshot(), account::system_clock());
}

// 6. The window title and the top bar.
std::string title(const Editor& e) {
  // The order matters while a package is being opened: there is no snapshot to take a name from
  // yet, so the title uses the package's path. Once a project is open its snapshot's name is used,
  // and with neither the title is the product name alone.
  if (const auto* opening = std::get_if<State::Opening>(&e.state.value)) {
    return fmt::format("{} — {}", library::package_name(opening->package.string()), kProductName);
  }
  if (const OpenProject* open = e.state.open_project(); open && open->snapshot) {
    return fmt::format("{} — {}", open->snapshot->name, kProductName);
  }
  return std::string(kProductName);
}

std::string top_bar_area(const Editor& e) {
  const top_bar::Bar bar = top_bar_of(e);
  std::string items;
  for (const top_bar::Item item : bar.items) {
    if (!items.empty()) items += ',';
    items += top_bar::name(item);
  }
  const ui::Window* window = e.window.get();
  const float window_width = window ? window->size().width : 0;
  // The furthest that a painted panel's right edge passes the window's. A right edge at 1300 in a
  // window 1280 wide gives 20, and panels that end inside leave it at 0. Without a window the
  // width is 0, so the edge's whole position counts as overflow.
  float overflow = 0;
  for (const char* id : {"room-viewer", "room-inspector", "agent-panel", "library-panel"}) {
    if (const auto found = e.marks->find(id); found != e.marks->end()) {
      overflow = std::max(overflow, found->second.right() - window_width);
    }
  }
  // The agent panel's place needs both the open flag and a painted mark, since the panel can be
  // open before a frame has painted it. It is written as left edge, plus sign, width: 900+380
  // means it starts at 900 and is 380 wide.
  const auto agent_mark = e.marks->find("agent-panel");
  const bool agent_shown = e.agent.open;
  const std::string panel =
      agent_shown && agent_mark != e.marks->end()
          ? fmt::format("{}+{}", number(agent_mark->second.origin.x), number(agent_mark->second.size.width))
          : std::string("-");
  const auto timeline = e.marks->find("room-timeline");
  const ui::Size<float> timeline_size = timeline == e.marks->end() ? ui::Size<float>{} : timeline->second.size;
  // This piece opens with the agent's open or closed word, which the full line below also prints
  // after "activity". A script that searches for that label finds it twice in the area.
  const std::string room = fmt::format(
      "agent {} side {} width {} room viewer {} inspector {} timeline {}x{} panel {}", open_or_closed(agent_shown),
      e.agent.side == agent::Side::left ? "left" : "right", number(e.agent.width),
      number(painted_width(e, "room-viewer")), number(painted_width(e, "room-inspector")), number(timeline_size.width),
      number(timeline_size.height), panel);
  // The glyph as the top bar draws it, from the time since the open project's last commit.
  std::optional<std::chrono::nanoseconds> since_commit;
  // `last_commit_at` has to be a reading of the same host clock, or the difference means nothing.
  // With no commit yet the value stays empty, and `phase` decides what that looks like.
  if (e.last_commit_at) since_commit = ui::host_now() - *e.last_commit_at;
  const auto save = save_indicator::phase(since_commit, motion::reduce_motion());
  // The arguments fill the placeholders by position. `room` brings a whole run of labels through
  // one placeholder, so a new label belongs either in that piece or in this format, with its value
  // at the matching place.
  return fmt::format(
      "title \"{}\" bar {} mode {} items {} review {} activity {} agent {} library {} folded {} width {:.0f} "
      "autofold {} fits {} overflow {} {} save {} menu-button {}",
      title(e), e.room == Room::editing ? "Edit" : "Record", mode_name(e.mode), items,
      bar.review ? bar.review->count : 0, open_or_closed(e.activity_open), open_or_closed(e.agent.open),
      library_tabs::tab_key(e.library_view.library.group), flag(e.library_view.library.folded),
      library_view::library_width(e.library_view.library.width), flag(e.library_view.library.folded_by_check),
      flag(e.library_view.library.fits), number(std::max(overflow, 0.0f)), room, save_indicator::word(save.phase),
      e.menu_button_word());
}

// 7. First run.
std::string first_run(const Editor& e) {
  // Both settings are printed as optionals, so one that was never written reads "None" and differs
  // from one stored as false.
  return fmt::format("first-run {} flag {} seeded {}", open_or_closed(e.show_first_run),
                     debug(e.settings.firstRunShown), debug(e.settings.welcomeScriptSeeded));
}

// 8. The note the last link or file route left.
std::string route_note(const Editor& e) { return fmt::format("route-note {}", e.route_note.value_or("-")); }

// 9. The project library: each entry as "{name}:{card title}:{thumb}", the menu, the sheets and the note.
std::string project_library(const Editor& e) {
  return fmt::format("{} {}", e.library_view.library_dump(e.entries), e.library_view.new_project.sheet.describe());
}

// 10. Settings, with the folders and switches the settings dialog shows.
std::string settings(const Editor& e) { return e.settings_dump(); }

// 11. The permissions walk.
std::string permissions_walk(const Editor& e) {
  // Unlike the first-run area, a setting that was never stored reads the same as false here.
  std::string line = fmt::format(
      "{} shown {} screen-asked-before {}", record::walk::describe(e.walk.step, e.walk.open, e.walk_states()),
      flag(e.settings.permissionsWalkShown.value_or(false)), flag(e.settings.screenRecordingAsked.value_or(false)));
  // The note comes with its own label and only when there is one, so "said" is missing from the
  // line otherwise. A script has to wait for the label itself, not for a change of its value.
  if (e.walk.note) line += fmt::format(" said \"{}\"", *e.walk.note);
  return line;
}

using record::quoted_list;

// Counts the device ids that `record::is_made_up` accepts. The recording room prints the count for
// cameras and for microphones, beside the rest of the room's state.
std::size_t made_up_count(const std::vector<std::string>& ids) {
  return static_cast<std::size_t>(std::count_if(
      ids.begin(), ids.end(), [](const std::string& id) { return record::is_made_up(std::string_view(id)); }));
}

std::string_view phase_name(record::Phase phase) {
  // Indexed by the numeric value of `record::Phase`, so the words must stay in the enum's order. A
  // phase added at the end without a word here prints as "idle", and one inserted in the middle
  // shifts the words after it.
  static constexpr std::array<std::string_view, 6> kPhases = {"idle",    "counting", "starting",
                                                              "rolling", "stopping", "landing"};
  const auto index = static_cast<std::size_t>(phase);
  return index < kPhases.size() ? kPhases[index] : "idle";
}

// 12. The recording room.
std::string preview_drawn(const record::Latency& latency) {
  // The summary is a pair of median and 95th percentile in seconds, printed in milliseconds:
  // 0.0162 becomes "16.2 ms". Until there is a summary only the count is given, so the two figures
  // are missing from the line, not 0.
  if (const auto summary = latency.summary()) {
    return fmt::format("drawn {} median {:.1f} ms p95 {:.1f} ms", latency.count, summary->first * 1000,
                       summary->second * 1000);
  }
  return fmt::format("drawn {}", latency.count);
}

std::string disk_text(const std::optional<::corvelin::record::session::Preflight>& preflight) {
  if (!preflight) return "-";
  // These words follow the numeric order of the preflight's issue enum and must change together
  // with it. An issue past the end of the table prints as "Some(unknown)" and never reads outside
  // the array.
  static constexpr std::array<std::string_view, 5> kIssues = {
      "destinationUnavailable", "destinationNotWritable", "capacityUnavailable", "insufficientCapacity", "lowCapacity"};
  // With no issue the index is set to the table's size, so it never points at a real word. The
  // chain below tests for no issue first and prints "None" in that case.
  const std::size_t at = preflight->issue ? static_cast<std::size_t>(*preflight->issue) : kIssues.size();
  const std::string issue = !preflight->issue     ? std::string("None")
                            : at < kIssues.size() ? fmt::format("Some({})", kIssues[at])
                                                  : std::string("Some(unknown)");
  return fmt::format("{} free {} needed {} warn {}", issue, preflight->available, preflight->minimum,
                     preflight->one_hour);
}

std::string encoder_text(const Shown& shown) {
  // The size decides whether there is anything to report. With a size but no word on the encoder
  // the kind is "unknown", which is not the same as "software".
  if (!shown.screen_size) return "-";
  const char* kind = !shown.screen_hardware ? "unknown" : *shown.screen_hardware ? "hardware" : "software";
  return fmt::format("{} {}x{}", kind, shown.screen_size->first, shown.screen_size->second);
}

// The whole seconds left of the running count-down, rounded up; none once it is over or when none runs.
std::optional<long long> countdown_left(const Editor& e, Instant now) {
  if (e.record.phase != record::Phase::counting || !e.record.count_started) return std::nullopt;
  // The count-down lasts three seconds. At 0.4 s after the start 2.6 s are left and the result is
  // 3; at 2.5 s it is 1. From 3.0 s on nothing is left and the function gives none, so 0 is never
  // shown. `now` must come from the clock that set `count_started`.
  const double left = 3.0 - std::chrono::duration<double>(now - *e.record.count_started).count();
  if (!(left > 0)) return std::nullopt;
  return static_cast<long long>(std::ceil(left));
}

std::string recording_room(const Editor& e) {
  // The count-down on the application's clock (without a window, at its start), as the take panel shows it.
  const ui::Window* window = e.window.get();
  const Instant now = window ? window->app().dispatcher().now() : e.record.count_started.value_or(Instant{});
  const OpenProject* open = e.state.open_project();
  // The package is named only when the open project has a host. An open project without one reads
  // "NewProject", the same as having no project.
  const std::string dest = open && open->host ? fmt::format("Into({})", debug_quoted(open->host->package().string()))
                                              : std::string("NewProject");
  std::string recovery = "-";
  // Describes the first offer and counts the others as queued, so three offers give queued=2. The
  // test for an empty list protects both `front()` and the unsigned subtraction, which would wrap
  // round to a huge number.
  if (const auto& r = e.record.recovery; r && !r->offers.empty()) {
    recovery = fmt::format("offer finish={} confirming={} queued={} busy={}", flag(r->offers.front().recoverable()),
                           flag(r->confirming), r->offers.size() - 1, r->busy ? debug_quoted(*r->busy) : "None");
  }
  const LiveState& live = e.live_state;
  const ::corvelin::record::Recorder* recorder = e.record.recorder.get();
  // Two steps can leave this empty: no recorder, or a recorder that has no elapsed time to give.
  // Both print "-".
  const std::optional<double> elapsed = recorder ? recorder->elapsed() : std::nullopt;
  std::string take = "-";
  // The take's details are read from the recorder's own state, so they vanish with the recorder.
  // Between takes the label stays and its value is a single "-".
  if (recorder) {
    const ::corvelin::record::TakeState& t = recorder->state();
    take = fmt::format("paused={} chapter={} markers={} retakes={} retake_pending={}", flag(t.paused),
                       t.chapter ? fmt::format("Some({})", *t.chapter) : std::string("None"), t.markers, t.retakes,
                       flag(t.retake_pending));
  }
  std::vector<std::string> warnings;
  bool blocked = false;
  for (auto& [level, text] : e.record_warnings()) {
    // One warning at error level is enough to turn "record" to "blocked". Warnings at other levels
    // are listed in the same place but leave it "allowed".
    blocked = blocked || level == record::Level::error;
    warnings.push_back(std::move(text));
  }
  const std::optional<long long> left = countdown_left(e, now);
  std::string counted = "-";
  // This is the clock's absolute reading in seconds, not the length of the count-down. It is
  // useful for comparing with other times from the same clock.
  if (e.record.count_ended_at) {
    counted = fmt::format("{:.3f}", std::chrono::duration<double>(e.record.count_ended_at->time_since_epoch()).count());
  }
  // The choice is printed as resolved against the devices listed now, not as it was stored. The
  // flag passed to `record_preview_text` picks the preview: false for the screen, true for the
  // camera. With this many positional arguments, a value added at the wrong place still compiles
  // and lands under another label.
  return fmt::format(
      "room {} phase {} awake {} choice {} dest {} elapsed {} listed {} windows {} perms {} lines {} events {} last "
      "{} error {} preview screen {} {} camera {} {} meter {} disk {} encoder {} warnings {} record {} countdown {} "
      "counted {} take {} notices {} lastnotices {} recovery {} madeup cameras {} mics {}",
      e.room == Room::editing ? "edit" : "record", phase_name(e.record.phase), flag(e.record.keep_awake.has_value()),
      record::choice_text(e.record.choice.resolve_noting(e.room_devices.lists).choice), dest,
      elapsed ? fmt::format("{:.1f}", *elapsed) : std::string("-"), flag(e.rec_room.listed),
      e.room_devices.lists.windows.size(), e.record_describe_permissions(), quoted_list(e.record_permission_lines()),
      e.record.events_heard, debug_quoted(e.record.last_event.value_or("")),
      debug_quoted(e.record.problem.value_or("")), e.record_preview_text(false), preview_drawn(live.screen_latency),
      e.record_preview_text(true), preview_drawn(live.camera_latency), e.record_meter_text(),
      disk_text(e.record.preflight), encoder_text(live.shown), quoted_list(warnings), blocked ? "blocked" : "allowed",
      left ? std::to_string(*left) : std::string("-"), counted, take, quoted_list(e.record_notice_lines()),
      e.record.take_notices.notices.size(), recovery, made_up_count(e.room_devices.lists.cameras),
      made_up_count(e.room_devices.lists.mics));
}

// 15. The room's monitor.
std::string monitor(const Editor& e) { return e.record_monitor_dump(); }

// 16. The script library: the lists' sizes and the open script as typed, with the remembered setting.
std::string scripts_area(const Editor& e) {
  const scripts::ScriptLibrary& library = e.scripts;
  const std::optional<scripts::OpenScript>& open = library.open;
  std::string source = "None";
  std::size_t chapters = 0;
  std::string cues;
  if (open) {
    source = fmt::format(
        "Some({})", word_of(open->from_camera_hub ? format::ScriptSource::cameraHub : format::ScriptSource::local));
    // The facts are worked out from the text as it stands in the open script, so chapters and cues
    // follow typing that hasn't been saved. They are worked out again for each dump. Without an
    // open script the source is "None", the chapters are 0 and the cues are blank.
    const scripts::ScriptFacts facts = scripts::ScriptFacts::of_text(open->text);
    chapters = facts.chapters.size();
    // The cue kinds are listed in the order the facts give them, repeats included, and joined by
    // commas without spaces so that the list stays one word.
    for (const format::CueMarker& cue : facts.cues) {
      if (!cues.empty()) cues += ',';
      cues += scripts::cue_kind_word(cue.kind);
    }
  }
  // The three flags after the cues and the notice belong to the open script, so each is tested
  // behind `open`. The chosen name and the error come from the library and can be present without
  // one.
  return fmt::format(
      "scripts local {} hub {} chosen {} source {} chapters {} cues {} dirty {} draft {} deleted {} "
      "notice {} error {} setting {}",
      library.mine.size(), library.hub.size(), debug_quoted(library.open_name().value_or("")), source, chapters, cues,
      flag(open && open->dirty), flag(open && open->draft_id), flag(open && open->lost),
      debug_quoted(open && open->notice ? *open->notice : std::string()), debug_quoted(library.message.value_or("")),
      debug_quoted(e.settings.recordScript.value_or("")));
}

// 17. The teleprompter and voice follow: the room's helper and its last report, the settings it was given,
// and the voice-follow engine's status.
std::string place_text(const std::optional<prompter::Placement>& place) {
  if (!place) return "-";
  return fmt::format("{},{},{},{}", place->frame.x, place->frame.y, place->frame.width, place->frame.height);
}

// Uses fmt's default format, so it suits ids and whole numbers. A value that needs a fixed count
// of decimals, such as the voice rate, is formatted where it is printed.
template <class T>
std::string or_dash(const std::optional<T>& value) {
  return value ? fmt::format("{}", *value) : std::string("-");
}

std::string overlay_source_word(const corvelin::prompter::OverlaySettings& overlay) {
  // Three outcomes: no source gives "-", a capture source gives the kind it carries, and any other
  // source counts as the camera. A new alternative in the variant would print as "camera" until it
  // is handled here.
  const std::optional<corvelin::prompter::OverlaySource> source = overlay.source();
  if (!source) return "-";
  if (const auto* capture = std::get_if<corvelin::prompter::CaptureSourceRef>(&source->value)) return capture->kind;
  return "camera";
}

std::string voice_area(const prompter::VoiceUi& voice, const std::optional<corvelin::prompter::PrompterState>& state) {
  // Without an engine a default status stands in, so the counters below still print and the line
  // keeps its shape. The result starts with a space because `prompter` appends it directly to its
  // own text.
  const prompter::VoiceStatus status = voice.engine ? voice.engine->status() : prompter::VoiceStatus{};
  std::string median = "-";
  // The median is in seconds and is printed as whole milliseconds: 0.1874 becomes 187. With no
  // latencies measured there may be no median, and the dash stays.
  if (const std::optional<double> middle = prompter::latency_median(status.latencies)) {
    median = fmt::format("{}", round_half_away<std::int64_t>(*middle * 1000));
  }
  // The dash remains for any model state other than the two tested below, so a script can tell
  // "not known" from "missing".
  std::string_view model = "-";
  if (voice.model == prompter::VoiceModel::installed) model = "installed";
  if (voice.model == prompter::VoiceModel::missing) model = "missing";
  const std::string rate = status.rate ? fmt::format("{:.2f}", *status.rate) : std::string("-");
  const std::string target =
      status.target ? fmt::format("{}/{}", status.target->target, status.target->spoken) : std::string("-");
  // "listening" needs an engine whose status says it has loaded, while "on" is the user's switch,
  // so on=true with listening=false can occur. The word counters come from the helper's last
  // report, not from the voice engine.
  return fmt::format(
      " voice on={} state={} conf={:.2f} rate={} heard={} last=[{}] target={} model={} listening={} runs={} "
      "model_s={:.2f} audio_s={:.1f} dropped={} latency_median={} prompter_word={} words={} revision={} note={}",
      flag(voice.on), word_of(voice.state()), status.confidence, rate, status.heard, fmt::join(status.recent, ", "),
      target, model, flag(voice.engine && status.loaded), status.runs, status.model_seconds, status.audio_seconds,
      status.dropped, median, state ? or_dash(state->word) : std::string("-"), state ? state->words : 0,
      state ? state->position_revision : 0, debug_quoted(voice.hint.value_or("")));
}

std::string prompter(const Editor& e) {
  const prompter::PrompterRoom& room = e.prompter.room;
  const prompter::PrompterSettings& settings = e.prompter.settings;
  const corvelin::prompter::OverlaySettings& overlay = settings.overlay;
  const std::optional<corvelin::prompter::PrompterState>& state = room.state;
  // A default state stands in before the helper has reported, so the flags and numbers below
  // always have something to print. `state` itself is still passed on to `voice_area`, which
  // prints "-" for the word when there was no report.
  const corvelin::prompter::PrompterState shown = state.value_or(corvelin::prompter::PrompterState{});
  std::string_view output = "off";
  if (room.output()) output = word_of(*room.output());
  // "look" is computed here from the current settings and "helperlook" is what the helper last
  // reported, so a script can compare the two to see whether a change has arrived. The chapter
  // falls back to 0 when the report names none.
  return fmt::format(
             "prompter output {} pid {} win {} launches {} deaths {} shown {} playing {} countdown {} chapter {}/{} "
             "progress {:.4f} elapsed {:.1f} wpm {} speed {} look {} helperlook {} overlay mode={} source={} "
             "layout={} side={} split={:.2f} edgew={} blend={} script={:.2f} bg={:.2f} text={:.2f} video={:.2f} "
             "bright={:.2f} contrast={:.2f} channel={} video [{}] place {} notice {}",
             output, or_dash(room.helper_pid), or_dash(room.window()), room.launch(), room.downs(), flag(shown.shown),
             flag(shown.is_playing), or_dash(shown.countdown), shown.chapter.value_or(0), shown.chapters,
             shown.progress, shown.elapsed, round_half_away<std::int64_t>(shown.wpm),
             corvelin::prompter::speed_text(settings.speed),
             corvelin::prompter::look_digest(settings.look, settings.countdown), shown.look.value_or("-"),
             word_of(overlay.mode), overlay_source_word(overlay), word_of(overlay.layout), word_of(overlay.scriptSide),
             overlay.splitPosition, plain_number_text(overlay.blendWidth), overlay.blendModeRaw, overlay.scriptOpacity,
             overlay.bgOpacity, overlay.textOpacity, overlay.videoOpacity, overlay.videoBrightness,
             overlay.videoContrast, flag(room.video_connected()), e.prompter.video_status,
             place_text(room.last_place()), debug_quoted(room.error_line().value_or(""))) +
         voice_area(e.prompter.voice, state);
}

// 31. The Create panel, and the alternates of the selected clip that has them; then where the Generated
// tab's generation stands, with its fal key.
std::string create_area(const Editor& e) {
  std::string line = e.creating.ui.panel.describe();
  // Built before the early return because both ways out append it. The generation's state
  // therefore shows even when no snapshot can be read.
  const std::string generated =
      fmt::format(" generate key {} {}", library_tabs::keys::key_state_word(e.library_view.generate.key_setup.state),
                  library_tabs::generate::stage_words(e.library_view.generate.state.stage));
  const OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot) return line + generated;
  // Three things must hold before the alternates are added: the selection leads to a proposal, its
  // clip is still in the snapshot, and that clip has a badge. If one fails the label is left out
  // altogether, without a dash.
  if (const std::optional<std::string> clip =
          create::selected_proposal(*open->snapshot, open->timeline.selection, open->timeline.primary)) {
    if (const Clip* found = open->snapshot->clip(*clip)) {
      if (const std::optional<std::string> badge = alternates::badge(*found))
        line += fmt::format(" alternates {} {}", *badge, *clip);
    }
  }
  return line + generated;
}

// 20. Page capture.
std::string page_capture(const Editor& e) {
  // A permission that was never stored is described as not given.
  return create::describe(e.page_capture.ui, e.settings.pageCaptureAllowed.value_or(false));
}

// 23 to 37, while a project is open.
// 23. The next steps' names as the menus have them, then the timeline's describe line.
std::string undo_redo(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // Keeps the two labels and a dash for the timeline, so the area has the same shape when there is
  // no project to read.
  if (!open) return "undo \"\" redo \"\" -";
  return fmt::format("undo {} redo {} {}", debug_quoted(open->undo_name.value_or("")),
                     debug_quoted(open->redo_name.value_or("")), open->timeline.describe());
}

// Each HTML visual on the tracks, in track and clip order: its clip, who draws it and the template it was
// placed from; "none" without one.
std::string html_renderers(const Project& project) {
  std::vector<std::string> found;
  for (const Track* track : project.video_audio_and_look_tracks()) {
    for (const Clip& clip : track->clips) {
      const GraphicContent* graphic = clip.content.as_graphic();
      // Passes over clips that aren't graphics and graphics without a visual source. What remains
      // can be asked for its renderer.
      if (!graphic || !composition::VisualSource::of(*graphic)) continue;
      std::string item = fmt::format("{} {}", clip.id, word_of(composition::VisualSource::renderer(*graphic)));
      // The template's name is added only when there is one, so an item has two parts or three. A
      // script that splits the items must allow for both.
      if (const std::optional<std::string> name = composition::VisualSource::template_name(*graphic))
        item += " " + *name;
      found.push_back(std::move(item));
    }
  }
  return found.empty() ? std::string("none") : fmt::format("{}", fmt::join(found, ", "));
}

std::string render_and_review(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  const std::string renderers = open && open->snapshot ? html_renderers(*open->snapshot) : std::string("none");
  // The open tab of the panel last read, by its number.
  std::string tab = "-";
  // The tab is printed as the number behind its enum, so reordering the tabs changes this output.
  // The inspector's area uses the same "insp-tab" label with the tab's title instead.
  if (const inspector::Panel* shown = open ? open->inspector.shown() : nullptr)
    tab = fmt::format("{}", static_cast<unsigned>(shown->tab));
  return fmt::format("{} | renderers {} | hovered {} | insp-tab {} | {}",
                     render_view::describe(e.render_queue, *e.timeline_panel_state.render_states), renderers,
                     e.timeline_panel_state.hovered_clip.value_or("none"), tab, e.review_dump());
}

std::string transcript(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // The library's tab and chosen filter, the filter's spaces as "_".
  std::string tab =
      fmt::format("{}/{}", library_tabs::tab_label(e.library_view.library.group), e.library_view.library.sub_tab());
  // Keeps the value one word, so that scripts can split the area on spaces: "A B/C D" becomes
  // "A_B/C_D".
  std::replace(tab.begin(), tab.end(), ' ', '_');
  // "row" is true when the timeline's track rows start further down than the ruler's height, which
  // means something takes up space between the two. "editing" stays blank when no word is being
  // edited, so the area then ends in a space.
  return fmt::format("transcript row {} tab {} {} captions {} model {} card {} editing {}",
                     open && open->timeline.viewport.rows_top > timeline::ruler_height, tab,
                     open ? open->transcript.describe() : std::string("-"), open ? open->caption_count : 0,
                     e.model_prompt.describe(), flag(e.model_card_shows()),
                     e.word_edit ? fmt::format("word{}", e.word_edit->index) : std::string());
}

std::string_view before_held_word(BeforeHold hold) {
  // There is no default case, so compilers that check enum switches can point out a hold kind that
  // isn't listed. A value that matches no case still falls through to "up".
  switch (hold) {
    case BeforeHold::by_button: return "held-button";
    case BeforeHold::by_key: return "held-key";
    case BeforeHold::released: break;
  }
  return "up";
}

// Sound mode's part: the sound state, the voice card's scope and how Before stands against the viewer's sound.
std::string sound_part(const Editor& e, const OpenProject& open, const inspector::Panel* shown) {
  std::string scope = "-";
  if (shown) {
    for (const inspector::Card& card : shown->cards) {
      // The card is found by its displayed title, so renaming it turns the scope into "-". A card
      // of that title without a scope is skipped and the search goes on; the first one with a
      // scope wins.
      if (card.title != "Voice" || !card.scope) continue;
      scope = *card.scope;
      std::replace(scope.begin(), scope.end(), ' ', '_');
      break;
    }
  }
  std::string audio = "-";
  bool has_before = false;
  // Without a player there is no sound to ask about: "audio" stays "-" and "has-before" stays
  // false. With one, "bypassed" means Before is in force, whatever the button or key state printed
  // beside it says.
  if (open.player) {
    const playback::ViewerAudio& sound = open.player->transport().audio();
    audio = sound.before() ? "bypassed" : "chain";
    has_before = sound.has_before();
  }
  return fmt::format(" {} voice-scope {} before {} audio {} has-before {}", open.inspector.sound.describe(), scope,
                     before_held_word(e.before_hold), audio, flag(has_before));
}

std::string inspector_and_canvas(const Editor& e) {
  // Stands both for no project and for a project whose panel hasn't been read yet.
  std::string panel = "not read";
  std::string held;
  std::string typing;
  std::string sound;
  if (const OpenProject* open = e.state.open_project()) {
    const inspector::Inspector& inspector = open->inspector;
    const inspector::Panel* shown = inspector.shown();
    if (shown) panel = fmt::format("{} insp-tab {}", shown->describe(), inspector::tab_title(shown->tab));
    // The hold, typing and sound pieces each start with their own space and are empty when they
    // don't apply. The format below can then set them side by side without leaving double spaces.
    if (inspector.hold) held = fmt::format(" held {} {:.4f}", inspector.hold->field.id(), inspector.hold->value);
    if (e.field_edit) typing = fmt::format(" typing {}", e.field_edit->edit.field.id());
    // The sound piece appears only in sound mode, so its labels can't be waited on in any other
    // mode.
    if (e.mode == Mode::sound) sound = sound_part(e, *open, shown);
  }
  // The graphics mode's text follows the closing bracket directly, so any space before it has to
  // come from `graphics_mode_dump`.
  return fmt::format("mode {} inspector {}{}{}{} {} sources [{}]{}", mode_name(e.mode), panel, held, typing, sound,
                     e.canvas.describe(), fmt::join(e.canvas_describe(), " "), graphics_mode_dump(e));
}

// How promptly the latest play was heard: "prompt" within a quarter of a second of the press, else "late" and
// the wait; "waiting" until its sound begins, "-" before any play.
std::string play_start(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open || !open->player) return "play-start -";
  const playback::Transport& transport = open->player->transport();
  const std::optional<double> wait = transport.play_start_wait();
  // No wait measured yet means one of two things: the transport is playing and its sound hasn't
  // begun, or nothing is playing. The first is worth waiting on, so it gets its own word.
  if (!wait) return transport.playing() ? "play-start waiting" : "play-start -";
  // The limit itself still counts as prompt: 0.25 s passes, while 0.3 s prints "late (300 ms)".
  if (*wait <= 0.25) return "play-start prompt";
  return fmt::format("play-start late ({:.0f} ms)", *wait * 1000);
}

// 27. The picture the viewer built and what the Colour mode shows of it, and how promptly the latest play was heard.
std::string colour(const Editor& e) {
  const Rect& picture = e.viewer.colour_picture;
  std::string frame;
  if (const OpenProject* open = e.state.open_project(); open && open->player) {
    const std::optional<playback::Shown>& shown = open->player->transport().picture().shown();
    // Something can be on show without a frame to measure, so both are tested. Otherwise nothing
    // follows the "frame" label.
    if (shown && shown->frame) {
      frame = fmt::format("{:.6f} {}×{} on show {}", shown->time.seconds(), shown->frame->width(),
                          shown->frame->height(), shown->view_key.value_or("-"));
    }
  }
  // The look tiles that show a rendered picture, and how many renders failed.
  std::string tiles;
  if (const OpenProject* open = e.state.open_project()) {
    const inspector::colour::ColourUi& ui = open->colour_ui;
    if (const inspector::Panel* shown = open->inspector.shown()) {
      // Walks the cards and rows for look tiles. A tile counts when it asks for a picture and that
      // picture's key is in the project's rendered tiles, so tiles still waiting are left out of
      // the list.
      for (const inspector::Card& card : shown->cards)
        for (const inspector::Row& row : card.rows)
          if (const auto* looks = std::get_if<inspector::Row::Looks>(&row.value))
            for (const inspector::colour::LookTile& tile : looks->tiles)
              if (tile.picture && ui.tiles.contains(tile.picture->key)) tiles += " picture:" + tile.mark();
    }
    // Failures are mentioned only when there are some. A script can check that the label is absent
    // instead of comparing with 0.
    if (!ui.failed_tiles.empty()) tiles += fmt::format(" failed-tiles {}", ui.failed_tiles.size());
    if (ui.wheel_picture) tiles += " wheel";
  }
  std::string scopes = "none";
  // The images may not have been built yet, which reads "none". The print is the fingerprint as 16
  // hexadecimal digits with leading zeros, so two dumps can be compared as plain text.
  if (const ScopeImages* images = e.viewer.scopes.images.get()) {
    scopes = fmt::format("drawn {} luma {:.4f} rgb {:.4f} {:.4f} {:.4f} print {:016x}", e.viewer.scopes.computed,
                         images->luma, images->red, images->green, images->blue, images->fingerprint);
  }
  // "line" is the split as a fraction of the picture and "at" is where that falls in the view. A
  // picture starting at 100 and 800 wide with a split of 0.5 gives 100 + 0.5 × 800 = 500.0.
  return fmt::format(
      "colour view {} line {:.3f}{} at {:.1f} picture {:.1f},{:.1f} {:.1f}×{:.1f} frame {} scopes {} {}{} {}",
      e.colour_program ? "program" : "source", e.viewer.split, e.viewer.split_dragging ? " dragged" : "",
      picture.x + e.viewer.split * picture.width, picture.x, picture.y, picture.width, picture.height, frame,
      scopes_shown(e.settings.colourScopes) ? "on" : "off", scopes, tiles, play_start(e));
}

// The export half of area 28: the sheet, its run, the reads and the queue.
std::string export_part(const Editor& e) {
  const exporting::ExportUi& ui = e.export_sheet.ui;
  const exporting::ExportSheet& sheet = ui.sheet;
  const OpenProject* open = e.state.open_project();
  const exporting::QueueView view = open ? open->export_state.view() : exporting::QueueView{};
  // Any job that hasn't finished changes the wording asked of the sheet's button through
  // `go_label`. With no project the view has no jobs and this is false.
  const bool unfinished = std::any_of(view.jobs.begin(), view.jobs.end(),
                                      [](const exporting::QueuedJob& job) { return !job.phase.finished(); });
  const std::vector<exporting::Check> ordered =
      ui.checks_cache ? exporting::run::in_order(ui.checks_cache->second) : std::vector<exporting::Check>{};
  // Gives the reference below something to bind to that lasts for the whole function. Both sides
  // of the choice are then existing vectors, so the project's take spans are read in place and not
  // copied. `no_credits` serves the same purpose further down.
  const std::vector<exporting::TakeSpan> no_spans;
  const std::vector<exporting::TakeSpan>& spans = open ? open->take_spans : no_spans;
  const double playhead = open ? open->playhead_cell->seconds() : 0;
  // Only the current-take range depends on the playhead: the take under it supplies the stretch.
  // For any other range, and when `take_at` finds no take, the span reads "None".
  const std::optional<exporting::SecondsRange> stretch =
      sheet.options.range == exporting::RangeChoice::currentTake ? exporting::take_at(spans, playhead) : std::nullopt;
  std::string span = "None";
  if (stretch)
    span = fmt::format("Some(({}, {}))", debug_double_text(stretch->first), debug_double_text(stretch->second));
  // Whether the stretches' readings are of the sound the mix measurement follows now.
  std::string stretches = "none";
  if (open) {
    const inspector::sound::LoudnessReading& sound = open->inspector.sound.reading;
    // Compares the fingerprint the stretches were measured for with the one wanted now. Equal
    // means "current" and different means "earlier". When the sound has no change time or the
    // stretches have no key, there is nothing to compare and the answer is "unknown".
    const std::string_view of = !sound.changed_at || !open->measured_spans_key          ? "unknown"
                                : *open->measured_spans_key == sound.wanted_fingerprint ? "current"
                                                                                        : "earlier";
    stretches = fmt::format("{} for {} sound", open->measured_spans.size(), of);
  }
  std::filesystem::path folder;
  // A folder chosen in the sheet wins. Otherwise the open project's own exports folder is used,
  // reached through its engine service, and the shared pointer keeps that service alive while the
  // folder is read. If neither is available the path stays empty.
  if (sheet.folder) {
    folder = *sheet.folder;
  } else if (open && open->host) {
    if (std::shared_ptr<EngineService> service = open->host->service())
      folder = service->session()->folder().exports_folder();
  }
  const double length = open && open->snapshot ? open->snapshot->duration().seconds() : 0;
  const exporting::CreditsState no_credits;
  // Built again for each dump from the sheet's present chapters and options, so the text, warnings
  // and notes reflect edits at once. Without a snapshot the length passed in is 0.
  const exporting::Description description = exporting::description::build(
      sheet.chapters, sheet.options, stretch, open ? open->export_credits : no_credits, length);
  std::vector<std::string> chapter_lines;
  for (const exporting::Chapter& chapter : sheet.chapters.chapters) chapter_lines.push_back(chapter.dump_line());
  // The body and the chip are worked out from the same view of the queue, so the run's description
  // can't mix two states of it.
  const std::string run =
      exporting::run::describe(exporting::sheet_body(view, ui.run_shown), view,
                               exporting::run::chip(view, sheet.open, ui.run_ended), ordered, ui.reveal);
  // The chapter note reads "None" until the chapters have been read, and "Some" afterwards even if
  // the note is empty. The description has its line feeds escaped, because a raw one would break
  // the dump's single line.
  return fmt::format(
      "export {} sheet2 [{} thumb {} described {} codecs {}] span {} takes {} stretches measured {} to {} blocked {} "
      "go "
      "\"{}\" {} top \"{}\" status {} checks [{}] facts {} chapters {} {} [{}] description \"{}\" warnings {} notes {}",
      sheet.describe(), run, flag(ui.thumbnail != nullptr), ui.description_open ? "open" : "folded",
      sheet.encoders ? "known" : "checking", span, spans.size(), stretches, project_folder::path_string(folder),
      debug(sheet.blocked()), sheet.go_label(unfinished), view.describe(), view.button_label(),
      debug(view.status_line()), ui.checks_cache ? exporting::checks::describe(ui.checks_cache->second) : std::string(),
      flag(open && open->export_facts), sheet.chapters.chapters.size(),
      debug(sheet.chapters.read ? std::optional<std::string>(sheet.chapters.note) : std::nullopt),
      fmt::join(chapter_lines, "; "), line_breaks_escaped(description.text), debug_list(description.warnings),
      debug_list(description.notes));
}

std::string cloud_and_export(const Editor& e) {
  const cloud_link::CloudUi& cloud = e.cloud_link.ui;
  std::string trail;
  for (const std::string& step : cloud.trail) {
    // The steps are joined in order without spaces, so three of them read as a>b>c and the trail
    // stays one word if the steps are.
    if (!trail.empty()) trail += '>';
    trail += step;
  }
  const std::optional<cloud_link::job::View> view = cloud.job_view();
  std::optional<std::string> held;
  {
    // The held text is copied under its lock, and the inner block releases the lock before the
    // long formatting below. Reading `text` outside the block would be open to a change made
    // meanwhile under the lock.
    std::lock_guard hold(cloud.handoff->lock);
    held = cloud.handoff->text;
  }
  // Ends with a separator and the export part, so this one area gives two pieces when the dump is
  // split. The note and the step's words are escaped to keep them on one line.
  return fmt::format(
      "cloud visible {} open {} job {} link {} copied {} interrupted {} kept {} held {} trail {} links {} list {} "
      "confirm {} deleting {} note \"{}\" words \"{}\" || {}",
      flag(cloud_link::visible_now()), flag(cloud.open), view ? view->step.key() : "none",
      view && view->url ? *view->url : "-", flag(cloud.copied.has_value()), cloud.interrupted.size(), cloud.kept.size(),
      held.value_or("-"), trail, cloud_link::describe_list(cloud.links), cloud.list.word(), cloud.confirm.value_or("-"),
      cloud.deleting.size(), line_breaks_escaped(cloud.note.value_or("")),
      view ? line_breaks_escaped(view->step.words()) : "", export_part(e));
}

std::optional<std::string> agent_flash(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // Gives none when there is no project or nothing is flashing, and the panel's line is then
  // described without a clip.
  if (open == nullptr || !open->timeline.flash) return std::nullopt;
  return open->timeline.flash->clip;
}

// 30. The agent session's line, or "not started", then the panel's line with the clip flashing, which the
// poll lets go once its time is up.
std::string agent(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // An open project without an agent reads the same as no project: both are "not started".
  const std::string session = open && open->agent ? open->agent->describe() : std::string("not started");
  return fmt::format("agent {} {}", session, e.agent.describe(agent_flash(e)));
}

// 32. Background work: the chip, whether the list is open, its rows, the takes' matte badges and the matte
// model's prompt; spaces in labels, progress and badges as "_".
std::string background(const Editor& e) {
  const BackgroundWork& work = e.background_work;
  return background::describe(work.rows, work.mattes, e.background.popover_open, work.matte_prompt);
}

std::string kit(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // The project's own graphics overrides go into the description of the brands. Without a snapshot
  // an empty set is used, so the brands are described as they stand.
  const Tokens overrides = open && open->snapshot ? graphics_overrides(open->snapshot->metadata) : Tokens{};
  const std::optional<std::int64_t> newer = e.kit_watch.newer;
  // The newer version is passed as a flag and a number, with 0 as the filler when there is none.
  // The flag is what tells that filler from a real value.
  const std::string watch =
      open && open->snapshot ? kit_editor::describe(*open->snapshot, newer.has_value(), newer.value_or(0)) : "none";
  // The text holds two separators of its own, so area 34 gives three pieces when the dump is
  // split. The last argument turns the posters into a plain pointer, null when they don't exist
  // yet.
  return fmt::format("kit {} panel {} {} || {} || sound-preview {} graphics-preview {}", watch, e.kit_update.describe(),
                     describe_brands(e.kit_editor.brands, overrides),
                     e.kit_editor.brands.sheet ? e.kit_editor.brands.sheet->describe() : "editor closed",
                     kit_editor::preview_state(e.kit_editor.brands.sound),
                     library_tabs::posters::graphics_preview_dump(
                         e.library_view.library.posters ? &*e.library_view.library.posters : nullptr));
}

std::string graphic(const Editor& e) { return e.kit_graphic_dump(); }
std::string templates(const Editor& e) {
  // The posters don't exist at first, and they supply the style key and the pending state below.
  // Until then one fixed phrase takes the place of the whole area.
  if (!e.library_view.library.posters) return "templates unseen";
  return fmt::format(
      "templates kit {} posters [{}] busy {}", library_tabs::posters::style_key(*e.library_view.library.posters),
      fmt::join(e.library_view.templates_dump(), " "), flag(e.library_view.library.posters->pending().has_value()));
}
std::string saved_templates(const Editor& e) { return e.library_view.saved_templates_dump(e.state.open_project()); }
std::string lines(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // The lines may be missing with or without a project, so they go in as a pointer that can be
  // null. "Busy" can be true only while a project is open.
  return library_tabs::lines::lines_dump(open ? open->lines.get() : nullptr, open && open->lines_busy);
}

}  // namespace areas

std::string joined(const std::vector<std::string>& areas) {
  std::string line;
  for (const std::string& area : areas) {
    // Tests the text so far, not the position. An empty area in the middle keeps its place between
    // two separators, but an empty first area would vanish and move the others up by one. Printing
    // "-" for an area with nothing to show avoids that.
    if (!line.empty()) line += " || ";
    line += area;
  }
  return line;
}

}  // namespace

std::string Editor::dump() {
  // Areas 14 and 19 stand as "-": the room kit's and the new-project sheet's lines are printed with areas 12
  // and 9, where the scripts already wait on them.
  std::string always = joined({
      areas::updater(*this),
      areas::menu_bar(*this),
      areas::sharing(*this),
      areas::agent_access(*this),
      areas::account(*this),
      areas::top_bar_area(*this),
      areas::first_run(*this),
      areas::route_note(*this),
      areas::project_library(*this),
      areas::settings(*this),
      areas::permissions_walk(*this),
      areas::recording_room(*this) + " " + rec_dump() + " " + room_kit.describe(),
      "-",
      areas::monitor(*this),
      areas::scripts_area(*this),
      areas::prompter(*this),
      controllers_dump(),
      "-",
      areas::page_capture(*this),
      graphics_renderer.describe(),
      frame_clock.read_and_reset(),
  });
  // The phrase goes in front of the permanent areas, so a split dump has one extra piece at the
  // start when nothing is open. Scripts that count pieces have to allow for it; those that look
  // for labels needn't.
  if (!project_open(*this)) return "nothing open || " + always;
  // `always` goes in as a single element that already holds its own separators, so the project
  // areas simply follow it. Their order here is what gives them their numbers, so a new area in
  // the middle would renumber the rest.
  return joined({always, areas::undo_redo(*this), areas::render_and_review(*this), areas::transcript(*this),
                 areas::inspector_and_canvas(*this), areas::colour(*this), areas::cloud_and_export(*this),
                 library_view.online->describe(), areas::agent(*this), areas::create_area(*this),
                 areas::background(*this), auto_zoom.ui.describe(), areas::kit(*this), areas::graphic(*this),
                 areas::templates(*this), areas::saved_templates(*this), areas::lines(*this)});
}

}  // namespace corvelin::app::editor

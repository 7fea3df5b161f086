/*
 * Lists the screens, windows, cameras and microphones the room can record, and asks for the
 * permissions the current choice needs. record_list gathers the inputs and starts run_listing,
 * which does the slow work in list_in_background and hands the result to listing_landed. That
 * stores lists, rows and permissions, then calls record_ask_picked, whose run_picked_asks requests
 * access in the background and writes the answers back. Two pieces of shared state keep the work
 * from doubling: rec_room.listing for a listing under way and room_devices.asking for requests
 * still out.
 */
#include "app/editor/record_view/device_lists.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/live_capture.h"
#include "app/record/warnings.h"
#include "app/shell/model/product_name.h"
#include "core/log/log.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/text/controls_escaped.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Device;
using record::Permission;
using record::Row;

// Rounds each side to the nearest whole number, so 1919.6 by 1080 reads as 1920 by 1080. The range
// test comes before the cast because converting a double that doesn't fit is undefined; zero,
// negative, NaN and values from 1e9 up show as 0.
std::string row_size_text(double width, double height) {
  const auto side = [](double v) { return v > 0 && v < 1e9 ? static_cast<long long>(v + 0.5) : 0LL; };
  return fmt::format("{} \u00d7 {}", side(width), side(height));
}

using OwnWindows = std::function<std::vector<std::uint32_t>()>;

// Runs as a background job, so it takes no Editor: what it needs comes in as arguments and the
// result goes back by value. An empty `lister` means the platform's own listing.
Listed list_in_background(const std::function<session::Devices(const session::Listing&)>& lister,
                          const session::Listing& listing, bool screen_asked,
                          const std::shared_ptr<record::Access>& access, const OwnWindows& kept_out) {
  session::Devices devices = lister ? lister(listing) : session::platform::devices(listing);
  // A window the captures keep out is not offered: a take of it would leave it out.
  if (kept_out && !devices.windows.empty()) {
    // The reader is called here, inside the background job and after the listing, and only if
    // there are windows to filter.
    const std::vector<std::uint32_t> ours = kept_out();
    std::erase_if(devices.windows, [&](const session::WindowEntry& window) {
      return std::find(ours.begin(), ours.end(), window.id) != ours.end();
    });
  }
  Listed listed = listed_of(devices);
  // Made-up answers cover the screen too, so a check run decides all three.
  listed.screen =
      access->checks_made_up() ? access->status(Device::screen) : session::platform::permissions(screen_asked).screen;
  listed.camera = access->status(Device::camera);
  listed.mic = access->status(Device::microphone);
  return listed;
}

// Guards the unsigned subtraction: 4 camera rows less the 2 fixed ones gives 2, while fewer rows
// than fixed ones gives 0 instead of wrapping round to a huge count.
std::size_t rows_less_fixed(std::size_t rows, std::size_t fixed) { return rows > fixed ? rows - fixed : 0; }

// Order matters: the lists, rows and permissions are stored first, because the log line, the
// search for the chosen window and the asking read them from the editor. `listed` is set here too,
// and record_ask_picked returns early without it.
void listing_landed(Editor& e, Listed listed, bool made_up, ui::Context<Editor>& cx) {
  e.rec_room.listing = false;
  e.rec_room.listed = true;
  e.room_devices.lists = std::move(listed.lists);
  e.room_devices.rows = std::move(listed.rows);
  record::Permissions& p = e.room_devices.permissions;
  p.screen = listed.screen;
  p.camera = listed.camera;
  p.mic = listed.mic;
  p.checks_made_up = made_up;
  const record::MenuRows& rows = e.room_devices.rows;
  // The counts leave out the rows that are there whatever was found: "No screen" for screens, and
  // the none and default rows for cameras and mics.
  log::diagnostic(fmt::format("the room lists {} screen(s), {} camera(s), {} mic(s); {}",
                              rows_less_fixed(rows.screens.size(), 1), rows_less_fixed(rows.cameras.size(), 2),
                              rows_less_fixed(rows.mics.size(), 2), e.record_describe_permissions()));
  // Settings are saved only when refound gives a new choice, so an ordinary listing doesn't write
  // them.
  if (std::optional<record::RoomChoice> found = e.record.choice.refound(e.room_devices.lists)) {
    log::diagnostic(fmt::format("the window chosen is found again as {}", debug_text(found->screen)));
    e.record.choice = std::move(*found);
    e.record.choice.save_into(e.settings);
    e.save_settings();
  }
  e.record_live_sync(cx);
  e.record_ask_picked(cx);
  cx.notify();
}

ui::Task<void> run_listing(ui::WeakEntity<Editor> weak, ui::App& app,
                           std::function<session::Devices(const session::Listing&)> lister, session::Listing listing,
                           bool screen_asked, std::shared_ptr<record::Access> access, OwnWindows kept_out) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([lister = std::move(lister), listing = std::move(listing), screen_asked, access,
                                     kept_out = std::move(kept_out)]() {
    return list_in_background(lister, listing, screen_asked, access, kept_out);
  });
  Listed listed = co_await std::move(job);
  const bool made_up = access->checks_made_up();
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { listing_landed(e, std::move(listed), made_up, cx); });
}

ui::Task<void> run_picked_asks(ui::WeakEntity<Editor> weak, ui::App& app, std::vector<Device> devices,
                               std::shared_ptr<record::Access> access) {
  auto job = app.background().spawn([devices, access]() {
    std::vector<std::pair<Device, Permission>> answers;
    // One request at a time, each with its own 60 second limit, so two devices can take up to two
    // minutes, and no answer is stored until the last one is in.
    for (const Device device : devices) answers.emplace_back(device, access->request(device, std::chrono::seconds(60)));
    return answers;
  });
  std::vector<std::pair<Device, Permission>> answers = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    for (const auto& [device, state] : answers) {
      // Taking the device off `asking` lets permission_lines go back to its ordinary notice and
      // stops it being passed to to_ask as still out.
      std::erase(e.room_devices.asking, device);
      if (device == Device::camera) e.room_devices.permissions.camera = state;
      if (device == Device::microphone) e.room_devices.permissions.mic = state;
      log::diagnostic(
          fmt::format("asked for the {} as it was picked: {}", record::debug_name(device), record::debug_name(state)));
    }
    e.live_state.picks_checked_at.reset();
    e.record_live_sync(cx);
    cx.notify();
  });
}

std::string_view asking_verb(Device device) {
  switch (device) {
    case Device::screen: return "record the screen";
    case Device::camera: return "use the camera";
    case Device::microphone: return "use the microphone";
  }
  return "record the screen";
}

}  // namespace

// An access object set on the editor goes before the process-wide one, which this call then
// doesn't create.
std::shared_ptr<record::Access> room_access_of(const Editor& e) {
  return e.room_devices.access ? e.room_devices.access : record::room_access();
}

// The none and default rows come first even with no entries, so device i sits at row i + 2, and
// the logged counts rely on those two. Row ids use the position, such as rec-mic-0, while the
// choice carries the device's own id, so a reordered list changes the former and not the latter.
std::vector<std::pair<record::DeviceChoice, Row>> list_devices(const std::vector<session::DeviceEntry>& entries,
                                                               std::string_view kind) {
  std::vector<std::pair<record::DeviceChoice, Row>> rows;
  rows.emplace_back(session::device_choice::None{},
                    Row{fmt::format("rec-{}-none", kind), fmt::format("No {}", kind), ""});
  const auto flagged = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.is_default; });
  rows.emplace_back(session::device_choice::Default{},
                    Row{fmt::format("rec-{}-default", kind), "The default",
                        flagged == entries.end() ? "" : controls_escaped(flagged->name)});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rows.emplace_back(session::device_choice::Device{entries[i].id},
                      Row{fmt::format("rec-{}-{}", kind, i), controls_escaped(entries[i].name), ""});
  }
  return rows;
}

std::vector<std::pair<record::ScreenSetting, Row>> screen_rows(const session::Devices& devices) {
  std::vector<std::pair<record::ScreenSetting, Row>> rows;
  rows.emplace_back(record::ScreenSetting{record::screen_setting::None{}}, Row{"rec-screen-none", "No screen", ""});
  for (const session::DisplayEntry& display : devices.displays) {
    const std::string detail = row_size_text(display.width, display.height);
    if (display.main) {
      // The main display is offered as Main, without its id, so the choice names the role and not
      // this display.
      rows.emplace_back(record::ScreenSetting{record::screen_setting::Main{}},
                        Row{"rec-display-main", fmt::format("{} (main)", controls_escaped(display.name)), detail});
    } else {
      rows.emplace_back(record::ScreenSetting{record::screen_setting::Display{display.id}},
                        Row{fmt::format("rec-display-{}", display.id), controls_escaped(display.name), detail});
    }
  }
  std::size_t own = 0;
  for (std::size_t i = 0; i < devices.windows.size(); ++i) {
    const session::WindowEntry& window = devices.windows[i];
    const record::WindowRef ref{window.id, window.bundle, window.app, window.title};
    // Own windows have a counter of their own, but `i` counts them too: other, own, other, own
    // gives rec-window-0, rec-window-own-0, rec-window-2 and rec-window-own-1.
    const std::string id = window.own ? fmt::format("rec-window-own-{}", own++) : fmt::format("rec-window-{}", i);
    rows.emplace_back(record::ScreenSetting{record::screen_setting::Window{ref}},
                      Row{id, ref.label(), row_size_text(window.width, window.height)});
  }
  return rows;
}

Listed listed_of(const session::Devices& devices) {
  Listed listed;
  record::Lists& lists = listed.lists;
  // The first display flagged as main wins, else the first listed, else the choice is None:
  // displays 7 and 9 with neither flagged give 7. The optional keeps a display id of 0 distinct
  // from nothing found.
  std::optional<std::uint32_t> main;
  for (const session::DisplayEntry& display : devices.displays) {
    lists.displays.push_back(display.id);
    if (display.main && !main) main = display.id;
  }
  if (!main && !devices.displays.empty()) main = devices.displays.front().id;
  lists.main = main ? session::ScreenChoice{session::screen_choice::Display{*main}}
                    : session::ScreenChoice{session::screen_choice::None{}};
  for (const session::WindowEntry& window : devices.windows) {
    lists.windows.push_back(record::WindowRef{window.id, window.bundle, window.app, window.title});
  }
  for (const session::DeviceEntry& camera : devices.cameras) lists.cameras.push_back(camera.id);
  for (const session::DeviceEntry& mic : devices.mics) lists.mics.push_back(mic.id);
  lists.sound_server = !devices.no_sound_server;
  lists.no_camera = devices.no_camera;
  lists.portal = devices.portal;
  listed.rows.screens = screen_rows(devices);
  listed.rows.cameras = list_devices(devices.cameras, "camera");
  listed.rows.mics = list_devices(devices.mics, "mic");
  return listed;
}

std::string debug_text(const record::ScreenSetting& setting) {
  return std::visit(
      Overloaded{[](const record::screen_setting::None&) { return std::string("None"); },
                 [](const record::screen_setting::Main&) { return std::string("Main"); },
                 [](const record::screen_setting::Display& d) { return fmt::format("Display({})", d.id); },
                 [](const record::screen_setting::Window& w) {
                   return fmt::format("Window(WindowRef {{ id: {}, bundle: {}, app: {}, title: {} }})", w.window.id,
                                      debug_quoted(w.window.bundle), debug_quoted(w.window.app),
                                      debug_quoted(w.window.title));
                 }},
      setting.value);
}

std::string asking_sentence(record::Device device) {
  return fmt::format("The system is asking whether {} may {}: answer its dialog.", kProductName, asking_verb(device));
}

std::vector<std::string> permission_lines(const Editor& e) {
  const record::Resolved resolved = e.record.choice.resolve_noting(e.room_devices.lists);
  std::vector<std::string> lines;
  for (auto& [device, sentence] : e.room_devices.permissions.notices(resolved.choice)) {
    const auto& asking = e.room_devices.asking;
    // While a request is out, the device's notice is replaced by the sentence pointing to the
    // dialog; a device in `asking` without a notice adds no line.
    if (std::find(asking.begin(), asking.end(), device) != asking.end()) {
      lines.push_back(asking_sentence(device));
    } else {
      lines.push_back(std::move(sentence));
    }
  }
  return lines;
}

std::vector<std::string> notice_lines(const Editor& e) {
  std::vector<std::string> lines;
  for (const record::Notice& notice : e.record.notices.list) lines.push_back(notice.line());
  return lines;
}

void Editor::record_list(ui::Context<Editor>& cx) {
  // A call during a listing is dropped, not queued; listing_landed clears the flag.
  if (rec_room.listing) return;
  rec_room.listing = true;
  session::Listing listing;
  listing.own_windows = std::getenv("CORVELIN_RECORD_OWN_WINDOWS") != nullptr;
  room_devices.display_names = session::platform::display_names();
  listing.display_names = room_devices.display_names;
  const std::shared_ptr<record::Access> access = room_access_of(*this);
  // Check runs pick the made-up camera and microphones, so those are listed beside the real ones.
  listing.made_up = access->checks_made_up();
  // Left empty when own windows aren't kept out, which list_in_background reads as no filtering.
  OwnWindows kept_out;
  if (own_windows_kept_out(*this)) kept_out = own_window_reader(*this, std::nullopt);
  // The lambda is no coroutine itself: it moves its captures into run_listing's by-value
  // parameters, which live in the coroutine's frame across the await and don't depend on the
  // lambda. `screen_asked` is the value at this moment, so a later change doesn't reach this
  // listing.
  cx.spawn([lister = rec_room.lister, listing = std::move(listing),
            screen_asked = room_devices.permissions.screen_asked, access,
            kept_out = std::move(kept_out)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_listing(std::move(weak), app, std::move(lister), std::move(listing), screen_asked, std::move(access),
                         std::move(kept_out));
    }).detach();
}

void Editor::record_ask_picked(ui::Context<Editor>& cx) {
  if (room != Room::recording || !rec_room.listed || record.busy() || walk.open) return;
  const record::Resolved resolved = record.choice.resolve_noting(room_devices.lists);
  std::vector<Device> ask = record::to_ask(room_devices.permissions.needed(resolved.choice), room_devices.asking);
  if (ask.empty()) return;
  // Entered before the task starts, so a second call in the meantime hands these devices to to_ask
  // as already being asked; run_picked_asks takes them off again.
  room_devices.asking.insert(room_devices.asking.end(), ask.begin(), ask.end());
  log::diagnostic(fmt::format("asking for {} as it's picked", record::debug_list(ask)));
  cx.spawn([ask = std::move(ask), access = room_access_of(*this)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_picked_asks(std::move(weak), app, std::move(ask), std::move(access));
    }).detach();
}

// Gives for example "screen=Allowed camera=NotAsked mic=Denied asking=[Camera]"; the notes in
// round brackets appear only when they apply.
std::string Editor::record_describe_permissions() const {
  const record::Permissions& p = room_devices.permissions;
  std::string line = fmt::format("screen={} camera={} mic={}", record::debug_name(p.screen),
                                 record::debug_name(p.camera), record::debug_name(p.mic));
  if (p.screen_asked) line += " (screen asked)";
  if (p.checks_made_up) line += " (made-up answers)";
  if (!room_devices.asking.empty()) line += fmt::format(" asking={}", record::debug_list(room_devices.asking));
  return line;
}

}  // namespace corvelin::app::editor

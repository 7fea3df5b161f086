#pragma once
// The editor's fields of the Recording room's devices, live feeds, monitor and permissions walk, each group
// changed on the main thread only. The seams let tests hand in their own access object, monitor output and
// settings launcher; empty, the process's own are used.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/record/permissions.h"
#include "app/record/room_choice.h"
#include "app/record/warnings.h"
#include "core/result.h"
#include "record/feedback/monitor.h"
#include "record/session/devices.h"
#include "record/session/plan.h"
#include "record/sound/meter.h"
#include "record/take/sound_relay.h"
#include "ui/core/entity.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
class Image;
}

namespace corvelin::record::feedback {
class Preview;
}

namespace corvelin::app::record {
class Access;
}

namespace corvelin::app::editor {

struct LiveCapture;

using Instant = std::chrono::steady_clock::time_point;

// The floating take panel: whether the person wants it, its window once opened, and its origin at the
// previous tick.
class TakePanel;
struct TakePanelState {
  bool shown = false;
  ui::WindowHandle window;
  // The panel's elements by name, in the panel window's own coordinates: apart from the main window's.
  std::shared_ptr<drive::NamedMarks> marks = std::make_shared<drive::NamedMarks>();
  std::optional<ui::WeakEntity<TakePanel>> view;
  std::optional<std::pair<double, double>> seen_at;
};

// The room's listing and what it knows of the permissions.
struct RoomDevices {
  ::corvelin::record::session::DisplayNames display_names;  // read again at the start of every listing
  record::Lists lists;                                      // the last landed listing
  record::MenuRows rows;
  // screen_asked, the made-up flag and the last-known state of each permission.
  record::Permissions permissions;
  std::vector<record::Device> asking;  // questions out now on the room's behalf
  // How the permissions are read and asked; none: `room_access()`.
  std::shared_ptr<record::Access> access;
};

// A preview slot's picture. `shown` is set by the stage once it drew it.
enum class Drawn : std::uint8_t { fresh = 0, drawn = 1 };
struct Picture {
  std::shared_ptr<const ui::Image> image;
  double taken_at = 0;  // seconds
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Drawn shown = Drawn::fresh;
};

// What the last sync found of the live capture.
struct Shown {
  std::vector<std::pair<record::Device, std::string>> problems;
  std::optional<std::pair<std::string, std::shared_ptr<::corvelin::record::sound::MicMeter>>> mic;
  std::optional<std::string> screen_note;
  std::optional<std::string> camera_name;
  std::optional<::corvelin::record::session::PlanFacts> facts;
  std::shared_ptr<::corvelin::record::feedback::Preview> screen_preview;
  std::shared_ptr<::corvelin::record::feedback::Preview> camera_preview;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> screen_size;
  std::optional<bool> screen_hardware;
  bool screen_beyond_hardware = false;  // the machine's hardware encoder takes smaller screens, not this one
};

struct LiveState {
  bool syncing = false;
  bool sync_again = false;
  Shown shown;
  bool pumping = false;
  std::optional<Picture> screen_picture;
  std::optional<Picture> camera_picture;
  // How long each preview's pictures took from their capture to their first draw on the stage.
  record::Latency screen_latency;
  record::Latency camera_latency;
  std::optional<::corvelin::record::sound::MicReading> meter_reading;
  std::optional<Instant> meter_read_at;
  std::optional<Instant> picks_checked_at;
  std::vector<std::uint32_t> kept_out_windows;  // the own-window state handled is the editor's settled_keep_out
  bool keep_out_running = false;
  std::uint8_t main_window_sharing = 255;  // X11 has no sharing type: stays "no window"
  std::uint64_t syncs = 0;                 // syncs started, for tests
  // Seams: how the live capture is made (given the processes whose every window its display captures keep
  // out), and how this process's windows are listed for keeping out; none: the process's own.
  std::function<std::shared_ptr<LiveCapture>(std::vector<std::int32_t> kept_out_processes)> make_live;
  std::function<std::vector<std::uint32_t>()> own_windows;
};

// The slot the live capture's microphone forwarder calls into.
struct MonitorTapSlot {
  std::mutex lock;
  std::optional<::corvelin::record::feedback::Monitor::Tap> tap;
};

struct MonitorState {
  bool hear_yourself = false;
  bool through_kit = true;
  bool denoise = true;
  bool speakers_allowed = false;
  bool before_held = false;
  bool before_by_key = false;
  std::optional<std::pair<std::string, bool>> output;  // the default output's name, and whether it is the speakers
  bool output_read = false;
  std::optional<::corvelin::record::feedback::Monitor> monitor;
  std::uint32_t starts = 0;
  bool failed = false;
  std::optional<std::string> error;
  std::optional<::corvelin::record::feedback::MonitorReport> report;
  std::optional<std::string> message;
  std::shared_ptr<MonitorTapSlot> tap_slot = std::make_shared<MonitorTapSlot>();
  std::shared_ptr<LiveCapture> tap_live;
  // Seams: the default output, and the monitor's start; none: the process's own.
  std::function<std::optional<std::pair<std::string, bool>>()> read_output;
  std::function<Result<::corvelin::record::feedback::Monitor, std::string>(::corvelin::record::feedback::MonitorOutput,
                                                                           ::corvelin::record::feedback::MonitorPlan)>
      start;
};

// A settings program to open a privacy pane with; none when the desktop has none.
using SettingsLauncher = std::function<Result<void, std::string>(std::string_view pane)>;
// Starts the relaunch command; the error text when it couldn't start.
using CommandStarter =
    std::function<Result<void, std::string>(const std::string& program, const std::vector<std::string>& arguments)>;

struct WalkState {
  bool open = false;
  std::size_t step = 0;
  std::optional<std::string> note;
  std::vector<record::Device> asking;
  bool screen_asked = false;
  bool reading = false;
  std::optional<bool> audio_only;
  // Screen, camera, microphone.
  std::optional<std::array<record::Permission, 3>> read_states;
  std::uint64_t reads = 0;  // reads landed, for tests
  // Seams; none: gnome-control-center when on PATH, and posix_spawn.
  std::optional<SettingsLauncher> settings_launcher;
  CommandStarter starter;
  std::function<void()> quit;
};

}  // namespace corvelin::app::editor

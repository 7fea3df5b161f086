#pragma once
// The opener that opens this machine's devices, and the made-up test devices, for a take: each slot turns a room
// choice into a source ready to start, or a sentence saying why it can't. It also carries what shapes a capture:
// the displays' names, whose sound and windows may be recorded, and the application's own windows that a display
// capture keeps out. The live hub builds its shared feeds with the same steps.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/camera/camera_feed.h"
#include "record/pointer/stream_cursor.h"
#include "record/screen/screen_backend.h"
#include "record/screen/screen_feed.h"
#include "record/screen/screen_plan.h"
#include "record/session/devices.h"
#include "record/session/take_opener.h"

namespace corvelin::record::camera {
struct CameraSourceOptions;
}

namespace corvelin::record::session {

// Windows kept out of display captures; every copy of an opener and the live hub share one.
struct KeptOut {
  std::mutex mutex;
  std::vector<std::uint32_t> windows;

  std::vector<std::uint32_t> copy();
  void replace(std::vector<std::uint32_t> ids);
};

// On Wayland, what the desktop portal let the person choose: its restore token, so later takes and the preview
// don't ask again (the application keeps it in its settings), and the pointer mode of the newest session.
struct PortalMemory {
  std::mutex mutex;
  std::string restore_token;
  std::uint32_t cursor_mode = 0;

  std::string token();
  // The token kept from an earlier run, unless this run has one already.
  void seed(const std::string& token);
  void remember(const std::string& token, std::uint32_t mode);
  std::uint32_t mode();
};

// One of each for the whole process, so the room's preview, every take's opener and the settings meet in them.
std::shared_ptr<PortalMemory> process_portal_memory();
std::shared_ptr<pointer::CursorRelay> process_cursor_relay();

class PlatformOpener final : public Opener {
 public:
  DisplayNames display_names;
  std::optional<std::vector<std::int32_t>> sound_processes;  // none: every process's sound
  bool excludes_own_sound = true;
  screen::ContentScope scope = screen::content_scope::All{};
  std::shared_ptr<KeptOut> kept_out = std::make_shared<KeptOut>();
  // Processes whose every window a display capture keeps out as it shows (the application's own pop-ups).
  std::vector<std::int32_t> kept_out_processes;
  std::string x_display;  // the X display to record, "" for $DISPLAY
  // How the screen is read: X11, or the desktop portal on a Wayland session.
  screen::ScreenBackend screen_backend = screen::session_screen_backend();
  std::shared_ptr<PortalMemory> portal = process_portal_memory();
  // The pointer a portal's stream sends, from the screen feed to the take's pointer source.
  std::shared_ptr<pointer::CursorRelay> cursor_relay = process_cursor_relay();

  // Whether the screen goes through the portal: on a Wayland session, unless an X display was named.
  bool through_portal() const { return screen_backend == screen::ScreenBackend::portal && x_display.empty(); }

  // All content, every process's sound but this one's.
  static PlatformOpener defaults();
  // Only this process's windows and sound.
  static PlatformOpener own_only();

  Result<OpenedCamera, std::string> camera(const DeviceChoice& choice,
                                           const std::shared_ptr<TakeClock>& clock) override;
  Result<OpenedMic, std::string> mic(const DeviceChoice& choice) override;
  Result<OpenedScreen, std::string> screen(const ScreenChoice& choice, const std::shared_ptr<TakeClock>& clock,
                                           double rate) override;
  Result<std::unique_ptr<SoundSource>, std::string> system_sound() override;
  std::unique_ptr<CursorSource> cursor(std::uint32_t display_id, const std::shared_ptr<TakeClock>& clock) override;
  MovieWriterFactory movies() override;
};

struct CameraParts {
  std::string name;
  std::shared_ptr<camera::CameraFeed> feed;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameRate rate;
};

struct ScreenParts {
  std::unique_ptr<screen::ScreenFeed> feed;  // not running, not shared yet
  screen::ScreenSourceOptions options;
  ScreenFacts facts;
};

// The options every take's camera source gets.
camera::CameraSourceOptions standard_camera_options();

Result<CameraParts, std::string> camera_parts(const DeviceChoice& choice);
Result<OpenedMic, std::string> mic_source(const DeviceChoice& choice);
Result<ScreenParts, std::string> screen_parts(const PlatformOpener& opener, const ScreenChoice& choice, double rate);
OpenedScreen opened_screen(const std::shared_ptr<screen::ScreenFeed>& feed, const screen::ScreenSourceOptions& options,
                           const ScreenFacts& facts, const std::shared_ptr<TakeClock>& clock);

}  // namespace corvelin::record::session

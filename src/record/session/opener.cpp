/*
 * Opens the chosen camera, microphone or screen and hands back either a ready source or a sentence
 * for the person. The work is split in two: free functions open a device and gather its feed,
 * options and facts, and the opener's slots wrap those into sources for one take. Screens come
 * from X11 or, on Wayland, from the desktop portal. On the portal path the screen has to be opened
 * before the pointer, because opening it stores the pointer mode that cursor() reads and connects
 * the relay that carries the pointer.
 */
#include "record/session/opener.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include "media/io/mux/portable_writer.h"
#include "record/camera/camera_source.h"
#include "record/camera/made_up_camera.h"
#include "record/camera/v4l2_camera_feed.h"
#include "record/capture/guard/catching.h"
#include "record/pointer/cursor_reader.h"
#include "record/screen/portal_feed.h"
#include "record/screen/screen_source.h"
#include "record/screen/screencast_portal.h"
#include "record/screen/x11_connection.h"
#include "record/screen/x11_content.h"
#include "record/session/x11_outputs.h"
#include "record/sound/audio_input.h"
#include "record/sound/machine_microphones.h"
#include "record/sound/made_up.h"
#include "record/sound/mic.h"
#include "record/sound/system_sound.h"
#include "record/take/take_clock.h"

namespace corvelin::record::session {
namespace {

constexpr std::string_view kMadeUpPrefix = "corvelin-made-up-";

// Gives an empty name when the id isn't listed; callers then open the microphone without a name
// instead of failing.
std::string input_name(sound::Microphones& microphones, const std::string& id) {
  for (const sound::InputDevice& device : microphones.input_devices()) {
    if (device.id == id) return device.name;
  }
  return "";
}

// The display under a point: the first monitor whose frame holds it.
std::optional<std::uint32_t> display_at(const std::vector<screen::ScDisplay>& displays, double x, double y) {
  for (const screen::ScDisplay& display : displays) {
    const Rect& f = display.frame;
    // The right and bottom edges belong to the neighbour: with two monitors 1920 wide side by
    // side, x = 1919.5 is on the first and x = 1920 on the second. Where frames overlap, the
    // earlier in the list wins.
    if (x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height) return display.id;
  }
  return std::nullopt;
}

}  // namespace

// The caller gets its own list, so it can walk it without the lock while another thread replaces
// the windows.
std::vector<std::uint32_t> KeptOut::copy() {
  std::lock_guard lock(mutex);
  return windows;
}

// Swaps the whole list under the lock, so a reader sees the old windows or the new ones, not a
// mix. Ids missing from the new list are no longer kept out.
void KeptOut::replace(std::vector<std::uint32_t> ids) {
  std::lock_guard lock(mutex);
  windows = std::move(ids);
}

// The defaults are the member initialisers in the class, so changing one there changes it for
// every opener built this way.
PlatformOpener PlatformOpener::defaults() { return PlatformOpener{}; }

PlatformOpener PlatformOpener::own_only() {
  PlatformOpener opener;
  opener.sound_processes = std::vector<std::int32_t>{static_cast<std::int32_t>(::getpid())};
  // The list above names only this process, so leaving this on would ask to exclude the one
  // process that is meant to be heard.
  opener.excludes_own_sound = false;
  // This also limits the window list in screen_parts, where another application's window is then
  // reported as closed.
  opener.scope = screen::content_scope::OwnProcess{};
  return opener;
}

// The header only forward-declares the options type, so code that uses the result needs
// camera_source.h as well.
camera::CameraSourceOptions standard_camera_options() { return camera::CameraSourceOptions{}; }

Result<CameraParts, std::string> camera_parts(const DeviceChoice& choice) {
  // Stays empty for any choice that names no device, and the camera is then created without an id
  // to look for.
  std::optional<std::string> id;
  if (const auto* device = std::get_if<device_choice::Device>(&choice)) {
    // Something has to follow the prefix, but what follows isn't looked at: each such id gives the
    // same made-up camera at 30 pictures a second. The bare prefix goes on to the real cameras.
    if (device->id.size() > kMadeUpPrefix.size() && device->id.starts_with(kMadeUpPrefix)) {
      const auto [width, height] = made_up_camera_size();
      return CameraParts{"Made-up camera", std::make_shared<camera::MadeUpCameraFeed>(width, height, 30, 1), width,
                         height, FrameRate{30, 1}};
    }
    id = device->id;
  }
  // Failure has two layers here: the outer result holds an exception that was thrown, the inner
  // one an error that create() reported itself. Both have to be checked before the feed is taken
  // out.
  auto created = catching([&] { return camera::V4l2CameraFeed::create(id, std::nullopt, std::nullopt); });
  if (!created) {
    return unexpected(
        fmt::format("The camera couldn't be opened: the system threw an exception ({}).", created.error()));
  }
  if (!*created) return unexpected(std::move(created->error()));
  std::unique_ptr<camera::V4l2CameraFeed> feed = std::move(**created);
  // Name, size and rate are read while the feed is still held here; moving it into the parts first
  // would leave a null pointer to read from.
  CameraParts parts{feed->info().name, nullptr, feed->choice().width, feed->choice().height,
                    FrameRate{feed->choice().rate.num, feed->choice().rate.den}};
  parts.feed = std::move(feed);
  return parts;
}

Result<OpenedMic, std::string> mic_source(const DeviceChoice& choice) {
  const std::shared_ptr<sound::Microphones> microphones = sound::machine_microphones();
  if (std::holds_alternative<device_choice::Default>(choice)) {
    const std::optional<std::string> id = microphones->default_input();
    // No id at all means there is no microphone. An empty id is a different case: a default exists
    // but can't be named, so it opens with an empty name.
    if (!id) return unexpected(std::string("There's no microphone to record."));
    // The id found serves only to look up the name; the source itself is given none, which marks
    // it as following the default.
    return OpenedMic{id->empty() ? std::string() : input_name(*microphones, *id),
                     std::make_unique<sound::MicSource>(std::nullopt, microphones)};
  }
  const auto* device = std::get_if<device_choice::Device>(&choice);
  // Default has been dealt with above, so a choice without a device is None here.
  if (device == nullptr) return unexpected(std::string("There's no microphone to record."));
  if (device->id == sound::kReadingMicId) {
    const char* reading = std::getenv("CORVELIN_RECORD_MADE_UP_READING");
    // An unset or empty variable doesn't fail here; the id goes on to the checks below like any
    // other.
    if (reading != nullptr && *reading != 0) {
      return OpenedMic{"Made-up mic (reading)", std::make_unique<sound::ReadingMic>(std::filesystem::path(reading),
                                                                                    std::make_shared<HostClock>())};
    }
  }
  // Made-up ids are settled before the machine's microphones are asked. The id
  // "corvelin-made-up-mic-speech", for one, opens as "Made-up mic (speech)". This slot is handed
  // no clock, so the source gets one of its own.
  if (const auto sound = sound::mic_sound_from_id(device->id)) {
    return OpenedMic{fmt::format("Made-up mic ({})", sound::mic_sound_word(*sound)),
                     std::make_unique<sound::MadeUpMic>(std::make_shared<HostClock>(), *sound)};
  }
  if (!microphones->can_record(device->id)) return unexpected(std::string("That microphone isn't connected."));
  return OpenedMic{input_name(*microphones, device->id), std::make_unique<sound::MicSource>(device->id, microphones)};
}

std::string PortalMemory::token() {
  const std::lock_guard lock(mutex);
  return restore_token;
}

void PortalMemory::seed(const std::string& token) {
  const std::lock_guard lock(mutex);
  // The first token to arrive wins: seeding again, or after a session has stored its own, changes
  // nothing.
  if (restore_token.empty()) restore_token = token;
}

void PortalMemory::remember(const std::string& token, std::uint32_t mode) {
  const std::lock_guard lock(mutex);
  // The mode is stored even when no token came, because it describes the session just started.
  cursor_mode = mode;
  // A portal that keeps no choice answers without a token; the last one still stands then.
  if (!token.empty()) restore_token = token;
}

std::uint32_t PortalMemory::mode() {
  const std::lock_guard lock(mutex);
  return cursor_mode;
}

std::shared_ptr<PortalMemory> process_portal_memory() {
  // Built on the first call, which the language makes thread-safe. Callers get shared ownership,
  // so an opener may still use it while the process is shutting down.
  static const auto memory = std::make_shared<PortalMemory>();
  return memory;
}

std::shared_ptr<pointer::CursorRelay> process_cursor_relay() {
  static const auto relay = std::make_shared<pointer::CursorRelay>();
  return relay;
}

namespace {

// On Wayland the portal's dialog is where the person picks; the room's choice says only whether a screen or a
// window.
Result<ScreenParts, std::string> portal_screen_parts(const PlatformOpener& opener, const ScreenChoice& choice,
                                                     double rate) {
  // screen_parts has already turned None away, so anything that isn't a window is a display.
  const bool window = std::holds_alternative<screen_choice::Window>(choice);
  screen::PortalRequest request;
  request.source_types = window ? screen::portal_source::window : screen::portal_source::monitor;
  request.restore_token = opener.portal->token();
  auto session = screen::ScreencastSession::start(request);
  if (!session) return unexpected(std::move(session.error()));
  std::shared_ptr<screen::ScreencastSession> shared = std::move(*session);
  // Stored as soon as the session starts, before the feed exists, so the next request can present
  // the newest token and cursor() knows how this session sends the pointer.
  opener.portal->remember(shared->restore_token(), shared->cursor_mode());
  // Only the first stream is recorded, even if the session offers more.
  const screen::PortalStream stream = shared->streams().front();

  screen::ScreenSourceOptions options;
  options.rate = rate;
  options.max_side = 3840;
  options.shows_cursor = shared->cursor_mode() == screen::portal_cursor::embedded;
  options.scope = opener.scope;
  // The subject holds the session both directly and through the function that opens the remote, so
  // the session lasts as long as the feed needs it and not just until this function returns.
  screen::StreamSubject subject{[shared] { return shared->open_remote(); }, stream.node, stream.width, stream.height,
                                shared};
  auto feed = screen::PortalScreenFeed::create(std::move(subject), options);
  // The relay is captured by value, so the feed can go on sending pointer news after this opener
  // is gone.
  feed->set_cursor_receiver([relay = opener.cursor_relay](const screen::StreamCursor& cursor) { relay->tell(cursor); });

  ScreenFacts facts;
  const auto [width, height] = feed->size();
  facts.size = Size{width, height};
  // Taken from the stream the portal returned, not from what was asked for, so the facts describe
  // what is really recorded.
  facts.kind = stream.source_type == screen::portal_source::window ? CaptureKind::window : CaptureKind::display;
  facts.identifier = fmt::format("portal-{}", stream.node);
  facts.name = facts.kind == CaptureKind::window ? "The window chosen in the system's dialog"
                                                 : "The screen chosen in the system's dialog";
  // No X display id is known on this path, and cursor() doesn't use one when going through the
  // portal.
  facts.display_id = 0;
  // An embedded pointer is drawn into the picture; one sent beside it goes into the pointer lane.
  facts.captures_cursor = options.shows_cursor;
  return ScreenParts{std::move(feed), std::move(options), std::move(facts)};
}

}  // namespace

Result<ScreenParts, std::string> screen_parts(const PlatformOpener& opener, const ScreenChoice& choice, double rate) {
  // Ruling out None first is what lets the branch below take a Window without testing for it;
  // std::get would throw on None.
  if (std::holds_alternative<screen_choice::None>(choice)) return unexpected(std::string("No screen was chosen."));
  if (opener.through_portal()) return portal_screen_parts(opener, choice, rate);
  auto x = screen::XConnection::open(opener.x_display);
  if (!x) return unexpected(std::move(x.error()));

  screen::ScreenTarget target;
  ScreenFacts facts;
  if (const auto* display = std::get_if<screen_choice::Display>(&choice)) {
    if (!screen::display_online(**x, display->id)) return unexpected(std::string("That display isn't connected."));
    // The kept-out windows are copied as they stand now. A later replace() changes the shared list
    // but not this target.
    target = screen::screen_target::Display{display->id, opener.kept_out->copy(), opener.kept_out_processes};
    facts.identifier = std::to_string(display->id);
    facts.name = display_name(opener.display_names, display->id);
    facts.display_id = display->id;
    facts.kind = CaptureKind::display;
    // The pointer stays out of a display's pictures and is read separately through cursor().
    facts.captures_cursor = false;
  } else {
    const std::uint32_t id = std::get<screen_choice::Window>(choice).id;
    // Listing windows can throw as well as report an error, so the result is unwrapped twice, as
    // for the camera.
    auto content = catching([&] {
      return std::holds_alternative<screen::content_scope::OwnProcess>(opener.scope)
                 ? screen::Content::current_process(**x)
                 : screen::Content::all(**x);
    });
    if (!content) return unexpected(std::move(content.error()));
    if (!*content) return unexpected(std::move(content->error()));
    const screen::Content& listed = **content;
    // Points into the list held by content, so it is valid only inside this branch; whatever is
    // needed later is copied into the facts.
    const screen::ScWindow* window = nullptr;
    for (const screen::ScWindow& candidate : listed.windows) {
      if (candidate.id == id) window = &candidate;
    }
    if (window == nullptr) return unexpected(std::string("That window has closed."));
    // A window counts as being on the display under its centre. One at x = 1800 and 400 wide has
    // its centre at 2000, so beside a 1920-wide first monitor it belongs to the second.
    const double centre_x = window->frame.x + window->frame.width / 2;
    const double centre_y = window->frame.y + window->frame.height / 2;
    std::optional<std::uint32_t> under_centre = display_at(listed.displays, centre_x, centre_y);
    // The centre can lie off every monitor, for example when a window is dragged mostly out of
    // view. The main display stands in then, and 0 if there is none.
    if (!under_centre) {
      std::vector<std::uint32_t> ids;
      for (const screen::ScDisplay& display : listed.displays) ids.push_back(display.id);
      under_centre = main_display(**x, ids);
    }
    facts.display_id = under_centre.value_or(0);
    // An empty title counts as none. The application's name comes next, and last the number, as in
    // "Window 71".
    if (window->title && !window->title->empty()) {
      facts.name = *window->title;
    } else if (window->app_name) {
      facts.name = *window->app_name;
    } else {
      facts.name = fmt::format("Window {}", id);
    }
    facts.identifier = std::to_string(id);
    facts.kind = CaptureKind::window;
    facts.captures_cursor = true;
    target = screen::screen_target::Window{id};
  }

  screen::ScreenSourceOptions options;
  options.rate = rate;
  options.max_side = 3840;
  // Has to agree with captures_cursor in the facts: true for a window and false for a display.
  // Otherwise the pointer would be drawn twice or not at all.
  options.shows_cursor = facts.kind == CaptureKind::window;
  options.scope = opener.scope;
  // The feed is given the display's name and not the connection opened above, which serves only
  // the lookups in this function.
  options.display = opener.x_display;
  auto created = catching([&] { return screen::ScreenCaptureFeed::create(target, options); });
  if (!created) {
    return unexpected(
        fmt::format("The screen couldn't be opened: the system threw an exception ({}).", created.error()));
  }
  if (!*created) return unexpected(std::move(created->error()));
  std::unique_ptr<screen::ScreenCaptureFeed> x11_feed = std::move(**created);
  // The size is read before the feed is moved on, and it goes into the facts because only the
  // opened feed knows what it will deliver.
  const auto [width, height] = x11_feed->size();
  std::unique_ptr<screen::ScreenFeed> feed = std::move(x11_feed);
  facts.size = Size{width, height};
  return ScreenParts{std::move(feed), std::move(options), std::move(facts)};
}

// Takes a shared feed so that one feed can serve several sources: the live hub can lend its own,
// and a take opened alone passes one nobody else holds.
OpenedScreen opened_screen(const std::shared_ptr<screen::ScreenFeed>& feed, const screen::ScreenSourceOptions& options,
                           const ScreenFacts& facts, const std::shared_ptr<TakeClock>& clock) {
  return OpenedScreen{
      facts.identifier, facts.name,
      facts.size.width, facts.size.height,
      facts.display_id, facts.captures_cursor,
      facts.kind,       screen::ScreenSource::with_feed(feed, facts.size.width, facts.size.height, options, clock)};
}

// The clock goes unnamed because the camera's source is built without it; the parameter is there
// for the shared interface.
Result<OpenedCamera, std::string> PlatformOpener::camera(const DeviceChoice& choice,
                                                         const std::shared_ptr<TakeClock>&) {
  auto parts = camera_parts(choice);
  if (!parts) return unexpected(std::move(parts.error()));
  auto source = camera::CameraSource::with_feed(parts->feed, parts->width, parts->height,
                                                camera::Rate{parts->rate.numerator, parts->rate.denominator},
                                                parts->name, standard_camera_options());
  return OpenedCamera{parts->name, std::move(source), parts->width, parts->height, parts->rate};
}

Result<OpenedMic, std::string> PlatformOpener::mic(const DeviceChoice& choice) { return mic_source(choice); }

Result<OpenedScreen, std::string> PlatformOpener::screen(const ScreenChoice& choice,
                                                         const std::shared_ptr<TakeClock>& clock, double rate) {
  auto parts = screen_parts(*this, choice, rate);
  if (!parts) return unexpected(std::move(parts.error()));
  // The parts own the feed alone, and sharing starts here, since the source is built on a shared
  // feed.
  std::shared_ptr<screen::ScreenFeed> feed = std::move(parts->feed);
  return opened_screen(feed, parts->options, parts->facts, clock);
}

Result<std::unique_ptr<SoundSource>, std::string> PlatformOpener::system_sound() {
  // With no process list the source hears every process, less this one while excludes_own_sound is
  // set.
  return std::unique_ptr<SoundSource>(std::make_unique<sound::SystemSoundSource>(sound_processes, excludes_own_sound));
}

std::unique_ptr<CursorSource> PlatformOpener::cursor(std::uint32_t display_id,
                                                     const std::shared_ptr<TakeClock>& clock) {
  if (through_portal()) {
    // Without the portal's pointer beside the pictures there is nothing to read the pointer from.
    if (portal->mode() != screen::portal_cursor::metadata) return nullptr;
    // Fed by the receiver that portal_screen_parts set on the screen feed; both ends hold the same
    // relay.
    return std::make_unique<pointer::StreamCursorSource>(cursor_relay, clock);
  }
  pointer::CursorReaderOptions options;
  options.rate = 120.0;
  options.artwork_rate = 30.0;
  options.display = display_id;
  // The same X display as the screen, so the pointer and the pictures come from one place even
  // when it isn't $DISPLAY.
  options.display_name = x_display;
  return std::make_unique<pointer::CursorReader>(options, clock);
}

MovieWriterFactory PlatformOpener::movies() {
  // Captures nothing, so the factory can be kept and called after the opener is gone. The file
  // type is fixed, whatever extension the path has.
  return [](const std::filesystem::path& path) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
    auto writer = av::mux::PortableWriter::create(path, av::MovieFileType::quick_time_movie);
    if (!writer) return unexpected(std::move(writer.error()));
    return std::shared_ptr<av::MovieWriter>(std::move(*writer));
  };
}

}  // namespace corvelin::record::session

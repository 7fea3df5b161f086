/*
 * Turns the room's choice into a recording plan. assemble opens the chosen sources through the
 * opener, notes in PlanFacts what each turned out to be, and hands those facts to plan, which
 * fills in the sources, size and rate without opening anything. assumed_facts builds the same kind
 * of facts from the choice alone, so a plan can be made before any source is open. The camera
 * leads throughout: its rate is also the screen's, and its size is the plan's.
 */
#include "record/session/plan.h"

#include <utility>

#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "format/values/uuid.h"
#include "record/take/cursor_queue.h"
#include "record/take/sources.h"

namespace corvelin::record::session {

std::string_view capture_kind_word(CaptureKind kind) {
  switch (kind) {
    case CaptureKind::display: return "display";
    case CaptureKind::area: return "area";
    case CaptureKind::window: return "window";
    case CaptureKind::application: return "application";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // when a new kind lacks its word.
  return "display";
}

RecordingPlan plan(const PlanFacts& facts, std::string_view title, std::string_view app_version) {
  // Used when there is no camera, for a microphone or a screen alone. A camera replaces both
  // values below.
  format::RecordingFrameRate frame_rate{30, 1, false};
  format::RecordingResolution resolution{1920, 1080};
  if (facts.camera) {
    frame_rate = {facts.camera->rate.numerator, facts.camera->rate.denominator, false};
    resolution = {facts.camera->size.width, facts.camera->size.height};
  }

  std::vector<format::RecordingSource> sources;
  // The shape decides here, not the camera: a take with just a microphone still gets this source,
  // with "None" as its video device.
  if (facts.shape == format::RecordingSessionShape::camera) {
    format::RecordingSource camera;
    camera.id = "camera";
    camera.directory = "camera";
    camera.kind = format::RecordingSourceKind::cameraMic;
    camera.video_device_name = facts.camera ? facts.camera->name : "None";
    camera.audio_device_name = facts.mic ? *facts.mic : "None";
    camera.resolution = resolution;
    camera.frame_rate = frame_rate;
    sources.push_back(std::move(camera));
  }
  if (facts.screen) {
    const ScreenFacts& facts_of_screen = *facts.screen;
    format::RecordingSource screen;
    screen.id = "screen";
    screen.directory = "screen";
    screen.kind = format::RecordingSourceKind::screenSystemAudio;
    screen.video_device_name = facts_of_screen.name;
    screen.audio_device_name = facts.system_sound ? "System Audio" : "None";
    screen.resolution = format::RecordingResolution{facts_of_screen.size.width, facts_of_screen.size.height};
    // The screen keeps its own size but takes the shared rate, so beside a 30000/1001 camera it is
    // planned at 30000/1001 as well.
    screen.frame_rate = frame_rate;
    screen.display_id = facts_of_screen.display_id;
    screen.captures_system_audio = facts.system_sound;
    screen.captures_cursor = facts_of_screen.captures_cursor;
    screen.source_kind = std::string(capture_kind_word(facts_of_screen.kind));
    screen.source_identifier = facts_of_screen.identifier;
    screen.source_display_name = facts_of_screen.name;
    sources.push_back(std::move(screen));
  }

  std::string trimmed(trim_whitespace_and_newlines(title));
  // captures_cursor here is true for any screen, while the screen source above carries the flag of
  // the opened screen; the two may differ.
  return RecordingPlan{
      .time_zone = format::TimeZone{},
      .script = std::nullopt,
      .title = trimmed.empty() ? std::string("Untitled Recording") : std::move(trimmed),
      .app_version = std::string(app_version),
      .sources = std::move(sources),
      .id = format::Uuid::new_v4(),
      .scene = std::nullopt,
      .frame_rate = frame_rate,
      .resolution = resolution,
      .started = Date::now(),
      .shape = facts.shape,
      .captures_cursor = facts.screen.has_value(),
      .codec = format::RecordingCodec::h264,
  };
}

double screen_rate_of(const FrameRate& rate) {
  // Keeps a zero or negative denominator out of the division: 24/0 gives 24, and 30000/1001 gives
  // about 29.97.
  const std::int64_t denominator = rate.denominator < 1 ? 1 : rate.denominator;
  return static_cast<double>(rate.numerator) / static_cast<double>(denominator);
}

Result<Assembled, std::string> assemble(const Choice& choice, Opener& opener, const std::shared_ptr<TakeClock>& clock,
                                        std::string_view title, std::string_view app_version) {
  // System sound doesn't count as a choice of its own, since it is opened only along with a
  // screen.
  if (!chosen(choice.camera) && !chosen(choice.mic) && !chosen(choice.screen)) {
    return unexpected(std::string("Choose something to record: a screen, a camera or a microphone."));
  }
  PlanFacts facts;
  // Owns each source as soon as it is opened, so an early return below releases the earlier ones
  // without further code.
  TakeSources sources;
  double screen_rate = 30;
  if (chosen(choice.camera)) {
    auto camera = opener.camera(choice.camera, clock);
    if (!camera) return unexpected(std::move(camera.error()));
    facts.camera = CameraFacts{camera->name, {camera->width, camera->height}, camera->rate};
    // The camera has to be opened before the screen, because the screen is opened at this rate;
    // without a camera it stays at 30.
    screen_rate = screen_rate_of(camera->rate);
    sources.camera = std::move(camera->source);
  }
  if (chosen(choice.mic)) {
    auto mic = opener.mic(choice.mic);
    if (!mic) return unexpected(std::move(mic.error()));
    facts.mic = mic->name;
    sources.mic = std::move(mic->source);
  }
  if (chosen(choice.screen)) {
    auto screen = opener.screen(choice.screen, clock, screen_rate);
    if (!screen) return unexpected(std::move(screen.error()));
    facts.screen = ScreenFacts{screen->kind, {screen->width, screen->height}, screen->display_id, screen->identifier,
                               screen->name, screen->captures_cursor};
    sources.screen = std::move(screen->source);
    if (choice.system_sound) {
      auto sound = opener.system_sound();
      if (!sound) return unexpected(std::move(sound.error()));
      sources.system_sound = std::move(*sound);
      facts.system_sound = true;
    }
    // Needs the display id of the opened screen, so it comes after it. It gives no error to check,
    // unlike the other slots.
    sources.cursor = opener.cursor(facts.screen->display_id, clock);
  }
  facts.shape = !chosen(choice.camera) && !chosen(choice.mic) ? format::RecordingSessionShape::screenOnly
                                                              : format::RecordingSessionShape::camera;
  // Must run before facts is moved into the result.
  RecordingPlan made = plan(facts, title, app_version);
  MovieWriterFactory movies = opener.movies();
  return Assembled{std::move(made), std::move(facts), std::move(movies), std::move(sources)};
}

// Follows the rules of assemble for shape and system sound, so both lead to the same kind of plan.
// Names are general words, and the camera is taken as 1920 by 1080 at 30/1.
std::optional<PlanFacts> assumed_facts(const Choice& choice, std::optional<Size> screen_size) {
  const bool camera = chosen(choice.camera);
  const bool mic = chosen(choice.mic);
  const bool screen = chosen(choice.screen);
  if (!camera && !mic && !screen) return std::nullopt;
  PlanFacts facts;
  if (camera) facts.camera = CameraFacts{"Camera", {1920, 1080}, {30, 1}};
  if (mic) facts.mic = "Microphone";
  if (screen) {
    // Display id, identifier and name keep their defaults: they are known only once the screen is
    // open.
    ScreenFacts assumed;
    assumed.kind =
        std::holds_alternative<screen_choice::Window>(choice.screen) ? CaptureKind::window : CaptureKind::display;
    assumed.size = screen_size.value_or(Size{1920, 1080});
    facts.screen = std::move(assumed);
  }
  facts.shape = !camera && !mic ? format::RecordingSessionShape::screenOnly : format::RecordingSessionShape::camera;
  facts.system_sound = screen && choice.system_sound;
  return facts;
}

}  // namespace corvelin::record::session

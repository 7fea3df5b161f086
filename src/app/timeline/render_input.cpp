/*
 * Turns one clip's queue entry, place, width and tracker answers into the chip, texts, actions and
 * numbers that are drawn for it. The common fields are filled first; a missing renderer then
 * decides the result alone, and otherwise the entry's state picks one branch that fills the rest.
 * An idle entry gives no state at all. The functions keep nothing between calls, so animation
 * depends entirely on the times passed in. Fractions and counts are brought into range before they
 * are turned into whole numbers.
 */
#include "app/timeline/render_input.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::timeline {
namespace {

using std::chrono::nanoseconds;

// In px. A clip of exactly 96 is still wide; at 95.9 the chip loses its text, shrinks to a sign or
// goes away, depending on the state.
constexpr double kNarrow = 96;
constexpr nanoseconds kFlash{900'000'000};
constexpr double kFadeFrom = 1.2;  // seconds

double seconds_of(nanoseconds d) { return std::chrono::duration<double>(d).count(); }

// NaN needs its own test, as clamp would pass it through and the later cast of a NaN percentage to
// an integer is undefined.
double fraction_held(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

std::string counted(std::uint64_t n) { return fmt::format("{} {}", n, n == 1 ? "frame" : "frames"); }

// A plain cast would wrap a negative count to a huge one.
std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

Chip chip_of(std::string text) {
  Chip chip;
  chip.text = std::move(text);
  return chip;
}

Chip warning_chip(std::string text) {
  Chip chip = chip_of(std::move(text));
  chip.warning = true;
  return chip;
}

constexpr const char* kNothingUntilRenderer = "Draws nothing in preview and export until the renderer is here";
constexpr const char* kRendererSettings = "Settings > Library and storage > Graphics renderer";

// Fills the state of a clip whose renderer is missing. The caller must have set narrow already,
// since it decides the chip. A running download returns first as queued; the other three needs
// share the failed phase, and a declined one returns before any action is offered.
void addon_state(RenderState& s, const std::string& label, const AddonNeed& need) {
  const bool narrow = s.narrow;
  if (std::holds_alternative<AddonNeed::Downloading>(need.value)) {
    const double fraction = fraction_held(std::get<AddonNeed::Downloading>(need.value).fraction);
    // Rounded down, so 0.427 shows 42% and 100% appears only when the download is complete.
    const auto percent = static_cast<std::uint64_t>(std::floor(fraction * 100));
    s.phase = RenderPhase::Queued;
    // A narrow clip gets no chip while downloading, whereas the needs below still show an
    // exclamation mark.
    if (!narrow) s.chip = chip_of(fmt::format("Renderer · {}%", percent));
    s.title = fmt::format("Downloading the graphics renderer: {}%. It renders when that's done.", percent);
    s.detail = fmt::format("Cancel it in {}", kRendererSettings);
    s.word = fmt::format("renderer {}%", percent);
    return;
  }
  s.phase = RenderPhase::Failed;
  s.detail = kNothingUntilRenderer;
  s.word = "needs renderer";
  // The download's own error is passed on; a missing and a declined renderer share the general
  // message.
  if (const auto* failed = std::get_if<AddonNeed::Failed>(&need.value)) {
    s.message = failed->message;
  } else {
    s.message = "the graphics renderer isn't downloaded";
  }
  // After a refusal the question isn't put again: the chip has no action, the list of actions
  // stays empty and the title points to the settings instead.
  if (std::holds_alternative<AddonNeed::Declined>(need.value)) {
    Chip chip = warning_chip(narrow ? "!" : "Needs the graphics renderer");
    chip.short_text = "No renderer";
    s.chip = std::move(chip);
    s.title =
        fmt::format("It needs the graphics renderer, which isn't downloaded. Download it in {}.", kRendererSettings);
    return;
  }
  if (narrow) {
    s.chip = warning_chip("!");
  } else {
    // The label is the question itself; the trailing dot leads over to the chip's action.
    Chip chip = warning_chip(fmt::format("{} ·", label));
    chip.short_text = "";
    chip.action = RenderAction::Download;
    s.chip = std::move(chip);
  }
  if (const auto* failed = std::get_if<AddonNeed::Failed>(&need.value)) {
    s.title = fmt::format("{}? The last try failed: {}", label, failed->message);
  } else {
    // The renderer runs in a browser of its own, kept beside the application.
    s.title = fmt::format(
        "{}? Agents' visuals are drawn by HyperFrames in its own browser; it downloads once, every file checked, and "
        "stays on this computer.",
        label);
  }
  // Reached for a missing renderer and for a failed download, so a failed one can be tried again
  // or put off. Narrow clips get these too, although their chip has no action.
  s.actions = {RenderAction::Download, RenderAction::NotNow};
}

}  // namespace

// The last two digits are looked at before the last one: 112 leaves 12 and takes "th", while 21
// leaves 21 and takes "st".
std::string ordinal(std::size_t place) {
  if (place <= 1) return "next";
  const std::size_t hundred = place % 100;
  const char* suffix = "th";
  if (hundred < 11 || hundred > 13) {
    switch (place % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return fmt::format("{}{}", place, suffix);
}

// The order of the checks matters: a total below 1 is unknown even when done exceeds it, a
// finished render has zero left, and one without a frame has no rate yet. Example: 50 of 100
// frames in 2 s is 25 per second, so 2 s are left.
std::optional<nanoseconds> time_left(std::int64_t done, std::int64_t total, nanoseconds elapsed) {
  if (total < 1) return std::nullopt;
  if (done >= total) return nanoseconds{0};
  if (done <= 0) return std::nullopt;
  // The floor of 0.1 s avoids dividing by zero and tames the first moments: 50 frames in 50 ms
  // count as 500 per second, not 1000.
  const double rate = static_cast<double>(done) / std::max(seconds_of(elapsed), 0.1);
  const double left = static_cast<double>(total - done) / rate;
  // Nanoseconds in 64 bits reach about 9.2e9 s, so this limit also keeps the cast below from
  // overflowing.
  if (!std::isfinite(left) || left > 1e9) return std::nullopt;
  return std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(left));
}

std::string duration_text(nanoseconds d) {
  const double s = std::max(seconds_of(d), 0.0);
  if (s < 60) return fmt::format("{:.1f} s", s);
  const auto whole = static_cast<std::uint64_t>(s);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::optional<RenderState> render_state(const RenderInput& in) {
  RenderState s;
  // A single graphic's fraction would say no more than the clip's own, so the list stays empty
  // below two.
  if (in.fractions.size() >= 2) {
    for (const double f : in.fractions) s.fractions.push_back(fraction_held(f));
  }
  s.frames = non_negative(in.frames);
  // Written as a negation so that a NaN width counts as narrow.
  s.narrow = !(in.width >= kNarrow);
  // Comes before the look at the entry, so even an idle clip gets a state when its renderer is
  // missing.
  if (in.addon) {
    addon_state(s, in.addon->first, in.addon->second);
    return s;
  }
  const char* live = in.live ? "It plays live meanwhile." : "It draws nothing until it's rendered.";
  return std::visit(
      [&](const auto& state) -> std::optional<RenderState> {
        using T = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<T, GraphicEntryState::Idle>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, GraphicEntryState::Queued>) {
          // A waiting clip without a known place is told as next.
          const std::size_t place = in.queue_place.value_or(1);
          s.phase = RenderPhase::Queued;
          if (!s.narrow) s.chip = chip_of(fmt::format("{} · {}", in.changed ? "Changed" : "Queued", ordinal(place)));
          if (in.changed) {
            s.title = fmt::format("You changed it, so it renders again. {}", live);
          } else {
            s.title = fmt::format("Waiting to render, {} in the queue. {}", place >= 2 ? ordinal(place) : "next", live);
          }
          s.detail = fmt::format("{} · one at a time, nearest the playhead first", counted(s.frames));
          s.actions = {RenderAction::Stop};
          s.word = in.changed ? "changed" : "queued";
          return s;
        } else if constexpr (std::is_same_v<T, GraphicEntryState::Rendering>) {
          s.phase = RenderPhase::Rendering;
          // Kept as the entry gives it; only the percentage below is clamped.
          s.fraction = in.state.fraction().value_or(0);
          s.done = non_negative(state.done);
          // The render's own total can exceed the clip's count: 12 and 40 give 40. A smaller total
          // never lowers it.
          s.frames = std::max(s.frames, non_negative(state.total));
          const auto percent = static_cast<std::uint64_t>(std::floor(fraction_held(s.fraction) * 100));
          // A narrow clip keeps a chip with empty text, because the chip carries the progress
          // ring.
          Chip chip = chip_of(s.narrow ? std::string() : fmt::format("{}%", percent));
          chip.icon = ChipIcon::Ring;
          s.chip = std::move(chip);
          s.title = fmt::format("Rendering: {} of {} {}, {} so far.", state.done, state.total,
                                state.total == 1 ? "frame" : "frames", duration_text(state.elapsed));
          // Rounded up, so a remainder of 0.1 s reads as 1 s. Without an estimate, as before the
          // first frame, the detail says it is starting.
          if (const std::optional<nanoseconds> left = time_left(state.done, state.total, state.elapsed)) {
            s.detail = fmt::format("About {} s left · {}", static_cast<std::uint64_t>(std::ceil(seconds_of(*left))),
                                   in.live ? "plays live until it's done" : "draws nothing until it's done");
          } else {
            s.detail = "Starting";
          }
          s.actions = {RenderAction::Stop};
          s.word = fmt::format("{}%", percent);
          return s;
        } else if constexpr (std::is_same_v<T, GraphicEntryState::Ready>) {
          // The entry is ready as a whole, so the fractions passed in are overruled; the list
          // keeps its length, which stays empty for a single graphic.
          std::fill(s.fractions.begin(), s.fractions.end(), 1.0);
          s.fraction = 1.0;
          s.done = s.frames;
          s.detail = fmt::format("{}, cached", counted(s.frames));
          s.word = "done";
          // Without a time since it was made the render is old news: no chip and no flash.
          if (!in.since_made) {
            s.phase = RenderPhase::Rendered;
            s.title = "Rendered. Playback and export read the cache.";
            return s;
          }
          const double since = seconds_of(*in.since_made);
          s.phase = RenderPhase::JustRendered;
          // The flash value runs from 0 up to 1 over 0.9 s, so 450 ms gives 0.5, and is unset from
          // 0.9 s on. Reduced motion drops the flash but not the fading chip.
          if (!in.reduce_motion && *in.since_made < kFlash) {
            s.flash = static_cast<float>(since / seconds_of(kFlash));
          }
          if (!s.narrow) {
            Chip chip = chip_of("Rendered");
            chip.success = true;
            chip.icon = ChipIcon::CheckMark;
            // At 1.45 s this is 1 - 2 * 0.25 = 0.5; the clamp holds it at 0 after 1.7 s.
            chip.alpha = since < kFadeFrom ? 1.0f : static_cast<float>(fraction_held(1 - 2 * (since - kFadeFrom)));
            s.chip = std::move(chip);
          }
          s.title =
              in.took ? fmt::format("Rendered in {}. Playback and export read the cache now.", duration_text(*in.took))
                      : std::string("Rendered. Playback and export read the cache now.");
          return s;
        } else if constexpr (std::is_same_v<T, GraphicEntryState::Failed>) {
          s.phase = RenderPhase::Failed;
          // The narrow sign has no action of its own; retrying is still offered through the
          // actions below.
          if (s.narrow) {
            s.chip = warning_chip("!");
          } else {
            Chip chip = warning_chip("Couldn't render ·");
            chip.action = RenderAction::Retry;
            s.chip = std::move(chip);
          }
          s.title = fmt::format("Couldn't render: {}", state.error);
          s.message = state.error;
          s.detail = in.live ? "It plays live, and export draws it live, until it renders"
                             : "Draws nothing in preview and export until it renders";
          s.actions = {RenderAction::Retry};
          s.word = "failed";
          return s;
        } else {
          // The last branch takes whatever is left, so a new entry state stops the build here
          // instead of being told as stopped.
          static_assert(std::is_same_v<T, GraphicEntryState::Stopped>);
          s.phase = RenderPhase::NotRendered;
          if (!s.narrow) {
            Chip chip = chip_of("Not rendered ·");
            chip.action = RenderAction::Render;
            s.chip = std::move(chip);
          }
          s.title = in.live ? "You stopped it. It plays live; export renders it first."
                            : "You stopped it. It draws nothing until it renders; export renders it first.";
          // Stopped before a first frame, there is no progress to tell, and the clip's own frame
          // count is given instead.
          if (state.done >= 1 && state.total >= 1) {
            s.detail =
                fmt::format("Stopped at {} of {} {}", state.done, state.total, state.total == 1 ? "frame" : "frames");
          } else {
            s.detail = fmt::format("{}, not rendered", counted(s.frames));
          }
          s.actions = {RenderAction::Render};
          s.word = "stopped";
          return s;
        }
      },
      in.state.value);
}

}  // namespace corvelin::app::timeline

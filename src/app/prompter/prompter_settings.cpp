/*
 * Converts between the stored settings record and the prompter's working settings, and applies
 * single control presses to them. from_settings reads each key by itself, so one bad key doesn't
 * spoil the others, and save_into leaves out what from_settings would fill in anyway; the defaults
 * on both sides have to agree. tweak changes one field through one of two stepping rules, a
 * clamped speed step, a toggle or a plain set, then compares the whole record with a copy taken
 * before.
 */
#include "app/prompter/prompter_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/library/settings.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"

namespace corvelin::app::prompter {
namespace {

namespace cp = corvelin::prompter;
using cp::StepRange;

// The look's own controls: onto the step grid, then into the range; no further rounding.
double step_a(double value, std::int32_t steps, double size, double lo, double hi) {
  // Lands on a multiple of size even from between two: 0.12 with one step of 0.05 gives 0.17 /
  // 0.05 = 3.4, rounded to 3, so 0.15. From off the grid, a step can therefore move less than its
  // full size.
  const double moved = std::round((value + steps * size) / size) * size;
  // Clamped last, so a large count ends on the limit itself: 1.5 with -40 steps of 0.1 comes to
  // -2.5 and becomes 0.5.
  return std::clamp(moved, lo, hi);
}

// The link's shared stepping, then six decimals so that steps of 0.05 land on the numbers the controls show.
double step_b(double value, std::int32_t steps, const StepRange& range) {
  // Removes what binary fractions leave behind: 0.15000000000000002 becomes 0.15, the same double
  // as the literal.
  return std::round(cp::step(steps, range, value) * 1'000'000) / 1'000'000;
}

// Each range gives the lowest value, the highest value and the step.
constexpr StepRange kEdgeBlurHeightRange{0.05, 0.3, 0.01};
constexpr StepRange kScanlinesOpacityRange{0.05, 0.5, 0.05};
constexpr StepRange kScanlinesSpacingRange{2, 8, 1};

template <class T>
T read_or_default(const std::optional<Json>& stored) {
  // An absent value and one that doesn't read both end as T{}. If the codec refuses an object over
  // one field, its good fields are dropped too.
  if (!stored) return T{};
  auto value = JsonCodec<T>::read(*stored);
  return value ? std::move(value).value() : T{};
}

}  // namespace

PrompterSettings PrompterSettings::from_settings(const Settings& settings) {
  PrompterSettings out;
  out.look = read_or_default<cp::PrompterLook>(settings.prompterDisplay);
  out.overlay = read_or_default<cp::OverlaySettings>(settings.prompterOverlay);
  // A stored speed is clamped on the way in, since the file can hold any number; 50 comes back as
  // 10.
  out.speed = settings.prompterSpeed ? cp::clamp_speed(*settings.prompterSpeed) : 1.0;
  out.countdown = settings.prompterCountdown.value_or(true);
  // The words must match exactly. Anything else, "Floating" included, leaves the output empty,
  // which means off.
  if (settings.prompterOutput == "floating") {
    out.output = cp::PlaceMode::floating;
  } else if (settings.prompterOutput == "external") {
    out.output = cp::PlaceMode::external;
  }
  if (settings.prompterDisplayPin) {
    if (auto pin = JsonCodec<DisplayPin>::read(*settings.prompterDisplayPin)) out.pin = std::move(pin).value();
  }
  if (const auto& frame = settings.prompterFloatingFrame) {
    out.floating_frame = cp::Frame{(*frame)[0], (*frame)[1], (*frame)[2], (*frame)[3]};
  }
  return out;
}

void PrompterSettings::save_into(Settings& settings) const {
  // Each key is emptied before it is perhaps written. Without the reset, a value set back to its
  // default would leave the old one in the record, and the next read would bring it back.
  settings.prompterDisplay.reset();
  if (look != cp::PrompterLook::defaults()) settings.prompterDisplay = JsonCodec<cp::PrompterLook>::write(look);
  settings.prompterSpeed.reset();
  if (speed != 1.0) settings.prompterSpeed = speed;
  settings.prompterCountdown.reset();
  // Only false needs storing, because a missing key reads as true.
  if (!countdown) settings.prompterCountdown = false;
  settings.prompterOutput.reset();
  // The words written here have to stay the ones from_settings compares with, or the choice is
  // lost at the next read.
  if (output) settings.prompterOutput = std::string(word_of(*output));
  settings.prompterDisplayPin.reset();
  if (pin) settings.prompterDisplayPin = JsonCodec<DisplayPin>::write(*pin);
  settings.prompterFloatingFrame.reset();
  if (floating_frame) {
    // The order x, y, width, height is the one from_settings indexes by 0 to 3.
    settings.prompterFloatingFrame =
        std::array<double, 4>{floating_frame->x, floating_frame->y, floating_frame->width, floating_frame->height};
  }
  settings.prompterOverlay.reset();
  if (overlay != cp::OverlaySettings::defaults())
    settings.prompterOverlay = JsonCodec<cp::OverlaySettings>::write(overlay);
}

bool PrompterSettings::tweak(const Tweak& tweak) {
  // The copy is what makes the return value possible: the change itself doesn't tell whether a
  // limit swallowed it.
  const PrompterSettings before = *this;
  cp::PrompterLook& l = look;
  cp::OverlaySettings& o = overlay;
  // Every alternative of Tweak needs a lambda here, or the visit doesn't compile. Speed uses
  // neither stepping rule: it adds 0.25 per step and clamps, so 1.1 goes to 1.35 without snapping.
  std::visit(
      Overloaded{
          [&](const Tweak::FontSize& t) { l.fontSize = t.value; },
          [&](const Tweak::FontScale& t) { l.fontMultiplier = step_a(l.fontMultiplier, t.steps, 0.1, 0.5, 3.0); },
          [&](const Tweak::Margin& t) { l.margin = step_a(l.margin, t.steps, 0.05, 0.0, 0.4); },
          [&](const Tweak::TextWidth& t) { l.textWidth = t.value; },
          [&](const Tweak::Mirror&) { l.mirror = !l.mirror; },
          [&](const Tweak::Cue&) { l.cueEnabled = !l.cueEnabled; },
          [&](const Tweak::CueStyle& t) { l.cueStyle = t.value; },
          [&](const Tweak::CuePosition& t) { l.cuePosition = step_a(l.cuePosition, t.steps, 0.05, 0.1, 0.9); },
          [&](const Tweak::Clocks&) { l.showClocks = !l.showClocks; },
          [&](const Tweak::ProgressBar&) { l.showProgressBar = !l.showProgressBar; },
          [&](const Tweak::Countdown&) { countdown = !countdown; },
          [&](const Tweak::Speed& t) { speed = cp::clamp_speed(speed + t.steps * 0.25); },
          [&](const Tweak::EdgeBlur&) { l.edgeBlurEnabled = !l.edgeBlurEnabled; },
          [&](const Tweak::EdgeBlurHeight& t) {
            l.edgeBlurHeight = step_b(l.edgeBlurHeight, t.steps, kEdgeBlurHeightRange);
          },
          [&](const Tweak::Scanlines&) { l.scanlinesEnabled = !l.scanlinesEnabled; },
          [&](const Tweak::ScanlinesOpacity& t) {
            l.scanlinesOpacity = step_b(l.scanlinesOpacity, t.steps, kScanlinesOpacityRange);
          },
          [&](const Tweak::ScanlinesSpacing& t) {
            l.scanlinesSpacing = step_b(l.scanlinesSpacing, t.steps, kScanlinesSpacingRange);
          },
          [&](const Tweak::OverlayMode& t) { o.mode = t.value; },
          [&](const Tweak::OverlaySource& t) { o.set_source(t.value); },
          [&](const Tweak::OverlayLayout& t) { o.layout = t.value; },
          [&](const Tweak::ScriptSide& t) { o.scriptSide = t.value; },
          [&](const Tweak::BlendMode& t) { o.blendModeRaw = std::string(word_of(t.value)); },
          [&](const Tweak::BackgroundOpacity& t) { o.bgOpacity = step_b(o.bgOpacity, t.steps, cp::kBgOpacityRange); },
          [&](const Tweak::TextOpacity& t) { o.textOpacity = step_b(o.textOpacity, t.steps, cp::kTextOpacityRange); },
          [&](const Tweak::SplitPosition& t) {
            o.splitPosition = step_b(o.splitPosition, t.steps, cp::kSplitPositionRange);
          },
          [&](const Tweak::BlendWidth& t) { o.blendWidth = step_b(o.blendWidth, t.steps, cp::kBlendWidthRange); },
          [&](const Tweak::ScriptOpacity& t) {
            o.scriptOpacity = step_b(o.scriptOpacity, t.steps, cp::kScriptOpacityRange);
          },
          [&](const Tweak::VideoOpacity& t) {
            o.videoOpacity = step_b(o.videoOpacity, t.steps, cp::kVideoOpacityRange);
          },
          [&](const Tweak::VideoBrightness& t) {
            o.videoBrightness = step_b(o.videoBrightness, t.steps, cp::kVideoBrightnessRange);
          },
          [&](const Tweak::VideoContrast& t) {
            o.videoContrast = step_b(o.videoContrast, t.steps, cp::kVideoContrastRange);
          },
      },
      tweak.value);
  // The defaulted comparison covers every field, so a step against a limit, or setting the value
  // already held, returns false.
  return *this != before;
}

std::string margin_text(double margin) { return fmt::format("{}%", round_half_away<std::int64_t>(margin * 100)); }

// The product is rounded, not its factors: 33 × 1.5 is 49.5 and shows as "50 pt".
std::string font_size_text(const corvelin::prompter::PrompterLook& look) {
  return fmt::format("{} pt", round_half_away<std::int64_t>(look.fontSize * look.fontMultiplier));
}

}  // namespace corvelin::app::prompter

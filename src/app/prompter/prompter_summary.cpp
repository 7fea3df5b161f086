/*
 * Builds short display strings from the prompter's settings and from a running prompter's state,
 * keeping no state of its own. Callers pass a section title and get that section's line; the
 * output text comes from one function shared by the section line and the line over the preview, so
 * the two agree on where the script is shown. Numbers that reach integer formatting here are first
 * checked for being finite and bounded, since a stored or reported value may be anything.
 */
#include "app/prompter/prompter_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/prompter/prompter_look.h"

namespace corvelin::app::prompter {
// Named rather than anonymous: the library builds in unity batches, where short helper names could meet.
namespace summary_words {

using corvelin::prompter::CueStyle;
using corvelin::prompter::OverlayMode;
using corvelin::prompter::TextWidth;

// The match is on the size setting before the multiplier, so 44 reads "Large" whatever the
// multiplier is, while 30 with a multiplier of 1.5 falls through to "45 pt".
std::string size_label(const corvelin::prompter::PrompterLook& look) {
  // The four sizes the prompter tab offers by name; anything else is told in points.
  if (look.fontSize == 24) return "Small";
  if (look.fontSize == 32) return "Medium";
  if (look.fontSize == 44) return "Large";
  if (look.fontSize == 56) return "Huge";
  return font_size_text(look);
}

std::string_view width_name(TextWidth width) {
  switch (width) {
    case TextWidth::narrow: return "Narrow";
    case TextWidth::medium: return "Medium";
    case TextWidth::wide: return "Wide";
    case TextWidth::full: return "Full";
  }
  // Reached when the value is none of the enumerators, as a cast integer can be; without it the
  // function would end with no value, which is undefined.
  return "Wide";
}

std::string_view cue_name(CueStyle style) {
  switch (style) {
    case CueStyle::line: return "Line";
    case CueStyle::bracket: return "Bracket";
    case CueStyle::arrow: return "Arrow";
    case CueStyle::region: return "Region";
  }
  return "Line";
}

std::string_view behind_name(OverlayMode mode) {
  switch (mode) {
    case OverlayMode::off: return "Off";
    case OverlayMode::transparent: return "Transparent";
    case OverlayMode::capture: return "Capture";
  }
  return "Off";
}

// The settings are read as stored, so a position may be anything: what is not a number reads as 0.
std::int64_t whole_percent(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  // The clamp comes before the rounding because llround has no defined result for a value outside
  // its range, and a huge finite fraction can even become infinite when multiplied by 100. Halves
  // go away from zero: 0.625 gives 62.5, then 63.
  return static_cast<std::int64_t>(std::llround(std::clamp(fraction * 100, -1e12, 1e12)));
}

std::int64_t whole_pace(double wpm) {
  if (!std::isfinite(wpm) || wpm <= 0) return 0;
  // The cast drops the fraction, so 148.9 gives 148, and the upper bound keeps the value within
  // what the integer can hold.
  return static_cast<std::int64_t>(std::min(wpm, 1e12));
}

}  // namespace summary_words

std::string output_label(const PrompterSettings& settings, const std::vector<Screen>& screens) {
  if (!settings.output) return "Off";
  if (*settings.output == PlaceMode::floating) return "Floating";
  return external_label(screens, settings.pin);
}

// Titles are compared exactly, case included. The voice state is a parameter because it is not
// read from the settings here.
std::string section_summary(std::string_view title, const PrompterSettings& settings,
                            const std::vector<Screen>& screens, bool voice_on) {
  const corvelin::prompter::PrompterLook& look = settings.look;
  if (title == "Output") return output_label(settings, screens);
  if (title == "Text") {
    return fmt::format("{} \u00B7 {}{}", summary_words::size_label(look), summary_words::width_name(look.textWidth),
                       look.mirror ? " \u00B7 mirrored" : "");
  }
  if (title == "Guides") {
    if (!look.cueEnabled) return "No reading line";
    return fmt::format("{} at {}%", summary_words::cue_name(look.cueStyle),
                       summary_words::whole_percent(look.cuePosition));
  }
  if (title == "Effects") {
    if (look.edgeBlurEnabled && look.scanlinesEnabled) return "Edge blur \u00B7 scan lines";
    if (look.edgeBlurEnabled) return "Edge blur";
    if (look.scanlinesEnabled) return "Scan lines";
    return "None";
  }
  if (title == "Behind the script") return std::string(summary_words::behind_name(settings.overlay.mode));
  if (title == "Follow my voice") return voice_on ? "On" : "Off";
  return "";
}

bool section_open_by_default(std::string_view title) { return title == "Text" || title == "Output"; }

std::string output_summary(bool running, const PrompterSettings& settings, const std::vector<Screen>& screens) {
  // Lower case tells a prompter that is not running from a running one without an output, whose
  // line starts with output_label's "Off".
  if (!running) return "off";
  return fmt::format("{} \u00B7 {} \u00B7 {}", output_label(settings, screens), font_size_text(settings.look),
                     corvelin::prompter::speed_text(settings.speed));
}

std::string live_line(const corvelin::prompter::PrompterState& state) {
  return fmt::format("{} \u00B7 \u2212{} \u00B7 {} WPM \u00B7 {}", corvelin::prompter::duration_text(state.elapsed),
                     corvelin::prompter::duration_text(state.remaining), summary_words::whole_pace(state.wpm),
                     corvelin::prompter::progress_text(state.progress));
}

}  // namespace corvelin::app::prompter

// The meter's view of the last measurement, and the turning of the engine's loudness answer into one.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "api/errors/service_error.h"
#include "api/ops/loudness_ops.h"
#include "app/inspector/format.h"
#include "app/inspector/loudness_view.h"
#include "app/inspector/sound/sound_state.h"
#include "core/json/number_text.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"

namespace corvelin::app::inspector::sound {
namespace {

// Infinities and NaN become none here, so the code after it has one way of saying that there is no
// figure.
std::optional<double> finite(const std::optional<double>& v) { return v && std::isfinite(*v) ? v : std::nullopt; }

// Where a level sits on the meter: -60 LUFS empty, 0 LUFS full.
double on_meter(double lufs) { return std::clamp((lufs + 60.0) / 60.0, 0.0, 1.0); }

// One decimal with the typographic minus, as the LUFS format writes its figure.
std::string one_decimal(double v) {
  // The format does the rounding and the minus sign, and its unit is then cut off so that a peak
  // can carry its own: -3.26 is shown as "−3.3 LUFS" and comes back as "−3.3". This relies on the
  // format ending in exactly " LUFS".
  std::string text = Format{Format::Lufs{}}.show(v);
  return text.substr(0, text.size() - std::string_view(" LUFS").size());
}

// Used for the describe() line, where the minus is the plain ASCII one, unlike in the text the
// meter shows: -14.31 gives "-14.31", and an absent value gives "-".
std::string two_decimals(const std::optional<double>& v) {
  if (!v) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", *v);
  return buf;
}

std::string_view state_word(LoudnessState state) {
  switch (state) {
    case LoudnessState::stale: return "stale";
    case LoudnessState::stale_measuring: return "stale-measuring";
    case LoudnessState::measuring: return "measuring";
    case LoudnessState::fresh: return "fresh";
  }
  // Reached only by a value that none of the cases names.
  return "stale";
}

}  // namespace

// The order matters: an error has no result to look into, and a result may come without a curve.
// Once there is a curve, an absent, infinite or NaN loudness counts as below the gate, and the
// peak is kept if it is finite. Nothing is not among the outcomes here.
Measured Measured::from_result(const Result<LoudnessResult, ServiceError>& result) {
  if (!result) return Measured{Failed{result.error().message}};
  if (!result->curve) return Measured{Failed{"The engine didn't measure the mix."}};
  const std::optional<double> peak = finite(result->curve->true_peak);
  if (std::optional<double> integrated = finite(result->curve->integrated)) return Measured{Sound{*integrated, peak}};
  return Measured{BelowGate{peak}};
}

std::string Measured::debug() const {
  const auto optional = [](const std::optional<double>& v) {
    return v ? "Some(" + debug_double_text(*v) + ")" : std::string("None");
  };
  return std::visit(
      Overloaded{[&](const Sound& s) {
                   return "Sound { integrated: " + debug_double_text(s.integrated) +
                          ", true_peak: " + optional(s.true_peak) + " }";
                 },
                 [&](const BelowGate& b) { return "BelowGate { true_peak: " + optional(b.true_peak) + " }"; },
                 [](const Nothing&) { return std::string("Nothing"); },
                 [](const Failed& f) { return "Failed(" + debug_quoted(f.text) + ")"; }},
      value);
}

std::string LoudnessView::describe() const {
  return "loudness=" + std::string(state_word(state)) + " " + two_decimals(loudness) + " " + two_decimals(peak) + " [" +
         value + "]";
}

// Without a measurement the state is measuring, whatever the measuring flag says. Matching
// fingerprints count only once changed_at is set, because two fingerprints that were never taken
// could also be equal. A fresh reading stays fresh even while the flag is set.
LoudnessState LoudnessReading::state() const {
  if (!measured) return LoudnessState::measuring;
  if (changed_at && measured_fingerprint == wanted_fingerprint) return LoudnessState::fresh;
  return measuring ? LoudnessState::stale_measuring : LoudnessState::stale;
}

// Works in two passes: the measurement fills in the figures and a note, then the state may replace
// the note. A stale reading therefore keeps showing its last figures, dimmed, under a note that
// says they are out of date.
LoudnessView LoudnessReading::view(double target) const {
  LoudnessView out;
  out.state = state();
  out.value = "\u2014";
  // A target of -14 sits at (-14 + 60) / 60, about 0.767 of the meter.
  out.target = on_meter(target);
  out.dim = out.state != LoudnessState::fresh;

  // The peak is stored even when absent, but the text is set only for a real one, so the view
  // never shows a peak label without a figure.
  auto peak_text = [&](const std::optional<double>& peak) {
    out.peak = peak;
    if (peak) out.peak_text = "peak " + one_decimal(*peak) + " dBTP";
  };
  // With nothing measured yet the dash set above stays as the value, and there is no loudness,
  // fill or peak.
  if (measured)
    std::visit(Overloaded{[&](const Measured::Sound& s) {
                            out.loudness = s.integrated;
                            out.fill = on_meter(s.integrated);
                            out.value = Format{Format::Lufs{}}.show(s.integrated);
                            out.note = "The whole mix as it plays, before export's master.";
                            peak_text(s.true_peak);
                          },
                          [&](const Measured::BelowGate& b) {
                            out.value = "Near silent";
                            out.note = "Too quiet for the meter to read: under its \u221270 LUFS gate.";
                            peak_text(b.true_peak);
                          },
                          [&](const Measured::Nothing&) {
                            out.value = "No sound";
                            out.note = "Nothing on the timeline plays any sound.";
                          },
                          [&](const Measured::Failed& f) {
                            out.value = "Not measured";
                            out.note = "The mix couldn't be measured: " + f.text;
                          }},
               measured->value);

  // Has to come after the visit, since it overwrites the note written there. Only a fresh reading
  // keeps the note of its measurement, so a failure's message, for example, gives way once the
  // sound has changed.
  switch (out.state) {
    case LoudnessState::measuring: out.note = "Measuring the mix\u2026"; break;
    case LoudnessState::stale: out.note = "The sound has changed since this was measured."; break;
    case LoudnessState::stale_measuring: out.note = "The sound has changed. Measuring it again\u2026"; break;
    case LoudnessState::fresh: break;
  }
  return out;
}

}  // namespace corvelin::app::inspector::sound

/*
 * Checks the path of a loudness measurement from the engine's answer to what the meter shows, and
 * its debug text. Readings are built by holding(), which sets the fingerprints and the measuring
 * flag so that state() arrives at the wanted state by its own rules. The tables name their cases,
 * and the name is printed when a check fails.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "api/errors/service_error.h"
#include "api/ops/loudness_ops.h"
#include "app/inspector/loudness_view.h"
#include "app/inspector/sound/sound_state.h"

namespace corvelin::app::inspector::sound::loudness_reading_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A reading holding `m`, measured for the sound as it is (fresh) unless told otherwise.
LoudnessReading holding(std::optional<Measured> m, LoudnessState state = LoudnessState::fresh) {
  // The state is not stored but arises from the fields: 7 against 7 is fresh, 7 against 6 is
  // stale, and the flag turns stale into stale while measuring. Without a measurement the result
  // is measuring, whichever state was asked for.
  LoudnessReading r;
  r.measured = std::move(m);
  // Any instant will do, as state() only looks at whether one is set; without it no reading built
  // here could be fresh.
  r.changed_at = Instant{};
  r.wanted_fingerprint = 7;
  r.measured_fingerprint = state == LoudnessState::fresh ? 7 : 6;
  r.measuring = state == LoudnessState::stale_measuring;
  return r;
}

// A peak left out stays absent, which describe() prints as "-" and which leaves the peak text
// unset.
Measured sound(double lufs, std::optional<double> peak = std::nullopt) { return Measured{Measured::Sound{lufs, peak}}; }

// The describe text holds plain figures with two decimals and, in brackets, the value as the meter
// shows it, with one decimal and the typographic minus. The stale rows show that the old value
// stays while the note changes.
TEST(LoudnessReading, ViewOfEachMeasurementAndState) {
  const struct {
    const char* name;
    LoudnessReading reading;
    std::string describe;
    std::string note;
    std::optional<std::string> peak_text;
  } cases[] = {
      {"nothing measured yet", holding(std::nullopt), "loudness=measuring - - [\u2014]", "Measuring the mix\u2026",
       std::nullopt},
      {"sound", holding(sound(-14.31, -3.26)), "loudness=fresh -14.31 -3.26 [\u221214.3 LUFS]",
       "The whole mix as it plays, before export's master.", "peak \u22123.3 dBTP"},
      {"below the gate", holding(Measured{Measured::BelowGate{-40.0}}), "loudness=fresh - -40.00 [Near silent]",
       "Too quiet for the meter to read: under its \u221270 LUFS gate.", "peak \u221240.0 dBTP"},
      {"plays nothing", holding(Measured{Measured::Nothing{}}), "loudness=fresh - - [No sound]",
       "Nothing on the timeline plays any sound.", std::nullopt},
      {"failed", holding(Measured{Measured::Failed{"no backend"}}), "loudness=fresh - - [Not measured]",
       "The mix couldn't be measured: no backend", std::nullopt},
      {"stale", holding(sound(-20), LoudnessState::stale), "loudness=stale -20.00 - [\u221220.0 LUFS]",
       "The sound has changed since this was measured.", std::nullopt},
      {"stale while measuring again", holding(Measured{Measured::Nothing{}}, LoudnessState::stale_measuring),
       "loudness=stale-measuring - - [No sound]", "The sound has changed. Measuring it again\u2026", std::nullopt},
  };
  for (const auto& c : cases) {
    // The target does not appear in the describe text, the note or the peak text, so one value
    // serves for all the rows.
    const LoudnessView view = c.reading.view(-14);
    EXPECT_EQ(view.describe(), c.describe) << c.name;
    EXPECT_EQ(view.note, c.note) << c.name;
    EXPECT_EQ(view.peak_text, c.peak_text) << c.name;
    // Checked against the view's own state, so that dimming follows the state in each row without
    // a column of its own.
    EXPECT_EQ(view.dim, view.state != LoudnessState::fresh) << c.name;
  }
}

// The meter runs from -60 to 0, so -65 and 3 fall outside it and are held to the ends, while -2
// fills 58 / 60, about 0.967. The written value is not held: -65 still reads as −65.0 LUFS.
TEST(LoudnessReading, MeterScaleAndTarget) {
  const LoudnessView quiet = holding(sound(-65)).view(-14);
  EXPECT_EQ(quiet.value, "\u221265.0 LUFS");
  EXPECT_EQ(quiet.fill, 0.0);
  EXPECT_NEAR(quiet.target, 0.767, 5e-4);
  EXPECT_NEAR(*holding(sound(-2)).view(-14).fill, 0.967, 5e-4);
  EXPECT_EQ(holding(sound(3)).view(5).target, 1.0);
  EXPECT_EQ(holding(sound(3)).view(5).fill, 1.0);
  // A fingerprint never taken cannot be fresh, even when the numbers agree.
  LoudnessReading untaken = holding(sound(-20));
  // holding() made both fingerprints 7, so the missing instant is the one thing that keeps this
  // reading from being fresh.
  untaken.changed_at.reset();
  EXPECT_EQ(untaken.view(-14).state, LoudnessState::stale);
}

TEST(LoudnessReading, FromTheEngineAnswer) {
  // Builds an answer that does have a curve, so its cases get past the check for a missing one and
  // test how the two figures are sorted.
  auto answer = [](std::optional<double> integrated, std::optional<double> peak) {
    LoudnessResult result;
    result.curve = seams::MixLoudness{};
    result.curve->integrated = integrated;
    result.curve->true_peak = peak;
    return Result<LoudnessResult, ServiceError>(result);
  };
  // An infinite peak must be dropped while the loudness beside it is kept.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    Result<LoudnessResult, ServiceError> result;
    Measured expected;
  } cases[] = {
      {"error", unexpected(ServiceError::create(ServiceErrorCode::internalError, "render failed")),
       Measured{Measured::Failed{"render failed"}}},
      {"no mix", Result<LoudnessResult, ServiceError>(LoudnessResult{}),
       Measured{Measured::Failed{"The engine didn't measure the mix."}}},
      {"sound", answer(-16.5, -1.0), sound(-16.5, -1.0)},
      {"sound without a finite peak", answer(-16.5, inf), sound(-16.5)},
      {"under the gate", answer(std::nullopt, -50.0), Measured{Measured::BelowGate{-50.0}}},
      {"NaN loudness", answer(kNaN, kNaN), Measured{Measured::BelowGate{}}},
  };
  // In the NaN row both figures have to be gone from the result: NaN is unequal even to itself, so
  // one left in place could not match by value.
  for (const auto& c : cases) EXPECT_EQ(Measured::from_result(c.result), c.expected) << c.name;
}

// The diagnostic line after a measurement prints it in this form.
TEST(LoudnessReading, DebugForm) {
  // Whole numbers keep their ".0" and the minus is the ASCII one, unlike in the meter's text.
  EXPECT_EQ(sound(-14.0, -1.5).debug(), "Sound { integrated: -14.0, true_peak: Some(-1.5) }");
  EXPECT_EQ(sound(-16.25).debug(), "Sound { integrated: -16.25, true_peak: None }");
  EXPECT_EQ(Measured{Measured::BelowGate{-50.0}}.debug(), "BelowGate { true_peak: Some(-50.0) }");
  EXPECT_EQ(Measured{Measured::Nothing{}}.debug(), "Nothing");
  // Quotes inside a failure's text come out escaped, so the end of the message stays clear.
  EXPECT_EQ(Measured{Measured::Failed{"no \"mix\""}}.debug(), "Failed(\"no \\\"mix\\\"\")");
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::loudness_reading_test

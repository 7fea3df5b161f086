#pragma once
// The top bar's small save glyph: how it looks for the time since the last committed change. While a
// change is fresh it pulses (one 0.8 s period shared by every window, so two glyphs never beat apart),
// then morphs into the saved mark, shows it and fades it out; with reduced motion there is no pulse, only
// the mark fading out sooner. Nothing committed yet, or long enough ago: idle, and no glyph is drawn.

#include <chrono>
#include <optional>
#include <string_view>

namespace corvelin::app::save_indicator {

enum class Phase { saving, morph, saved, idle };

// "saving", "morph", "saved", "idle": the state dump's words.
std::string_view word(Phase phase);

struct Glyph {
  Phase phase = Phase::idle;
  float progress = 0;  // 0 to 1; meaningless when idle (0)
};

// `age`: the time since the last commit, none before the first. The pulse follows `motion::since_launch`.
Glyph phase(std::optional<std::chrono::nanoseconds> age, bool reduce_motion);
// The same at a given time on the launch clock.
Glyph phase(std::optional<std::chrono::nanoseconds> age, bool reduce_motion, std::chrono::nanoseconds since_launch);

}  // namespace corvelin::app::save_indicator

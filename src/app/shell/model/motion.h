#pragma once
// What every animated view shares: whether motion is reduced, the easing curves handed to the toolkit's
// animations, and one clock for pulses that must stay in step across views.
//
// The preference is decided once per process: CORVELIN_REDUCE_MOTION when it says yes or no, else the
// desktop's setting (GNOME's org.gnome.desktop.interface enable-animations, off meaning reduced), else
// false. A change of the desktop setting takes effect at the next start.
//
// Entrance animations of views (popovers, sheets, panels) run 180 ms with `ease_out_quad`, or 120 ms
// with `linear` when motion is reduced.

#include <chrono>
#include <optional>
#include <string_view>

namespace corvelin::app::motion {

inline constexpr std::chrono::milliseconds kEntrance{180};
inline constexpr std::chrono::milliseconds kReducedEntrance{120};

// Safe from any thread: the first call decides, later calls return the same answer.
bool reduce_motion();
// For test programs, whose tests share one process: the answer `reduce_motion` gives from now on, whatever the
// process decided; none goes back to the decision.
void set_reduce_motion(std::optional<bool> answer);

// The override's reading: "1", "on", "yes", "true" are true; "0", "no", "off", "false" false, after
// trimming white space and lower-casing ASCII letters; anything else (the empty text too) and none give none.
std::optional<bool> override_from(std::optional<std::string_view> value);

// The desktop's answer now: whether animations are switched off. False where the setting's schema is
// not installed.
bool desktop_reduces_motion();

// Easings: progress t from 0 to 1 to eased progress; each gives 0 at 0 and 1 at 1.
constexpr float linear(float t) { return t; }
constexpr float ease_out_quad(float t) { return 1 - (1 - t) * (1 - t); }
constexpr float ease_out_cubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
// Overshoots to about 1.053 near t = 0.636 and settles at 1.
constexpr float ease_out_back(float t) {
  const float u = t - 1;
  return 1 + 2.2f * u * u * u + 1.2f * u * u;
}

// The time since the clock's first use, which is its zero.
std::chrono::steady_clock::duration since_launch();

}  // namespace corvelin::app::motion

#pragma once
// The recording room's sentences about a take: the warnings gathered before one (the destination and its free
// space, a screen too large for the hardware encoder, a silent microphone, a screen that fell back), where an
// Error stops Record; the notices heard during one, worded from the take engine's events with the take time
// they came at; and the live preview's latency samples.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/session/choice.h"
#include "record/session/devices.h"
#include "record/session/preflight.h"
#include "record/sound/meter.h"
#include "record/take/inputs.h"
#include "record/take/take_events.h"

namespace corvelin::app::record {

// The weight of a warning or notice: an Error stops a take from starting (warnings) or has stopped it
// (notices); a Warning lets it go on.
enum class Level : std::uint8_t { error = 0, warning = 1 };

// The picture the encoder is asked to take, and whether the hardware encoder can: false only where a hardware
// encoder exists and this size passes what it takes.
struct EncoderFacts {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool hardware = true;
};

// The microphone's name and what its meter hears.
struct MeterFacts {
  std::string name;
  ::corvelin::record::sound::MicSignal signal;
};

struct Warnings {
  std::vector<std::pair<Level, std::string>> list;  // in the order gathered

  // `note`: the sentence of a screen pick that fell back to the main display.
  static Warnings gather(const std::optional<::corvelin::record::session::Preflight>& preflight,
                         const std::optional<EncoderFacts>& encoder, const std::optional<MeterFacts>& meter,
                         const std::optional<std::string>& note);
  // The first Error's text: the reason Record is refused.
  std::optional<std::string> first_error() const;

  friend bool operator==(const Warnings&, const Warnings&) = default;
};

// What recording the chosen screen through the desktop portal can't do, said before the take: that the
// program's own windows will be in a screen's picture, and that a pointer drawn into the picture gives no pointer
// effects. Nothing off the portal or without a screen.
std::vector<std::string> portal_warnings(const std::optional<::corvelin::record::session::PortalSharing>& portal,
                                         const ::corvelin::record::session::ScreenChoice& screen);

// The recording time `bytes` hold at the rate ("50 minutes", "1 hour", "2 hours 1 minute"); a rate of 0 or 1
// counts as 1.
std::string minutes_text(std::uint64_t bytes, std::uint64_t bytes_per_second);

// One thing a take told the person.
struct Notice {
  std::optional<double> at;  // seconds of take time; none for what is said when the take ends
  std::string text;
  Level level = Level::warning;

  // The text, after the take clock and two spaces when it has a time.
  std::string line() const;

  friend bool operator==(const Notice&, const Notice&) = default;
};

// The notices of the current take, and the inputs that stopped during it and have not come back.
struct Notices {
  std::vector<Notice> list;                                                       // oldest first
  std::vector<std::pair<::corvelin::record::Input, std::optional<double>>> gone;  // one pair per input at most

  // Adds the notices the event calls for, stamped `at` (take seconds now).
  void hear(const ::corvelin::record::TakeEvent& event, std::optional<double> at);

  friend bool operator==(const Notices&, const Notices&) = default;
};

// Trimmed, with a "." added unless it ends in ".", "!" or "?" (a blank text gives ".").
std::string sentence(std::string_view text);
// The first character upper-cased by its full mapping, the rest unchanged.
std::string capitalised(std::string_view text);

// Latency samples of one live preview: the newest 2000 and how many were ever noted.
struct Latency {
  static constexpr std::size_t kKept = 2000;

  std::deque<double> samples;  // seconds, oldest first
  std::uint64_t count = 0;

  void note(double seconds);
  // The median and the 95th percentile in seconds; none without a sample.
  std::optional<std::pair<double, double>> summary() const;
};

}  // namespace corvelin::app::record

#pragma once
// The sound mode's memory of an open project: the last measurement of the mix against a fingerprint of the
// sound it was taken from, the background check of the voice files, the pinned kit's voice and the panel's
// bookkeeping. The editor's poll drives it through the steps below; each is a plain change of the record,
// so when a measurement or a check may start is decided here, from the record and the instant alone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/inspector/loudness_view.h"
#include "app/inspector/sound/auphonic_ask.h"
#include "app/inspector/sound/kit_voice.h"
#include "app/inspector/sound/sound_check.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

using Instant = std::chrono::steady_clock::time_point;

// A new measurement waits until the sound has been still this long.
inline constexpr std::chrono::milliseconds kSettle{900};
// Checks repeat this often while something is under way, and this often otherwise.
inline constexpr std::chrono::milliseconds kBusyCheck{700};
inline constexpr std::chrono::milliseconds kIdleCheck{5000};

// The fingerprint of the snapshot's sound: its audio tracks, the programme fade, the length, the media
// that has sound and, with a check, what the background work has finished. Compared only within the
// running program, never stored.
std::uint64_t fingerprint(const Project& project, const std::optional<SoundCheck>& check);

// Whether some clip could make sound: an enabled, unmuted media clip with sound on an audible audio track
// (unmuted, and soloed when any unmuted track solos).
bool plays_something(const Project& project);

struct LoudnessReading {
  bool measuring = false;
  std::uint64_t running_fingerprint = 0;   // what the running measurement was started for
  std::uint64_t measured_fingerprint = 0;  // what `measured` describes
  std::optional<Measured> measured;
  std::uint64_t wanted_fingerprint = 0;  // the sound as it is now
  std::optional<Instant> changed_at;     // when `wanted_fingerprint` last changed; none before the first
  std::uint64_t measurements_started = 0;

  // How the measurement stands against the sound as it is now.
  LoudnessState state() const;
  // The meter for the project's loudness target (LUFS).
  LoudnessView view(double target) const;
};

// The project and its "nimbrello.kit" text that the kit voice was last worked out for.
struct KitMarker {
  std::string project;
  std::optional<std::string> kit;

  friend bool operator==(const KitMarker&, const KitMarker&) = default;
};

struct SoundState {
  LoudnessReading reading;

  std::optional<std::int64_t> last_snapshot;  // the revision the fingerprint was last taken for

  std::optional<KitVoice> kit_voice;
  std::optional<AuphonicAsk> ask;  // the question waiting for the person's answer
  std::optional<KitMarker> kit_marker;
  std::optional<Instant> checked_at;  // the last start of a check; cleared by every new snapshot
  std::optional<SoundCheck> check;
  bool check_running = false;

  std::uint64_t version = 0;             // raised by every change the sound panel shows
  std::set<std::string> selection_seen;  // the selection the sound panel was last read for

  // A snapshot seen by the poll: a new revision takes the fingerprint again and lets a check start at once.
  // A project that plays nothing is measured as Nothing on the spot.
  void saw_snapshot(const Project& project, std::int64_t revision, Instant now);

  // Whether a measurement may start now: the first check has landed, none runs, and the stored one is for
  // other sound that has been still for `kSettle` (or there is none yet).
  bool measurement_due(Instant now) const;
  // A measurement starts; the fingerprint it is for is `reading.running_fingerprint`.
  void start_measuring();
  // Its result landed (for the project still open).
  void measured(Measured result);

  // Whether a check may start now: none runs, and none ran yet since the last snapshot or its interval has
  // passed (`kBusyCheck` without a check or while it is busy, `kIdleCheck` otherwise).
  bool check_due(Instant now) const;
  void start_check(Instant now);
  // Stores a landed check and takes the fingerprint with it. True only when there was a check before and
  // what has finished (`SoundCheck::heard`) differs from it, so the playback is built again.
  bool take_check(const Project& project, SoundCheck next, Instant now);

  // Works the kit voice out again when the project or its "nimbrello.kit" text differs from what was seen:
  // a new text reads the kit pinned beside the project in `folder`; a new project with the same text only
  // asks again whether its voice tracks follow the kit.
  void follow_kit(const Project& project, const std::string& identity, const std::filesystem::path& folder);

  // The driver's one-line dump of the state.
  std::string describe() const;

 private:
  void take_fingerprint(const Project& project, Instant now);
};

}  // namespace corvelin::app::inspector::sound

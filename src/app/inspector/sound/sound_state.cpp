/*
 * Decides when the mix is measured and when the voice files are checked, by comparing fingerprints
 * of the sound. A new snapshot or a landed check passes through take_fingerprint, which notes the
 * sound now wanted and when it changed. start_measuring remembers the fingerprint it runs for, and
 * measured files the result under that one, so a result for older sound shows as stale. The caller
 * asks the matching due method before it starts either job. `version` rises with the changes, so a
 * reader can tell that the panel needs reading again.
 */
#include "app/inspector/sound/sound_state.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "api/kits/kit_pin.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kit_version.h"
#include "core/ids/random.h"
#include "core/json/writer.h"
#include "core/kit/kit.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::sound {
namespace {

// This byte can't occur in valid UTF-8, so it marks where a text ends: "ab" then "c" gives other
// bytes than "a" then "bc".
constexpr char kEnd = '\xFF';

void add_text(std::string& bytes, std::string_view text) {
  bytes.append(text);
  bytes.push_back(kEnd);
}

template <class T>
void add_raw(std::string& bytes, const T& value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

// A clip without audio properties counts as unmuted. A clip that isn't media, or whose media item
// is gone from the project, makes no sound.
bool audible_clip(const Project& project, const Clip& clip) {
  if (!clip.enabled || (clip.audio && clip.audio->muted)) return false;
  const MediaContent* media = clip.content.as_media();
  if (!media) return false;
  const MediaItem* item = project.media_item(media->mediaID);
  return item && item->hasAudio;
}

std::string_view word(bool flag) { return flag ? "true" : "false"; }

}  // namespace

std::uint64_t fingerprint(const Project& project, const std::optional<SoundCheck>& check) {
  std::string bytes = to_compact(JsonCodec<TrackList>::write(project.audioTracks));
  bytes.push_back(kEnd);
  if (project.look && project.look->fade)
    add_text(bytes, to_compact(JsonCodec<ProjectFade>::write(*project.look->fade)));
  add_raw(bytes, project.duration().seconds());
  for (const MediaItem& item : project.media) {
    if (!item.hasAudio) continue;
    add_text(bytes, item.id);
    add_text(bytes, item.path);
  }
  if (check) {
    const std::vector<std::string> heard = check->heard();
    // The count is written even when it is 0, so a check that has finished nothing still gives
    // another fingerprint than no check at all.
    add_raw(bytes, static_cast<std::uint64_t>(heard.size()));
    for (const std::string& entry : heard) add_text(bytes, entry);
  }
  return siphash(1, 3, 0, 0, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

bool plays_something(const Project& project) {
  bool any_solo = false;
  // Solos are gathered over all tracks first, because a later track's solo can silence an earlier
  // one.
  for (const Track& track : project.audioTracks) any_solo = any_solo || (track.solo && !track.muted);
  for (const Track& track : project.audioTracks) {
    if (track.muted || (any_solo && !track.solo)) continue;
    for (const Clip& clip : track.clips)
      if (audible_clip(project, clip)) return true;
  }
  return false;
}

void SoundState::take_fingerprint(const Project& project, Instant now) {
  const std::uint64_t next = fingerprint(project, check);
  // Unchanged sound keeps its old `changed_at`, so repeated snapshots don't put off the
  // measurement. The test of `changed_at` lets the first fingerprint through even if it equals the
  // initial 0.
  if (reading.changed_at && next == reading.wanted_fingerprint) return;
  reading.wanted_fingerprint = next;
  reading.changed_at = now;
  if (!plays_something(project)) {
    reading.measured = Measured{Measured::Nothing{}};
    // Filing the result under the new fingerprint makes the two match, so measurement_due asks for
    // no measurement of silence.
    reading.measured_fingerprint = next;
  }
  ++version;
}

void SoundState::saw_snapshot(const Project& project, std::int64_t revision, Instant now) {
  if (last_snapshot == revision) return;
  last_snapshot = revision;
  checked_at.reset();
  take_fingerprint(project, now);
}

bool SoundState::measurement_due(Instant now) const {
  if (!check || reading.measuring || !reading.changed_at) return false;
  if (!reading.measured) return true;
  if (reading.measured_fingerprint == reading.wanted_fingerprint) return false;
  // The wait counts from the last change: edits at 10.0 s and 10.5 s make a measurement due at
  // 11.4 s.
  return now - *reading.changed_at >= kSettle;
}

void SoundState::start_measuring() {
  reading.measuring = true;
  reading.running_fingerprint = reading.wanted_fingerprint;
  ++reading.measurements_started;
  ++version;
}

void SoundState::measured(Measured result) {
  reading.measuring = false;
  // Taken from the running fingerprint, not the wanted one. If the sound went from A to B
  // meanwhile, the result is filed under A, differs from the wanted B and a new measurement
  // follows.
  reading.measured_fingerprint = reading.running_fingerprint;
  reading.measured = std::move(result);
  ++version;
}

bool SoundState::check_due(Instant now) const {
  if (check_running) return false;
  if (!checked_at) return true;
  const auto interval = !check || check->busy() ? kBusyCheck : kIdleCheck;
  return now - *checked_at >= interval;
}

void SoundState::start_check(Instant now) {
  check_running = true;
  // The interval runs from the start of a check, not its end. A snapshot seen while it runs clears
  // this, so the next check is due as soon as this one lands.
  checked_at = now;
}

bool SoundState::take_check(const Project& project, SoundCheck next, Instant now) {
  check_running = false;
  const bool changed = !check || *check != next;
  std::optional<std::vector<std::string>> heard_before;
  if (check) heard_before = check->heard();
  check = std::move(next);
  if (changed) ++version;
  // Must follow the storing of `check`, which the fingerprint reads. What was heard before had to
  // be copied out earlier, since the move replaces it.
  take_fingerprint(project, now);
  return heard_before && *heard_before != check->heard();
}

void SoundState::follow_kit(const Project& project, const std::string& identity, const std::filesystem::path& folder) {
  const auto found = project.metadata.find("nimbrello.kit");
  KitMarker marker{identity, found == project.metadata.end() ? std::nullopt : std::optional(found->second)};
  if (kit_marker == marker) return;
  // Compared before the marker is replaced below. On the first call there is no marker, so the kit
  // is read even when the project has no kit text.
  const bool same_text = kit_marker && kit_marker->kit == marker.kit;
  kit_marker = std::move(marker);
  if (same_text) {
    if (kit_voice) kit_voice->follows_kit = kits::voice_from_kit(project, kit_voice->chain);
    ++version;
    return;
  }
  if (std::optional<std::pair<KitRef, KitVersion>> pinned = kits::pinned(project, folder)) {
    KitVoice voice;
    voice.title = pinned->first.title();
    voice.name = pinned->first.name;
    voice.chain = pinned->second.settings.voiceChain;
    voice.follows_kit = kits::voice_from_kit(project, voice.chain);
    kit_voice = std::move(voice);
  } else {
    kit_voice.reset();
  }
  ++version;
}

std::string SoundState::describe() const {
  std::size_t voices = 0, voices_ready = 0, dereverbs = 0, dereverbs_ready = 0, measured_count = 0;
  std::uint64_t unmeasured = 0;
  std::string dereverb_auto, auphonic;
  if (check) {
    voices = check->voices.size();
    dereverbs = check->dereverbs.size();
    for (const auto& entry : check->voices) voices_ready += entry.second.kind == VoiceStage::Kind::Ready;
    for (const auto& entry : check->dereverbs) dereverbs_ready += entry.second.kind == VoiceStage::Kind::Ready;
    for (const auto& [media, note] : check->dereverb_notes)
      dereverb_auto += (dereverb_auto.empty() ? "" : ",") + note.first + "=" + note.second;
    for (const auto& [media, job] : check->auphonic)
      auphonic += (auphonic.empty() ? "" : ",") + job.name + "=" + std::string(auphonic::word(job.preset)) + ":" +
                  job.state.word();
    measured_count = check->measured.size();
    unmeasured = check->unmeasured;
  }
  std::string out = "sound measures " + std::to_string(reading.measurements_started);
  out += " voices " + std::to_string(voices) + " voices-ready " + std::to_string(voices_ready);
  out += " dereverbs " + std::to_string(dereverbs) + " dereverbs-ready " + std::to_string(dereverbs_ready);
  out += " dereverb-auto [" + dereverb_auto + "]";
  out += " measured " + std::to_string(measured_count) + " unmeasured " + std::to_string(unmeasured);
  out += " kit " + (kit_voice ? "\"" + kit_voice->title + "\"" : std::string("none"));
  out += " from-kit " + std::string(word(kit_voice && kit_voice->follows_kit));
  out += " auphonic [" + auphonic + "] auphonic-allowed " + std::string(word(check && check->allowed));
  out += " auphonic-ask " + std::string(word(ask.has_value()));
  out += " denoise-model " + std::string(check && check->denoiser_missing ? "missing" : "-");
  return out;
}

}  // namespace corvelin::app::inspector::sound

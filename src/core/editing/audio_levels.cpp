/*
 * Decides which clips are speech, works out how loud they play and levels them to the project's
 * speech loudness. Levelling writes a target into the clip's audio properties; the gain itself is
 * derived from that target and a measurement whenever it is asked for, through one shared clamped
 * difference. The normalising edit goes track by track: it finds the speech clips, sets their
 * targets, then predicts each peak with the new target and adds effects where it passes the
 * ceiling. That order matters, because the peak depends on the target just written. What was done
 * or left alone is reported as warnings on the edit context.
 */
#include "core/editing/audio_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/editing/edit_operations.h"
#include "core/json/number_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

constexpr double kMaxLevellingGain = 30.0;

// A clip measured at -60 with a target of -20 would need 40 dB and gets 30, so it ends up at -30,
// short of the target. The callers rule out a measurement that isn't finite before they come here.
double levelling_gain(double target, double measured) {
  return std::clamp(target - measured, -kMaxLevellingGain, kMaxLevellingGain);
}

// Levels and ceilings in notes: "-20", "-23.5"; huge or non-finite values in the general number form.
std::string level_text(double x) {
  // This comes first because converting a NaN, an infinity or a value beyond the integer's range
  // to int64 is undefined in C++.
  if (!std::isfinite(x) || std::fabs(x) >= 1e9) return message_number_text(x);
  if (x == std::floor(x)) return fmt::format("{}", static_cast<std::int64_t>(x));
  return shortest_double_text(x);
}

// The sign is always written, so 4 becomes "+4.0" and -0.5 stays "-0.5". A negative zero passes
// the first test and would print as "+-0.0", hence the plain 0.0 put in its place.
std::string peak_text(double x) {
  if (x >= 0) return fmt::format("+{:.1f}", x == 0 ? 0.0 : x);
  return fmt::format("{:.1f}", x);
}

// Only the type is compared, so an effect the user added counts the same as one added by
// normalising, whatever its parameters.
bool has_effect(const AudioProperties& audio, std::string_view type) {
  return std::any_of(audio.effects.begin(), audio.effects.end(), [&](const Effect& e) { return e.type == type; });
}

// An entry with an empty list doesn't count as animation.
bool has_gain_keyframes(const Clip& clip) {
  auto it = clip.keyframes.find("audio.gainDB");
  return it != clip.keyframes.end() && !it->second.empty();
}

// Null when the clip plays no file. The pointer leads into the clip itself, so it mustn't outlive
// the clip or a change of its content.
const std::string* media_id_of(const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  return media ? &media->mediaID : nullptr;
}

}  // namespace

namespace audio_levels {

bool is_speech_track(const Track& track) {
  return track.kind == TrackKind::audio && track.rippleMode == RippleMode::cut &&
         !case_insensitive_eq(track.name, "System audio");
}

// The track is asked before the file's role: on a speech track any media clip counts, even one
// whose media item is unknown. Elsewhere the role decides, and an unknown item means the clip
// isn't speech.
bool is_speech(const Clip& clip, const Track& track, const Project& project) {
  if (track.kind != TrackKind::audio) return false;
  const std::string* media_id = media_id_of(clip);
  if (!media_id) return false;
  if (is_speech_track(track)) return true;
  const MediaItem* item = project.media_item(*media_id);
  return item && (item->role == MediaRole::camera || item->role == MediaRole::other);
}

// The pointers lead into `project`, so they hold only while it lives and its track and clip lists
// aren't changed.
std::vector<std::pair<const Track*, const Clip*>> speech_clips(const Project& project) {
  std::vector<std::pair<const Track*, const Clip*>> out;
  for (const Track& track : project.audioTracks)
    for (const Clip& clip : track.clips)
      if (is_speech(clip, track, project)) out.emplace_back(&track, &clip);
  return out;
}

std::optional<double> normalize_gain_db(double target, std::optional<double> measured) {
  if (!measured) return std::nullopt;
  // Without this check a loudness of minus infinity would be clamped to the full 30 dB of gain.
  // "Not measured" stays distinct from this case by returning none.
  if (!std::isfinite(*measured)) return 0.0;
  return levelling_gain(target, *measured);
}

// For a clip measured at -26 with a target of -20 and a gain of 2, the levelling adds 6 and the
// result is -18. Without a target only the clip's own gain is added.
std::optional<double> playback_loudness(const AudioProperties& audio, std::optional<double> measured) {
  if (!measured || !std::isfinite(*measured)) return std::nullopt;
  const double gain = audio.normalizeTo ? levelling_gain(*audio.normalizeTo, *measured) : 0.0;
  return *measured + gain + audio.gainDB;
}

// The same gain that moves the loudness moves the peak: loudness -26, peak -2 and target -20 give
// -2 + 6 = 4, before the clip's own gain.
std::optional<double> levelled_peak(const AudioProperties& audio, const MeasuredSound& sound) {
  if (!std::isfinite(sound.truePeakDBTP)) return std::nullopt;
  const double gain = audio.normalizeTo && std::isfinite(sound.integratedLUFS)
                          ? levelling_gain(*audio.normalizeTo, sound.integratedLUFS)
                          : 0.0;
  return sound.truePeakDBTP + gain + audio.gainDB;
}

// The exact comparison works because levelling copies the setting into the clip unchanged. A clip
// at the right target but with a gain of -3 doesn't count as levelled.
bool is_levelled(const Clip& clip, double level) {
  return clip.audio && clip.audio->normalizeTo && *clip.audio->normalizeTo == level && clip.audio->gainDB == 0;
}

// Levels of -20 for 10 s and -16 for 30 s total 40 s; the running sum is 10 after the first and 40
// after the second, which passes the half of 20, so the answer is -16. A median keeps one short,
// very loud or quiet clip from shifting the result as it would an average.
double speech_level(const Project& project) {
  struct Weighted {
    double level;
    double weight;
  };
  std::vector<Weighted> levels;
  for (const auto& [track, clip] : speech_clips(project)) {
    if (!clip->audio || !clip->audio->normalizeTo || clip->audio->muted) continue;
    levels.push_back({*clip->audio->normalizeTo + clip->audio->gainDB, clip->duration.seconds()});
  }
  double total = 0;
  for (const Weighted& w : levels) total += w.weight;
  // Written as a negation so that a NaN total also falls back to the setting, as does a total of
  // zero from clips without length.
  if (levels.empty() || !(total > 0)) return project.settings.speechLoudness;

  // A stable merge sort written out: levels that do not compare (NaN) count as equal, which the
  // standard sorts' ordering rules do not allow.
  std::vector<Weighted> scratch(levels.size());
  // Sorted runs double in length on each pass: 1, 2, 4 and so on.
  for (std::size_t width = 1; width < levels.size(); width *= 2) {
    for (std::size_t lo = 0; lo < levels.size(); lo += 2 * width) {
      // Both bounds are cut to the list's end, so a leftover run without a partner is copied
      // across as it is. With five levels, the fifth is alone at widths 1 and 2 and is merged at
      // width 4.
      const std::size_t mid = std::min(lo + width, levels.size());
      const std::size_t hi = std::min(lo + 2 * width, levels.size());
      // The right-hand run wins only when strictly smaller; equal levels, and any comparison with
      // a NaN, take the left one, which keeps the merge stable.
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = levels[b].level < levels[a].level ? levels[b++] : levels[a++];
      while (a < mid) scratch[out++] = levels[a++];
      while (b < hi) scratch[out++] = levels[b++];
    }
    // The merged pass becomes the input of the next, and the old list is reused as scratch space.
    levels.swap(scratch);
  }

  double running = 0;
  // Reaching exactly half is enough, so two levels of equal weight give the lower one.
  for (const Weighted& w : levels) {
    running += w.weight;
    if (running >= total / 2) return w.level;
  }
  return levels.back().level;
}

std::optional<AudioProperties> placed_audio(MediaRole role, const Track& track, const ProjectSettings& settings) {
  // The speech test comes before the music and effect roles, so a music file placed on a speech
  // track is treated as speech and, in raw mode, gets no settings.
  if (is_speech_track(track) || role == MediaRole::camera || role == MediaRole::other) {
    if (settings.loudness != LoudnessMode::levelled) return std::nullopt;
    AudioProperties audio;
    audio.normalizeTo = settings.speechLoudness;
    return audio;
  }
  if (role == MediaRole::music) {
    AudioProperties audio;
    audio.gainDB = -31;
    audio.fadeOut = Time{2 * Time::per_second};
    return audio;
  }
  if (role == MediaRole::sfx) {
    AudioProperties audio;
    audio.gainDB = -15;
    return audio;
  }
  return std::nullopt;
}

// The old mute states are overwritten rather than combined, and solo is cleared so that mute alone
// decides what is heard. An empty set silences every audio track.
Project soloing(const Project& project, const IdSet& track_ids) {
  Project copy = project;
  for (Track& track : copy.audioTracks) {
    track.muted = !track_ids.contains(track.id);
    track.solo = false;
  }
  return copy;
}

// The compressor comes before the limiter in the list, and identifiers are drawn in that order, so
// a seeded context gives repeatable results. For a level of -20 the threshold is -14.
std::vector<Effect> peak_holders(bool with_compressor, EditContext& context, double level, double ceiling) {
  std::vector<Effect> out;
  if (with_compressor) {
    Effect compressor;
    compressor.id = context.make_id("fx");
    compressor.type = "compressor";
    compressor.params = {{"threshold", ParamValue::number(level + 6)}, {"ratio", ParamValue::number(3)}};
    out.push_back(std::move(compressor));
  }
  Effect limiter;
  limiter.id = context.make_id("fx");
  limiter.type = "limiter";
  limiter.params = {{"ceiling", ParamValue::number(ceiling)}};
  out.push_back(std::move(limiter));
  return out;
}

}  // namespace audio_levels

namespace editing {

// A second run with the same input changes nothing: levelled clips are skipped, and a clip that
// got a limiter is passed over in the peak check.
EditResult normalize_speech(Project& project, const NormalizeSpeechArgs& args, EditContext& context) {
  const double level = project.settings.speechLoudness;
  const double ceiling = project.settings.truePeakCeiling;
  std::size_t speech_count = 0;
  std::size_t animated = 0;
  bool levelled_any = false;
  struct Held {
    std::string clip_id;
    double peak;
  };
  std::vector<Held> held;

  for (Track& track : project.audioTracks) {
    std::vector<std::size_t> speech;
    // Found out before the lock is looked at, so a locked track is mentioned only when it has
    // something left to level.
    bool unlevelled = false;
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
      const Clip& clip = track.clips[i];
      if (!audio_levels::is_speech(clip, track, project)) continue;
      speech.push_back(i);
      if (has_gain_keyframes(clip)) ++animated;
      if (!audio_levels::is_levelled(clip, level)) unlevelled = true;
    }
    // Clips on locked tracks count too; otherwise a project whose only speech is locked would be
    // told it has none.
    speech_count += speech.size();
    if (track.locked) {
      if (unlevelled) context.warn(fmt::format("Locked track \"{}\" was left as it was.", track.name));
      continue;
    }

    for (std::size_t i : speech) {
      Clip& clip = track.clips[i];
      if (audio_levels::is_levelled(clip, level)) continue;
      // Settings are created only where there are none, so existing effects and fades stay.
      if (!clip.audio) clip.audio = AudioProperties{};
      clip.audio->normalizeTo = level;
      clip.audio->gainDB = 0;
      levelled_any = true;
    }

    // A muted track has been levelled by now but isn't checked for peaks. Without measurements no
    // peak can be predicted, so no track is checked.
    if (track.muted || !args.measured) continue;
    for (std::size_t i : speech) {
      Clip& clip = track.clips[i];
      // Every index in `speech` belongs to a media clip, so the id is there, and the loop above
      // has made sure that each of them has audio settings.
      auto measured = args.measured->find(*media_id_of(clip));
      if (measured == args.measured->end() || clip.audio->muted) continue;
      const std::optional<double> peak = audio_levels::levelled_peak(*clip.audio, measured->second);
      if (!peak || !(*peak > ceiling)) continue;
      if (has_effect(*clip.audio, "limiter")) continue;
      // Read before the loop below appends to the same list. A clip with its own compressor gets
      // only the limiter.
      const bool compressed = has_effect(*clip.audio, "compressor");
      for (Effect& e : audio_levels::peak_holders(!compressed, context, level, ceiling))
        clip.audio->effects.push_back(std::move(e));
      held.push_back({clip.id, *peak});
    }
  }

  if (speech_count == 0) {
    context.warn("There are no speech clips to normalise: camera or voice sound, or clips on a take track like Mic.");
    return {};
  }
  if (!levelled_any && held.empty())
    context.warn(fmt::format("Every speech clip is already at {} LUFS with no gain.", level_text(level)));
  if (!held.empty()) {
    // The peaks kept are those predicted without the new effects, and the note gives the highest
    // of them.
    double highest = held.front().peak;
    std::vector<std::string> ids;
    for (const Held& h : held) {
      highest = std::max(highest, h.peak);
      ids.push_back(h.clip_id);
    }
    const std::string peaks =
        held.size() == 1 ? fmt::format("1 speech clip would peak at {} dBTP", peak_text(highest))
                         : fmt::format("{} speech clips would peak at up to {} dBTP", held.size(), peak_text(highest));
    const char* holders = held.size() == 1 ? "it has a compressor and a limiter holding its peaks"
                                           : "they have a compressor and a limiter holding their peaks";
    context.warn(
        fmt::format("Levelled to {} LUFS, {}, over the {} dBTP ceiling, so {} under {} dBFS ({}). They're in "
                    "each clip's audio effects: remove them to hear it as it was.",
                    level_text(level), peaks, level_text(ceiling), holders, level_text(ceiling), fmt::join(ids, ", ")));
  }
  if (animated > 0) {
    const std::string who =
        animated == 1 ? std::string("1 speech clip keeps its") : fmt::format("{} speech clips keep their", animated);
    context.warn(fmt::format("{} gain animation, which plays on top of the level.", who));
  }
  return {};
}

// Only clips at exactly the old level follow; one set to another target keeps it, and a clip's own
// gain isn't touched. A locked track gives one note however many of its clips stay behind.
void move_normalized_clips(Project& project, EditContext& context, double old_level, double new_level) {
  for (Track& track : project.audioTracks) {
    bool kept = false;
    for (Clip& clip : track.clips) {
      if (!clip.audio || !clip.audio->normalizeTo || *clip.audio->normalizeTo != old_level) continue;
      if (track.locked)
        kept = true;
      else
        clip.audio->normalizeTo = new_level;
    }
    if (kept)
      context.warn(fmt::format("Locked track \"{}\" keeps its clips at {} LUFS.", track.name, level_text(old_level)));
  }
}

}  // namespace editing

}  // namespace corvelin

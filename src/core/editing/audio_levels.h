#pragma once
// Speech and how loud it plays. Which sound counts as speech, what levelling does to a clip (its
// "normalizeTo" target against its measured loudness, within 30 dB either way, plus its own gain), the
// project's speech level, the sound settings a newly placed clip starts with, and the peak holders that
// keep levelled speech under the true-peak ceiling. The sound mix, the render plan and the sound panel
// ask these rules rather than repeating them; normalizeSpeech (edit_operations.h) and the settings command
// change the project by them.

#include <optional>
#include <utility>
#include <vector>

#include "core/editing/edit_context.h"
#include "core/model/audio_properties.h"
#include "core/model/clip.h"
#include "core/model/loudness.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/track.h"
#include "core/params/effect.h"

namespace corvelin {

namespace audio_levels {

// An audio track that carries the take's speech: ripple mode cut, and not named "System audio"
// (ignoring case).
bool is_speech_track(const Track& track);
// A media clip on an audio track that lies on a speech track or plays a camera or "other" (voice) file.
bool is_speech(const Clip& clip, const Track& track, const Project& project);
// Every speech clip with its track: audio tracks in order, clips in list order.
std::vector<std::pair<const Track*, const Clip*>> speech_clips(const Project& project);

// The levelling gain towards `target` for a measured integrated loudness: none without a measurement,
// 0 for one that is not finite, else target - measured within -30 to +30 dB.
std::optional<double> normalize_gain_db(double target, std::optional<double> measured);
// How loud the clip plays: none without a finite measurement, else measured + levelling gain (when the
// clip is levelled) + its own gain.
std::optional<double> playback_loudness(const AudioProperties& audio, std::optional<double> measured);
// The clip's true peak once levelled: none unless the measured peak is finite; a loudness that is not
// finite drops the levelling gain.
std::optional<double> levelled_peak(const AudioProperties& audio, const MeasuredSound& sound);
// Whether the clip is levelled to exactly `level` with no gain of its own.
bool is_levelled(const Clip& clip, double level);
// The duration-weighted median of the levels (target plus gain) of the levelled, unmuted speech clips;
// the project's speechLoudness when there are none.
double speech_level(const Project& project);

// The sound settings a clip of that role newly placed on `track` starts with: speech is levelled to the
// speech loudness (in levelled mode; raw mode leaves it alone), music sits at -31 dB with a 2 s fade
// out, sound effects at -15 dB; anything else gets none.
std::optional<AudioProperties> placed_audio(MediaRole role, const Track& track, const ProjectSettings& settings);

// A copy in which exactly the audio tracks in `track_ids` are heard: those unmuted, every other audio
// track muted, none solo. Video tracks are untouched.
Project soloing(const Project& project, const IdSet& track_ids);

// The effects that hold a levelled clip's peaks: with `with_compressor`, a compressor 6 dB above the
// level at 3:1, then always a limiter at the ceiling; new "fx" identifiers from the context (not
// counted as created).
std::vector<Effect> peak_holders(bool with_compressor, EditContext& context, double level, double ceiling);

}  // namespace audio_levels

namespace editing {

// The speech loudness moved from `old_level` to `new_level`: every clip of an audio track levelled to
// exactly the old level is levelled to the new one; locked tracks keep theirs, with a note.
void move_normalized_clips(Project& project, EditContext& context, double old_level, double new_level);

}  // namespace editing

}  // namespace corvelin

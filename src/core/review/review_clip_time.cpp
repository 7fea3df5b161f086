/*
 * Converts between a clip's source time and its place on the timeline, using its speed.
 */
#include "core/review/review_clip_time.h"

#include "core/model/clip.h"

namespace corvelin::review_time {

Time source_length(const Clip& clip) {
  if (clip.freezeFrame) return Time{};
  // A 3 s clip at speed 2 plays 6 s of source.
  return Time::from_seconds(clip.duration.seconds() * clip.speed);
}

Time source_end(const Clip& clip) { return clip.sourceStart + source_length(clip); }

Time timeline_position(const Clip& clip, Time x) {
  if (clip.freezeFrame || !(clip.speed > 0)) return clip.start;
  // The reverse direction: at speed 2, material 4 s after sourceStart appears 2 s after the clip's
  // start.
  return clip.start + Time::from_seconds((x - clip.sourceStart).seconds() * (1.0 / clip.speed));
}

Time fade_in(const Clip& clip) { return clip.audio ? clip.audio->fadeIn : Time{}; }

Time fade_out(const Clip& clip) { return clip.audio ? clip.audio->fadeOut : Time{}; }

}  // namespace corvelin::review_time

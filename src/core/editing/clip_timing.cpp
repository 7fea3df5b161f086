/*
 * Derives clip and frame lengths; scaling is done in floating-point seconds, then
 * Time::from_seconds turns the product back into a Time.
 */
#include "core/editing/clip_timing.h"

namespace corvelin::editing {

Time source_span(const Clip& clip) { return Time::from_seconds(clip.duration.seconds() * clip.speed); }

Time frame_length(const Project& project) { return project.settings.frameRate.frame_duration(); }

Time half_frame_tolerance(const Project& project) { return Time::from_seconds(frame_length(project).seconds() * 0.5); }

}  // namespace corvelin::editing

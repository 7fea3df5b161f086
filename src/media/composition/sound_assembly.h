#pragma once
// How the composition's sound is laid out: each sound segment becomes a gapless run of track edits (pieces of a
// file, silences and speed changes) on its lane.

#include <string>
#include <vector>

#include "core/time/time.h"
#include "media/plan/planned_segment.h"
#include "media/sound/mix/composition_track.h"

namespace corvelin::render::sound_assembly {

// Appends the segment's edits to its lane and moves the lane's cursor to the segment's end. `audio_start` and
// `audio_duration` say where the file's sound lies. Before the segment the lane is filled with silence; where the
// segment reads before or past the file's sound it holds the file's first or last `hold_length` (at most) when
// `hold_edges` is set, else it is silent. A freeze frame holds one piece at its source start for its whole length.
// A segment that lasts nothing adds nothing.
void insert(const PlannedSegment& segment, std::vector<av::audio::mix::TrackEdit>& edits, const std::string& path,
            Time audio_start, Time audio_duration, Time& cursor, bool hold_edges, Time hold_length);

}  // namespace corvelin::render::sound_assembly

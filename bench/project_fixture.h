#pragma once
// A generated project of a realistic size for benchmarks: the nine stock tracks holding 2,000 media
// clips (a few keyframes and effects each), their media items, and a production of 20 takes, each
// with a minute of prompter samples, readings and a word alignment. Deterministic: the same call
// gives an equal project, identifiers included.

#include "core/model/project.h"

namespace corvelin::bench {

Project generated_project(int clips = 2000, int takes = 20);

// The generated project with two takes and `clips` clips, plus a Zoom track of one region per ten
// seconds, so edits see ten tracks. Made once per size and kept for the program's life.
const Project& project_with_zoom_track(int clips);

// A copy owning every one of its tracks, as every copy did before copies shared their tracks: for a
// benchmark that times an edit on a working copy made outside the timing, so the edit's figure does not
// take in the copying of the tracks it touches.
Project unshared_copy(const Project& project);

}  // namespace corvelin::bench

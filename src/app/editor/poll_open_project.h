#pragma once
// The poll's steps that need an open project (steps 21 to 35: changes landed from outside, the timeline's
// message, graphics and flashes, the viewer's streams, watched ranges, the twin, review, the agent, lanes,
// transcripts, the Before hold, sound checks, the Export sheet's reads and the export queue), and what the
// application-wide steps hand to the open project when a download installs.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "app/background/model/matte_state.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::playback {
class Transport;
}

namespace corvelin::app::editor {

class Editor;
struct OpenProject;

struct OpenProjectPoll {
  bool changes_landed = false;  // step 21 took at least one change landed from outside
  bool asked_redraw = false;    // one of steps 22 to 29 asked for a redraw
};

// `proposals`: how many agent generation proposals this poll took (step 6).
OpenProjectPoll poll_open_project(Editor& editor, ui::Context<Editor>& cx, std::size_t proposals);

// How long the image context must have drawn nothing before a paused viewer lets go of its streams.
inline constexpr std::chrono::seconds kStreamsIdle{5};
// A paused viewer holding streams lets them go once the image context has been idle (`idle`: none while no
// context was made) for `kStreamsIdle`; with CORVELIN_MEMORY_LOG set it says so. Whether it let them go.
bool release_paused_streams(playback::Transport& transport, std::optional<std::chrono::nanoseconds> idle);
// While the viewer plays at normal speed, the stretch it played since the last look (where its sound is at
// host time `host_now`, in seconds) is watched; what grows the watched ranges marks the agent edits there
// watched, so the review counts come down.
void follow_watching(OpenProject& open, double host_now);
// The Before hold ends when the editor left Sound mode (one "Before let go" line), and the viewer's sound
// plays before its voice chain exactly while a hold is on. Whether the hold ended.
bool follow_before_hold(Editor& editor);

// The speech model is installed: the transcripts still missing are asked for, and checked at once.
void speech_model_installed(OpenProject& project);
// The matting model is installed: the mattes of the takes that have a matte state are asked for again.
void matte_model_installed(OpenProject& project, const std::map<std::string, background::MatteState>& mattes);

}  // namespace corvelin::app::editor

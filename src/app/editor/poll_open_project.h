#pragma once
// The poll's steps that need an open project (steps 21 to 35: changes landed from outside, the timeline's
// message, the viewer, review, the agent, lanes, transcripts, sound checks and export), and what the
// application-wide steps hand to the open project when a download installs. Only the steps whose panels
// are part of the application do anything yet.

#include <cstddef>
#include <map>
#include <string>

#include "app/background/model/matte_state.h"

namespace corvelin::ui {
template <class T>
class Context;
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

// The speech model is installed: the transcripts still missing are asked for, and checked at once.
void speech_model_installed(OpenProject& project);
// The matting model is installed: the mattes of the takes that have a matte state are asked for again.
void matte_model_installed(OpenProject& project, const std::map<std::string, background::MatteState>& mattes);

}  // namespace corvelin::app::editor

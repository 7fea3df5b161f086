#pragma once
// The poll's steps for the take, the teleprompter and voice follow (steps 9 to 17 of the poll), run in order on
// every poll whether or not a project is open: the take's events and its end, the teleprompter link's events,
// the prompter's window kept out of recordings, the helper's and the take's script and chapter, the voice
// model's download and voice follow itself, and the redraw they ask for.
//
// The steps keep their own state in the prompter's record and the take's redraw instant, and reach everything
// else (the take, the prompter's room, the voice engine, the live capture and the work they start) through
// `TakeAndPrompter`: the editor's own calls the modules that own them; tests hand in doubles.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/throttle.h"
#include "app/prompter/prompter_ui.h"
#include "format/script/script.h"
#include "record/running/recorder.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;
struct Redraw;

class TakeAndPrompter {
 public:
  virtual ~TakeAndPrompter() = default;

  // The state the steps keep.
  virtual prompter::PrompterUi& prompter() = 0;
  virtual Throttle& take_redraw() = 0;
  virtual Instant now() = 0;

  // The take being recorded and the room around it.
  virtual bool recording() = 0;
  virtual std::vector<corvelin::record::TakeEvent> take_events() = 0;
  virtual std::optional<double> take_elapsed() = 0;
  virtual std::optional<corvelin::record::TakeEnd> take_try_end() = 0;
  virtual bool take_paused() = 0;
  virtual void take_chapter(std::int64_t chapter) = 0;
  virtual void take_prompter(const corvelin::record::PrompterReading& reading) = 0;
  virtual void take_script(std::optional<format::Script> script) = 0;
  // The chosen library script, when it has content.
  virtual std::optional<format::Script> chosen_script() = 0;
  virtual void record_hear(std::vector<corvelin::record::TakeEvent> events, std::optional<double> elapsed) = 0;
  virtual std::size_t room_notices() = 0;
  // Drops the recorder, sets the room stopping and starts the task that brings the take in.
  virtual void take_ended(corvelin::record::TakeEnd end) = 0;
  virtual bool rolling() = 0;
  virtual bool recording_room_shown() = 0;
  virtual bool on_top() = 0;  // the application's windows stay visible to screen capture (--on-top)

  // The teleprompter helper.
  virtual bool helper_running() = 0;
  virtual std::vector<corvelin::prompter::LinkEvent> prompter_events() = 0;
  virtual void prompter_stop() = 0;
  virtual void prompter_send(const corvelin::prompter::ToPrompter& message) = 0;
  virtual void prompter_set_script(const std::optional<prompter::PrompterScript>& script) = 0;
  virtual std::optional<corvelin::prompter::LinkSender> prompter_sender() = 0;
  virtual std::optional<prompter::PrompterScript> prompter_script() = 0;
  // The prompter settings into the application settings, and those saved.
  virtual void save_prompter_settings() = 0;

  // The live capture, and the prompter's video and window in it.
  virtual bool has_live_capture() = 0;
  virtual void live_sync() = 0;
  virtual void video_tap() = 0;
  virtual void keep_out_nothing() = 0;
  // Starts the keep-out request for the helper's window with the live capture, the helper's process and the
  // room's screen choice.
  virtual void start_keep_out(std::uint32_t window, bool has_window, bool hide_own_windows) = 0;

  // Voice follow.
  virtual void start_model_check() = 0;
  virtual bool room_mic_open() = 0;
  virtual bool voice_running() = 0;
  // Starts an engine on the speech models and keeps it, dropping any old one.
  virtual void voice_start(const corvelin::voice::VoiceSyncTuning& tuning,
                           std::optional<prompter::PrompterScript> script, std::optional<std::int64_t> word) = 0;
  virtual void voice_set_link(std::optional<corvelin::prompter::LinkSender> link) = 0;
  virtual void voice_command(prompter::VoiceCommand command) = 0;
  // Puts the running engine's tap on the room's microphone.
  virtual void voice_connect_tap() = 0;
  virtual void voice_stop() = 0;
  virtual corvelin::prompter::VoiceSyncState voice_state() = 0;
  virtual double voice_confidence() = 0;  // the running engine's
  virtual double wall_seconds() = 0;      // since 1970
  // Seconds since the made-up reading microphone began to play; none before.
  virtual std::optional<double> reading_seconds() = 0;
};

// Steps 9 to 17, in order.
void poll_take_and_prompter(TakeAndPrompter& steps, Redraw& redraw);
// The same over the editor's own take, prompter and voice follow.
void poll_take_and_prompter(Editor& editor, ui::Context<Editor>& cx, Redraw& redraw);

}  // namespace corvelin::app::editor

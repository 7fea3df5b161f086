/*
 * Runs the part of the editor's poll that deals with a running take, the link to the prompter's
 * helper and voice follow. The steps are written against the TakeAndPrompter interface, and an
 * adapter near the end binds that interface to the editor's own state. Order matters, because
 * later steps read what earlier ones left: an ended take has left the rolling phase before the
 * step that follows the prompter, and a finished download marks the model unknown just before
 * voice follow looks at it. Steps ask for a redraw either directly or through a second flag that
 * is folded in at the end.
 */
#include "app/editor/poll_recording.h"

#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/prompter/video_behind.h"
#include "core/files/suite_names.h"
#include "core/log/log.h"
#include "core/numeric/saturating.h"
#include "record/prompter/link_event_text.h"
#include "record/sound/made_up.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

using corvelin::prompter::LinkEvent;
using corvelin::prompter::ToPrompter;
using namespace std::chrono_literals;

// The period handed to the take's throttle, so a take with nothing new to report doesn't ask for a
// redraw on each poll.
constexpr std::chrono::milliseconds kTakeRedrawPeriod{250};

const char* finished_name(transcript::model_download::Finished finished) {
  switch (finished) {
    case transcript::model_download::Finished::Installed: return "Installed";
    case transcript::model_download::Finished::Cancelled: return "Cancelled";
    case transcript::model_download::Finished::Failed: return "Failed";
  }
  // Reached just for a value outside the enumerators; the switch has no default, so a compiler can
  // warn when an enumerator is added.
  return "Failed";
}

// 9. The take's events and its end. The events drained before the end are heard, then those that came with
// it; an ended take is dropped at once and brought in by its task.
void poll_take(TakeAndPrompter& s, Redraw& redraw) {
  if (!s.recording()) return;
  // Both values are read before the events are heard, so the comparison below shows what hearing
  // them changed.
  const std::size_t notices = s.room_notices();
  const bool rolling = s.rolling();
  s.record_hear(s.take_events(), s.take_elapsed());
  // Hearing events runs editor code that can drop the recorder, and the calls below go through
  // that pointer.
  if (!s.recording()) return;
  if (s.room_notices() != notices || s.rolling() != rolling) redraw.ask();
  std::optional<corvelin::record::TakeEnd> end = s.take_try_end();
  if (!end) {
    if (s.take_redraw().take(s.now(), kTakeRedrawPeriod)) redraw.ask();
    return;
  }
  // Events may have arrived between the first drain and the end. They have to be taken now,
  // because take_ended drops the recorder they are read from.
  s.record_hear(s.take_events(), s.take_elapsed());
  s.take_ended(std::move(*end));
}

// 10. The link's events, in order. False when the helper closed for good: the rest of the batch and the
// steps after this one are left for the next poll's state.
bool poll_prompter_link(TakeAndPrompter& s, Redraw& redraw, Redraw& later) {
  prompter::PrompterUi& ui = s.prompter();
  for (const LinkEvent& event : s.prompter_events()) {
    // A State event doesn't cause a redraw by itself. The other kinds do, Moved and Closed
    // included, though for Closed the caller returns before it looks at this flag.
    if (!std::holds_alternative<LinkEvent::State>(event.value)) later.ask();
    if (std::holds_alternative<LinkEvent::State>(event.value)) continue;
    // The floating window's new frame is saved at once and kept out of the log.
    if (const auto* moved = std::get_if<LinkEvent::Moved>(&event.value)) {
      ui.settings.floating_frame = moved->frame;
      s.save_prompter_settings();
      continue;
    }
    if (std::holds_alternative<LinkEvent::Closed>(event.value)) {
      s.prompter_stop();
      s.keep_out_nothing();
      log::diagnostic("the prompter is off");
      s.live_sync();
      // Asked directly, not through `later`: returning false makes the caller leave early and drop
      // whatever `later` had gathered.
      redraw.ask();
      return false;
    }
    if (std::holds_alternative<LinkEvent::Up>(event.value)) {
      // A new helper learns voice follow's state at once, and its first position is no move by hand.
      ui.voice.sent.reset();
      // With the position unknown, poll_voice_follow just records the next revision it sees.
      // Otherwise a new helper's revision would differ from the old one's and be sent to the
      // engine as a Manual move.
      ui.voice.position_known = false;
    }
    log::diagnostic(fmt::format("prompter: {}", corvelin::prompter::debug_text(event)));
  }
  return true;
}

// 11. A helper that ended by itself keeps nothing out; the video behind the script follows the feeds.
void poll_prompter_gone(TakeAndPrompter& s, bool was_running) {
  // `was_running` was read before the link's events were drained, so this fires on the poll that
  // sees the helper go, not on later ones. A Closed event never gets here, as its own branch has
  // already kept out nothing.
  if (was_running && !s.helper_running()) s.keep_out_nothing();
  s.video_tap();
}

// 12. The window the helper announced is kept out of the room's screen recording before it shows, or shown at
// once when it can't be kept out; while a request runs it waits for the next poll.
void poll_keep_out(TakeAndPrompter& s, Redraw& redraw) {
  prompter::PrompterUi& ui = s.prompter();
  // Taking the request out of the room means one announcement is handled once; it is put back
  // below if another request is still running.
  const std::optional<std::int64_t> window = std::exchange(ui.room.pending_keep_out, std::nullopt);
  if (!window) return;
  if (ui.keep_out_busy) {
    ui.room.pending_keep_out = window;
    return;
  }
  // The id is passed on as 32 bits, so one outside that range takes the show-at-once path. Without
  // the check 4294967296 would be cut to 0, which start_keep_out is told means no window.
  if (!s.has_live_capture() || *window < 0 || *window > std::numeric_limits<std::uint32_t>::max()) {
    s.prompter_send(ToPrompter{ToPrompter::Show{}});
    redraw.ask();
    return;
  }
  // Set before the request starts, so a window announced in the meantime is put back by the branch
  // above and doesn't start a second request.
  ui.keep_out_busy = true;
  // What counts is whether the variable has a value, not what the value says. An editor launched
  // to stay on top doesn't hide its own windows either.
  const bool hide_own = !environment_value("CORVELIN_RECORD_OWN_WINDOWS").has_value() && !s.on_top();
  s.start_keep_out(static_cast<std::uint32_t>(*window), *window != 0, hide_own);
}

// 13. The helper shows the prompter's script (the room sends it only when it changed).
void poll_helper_script(TakeAndPrompter& s) {
  if (s.helper_running()) s.prompter_set_script(s.prompter_script());
}

// 14. While rolling, the take follows the prompter's chapter and hears what it reads, and records with the
// chosen script whenever the prompter's script changed.
void poll_take_follows(TakeAndPrompter& s, Redraw& later) {
  if (!s.rolling()) return;
  prompter::PrompterUi& ui = s.prompter();
  const std::optional<corvelin::prompter::PrompterState>& state = ui.room.state;
  const bool running = s.helper_running();
  const bool recording = s.recording();
  // `recording` is tested before take_elapsed, which reads through the recorder and needs one. A
  // take without an elapsed time yet follows no chapter; the chapter is compared again on the next
  // poll.
  if (state && state->chapter && running && recording && s.take_elapsed() && state->chapter != ui.take_chapter) {
    const std::int64_t chapter = *state->chapter;
    ui.take_chapter = chapter;
    s.take_chapter(chapter);
    log::diagnostic(fmt::format("the take follows the prompter to chapter {}", chapter));
    later.ask();
    // During a pause the take still changes chapter, but the chapter and progress noted as its
    // start stay as they were.
    if (!s.take_paused()) {
      ui.take_start_chapter = chapter;
      ui.take_start_progress = state->progress;
    }
  }
  if (!recording) return;
  // Without a running helper or a state, the default reading is handed over, so the take isn't
  // left with the last values from a prompter that has gone.
  corvelin::record::PrompterReading reading;
  if (running && state) reading = {state->progress, state->wpm, state->is_playing};
  s.take_prompter(reading);
  std::optional<prompter::PrompterScript> script = s.prompter_script();
  // The prompter's script is what is compared and remembered, while the take is given the chosen
  // script. Remembering it keeps the next poll from sending the same script again.
  if (script != ui.take_script) {
    s.take_script(s.chosen_script());
    ui.take_script = std::move(script);
  }
}

// 15. The voice model's download: how it ended, and the model checked again.
void poll_voice_model(TakeAndPrompter& s, Redraw& later) {
  prompter::VoiceUi& voice = s.prompter().voice;
  if (const auto finished = voice.model_prompt.poll()) {
    log::diagnostic(fmt::format("voice follow: the model's download {}", finished_name(*finished)));
    // Set however the download ended, cancelled and failed included. If voice follow is on, the
    // next step of this same poll can then start a new check.
    voice.model = prompter::VoiceModel::unknown;
    later.ask();
  }
}

// Gives the first thing that stands in the way, or none when voice follow can run. With the helper
// off and no script chosen, just the helper is mentioned; the script's hint comes once the helper
// runs. poll_voice_follow also uses the result as a condition for starting and stopping the
// engine.
std::optional<std::string> voice_hint(TakeAndPrompter& s, bool running, bool has_script) {
  if (!running) return "Turn the prompter on: Voice Follow moves it.";
  if (!has_script) return "Choose a script: Voice Follow follows its words.";
  if (!s.room_mic_open()) return "Choose a mic in the room (Microphone): Voice Follow listens to the room's mic.";
  return std::nullopt;
}

// The trace line without its time stamp: the helper's word, progress and position revision, and how long the
// made-up reading has played.
std::string trace_tail(const corvelin::prompter::PrompterState& state, std::optional<double> reading) {
  // A missing word or reading is written as -1, so a line has the same fields whether or not they
  // are known.
  return fmt::format("prompter word={} progress={:.5f} revision={} reading={}", state.word.value_or(-1), state.progress,
                     state.position_revision, reading.value_or(-1.0));
}

// 16. Voice follow: the model checked when unknown, the hint, the engine started or stopped, kept on the
// prompter's script and restarted where the person moved the prompter, the trace, and the prompter told of
// voice follow's state when it changed.
void poll_voice_follow(TakeAndPrompter& s, Redraw& later) {
  prompter::PrompterUi& ui = s.prompter();
  prompter::VoiceUi& voice = ui.voice;
  if (!voice.on) return;
  using Downloading = transcript::model_download::ModelPrompt::Downloading;
  // No check starts while one is running or while the model is downloading; the end of a download
  // sets the model to unknown, which brings the check back here.
  if (voice.model == prompter::VoiceModel::unknown && !voice.checking_model &&
      !std::holds_alternative<Downloading>(voice.model_prompt.stage)) {
    voice.checking_model = true;
    s.start_model_check();
  }

  const std::optional<prompter::PrompterScript> script = s.prompter_script();
  const bool running = s.helper_running();
  const std::optional<corvelin::prompter::PrompterState>& state = ui.room.state;
  std::optional<std::string> hint = voice_hint(s, running, script.has_value());
  if (hint != voice.hint) {
    voice.hint = std::move(hint);
    later.ask();
  }
  // The engine gets a sender just while the helper runs. It is set again on each poll, so a helper
  // that stopped or was replaced doesn't leave the engine with an old one.
  const auto link = [&] { return running ? s.prompter_sender() : std::nullopt; };

  const bool ready = voice.model == prompter::VoiceModel::installed;
  if (ready && !voice.hint && !s.voice_running()) {
    const std::optional<std::int64_t> word = state ? state->word : std::nullopt;
    s.voice_start(voice.config, script, word);
    s.voice_set_link(link());
    // The script and position the engine starts from are recorded here because the block for a
    // running engine follows in this same poll. Without them it would send the script a second
    // time, or take the current position for a move by hand.
    voice.engine_script = script;
    voice.position_known = state.has_value();
    voice.position_revision = state ? state->position_revision : 0;
    voice.tap_set = true;
    log::diagnostic(
        fmt::format("voice follow listening (word {})", word ? fmt::format("Some({})", *word) : std::string("None")));
    // Comes after voice_start, since the tap is taken from the engine that call creates.
    s.voice_connect_tap();
    later.ask();
  } else if ((!ready || voice.hint) && s.voice_running()) {
    // Also reached when a hint appears while the engine listens, for example when the mic is
    // closed. The engine starts again on a later poll, once the hint is gone and the model is
    // installed.
    s.voice_stop();
    s.prompter_send(ToPrompter{ToPrompter::VoiceTarget{}});
    later.ask();
  }

  if (s.voice_running()) {
    s.voice_set_link(link());
    if (!voice.engine_script || *voice.engine_script != script) {
      voice.engine_script = script;
      s.voice_command({prompter::VoiceCommand::Script{script, state ? state->word : std::nullopt}});
    }
    if (state) {
      // Example: revision 7 was recorded and the state now says 8 at word 42, so the engine is
      // sent Manual with 42; on the next poll 8 equals 8 and nothing is sent. A change without a
      // word sends nothing but is still recorded below.
      if (voice.position_known && state->position_revision != voice.position_revision && state->word) {
        s.voice_command({prompter::VoiceCommand::Manual{*state->word}});
        log::diagnostic(fmt::format("voice follow starts again at word {} (the prompter was moved)", *state->word));
      }
      voice.position_known = true;
      voice.position_revision = state->position_revision;
    }
    if (state) {
      if (const auto path = environment_value("CORVELIN_VOICE_TRACE")) {
        std::string tail = trace_tail(*state, s.reading_seconds());
        // Compared without the wall time, which would make each poll's line look new. While a
        // made-up reading plays, its running seconds are part of the tail and change it anyway.
        if (tail != voice.trace_tail) {
          const double wall = std::max(s.wall_seconds(), 0.0);
          prompter::append_trace_line(std::string(*path).c_str(), fmt::format("{:.3f} {}", wall, tail));
          voice.trace_tail = std::move(tail);
        }
      }
    }
  }

  const corvelin::prompter::VoiceSyncState shown = s.voice_state();
  // The confidence is read from the engine, so it may be asked for just while one exists.
  const double confidence = s.voice_running() ? s.voice_confidence() : 0;
  if (!running) return;
  // Confidence is compared in whole percent so that small wavering sends nothing: 0.842 and 0.844
  // both give 84, while 0.846 gives 85 and is sent. The message itself carries the unrounded
  // value.
  const prompter::VoiceSent now{shown, round_half_away<std::int64_t>(confidence * 100), voice.highlight};
  if (voice.sent == now) return;
  s.prompter_send(ToPrompter{ToPrompter::Voice{true, shown, confidence, voice.highlight}});
  voice.sent = now;
  later.ask();
}

// The editor's own take, prompter and voice follow.
class EditorTakeAndPrompter final : public TakeAndPrompter {
 public:
  // Keeps references to the editor and its context, so it must not outlive the poll call that made
  // it.
  EditorTakeAndPrompter(Editor& e, ui::Context<Editor>& cx) : e_(e), cx_(cx) {}

  prompter::PrompterUi& prompter() override { return e_.prompter; }
  Throttle& take_redraw() override { return e_.take_redraw; }
  Instant now() override { return cx_.app().dispatcher().now(); }

  // The recorder pointer alone decides this. The take_ calls below that read or command the
  // recorder dereference it unchecked, so callers test recording() first.
  bool recording() override { return e_.record.recorder != nullptr; }
  std::vector<corvelin::record::TakeEvent> take_events() override { return e_.record.recorder->events(); }
  std::optional<double> take_elapsed() override { return e_.record.recorder->elapsed(); }
  std::optional<corvelin::record::TakeEnd> take_try_end() override { return e_.record.recorder->try_end(); }
  bool take_paused() override { return e_.record.recorder->state().paused; }
  void take_chapter(std::int64_t chapter) override { e_.record.recorder->chapter(chapter); }
  void take_prompter(const corvelin::record::PrompterReading& reading) override {
    e_.record.recorder->prompter(reading);
  }
  void take_script(std::optional<format::Script> script) override { e_.record.recorder->script(std::move(script)); }
  std::optional<format::Script> chosen_script() override { return e_.scripts.chosen_script(); }
  void record_hear(std::vector<corvelin::record::TakeEvent> events, std::optional<double> elapsed) override {
    e_.record_hear(std::move(events), elapsed);
  }
  std::size_t room_notices() override { return e_.record.notices.list.size(); }
  void take_ended(corvelin::record::TakeEnd end) override {
    // With the recorder dropped and the phase at stopping, both recording() and rolling() are
    // false for the rest of this poll, so poll_take_follows leaves the ended take alone.
    e_.record.recorder.reset();
    e_.record.phase = record::Phase::stopping;
    e_.record_tick(std::move(end), cx_);
  }
  bool rolling() override { return e_.record.phase == record::Phase::rolling; }
  bool recording_room_shown() override { return e_.room == Room::recording; }
  bool on_top() override { return e_.launch.on_top; }

  bool helper_running() override { return e_.prompter.room.running(); }
  std::vector<LinkEvent> prompter_events() override { return e_.prompter.room.poll(); }
  void prompter_stop() override { e_.prompter.room.stop(); }
  void prompter_send(const ToPrompter& message) override { e_.prompter.room.send(message); }
  void prompter_set_script(const std::optional<prompter::PrompterScript>& script) override {
    e_.prompter.room.set_script(script);
  }
  std::optional<corvelin::prompter::LinkSender> prompter_sender() override { return e_.prompter.room.sender(); }
  std::optional<prompter::PrompterScript> prompter_script() override { return e_.prompter_script(); }
  void save_prompter_settings() override {
    // The prompter's settings are copied into the editor's first, because those are what
    // save_settings writes.
    e_.prompter.settings.save_into(e_.settings);
    e_.save_settings();
  }

  bool has_live_capture() override { return e_.live != nullptr; }
  void live_sync() override { e_.record_live_sync(cx_); }
  void video_tap() override { e_.prompter_video_tap(); }
  void keep_out_nothing() override { e_.prompter_keep_out_nothing(cx_); }
  void start_keep_out(std::uint32_t window, bool has_window, bool hide_own_windows) override {
    e_.prompter_keep_out(
        prompter::KeepOut{e_.live, window, has_window, e_.prompter.room.helper_pid, e_.record.choice, hide_own_windows},
        cx_);
  }

  void start_model_check() override {
    e_.prompter_voice_tick(e_.settings.speechModelChecked.value_or(std::vector<ModelCheck>{}), cx_);
  }
  bool room_mic_open() override { return e_.room_mic_open(); }
  // The engine exists exactly while this is true; the link, command, tap and confidence calls
  // below dereference it without a check.
  bool voice_running() override { return e_.prompter.voice.engine.has_value(); }
  void voice_start(const corvelin::voice::VoiceSyncTuning& tuning, std::optional<prompter::PrompterScript> script,
                   std::optional<std::int64_t> word) override {
    e_.prompter.voice.engine = prompter::VoiceEngine::start(prompter::models_folder(), tuning, std::move(script), word);
  }
  void voice_set_link(std::optional<corvelin::prompter::LinkSender> link) override {
    e_.prompter.voice.engine->set_link(std::move(link));
  }
  void voice_command(prompter::VoiceCommand command) override { e_.prompter.voice.engine->command(std::move(command)); }
  void voice_connect_tap() override { e_.prompter_voice_set_tap(e_.live, e_.prompter.voice.engine->tap(), cx_); }
  void voice_stop() override { e_.prompter_voice_stop(cx_); }
  corvelin::prompter::VoiceSyncState voice_state() override { return e_.prompter.voice.state(); }
  double voice_confidence() override { return e_.prompter.voice.engine->status().confidence; }
  double wall_seconds() override {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  std::optional<double> reading_seconds() override {
    // None when no made-up reading has started, which the trace writes as -1.
    const auto started = corvelin::record::sound::reading_started();
    if (!started) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::system_clock::now() - *started).count();
  }

 private:
  Editor& e_;
  ui::Context<Editor>& cx_;
};

}  // namespace

void poll_take_and_prompter(TakeAndPrompter& s, Redraw& redraw) {
  poll_take(s, redraw);  // 9
  // Must be read before the link's events are drained, since that can stop the helper and step 11
  // needs to see the change.
  const bool was_running = s.helper_running();
  // Collects the wishes of steps 10 and 14 to 16, so they end in a single request below.
  Redraw later;
  if (!poll_prompter_link(s, redraw, later)) return;  // 10
  poll_prompter_gone(s, was_running);                 // 11
  poll_keep_out(s, redraw);                           // 12
  poll_helper_script(s);                              // 13
  poll_take_follows(s, later);                        // 14
  poll_voice_model(s, later);                         // 15
  poll_voice_follow(s, later);                        // 16
  // 17. The room's prompter preview moves on every poll.
  if (later.asked || (s.recording_room_shown() && s.helper_running())) redraw.ask();
}

// Binds the steps to the real editor for one poll; the adapter holds no state of its own, so
// making it anew each time loses nothing.
void poll_take_and_prompter(Editor& editor, ui::Context<Editor>& cx, Redraw& redraw) {
  EditorTakeAndPrompter steps(editor, cx);
  poll_take_and_prompter(steps, redraw);
}

}  // namespace corvelin::app::editor

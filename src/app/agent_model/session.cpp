/*
 * Runs the agent's chat for one project: it keeps the conversation, starts the agent's run when a
 * message needs one and stores the chat on disk. The owner calls poll() repeatedly; it takes in
 * readiness answers and the run's events, lets the conversation turn events into effects and
 * carries those out. A turn is bracketed by turn_mark_, the activity revision at its start, and
 * close_turn, which files the steps made since as a checkpoint that restore() can undo. The
 * activity log is shared and read under its mutex.
 */
#include "app/agent_model/session.h"

#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/host/engine_host.h"
#include "app/library/settings.h"
#include "app/shell/model/product_name.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/log/log.h"

namespace corvelin::app::agent {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kTarget = "corvelin_app::agent";

constexpr std::string_view kNotReady = "It isn't ready yet.";
constexpr std::string_view kClosedAtOnce = "It closed as soon as it started.";
constexpr std::string_view kAlreadyUndone = "That turn's changes are already undone. Redo brings them back.";
constexpr std::string_view kStepsGone =
    "Can't restore this turn: its steps aren't in the undo history any more, because the project was closed or "
    "reloaded since, or because they were undone and something new was made. Nothing changed.";

// The chat as stored, or none: a missing file silently, a damaged one (unreadable, too large, no JSON, no chat)
// after it was moved aside so that the next save can't overwrite it unseen.
std::optional<Conversation> read_store(const fs::path& store, std::string_view agent) {
  std::error_code failed;
  // The status of the link itself is asked for, so a link to nothing counts as present and is
  // moved aside. A status that can't be read counts as missing.
  if (!fs::exists(fs::symlink_status(store, failed))) return std::nullopt;
  std::optional<Conversation> read;
  // Any of the three steps can fail and leaves read empty, so they share the one path below that
  // sets the file aside.
  if (auto bytes = read_file_within(store, AgentSession::kLargestStore)) {
    if (auto document = parse_bytes(*bytes)) {
      if (auto conversation = Conversation::from_store(*document, agent)) read = std::move(*conversation);
    }
  }
  if (read) return read;
  fs::path aside = store;
  aside += ".unreadable";
  fs::rename(store, aside, failed);
  if (failed) {
    log::warn(kTarget, fmt::format("The agent's chat couldn't be read, nor kept aside: {}", failed.message()));
  } else {
    log::warn(kTarget, fmt::format("The agent's chat couldn't be read; it was kept as {}",
                                   utf8::lossy(aside.filename().string())));
  }
  return std::nullopt;
}

// The ending for a count: "1 step", but "0 steps" and "3 steps".
std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

SessionSurroundings SessionSurroundings::now() {
  SessionSurroundings surroundings;
  surroundings.configured = Configured::now();
  // A value that isn't valid UTF-8 is treated as if the variable were not set.
  if (const char* value = std::getenv("CORVELIN_AGENT_MODEL"); value && utf8::is_valid(value))
    surroundings.model_variable = std::string(value);
  return surroundings;
}

AgentSession::AgentSession(const fs::path& project, const fs::path& state_folder, std::shared_ptr<Driver> driver,
                           std::optional<std::string> cli, std::shared_ptr<SharedActivity> activity,
                           SessionSurroundings surroundings)
    : project_(project),
      folder_(state_folder / "agent"),
      cli_(std::move(cli)),
      driver_(std::move(driver)),
      activity_(std::move(activity)),
      clock_(std::move(surroundings.clock)) {
  // The driver parameter was moved from in the list above, so the name has to come from the
  // member.
  const std::string agent(driver_->name());
  if (auto stored = read_store(folder_ / kStore, agent))
    conversation_ = std::move(*stored);
  else
    conversation_ = Conversation(agent);
  // Project path and mode are set after the chat is read, so today's folder and settings apply to
  // a stored chat as well as a new one. A permission setting other than "auto", or none, means
  // ask.
  conversation_.project = project_folder::path_string(project_);
  conversation_.mode = surroundings.configured.agentPermissions == std::optional<std::string>("auto")
                           ? permissions::Mode::automatic
                           : permissions::Mode::ask;
  model_ = agent_model_from(surroundings.model_variable, surroundings.configured.agentModel);
}

AgentSession::~AgentSession() = default;

// This number serves as a mark in time: kept in turn_mark_ when a turn starts, it tells close_turn
// which steps came after.
std::uint64_t AgentSession::activity_revision() const {
  std::lock_guard lock(activity_->mutex);
  return static_cast<std::uint64_t>(activity_->log.revision());
}

std::uint64_t AgentSession::revision() const { return activity_revision(); }

// The answer holds for the moment of the call; the log is shared and may move on once the lock is
// released.
Standing AgentSession::standing(const std::vector<TurnStep>& steps) const {
  std::lock_guard lock(activity_->mutex);
  return activity_->log.standing(steps);
}

std::string AgentSession::describe() const {
  std::size_t undo = 0;
  std::size_t redo = 0;
  {
    // Both counts are read under one lock so that they belong to the same state of the log.
    std::lock_guard lock(activity_->mutex);
    undo = activity_->log.done().size();
    redo = activity_->log.undone().size();
  }
  return fmt::format("{} {} running {} activity {}/{} {}", driver_->name(), readiness_word(readiness_),
                     run_ ? "true" : "false", undo, redo, conversation_.describe());
}

// Hands the text over once; a second call gives none until another message comes back unsent.
std::optional<std::string> AgentSession::take_composer_text() { return std::exchange(composer_text_, std::nullopt); }

void AgentSession::check() {
  // One check at a time. A call made while one is running starts nothing, and the answer already
  // on its way serves both.
  if (pending_check_) return;
  // Noted at the start, so the five seconds in poll() run from here and not from the answer.
  last_check_ = clock_();
  auto [sender, receiver] = make_channel<Readiness>();
  pending_check_.emplace(std::move(receiver));
  try {
    // The thread holds its own share of the driver and nothing of the session, so the session may
    // be destroyed while the check still runs. For the same reason the result of the send doesn't
    // matter: there may be nobody left to receive it.
    std::thread([driver = driver_, sender = std::move(sender)] { (void)sender.send(driver->check()); }).detach();
  } catch (const std::system_error& refused) {
    // No thread: no check is pending, and the next signed-out poll or a click tries again.
    pending_check_.reset();
    log::warn(kTarget, fmt::format("{}'s readiness couldn't be checked: {}", driver_->name(), refused.what()));
  }
}

// Returns true when something to show may have changed: a different readiness, a new note or at
// least one event from the run. Readiness comes first, so a sign-out closes the run before its
// events are fetched.
bool AgentSession::poll() {
  bool changed = false;
  if (pending_check_) {
    if (std::optional<Readiness> arrived = pending_check_->try_receive()) {
      pending_check_.reset();
      // The comparison has to come before the next line moves the new value in.
      changed = !(*arrived == readiness_);
      readiness_ = std::move(*arrived);
      // Set when the conversation asked for a sign-in check. One answer uses it up, whatever it
      // says. If that answer is still "signed in", the check contradicts what the run met, and the
      // driver's own words about it go into the chat.
      const bool asked = std::exchange(recheck_sign_in_, false);
      if (asked && std::holds_alternative<Readiness::SignedIn>(readiness_.value)) {
        conversation_.entries.push_back(Entry{Entry::Note{std::string(driver_->sign_in_refused()), true}});
        // The note is new whether or not the readiness changed.
        changed = true;
        save();
      }
      if (std::holds_alternative<Readiness::NotSignedIn>(readiness_.value)) run_ended();
    } else if (pending_check_->finished()) {
      // The check thread ended without an answer (it could not be started): another may start.
      pending_check_.reset();
    }
  }

  // While signed out, the check repeats by itself, at once if there was none yet and then at least
  // 5 s after the last one began. This is how a sign-in made elsewhere is noticed.
  if (!pending_check_ && std::holds_alternative<Readiness::NotSignedIn>(readiness_.value) &&
      (!last_check_ || clock_() - *last_check_ >= 5s))
    check();

  if (!run_) return changed;
  // The events are taken out as a list of their own, so an effect below may close or replace run_
  // while the rest are still being handled.
  std::vector<DriverEvent> events = run_->poll();
  if (events.empty()) return changed;
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  // A system clock set before 1970 gives 0 instead of a negative time.
  const double now = wall.count() > 0 ? std::chrono::duration<double>(wall).count() : 0.0;
  bool to_save = false;
  for (const DriverEvent& event : events) {
    const bool ends =
        std::holds_alternative<TurnEnd>(event.value) || std::holds_alternative<DriverEvent::Exited>(event.value);
    if (ends || std::holds_alternative<DriverEvent::Started>(event.value)) to_save = true;
    bool closed = false;
    if (ends && conversation_.phase != Phase::Idle) {
      // Must come before apply(), which may begin the next turn: the checkpoint has to be made
      // while turn_mark_ still belongs to the turn that ends.
      close_turn();
      closed = true;
    }
    std::vector<Effect> effects = conversation_.apply(event, now);
    // The conversation is working again right after a turn was closed, so another turn has begun
    // and its steps count from here.
    if (closed && conversation_.phase == Phase::Working) turn_mark_ = activity_revision();
    for (Effect& effect : effects) {
      std::visit(
          [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Answer>) {
              // An earlier effect in the same list may have closed the run, and then there is
              // nobody to answer.
              if (run_) run_->answer(value.id, std::move(value.answer));
            } else if constexpr (std::is_same_v<T, Effect::Send>) {
              deliver(value.text);
            } else if constexpr (std::is_same_v<T, Effect::Unsent>) {
              composer_text_ = std::move(value.text);
            } else if constexpr (std::is_same_v<T, Effect::CheckSignIn>) {
              recheck_sign_in_ = true;
              check();
            } else if constexpr (std::is_same_v<T, Effect::CloseRun>) {
              run_ended();
            } else if constexpr (std::is_same_v<T, Effect::Restart>) {
              // With the old run closed, deliver() finds none and starts a new one for the text.
              run_ended();
              deliver(value.text);
            }
          },
          effect.value);
    }
  }
  // One write for the whole batch, and only if it held a start, a turn's end or an exit. Other
  // events reach the disk with the next save.
  if (to_save) save();
  return true;
}

void AgentSession::send(std::string_view text) {
  // While a card waits for an answer, typed text goes to that card and doesn't become a message of
  // its own.
  if (conversation_.waiting_card()) {
    answer(conversation_.type_answer(text));
    return;
  }
  std::optional<std::string> now = conversation_.say(text);
  // None means there is nothing to send now.
  if (!now) return;
  // The mark is taken before delivery so that the agent's first step already lies after it. Saving
  // before delivery keeps the message on disk even when the run can't start.
  turn_mark_ = activity_revision();
  save();
  deliver(*now);
}

void AgentSession::answer(std::optional<Answer> given) {
  // An answer without a run is dropped, since the run that asked is gone.
  if (given && run_) run_->answer(given->id, std::move(given->answer));
}

// Needs a sign-in, for the program to start, and the command line. A failure has been reported
// through failed_to_start by the time this returns false, so the caller must not report it again.
bool AgentSession::start_run() {
  const auto* signed_in = std::get_if<Readiness::SignedIn>(&readiness_.value);
  if (!signed_in) {
    failed_to_start(std::string(kNotReady));
    return false;
  }
  if (!cli_) {
    failed_to_start(
        fmt::format("This build of {} doesn't have its command line, which serves the project's tools.", kProductName));
    return false;
  }
  StartOptions options{signed_in->program,
                       project_folder::path_string(project_),
                       project_folder::path_string(folder_),
                       *cli_,
                       conversation_.session,
                       model_};
  auto started = driver_->start(options, prompts_);
  if (!started) {
    failed_to_start(started.error());
    return false;
  }
  run_ = std::move(*started);
  return true;
}

void AgentSession::deliver(const std::string& text) {
  // A run that died since the last message refuses the text, is closed, and the second pass starts
  // a fresh one. If that refuses too, the loop ends and the failure is shown. When no run can be
  // started, the return leaves without a second message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!run_ && !start_run()) return;
    if (run_->send(text)) return;
    // The first failure is not shown: a run that died meanwhile is replaced once.
    run_ended();
  }
  failed_to_start(std::string(kClosedAtOnce));
}

void AgentSession::failed_to_start(const std::string& reason) {
  // A failed start is told to the conversation as an exit, so it settles its state as for a run
  // that ended. Only the unsent text is acted on; other effects are dropped, so a failed start
  // can't set off another.
  for (Effect& effect : conversation_.apply(DriverEvent{DriverEvent::Exited{std::nullopt, reason}}, 0)) {
    if (auto* unsent = std::get_if<Effect::Unsent>(&effect.value)) composer_text_ = std::move(unsent->text);
  }
  log::warn(kTarget, fmt::format("{} couldn't start: {}", driver_->name(), reason));
}

void AgentSession::stop() {
  if (std::optional<Effect> effect = conversation_.stop()) {
    // Text that hadn't gone out yet returns to the composer.
    if (auto* unsent = std::get_if<Effect::Unsent>(&effect->value)) composer_text_ = std::move(unsent->text);
  }
  if (conversation_.phase != Phase::Stopping) return;
  if (run_) {
    run_->stop_turn();
  } else {
    // Without a run no event will come to end the turn, so the conversation would stay in
    // Stopping; it is made idle directly.
    conversation_.phase = Phase::Idle;
    conversation_.wait.reset();
  }
}

void AgentSession::choose(std::size_t option) {
  std::optional<Answer> chosen = conversation_.choose(option);
  if (!chosen) return;
  // The choice may settle other waiting cards too. Their answers are collected here but sent after
  // the chosen one.
  std::vector<Answer> settled = conversation_.settle_waiting();
  answer(std::move(chosen));
  for (Answer& more : settled) answer(std::move(more));
}

void AgentSession::set_permissions(bool automatic) {
  conversation_.mode = automatic ? permissions::Mode::automatic : permissions::Mode::ask;
  for (Answer& settled : conversation_.settle_waiting()) answer(std::move(settled));
  // The cards the new mode settled are written with the chat at once.
  save();
}

void AgentSession::start_over() {
  // The run is closed first so that its events can't reach the emptied conversation.
  run_ended();
  conversation_.clear();
  std::error_code ignored;
  // save() writes nothing for an empty conversation, so the old chat would stay on disk if it
  // weren't removed here. A file that isn't there is no error.
  fs::remove(folder_ / kStore, ignored);
}

void AgentSession::close() {
  // Prompts are detached before the run is closed. A turn still open is then given its checkpoint,
  // stopped and ended, in that order, and the effects of the last two are dropped because nothing
  // may start or be sent any more. The save comes last to include all of it.
  prompts_->detach("The project closed.");
  run_ended();
  if (conversation_.phase != Phase::Idle) {
    close_turn();
    (void)conversation_.stop();
    (void)conversation_.apply(DriverEvent{DriverEvent::Exited{std::nullopt, ""}}, 0);
  }
  save();
}

void AgentSession::close_turn() {
  std::uint64_t now = 0;
  std::vector<TurnStep> steps;
  {
    // The revision and the steps are read under one lock, so no step can slip in between and be
    // missed by this checkpoint's end.
    std::lock_guard lock(activity_->mutex);
    now = static_cast<std::uint64_t>(activity_->log.revision());
    steps = activity_->log.agent_steps_since(static_cast<std::int64_t>(turn_mark_));
  }
  conversation_.add_checkpoint(turn_mark_, now, std::move(steps));
}

void AgentSession::run_ended() {
  // run_ is emptied before close() is called, so a second call finds nothing to do. It may be
  // called without a run, and the run is destroyed when the statement ends.
  if (std::unique_ptr<Run> run = std::move(run_)) run->close();
}

void AgentSession::save() {
  // A chat without entries, queue or session leaves no file behind.
  if (conversation_.entries.empty() && conversation_.queue.empty() && !conversation_.session) return;
  std::error_code ignored;
  // A folder that can't be made isn't reported here; the write that follows then fails and is
  // logged.
  fs::create_directories(folder_, ignored);
  const std::string text = to_pretty(conversation_.to_json()) + "\n";
  if (auto written = write_atomically(text, folder_ / kStore); !written)
    log::warn(kTarget, fmt::format("The agent's chat couldn't be saved: {}", written.error().message()));
}

bool AgentSession::drop_queued(std::size_t index) {
  if (!conversation_.drop_queued(index)) return false;
  save();
  return true;
}

// The first text is for the person to read in the chat, the second for the agent. Neither starts a
// run or is delivered from here.
void AgentSession::leave_comment(std::string chat_line, std::string note) {
  conversation_.say_once(std::move(chat_line));
  conversation_.tell_agent(std::move(note));
  save();
}

void AgentSession::note_and_save(std::string text) {
  conversation_.say_once(std::move(text));
  save();
}

// Goes from the cheapest refusal to the real undo, and the project is touched in one place only,
// the call to undo_steps. An entry that doesn't exist or isn't a checkpoint is refused without a
// word; the other refusals leave a note in the chat or ask first.
RestoreOutcome AgentSession::restore(std::size_t entry, const std::optional<std::string>& confirmed, EngineHost& host) {
  if (entry >= conversation_.entries.size()) return {RestoreOutcome::NotRestored{}};
  const auto* checkpoint = std::get_if<Checkpoint>(&conversation_.entries[entry].value);
  if (!checkpoint) return {RestoreOutcome::NotRestored{}};
  if (conversation_.phase != Phase::Idle) {
    conversation_.say_once(fmt::format("{} is still working. Stop it first, then Restore.", driver_->name()));
    return {RestoreOutcome::NotRestored{}};
  }
  // A copy, because the notes written below may add to the entries and so move the checkpoint that
  // the pointer leads to, and the steps are still needed after that.
  const std::vector<TurnStep> steps = checkpoint->steps;
  const Standing standing_now = standing(steps);
  if (std::holds_alternative<Standing::Undone>(standing_now.value)) {
    note_and_save(std::string(kAlreadyUndone));
    return {RestoreOutcome::NotRestored{}};
  }
  const auto* live = std::get_if<Standing::Live>(&standing_now.value);
  // An empty turn has nothing to undo. The check also makes steps.front() valid further down.
  if (!live || steps.empty()) {
    note_and_save(std::string(kStepsGone));
    return {RestoreOutcome::NotRestored{}};
  }
  if (!live->others.empty()) {
    std::string warning = later_words(live->others);
    // The warning itself is the token of consent: the caller shows it and passes it back. If more
    // edits were made meanwhile and the words changed, they no longer match and the person is
    // asked again with the new ones.
    if (!confirmed || *confirmed != warning) return {RestoreOutcome::ConfirmFirst{std::move(warning)}};
  }
  auto undone = host.undo_steps(live->later, static_cast<std::int64_t>(revision()));
  if (!undone) {
    note_and_save(fmt::format("Can't restore: {} Nothing changed.", undone.error()));
    return {RestoreOutcome::NotRestored{}};
  }
  // The count is of what was undone, which can be more than the turn's own steps when later edits
  // went with them.
  const std::size_t n = live->later.size();
  conversation_.say_once(fmt::format(
      "Restored to before that turn: undid {} step{}. The chat stays. Redo brings {} back until you make a new edit.",
      n, plural(n), n == 1 ? "it" : "them"));
  // The agent is told as well, since what it remembers of the project no longer holds after the
  // undo.
  conversation_.tell_agent(
      fmt::format("The person restored the project to before your turn that made \"{}\": {} "
                  "step{} undone. Read the project again before you rely on what you did.",
                  steps.front().label, n, plural(n)));
  save();
  return {RestoreOutcome::Restored{}};
}

}  // namespace corvelin::app::agent

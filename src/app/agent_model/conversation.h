#pragma once
// The chat of one project's agent session as a pure model: what the person said, the agent's replies, the
// rows of tool calls it made, the permission and question cards waiting for the person, notes and problems,
// and checkpoints of what each turn changed. The session folds every event of its run into it (`apply`),
// carries out the effects it hands back in their order, saves it (`to_json`) and reads it back
// (`from_store`); the person's actions reach it through the operations below. Nothing here blocks or does
// input or output, and no input makes it fail.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent_model/driver.h"
#include "app/agent_model/markdown.h"
#include "app/agent_model/permissions.h"
#include "app/agent_model/row_state.h"
#include "app/host/activity.h"
#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin::app::agent {

enum class Phase {
  Idle,      // no turn runs
  Working,   // a turn runs
  Stopping,  // the person pressed Stop and the turn has not ended yet
};

// One tool call of the agent, as its row in the chat shows it.
struct Row {
  std::string id;     // the tool call's id (not kept in the store)
  std::string doing;  // the words while it runs
  std::string done;   // the words once done
  RowState state = RowState::running;

  // "Reading the timeline…" while running, the done words once done, the doing words with "(it failed)",
  // "(you said no)" or "(stopped)" after them otherwise.
  static std::string text(const Row& row);

  friend bool operator==(const Row&, const Row&) = default;
};

struct Question {
  std::string question;
  std::string header;
  std::vector<std::pair<std::string, std::string>> options;  // label, description
  bool multi_select = false;

  friend bool operator==(const Question&, const Question&) = default;
};

struct CardKind {
  // The agent asks to run a tool.
  struct Permission {
    std::string title;
    std::string detail;
    JSONValue input;  // given back unchanged when allowed
    friend bool operator==(const Permission&, const Permission&) = default;
  };
  // The agent asks the person ("AskUserQuestion"), one question after another.
  struct Questions {
    std::vector<Question> questions;
    std::vector<std::size_t> selected;  // options picked so far for the current question, in picking order
    JSONValue input;
    std::size_t index = 0;                     // the question being asked
    std::map<std::string, JSONValue> answers;  // by question text
    friend bool operator==(const Questions&, const Questions&) = default;
  };

  std::variant<Permission, Questions> value;

  friend bool operator==(const CardKind&, const CardKind&) = default;
};

// One choice a card offers; its position is the number `Conversation::choose` takes.
struct CardOption {
  std::string label;
  std::string description;
  bool picked = false;  // selected on a multi-select question

  friend bool operator==(const CardOption&, const CardOption&) = default;
};

struct Card {
  std::string tool;  // as the agent named it
  std::optional<std::string> tool_use_id;
  CardKind kind;
  std::optional<std::string> outcome;  // none while the card waits for the person
  std::uint64_t id = 0;                // the prompt's, under which the answer goes back
  bool for_chat = false;               // the card may offer to allow the tool for the whole chat

  bool waiting() const { return !outcome.has_value(); }

  // "Allow once", "Deny" and the allow-for-this-chat option, or the current question's options (and "Done"
  // after those of a multi-select question).
  static std::vector<CardOption> options(const Card& card);

  friend bool operator==(const Card&, const Card&) = default;
};

// What one turn of the agent changed in the project.
struct Checkpoint {
  std::vector<TurnStep> steps;
  std::uint64_t before = 0;  // the activity's revision when the turn began
  std::uint64_t after = 0;   // and when it ended

  // "Changed: {first step}" or "Changed: {first step} and {n} more"; empty without steps.
  static std::string summary(const Checkpoint& checkpoint);

  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

struct Entry {
  // What the person said (trimmed).
  struct Mine {
    std::string text;
    friend bool operator==(const Mine&, const Mine&) = default;
  };
  // A reply of the agent; `blocks` always reads the current text.
  struct Reply {
    std::string text;
    std::vector<markdown::Block> blocks;
    friend bool operator==(const Reply&, const Reply&) = default;
  };
  // A run of tool calls; a closed one takes no more rows, and the chat shows it folded unless the person
  // opened it (which is not stored: a chat read back shows its runs folded).
  struct Did {
    std::vector<Row> rows;
    bool closed = false;
    bool open = false;
    friend bool operator==(const Did&, const Did&) = default;
  };
  struct Note {
    std::string text;
    bool problem = false;
    friend bool operator==(const Note&, const Note&) = default;
  };

  std::variant<Mine, Reply, Did, Card, Note, Checkpoint> value;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// A prompt's answer as it goes back through the run.
struct Answer {
  std::uint64_t id = 0;
  PromptAnswer answer;
  friend bool operator==(const Answer&, const Answer&) = default;
};

// What the session must do after a fold or an operation, in the order given.
struct Effect {
  using Answer = agent::Answer;  // answer the prompt through the run, if one exists
  // Send the text as a new turn.
  struct Send {
    std::string text;
    friend bool operator==(const Send&, const Send&) = default;
  };
  // Hand the text back to the composer, replacing any earlier one.
  struct Unsent {
    std::string text;
    friend bool operator==(const Unsent&, const Unsent&) = default;
  };
  // Check the agent's sign-in state again.
  struct CheckSignIn {
    friend bool operator==(const CheckSignIn&, const CheckSignIn&) = default;
  };
  // Close and drop the run.
  struct CloseRun {
    friend bool operator==(const CloseRun&, const CloseRun&) = default;
  };
  // Close the run, then send the text on a fresh one.
  struct Restart {
    std::string text;
    friend bool operator==(const Restart&, const Restart&) = default;
  };

  std::variant<Answer, Send, Unsent, CheckSignIn, CloseRun, Restart> value;

  friend bool operator==(const Effect&, const Effect&) = default;
};

// The line that goes with the next message once a kit direction was sent and the project no longer has one.
inline constexpr std::string_view kDirectionWithdrawn =
    "<kit-direction kit=\"none\">The project has no kit direction now: the earlier one no longer "
    "applies.</kit-direction>";

struct Conversation {
  std::string agent;                   // the agent's display name, "Claude" or "Codex", which every message names
  std::optional<std::string> session;  // the agent's session or thread, to resume
  std::vector<Entry> entries;          // oldest first
  Phase phase = Phase::Idle;
  std::optional<std::string> wait;            // the status line under the chat while a turn runs
  std::optional<std::size_t> mark;            // the reply that streamed text goes to
  std::deque<std::size_t> reply_order;        // replies opened by streaming still waiting for their whole text
  std::vector<std::string> queue;             // messages sent while a turn ran, oldest first
  std::vector<std::string> tell;              // notes for the agent that go with the next message
  std::optional<std::string> direction;       // the kit-direction block for the next message
  std::optional<std::string> direction_sent;  // the block as last sent
  std::vector<std::string> capabilities;
  std::optional<std::string> model;
  permissions::Mode mode = permissions::Mode::ask;
  std::optional<std::string> project;  // the project folder, for the permission rules
  std::set<std::string> chat_allowed;  // permission keys the person allowed for the whole chat
  std::uint64_t ignored = 0;           // lines the reader could not use
  bool started = false;                // the current process's `Started` was handled
  bool limit_shown = false;            // the plan-limit note was added in this turn

  Conversation() = default;
  explicit Conversation(std::string agent_name) : agent(std::move(agent_name)) {}

  // Folds one event of the run; `now` is seconds since the epoch. Never fails: an event that points at
  // something missing changes nothing.
  std::vector<Effect> apply(const DriverEvent& event, double now);

  // The steps the folding and the person's operations share.
  std::size_t open_a_reply();
  void begin_turn(std::string text);
  // The message as the agent gets it: the direction when it changed (or the withdrawal line once), the
  // notes for the agent in parentheses, then the text, joined by blank lines.
  std::string with_context(std::string_view text);
  // The queued messages as one `Unsent` text, emptying the queue; none when nothing is queued.
  std::optional<Effect> take_queue();
  void start_afresh(std::vector<Effect>& effects);
  void note(std::string text);  // a problem note
  // The row with that id in the newest `Did` before entry `before` that holds one.
  void mark_row(std::size_t before, std::string_view id, RowState state);
  // The row with that id in the newest `Did` that holds one.
  Row* latest_row(std::string_view id);
  // Running rows become done (or interrupted), every `Did` closes, waiting cards are not answered, and the
  // phase goes back to idle.
  void settle_turn(bool interrupted);
  // The first card still waiting, by entry index.
  std::optional<std::size_t> waiting_card() const;

  // The person's side.
  // The trimmed text to send as a new turn, or none when it is blank or was queued behind the running turn.
  std::optional<std::string> say(std::string_view text);
  // Stops the running turn; the queued messages come back as one `Unsent` text.
  std::optional<Effect> stop();
  // Picks option n of the waiting card; the prompt's answer once the card is settled.
  std::optional<Answer> choose(std::size_t n);
  // A typed answer to the waiting card: a refusal with the text, or the current question's answer.
  std::optional<Answer> type_answer(std::string_view text);
  // Answers the waiting permission cards that the chat's rules now allow, in entry order.
  std::vector<Answer> settle_waiting();
  // A fresh chat with the same agent, permission mode and project.
  void clear();
  void tell_agent(std::string text);
  // Opens or folds again the closed run of acts at that entry; false for any other entry.
  bool flip_fold(std::size_t entry);
  // Takes queued message `index` back; false when the queue has no such message.
  bool drop_queued(std::size_t index);
  // A note, unless the last entry already is one with exactly that text.
  void say_once(std::string text);
  void add_checkpoint(std::uint64_t before, std::uint64_t after, std::vector<TurnStep> steps);
  // The one-line state the scripted driver reads.
  std::string describe() const;

  // The store file's content: the entries the person sees and the session to resume.
  Json to_json() const;
  // The stored chat for a session of the named agent; a document that is not an object, a "sessionId" that
  // is not text and "entries" that are not an array are errors, any other damage is read with defaults.
  static Result<Conversation, DecodeError> from_store(const Json& document, std::string_view agent_name);
  // Whose chat the document is; none when it has no "agent" text.
  static std::optional<std::string> agent_in_store(const Json& document);

  friend bool operator==(const Conversation&, const Conversation&) = default;
};

// A time as the status line says it: "59 s", "2 min", "1 h", "1 h 30 min". Negative and NaN count as 0.
std::string wait_text(double seconds);

// Whether the agent's text says it is signed out.
bool looks_signed_out(std::string_view text);

// The questions of an "AskUserQuestion" input; elements that are not objects are skipped.
std::vector<Question> questions_in(const JSONValue& input);

// "You chose: {}" with the answers in question order, joined by "; ".
std::string answer_summary(const std::map<std::string, JSONValue>& answers);

}  // namespace corvelin::app::agent

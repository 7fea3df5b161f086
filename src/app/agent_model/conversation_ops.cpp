// The person's side of the conversation: messages, Stop, answers to cards, starting over, and the small texts
// the agent views draw rows, cards and checkpoints with.

#include <algorithm>
#include <cstddef>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/agent_model/conversation.h"
#include "core/json/utf8.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent {

namespace {

// The strings are the first word of what describe prints, so changing one changes the text that
// describe's tests compare against.
std::string_view phase_word(Phase phase) {
  switch (phase) {
    case Phase::Idle: return "Idle";
    case Phase::Working: return "Working";
    case Phase::Stopping: return "Stopping";
  }
  // Reached only when the value is none of the three enumerators; it keeps every path returning a
  // text.
  return "Idle";
}

// The third option of a permission card, by the kind of tool.
std::string_view for_chat_label(std::string_view tool) {
  // Names match exactly, case included. These groups only word the button: what gets remembered is
  // the key that permissions::chat_key gives in choose, so regrouping tools here does not change
  // what is allowed.
  if (tool == "Bash" || tool == "PowerShell") return "Allow every command for this chat";
  if (tool == "Edit" || tool == "Write" || tool == "ApplyPatch" || tool == "NotebookEdit")
    return "Allow every file change for this chat";
  return "Allow for this chat";
}

}  // namespace

// Only a finished row uses the done wording. Failed, denied and interrupted rows keep the doing
// wording with a reason behind it, because the work they name was not completed.
std::string Row::text(const Row& row) {
  switch (row.state) {
    case RowState::running: return fmt::format("{}\u2026", row.doing);
    case RowState::done: return row.done;
    case RowState::failed: return fmt::format("{} (it failed)", row.doing);
    case RowState::denied: return fmt::format("{} (you said no)", row.doing);
    case RowState::interrupted: return fmt::format("{} (stopped)", row.doing);
  }
  return row.done;
}

// The position of an option in this list is the number choose takes, so any reordering here has to
// be made there as well.
std::vector<CardOption> Card::options(const Card& card) {
  std::vector<CardOption> out;
  std::visit(Overloaded{
                 [&](const CardKind::Permission&) {
                   out.push_back({"Allow once", "", false});
                   out.push_back({"Deny", "", false});
                   // Added last so that 0 and 1 mean the same with or without it; choose accepts 2
                   // only under the same for_chat condition.
                   if (card.for_chat) out.push_back({std::string(for_chat_label(card.tool)), "", false});
                 },
                 [&](const CardKind::Questions& q) {
                   // The index equals the number of questions once the last one is answered, and
                   // also for a card that has none; both give an empty list.
                   if (q.index >= q.questions.size()) return;
                   const Question& question = q.questions[q.index];
                   for (std::size_t i = 0; i < question.options.size(); ++i) {
                     const bool picked = std::find(q.selected.begin(), q.selected.end(), i) != q.selected.end();
                     out.push_back({question.options[i].first, question.options[i].second, picked});
                   }
                   // Its position is the number of options, which choose tests as n == count: with
                   // three options, "Done" is 3.
                   if (question.multi_select) out.push_back({"Done", "", false});
                 },
             },
             card.kind.value);
  return out;
}

std::string Checkpoint::summary(const Checkpoint& checkpoint) {
  if (checkpoint.steps.empty()) return "";
  const std::string& label = checkpoint.steps.front().label;
  // Both branches are views so that the conditional has one type and copies no string. The view
  // stays valid because label refers into the checkpoint.
  const std::string_view first = label.empty() ? std::string_view("Edit") : std::string_view(label);
  if (checkpoint.steps.size() == 1) return fmt::format("Changed: {}", first);
  return fmt::format("Changed: {} and {} more", first, checkpoint.steps.size() - 1);
}

// The map is walked in key order, so values appear sorted by question text and not in the order
// they were asked.
std::string answer_summary(const std::map<std::string, JSONValue>& answers) {
  std::vector<std::string> values;
  for (const auto& [question, value] : answers) {
    if (const std::string* text = value.as_string()) {
      values.push_back(*text);
    } else if (const JSONArray* items = value.as_array()) {
      // Items that are not strings are left out: ["one", 2, "three", null] becomes "one, three".
      // The views point into the map passed in, which outlives the join.
      std::vector<std::string_view> texts;
      for (const JSONValue& item : *items) {
        if (const std::string* t = item.as_string()) texts.push_back(*t);
      }
      values.push_back(fmt::format("{}", fmt::join(texts, ", ")));
    } else {
      // An answer of another type still takes an empty place, so the separators keep one slot for
      // each question.
      values.emplace_back();
    }
  }
  return fmt::format("You chose: {}", fmt::join(values, "; "));
}

// A returned text is for the caller to send now. No value means there is nothing to send, either
// because the text was blank or because it went into the queue.
std::optional<std::string> Conversation::say(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return std::nullopt;
  if (phase == Phase::Idle) {
    // The turn gets the bare trimmed text, while the returned one may also carry context such as a
    // direction not sent yet.
    begin_turn(std::string(trimmed));
    return with_context(trimmed);
  }
  // Stopping lands here too, so a message typed before the stop has finished waits instead of
  // starting a second turn.
  queue.emplace_back(trimmed);
  return std::nullopt;
}

// Goes to Stopping and not to Idle. A second call therefore finds the phase no longer Working and
// returns nothing.
std::optional<Effect> Conversation::stop() {
  if (phase != Phase::Working) return std::nullopt;
  phase = Phase::Stopping;
  wait = "Stopping\u2026";
  // Permission and question cards are both settled here without an Answer; afterwards choose and
  // type_answer have no card to act on.
  for (Entry& entry : entries) {
    if (auto* card = std::get_if<Card>(&entry.value); card && card->waiting()) card->outcome = "Stopped";
  }
  // Queued messages are handed back to the caller and not sent: "one" and "two" come back as one
  // text with a blank line between them.
  return take_queue();
}

namespace {

// Records the current question's answer and moves on; after the last question the card is settled with the
// tool's input carrying every answer.
std::optional<Answer> answer_question(Card& card, CardKind::Questions& q, JSONValue value) {
  // Callers must have checked that the index is in range. Answers are keyed by question text, so a
  // repeated text replaces the earlier answer.
  q.answers[q.questions[q.index].question] = std::move(value);
  // Picks are option positions, which would point at unrelated options of the next question if
  // they were kept.
  q.selected.clear();
  ++q.index;
  if (q.index < q.questions.size()) return std::nullopt;
  // Works on a copy, so other keys of the input survive beside "answers". An input that is no
  // object starts empty: "[1]" ends up as just the answers.
  JSONObject input = q.input.as_object() ? *q.input.as_object() : JSONObject();
  JSONObject answers;
  // Copied and not moved, because answer_summary reads the same map two lines further down.
  for (const auto& [question, answer] : q.answers) answers.set(question, answer);
  input.set("answers", JSONValue(std::move(answers)));
  card.outcome = answer_summary(q.answers);
  return Answer{card.id, PromptAnswer{PromptAnswer::Allow{JSONValue(std::move(input))}}};
}

}  // namespace

// Takes a position from Card::options for the earliest waiting card. No value is returned when no
// card waits, when the position is out of range, when a pick was only toggled, or when another
// question follows.
std::optional<Answer> Conversation::choose(std::size_t n) {
  const std::optional<std::size_t> at = waiting_card();
  if (!at) return std::nullopt;
  Card& card = std::get<Card>(entries[*at].value);
  std::optional<Answer> answer;
  if (auto* permission = std::get_if<CardKind::Permission>(&card.kind.value)) {
    if (n == 0) {
      card.outcome = "Allowed";
      answer = Answer{card.id, PromptAnswer{PromptAnswer::Allow{permission->input}}};
    } else if (n == 1) {
      card.outcome = "Denied";
      // The row is found by the tool use id, so denying a card without one changes the card alone.
      if (card.tool_use_id) mark_row(*at, *card.tool_use_id, RowState::denied);
      answer = Answer{card.id, PromptAnswer{PromptAnswer::Deny{std::string(kPersonSaidNo)}}};
    } else if (n == 2 && card.for_chat) {
      card.outcome = "Allowed for this chat";
      // Other waiting cards for the same key stay as they are until settle_waiting is called.
      chat_allowed.insert(permissions::chat_key(card.tool));
      answer = Answer{card.id, PromptAnswer{PromptAnswer::Allow{permission->input}}};
    }
  } else {
    auto& q = std::get<CardKind::Questions>(card.kind.value);
    if (q.index >= q.questions.size()) return std::nullopt;
    const Question& question = q.questions[q.index];
    const std::size_t count = question.options.size();
    std::optional<JSONValue> value;
    if (question.multi_select) {
      if (n < count) {
        const auto found = std::find(q.selected.begin(), q.selected.end(), n);
        if (found != q.selected.end())
          q.selected.erase(found);
        else
          q.selected.push_back(n);
        return std::nullopt;
      }
      // "Done" with nothing picked leaves value empty and the card waiting.
      if (n == count && !q.selected.empty()) {
        JSONArray labels;
        // Walking the options instead of the picks gives labels in option order: picking 1 and
        // then 0 still sends option 0 first.
        for (std::size_t i = 0; i < count; ++i) {
          if (std::find(q.selected.begin(), q.selected.end(), i) != q.selected.end())
            labels.emplace_back(question.options[i].first);
        }
        value = JSONValue(std::move(labels));
      }
    } else if (n < count) {
      value = JSONValue(question.options[n].first);
    }
    if (!value) return std::nullopt;
    answer = answer_question(card, q, std::move(*value));
  }
  // Toggling a pick or moving to the next question leaves the status line alone, since the card
  // still waits.
  if (answer) wait = "Working\u2026";
  return answer;
}

// Typed text on a permission card is a refusal with a reason, never a permission; on a question
// card it is the answer itself.
std::optional<Answer> Conversation::type_answer(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  const std::optional<std::size_t> at = waiting_card();
  if (trimmed.empty() || !at) return std::nullopt;
  Card& card = std::get<Card>(entries[*at].value);
  std::optional<Answer> answer;
  if (std::holds_alternative<CardKind::Permission>(card.kind.value)) {
    card.outcome = fmt::format("Denied: {}", trimmed);
    if (card.tool_use_id) mark_row(*at, *card.tool_use_id, RowState::denied);
    answer = Answer{card.id,
                    PromptAnswer{PromptAnswer::Deny{fmt::format("The person said no to this, and said: {}", trimmed)}}};
  } else {
    auto& q = std::get<CardKind::Questions>(card.kind.value);
    if (q.index >= q.questions.size()) return std::nullopt;
    // The value is a plain string even for a multi-select question, and earlier picks are dropped
    // by answer_question.
    answer = answer_question(card, q, JSONValue(trimmed));
  }
  if (answer) wait = "Working\u2026";
  return answer;
}

// Meant for after the mode or chat_allowed has changed: each waiting permission card is decided
// again under the present rules. Question cards are skipped, because only the person can answer
// them.
std::vector<Answer> Conversation::settle_waiting() {
  std::vector<Answer> answers;
  const std::optional<std::string_view> folder = project ? std::optional<std::string_view>(*project) : std::nullopt;
  for (Entry& entry : entries) {
    auto* card = std::get_if<Card>(&entry.value);
    if (!card || !card->waiting() || card->tool.empty()) continue;
    const auto* permission = std::get_if<CardKind::Permission>(&card->kind.value);
    if (!permission) continue;
    const permissions::Decision decision =
        permissions::decide(mode, chat_allowed, card->tool, permission->input, folder);
    if (decision == permissions::Decision::ask) continue;
    card->outcome = decision == permissions::Decision::allowed_for_chat ? "Allowed for this chat" : "Allowed (Auto)";
    answers.push_back(Answer{card->id, PromptAnswer{PromptAnswer::Allow{permission->input}}});
  }
  if (!answers.empty() && !waiting_card() && phase == Phase::Working) wait = "Working\u2026";
  return answers;
}

void Conversation::clear() {
  // Whatever is not carried over here falls back to the state of a new conversation, including the
  // session, the queue and the tools allowed for the chat. A new field that should survive has to
  // be added here.
  Conversation fresh(std::move(agent));
  fresh.mode = mode;
  fresh.project = std::move(project);
  *this = std::move(fresh);
}

// Only stores the text; nothing is sent by this call.
void Conversation::tell_agent(std::string text) { tell.push_back(std::move(text)); }

// The index may be stale or point at another kind of entry; the result tells whether anything
// changed.
bool Conversation::flip_fold(std::size_t entry) {
  if (entry >= entries.size()) return false;
  auto* did = std::get_if<Entry::Did>(&entries[entry].value);
  if (did == nullptr || !did->closed) return false;
  did->open = !did->open;
  return true;
}

// Later messages move down by one, so positions taken before the call no longer fit.
bool Conversation::drop_queued(std::size_t index) {
  if (index >= queue.size()) return false;
  queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

// Only the last entry is compared, so the same text may return after anything else. The comparison
// ignores the problem flag.
void Conversation::say_once(std::string text) {
  if (!entries.empty()) {
    const auto* last = std::get_if<Entry::Note>(&entries.back().value);
    if (last && last->text == text) return;
  }
  entries.push_back(Entry{Entry::Note{std::move(text), false}});
}

void Conversation::add_checkpoint(std::uint64_t before, std::uint64_t after, std::vector<TurnStep> steps) {
  // Returns before the loop, so a turn without steps also leaves the open row group open.
  if (steps.empty()) return;
  for (Entry& entry : entries) {
    // A closed group is one that flip_fold will fold and unfold.
    if (auto* did = std::get_if<Entry::Did>(&entry.value)) did->closed = true;
  }
  entries.push_back(Entry{Checkpoint{std::move(steps), before, after}});
}

// Puts the state on one line with one word for each entry, and changes nothing. Replies are
// measured in code points, not bytes.
std::string Conversation::describe() const {
  std::vector<std::string> words;
  for (const Entry& entry : entries) {
    words.push_back(std::visit(
        Overloaded{
            [](const Entry::Mine&) { return std::string("me"); },
            [](const Entry::Reply& r) { return fmt::format("reply({})", utf8::code_point_count(r.text)); },
            [](const Entry::Did& d) { return fmt::format("act({}{})", d.rows.size(), d.closed ? " folded" : ""); },
            [](const Card& c) { return fmt::format("card({})", c.outcome.value_or("waiting")); },
            [](const Entry::Note& n) { return std::string(n.problem ? "problem" : "note"); },
            [](const Checkpoint& c) { return fmt::format("checkpoint({})", c.steps.size()); },
        },
        entry.value));
  }

  // What `with_context` would send now, without sending it.
  std::string kit;
  // Set when the direction differs from the one last sent, or when one was sent and has since been
  // removed.
  std::optional<std::string> pending;
  if (direction && direction != direction_sent) {
    pending = *direction;
  } else if (!direction && direction_sent) {
    pending = std::string(kDirectionWithdrawn);
  }
  if (pending) {
    // Lines are newlines plus one, so three newlines give 4. Only the first line is quoted;
    // without a newline the substr takes the whole text.
    const std::size_t lines = static_cast<std::size_t>(std::count(pending->begin(), pending->end(), '\n')) + 1;
    kit = fmt::format("next {} ({} lines)", debug_quoted(pending->substr(0, pending->find('\n'))), lines);
  } else {
    kit = direction ? "given" : "none";
  }

  const std::optional<std::size_t> at = waiting_card();
  // A dash means no card waits, which differs from 0, a waiting card with no options.
  const std::string choices =
      at ? std::to_string(Card::options(std::get<Card>(entries[*at].value)).size()) : std::string("-");
  return fmt::format("{} status {} queue {} session {} [{}] kit-direction {} permissions {} chat [{}] choices {}",
                     phase_word(phase), debug_quoted(wait.value_or("")), queue.size(), session ? "true" : "false",
                     fmt::join(words, " "), kit, mode == permissions::Mode::automatic ? "auto" : "ask",
                     fmt::join(chat_allowed, ","), choices);
}

}  // namespace corvelin::app::agent

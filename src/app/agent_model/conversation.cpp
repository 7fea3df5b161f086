/*
 * Each event of a run is folded into the list of entries and the phase, and whatever must happen
 * outside comes back as effects in order. A turn goes from begin_turn through replies, rows and
 * cards to settle_turn, which must run before a next turn or a fresh start, because it resets the
 * phase and the status line. Streamed text is tied to its entry by index, through the mark and the
 * reply order, which works because the folding only appends entries. Messages queued during a turn
 * are sent one per finished turn, or handed back when it stops or fails.
 */
#include "app/agent_model/conversation.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/agent_model/tools.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent {

namespace {

constexpr std::string_view kAskUserQuestion = "AskUserQuestion";
// Looked for anywhere in the error text of a failed turn or a dead process; the match is
// case-sensitive.
constexpr std::string_view kNoConversationFound = "No conversation found";

// The text of a JSON member when it is text; empty otherwise.
std::string member_text(const JSONObject& object, std::string_view key) {
  const JSONValue* value = object.find(key);
  const std::string* text = value ? value->as_string() : nullptr;
  return text ? *text : std::string();
}

// Accepts null and anything that is no array, giving no options. An option without a label still
// takes its place, with empty text.
std::vector<std::pair<std::string, std::string>> options_in(const JSONValue* options) {
  std::vector<std::pair<std::string, std::string>> out;
  const JSONArray* list = options ? options->as_array() : nullptr;
  if (!list) return out;
  for (const JSONValue& element : *list) {
    const JSONObject* option = element.as_object();
    if (!option) continue;
    out.emplace_back(member_text(*option, "label"), member_text(*option, "description"));
  }
  return out;
}

// A known error name wins over the status code: "overloaded" with a status reads as busy, while an
// unknown name with status 502 reads as "answered 502". Without either, the service counts as not
// having answered.
std::string retry_reason(std::string_view agent, const DriverEvent::Retrying& retry) {
  if (retry.error == "rate_limit") return "Over the rate limit";
  if (retry.error == "overloaded") return fmt::format("{}'s service is busy", agent);
  if (retry.error == "server_error") return fmt::format("{}'s service had a problem", agent);
  if (retry.error == "billing_error") return "There's a problem with the account's billing";
  if (retry.error == "authentication_failed") return fmt::format("{} couldn't sign in", agent);
  if (retry.api_status) return fmt::format("{}'s service answered {}", agent, *retry.api_status);
  return fmt::format("{}'s service didn't answer", agent);
}

}  // namespace

// Rounds to whole seconds first, then to the nearest minute: 89 s gives "1 min" and 90 s gives "2
// min".
std::string wait_text(double seconds) {
  // `!(x > 0)` also catches NaN.
  const std::int64_t s = seconds > 0 ? round_half_away<std::int64_t>(seconds) : 0;
  if (s < 60) return fmt::format("{} s", s);
  if (s < 3600) return fmt::format("{} min", (s + 30) / 60);
  // The half minute is added before splitting, so that rounding carries into the hours: 7170
  // becomes 7200 and reads "2 h", and 5400 reads "1 h 30 min". The addition saturates because
  // signed overflow would be undefined for a huge wait.
  const std::int64_t t = saturating_add(s, 30);
  const std::int64_t hours = t / 3600, minutes = (t / 60) % 60;
  if (minutes == 0) return fmt::format("{} h", hours);
  return fmt::format("{} h {} min", hours, minutes);
}

bool looks_signed_out(std::string_view text) {
  const std::string lower = to_lower(text);
  // The text is lowered before the search, so these must stay in lower case to match.
  for (std::string_view sign : {"not logged in", "/login", "invalid api key", "authentication_failed"}) {
    if (lower.find(sign) != std::string::npos) return true;
  }
  return false;
}

std::vector<Question> questions_in(const JSONValue& input) {
  std::vector<Question> out;
  const JSONObject* object = input.as_object();
  const JSONValue* questions = object ? object->find("questions") : nullptr;
  const JSONArray* list = questions ? questions->as_array() : nullptr;
  if (!list) return out;
  for (const JSONValue& element : *list) {
    const JSONObject* q = element.as_object();
    if (!q) continue;
    const JSONValue* multi = q->find("multiSelect");
    // Only a JSON true makes a question multi-select; a missing member or another type means a
    // single choice.
    const bool* flag = multi ? multi->as_bool() : nullptr;
    out.push_back(Question{member_text(*q, "question"), member_text(*q, "header"), options_in(q->find("options")),
                           flag && *flag});
  }
  return out;
}

// Closing the runs of tool calls makes the next call start a new run below this reply instead of
// joining one above it. The index is kept twice: the mark says where deltas go now, the order
// which reply gets the next whole text.
std::size_t Conversation::open_a_reply() {
  for (Entry& entry : entries) {
    if (auto* did = std::get_if<Entry::Did>(&entry.value)) did->closed = true;
  }
  entries.push_back(Entry{Entry::Reply{}});
  const std::size_t index = entries.size() - 1;
  mark = index;
  reply_order.push_back(index);
  return index;
}

// Sends nothing itself: the caller still has to emit the text. Clearing the flag lets the
// plan-limit note appear once more in the new turn.
void Conversation::begin_turn(std::string text) {
  entries.push_back(Entry{Entry::Mine{std::move(text)}});
  phase = Phase::Working;
  wait = "Working\u2026";
  limit_shown = false;
}

// Changes state, so call it once for each message that is really sent. With direction D, notes "a"
// and "b" and text "hi" the first call gives D, "(a b)" and "hi"; a second call with the same
// direction gives just "hi".
std::string Conversation::with_context(std::string_view text) {
  std::vector<std::string> parts;
  if (direction && direction != direction_sent) {
    parts.push_back(*direction);
    direction_sent = direction;
  } else if (!direction && direction_sent) {
    parts.emplace_back(kDirectionWithdrawn);
    direction_sent.reset();
  }
  if (!tell.empty()) {
    parts.push_back(fmt::format("({})", fmt::join(tell, " ")));
    tell.clear();
  }
  parts.emplace_back(text);
  return fmt::format("{}", fmt::join(parts, "\n\n"));
}

// Two queued messages "a" and "b" come back as one text with a blank line between them.
std::optional<Effect> Conversation::take_queue() {
  if (queue.empty()) return std::nullopt;
  Effect effect{Effect::Unsent{fmt::format("{}", fmt::join(queue, "\n\n"))}};
  queue.clear();
  return effect;
}

void Conversation::start_afresh(std::vector<Effect>& effects) {
  session.reset();
  // The new conversation has not seen the direction, so it must count as unsent before
  // with_context builds the message below.
  direction_sent.reset();
  entries.push_back(Entry{Entry::Note{
      fmt::format("{} no longer has the earlier conversation, so it starts afresh from here.", agent), false}});
  // The newest message of the person is sent again. It is already in the chat, so begin_turn,
  // which would add it a second time, is not used. Without any such message the phase stays as the
  // caller left it and nothing restarts.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (const auto* mine = std::get_if<Entry::Mine>(&it->value)) {
      const std::string text = mine->text;
      phase = Phase::Working;
      wait = "Working\u2026";
      effects.push_back(Effect{Effect::Restart{with_context(text)}});
      return;
    }
  }
}

void Conversation::note(std::string text) { entries.push_back(Entry{Entry::Note{std::move(text), true}}); }

void Conversation::mark_row(std::size_t before, std::string_view id, RowState state) {
  // The bound is clamped, so a position past the end searches everything. The index is tested
  // before it is decremented, which keeps the unsigned value from wrapping: a bound of 3 visits
  // entries 2, 1 and 0.
  for (std::size_t i = std::min(before, entries.size()); i-- > 0;) {
    auto* did = std::get_if<Entry::Did>(&entries[i].value);
    if (!did) continue;
    for (Row& row : did->rows) {
      if (row.id == id) {
        row.state = state;
        return;
      }
    }
  }
}

// Runs are searched newest first, but the rows within one from its start. The pointer goes into a
// vector, so use it before any entry or row is added.
Row* Conversation::latest_row(std::string_view id) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    auto* did = std::get_if<Entry::Did>(&entries[i].value);
    if (!did) continue;
    for (Row& row : did->rows) {
      if (row.id == id) return &row;
    }
  }
  return nullptr;
}

void Conversation::settle_turn(bool interrupted) {
  for (Entry& entry : entries) {
    if (auto* did = std::get_if<Entry::Did>(&entry.value)) {
      for (Row& row : did->rows) {
        // Rows that already failed or were denied keep that state.
        if (row.state == RowState::running) row.state = interrupted ? RowState::interrupted : RowState::done;
      }
      did->closed = true;
    } else if (auto* card = std::get_if<Card>(&entry.value)) {
      if (card->waiting()) card->outcome = "Not answered";
    }
  }
  mark.reset();
  // An index left here would let the next turn's whole text overwrite a reply of this one.
  reply_order.clear();
  wait.reset();
  phase = Phase::Idle;
}

std::optional<std::size_t> Conversation::waiting_card() const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto* card = std::get_if<Card>(&entries[i].value);
    if (card && card->waiting()) return i;
  }
  return std::nullopt;
}

std::vector<Effect> Conversation::apply(const DriverEvent& event, double now) {
  std::vector<Effect> effects;

  // "Thinking" is shown only when nothing more exact can be said: a waiting card or a row still
  // running keeps its own status line.
  const auto thinking_check = [&] {
    if (phase != Phase::Working || waiting_card()) return;
    for (const Entry& entry : entries) {
      if (const auto* did = std::get_if<Entry::Did>(&entry.value)) {
        for (const Row& row : did->rows) {
          if (row.state == RowState::running) return;
        }
      }
    }
    wait = "Thinking\u2026";
  };
  const auto set_reply_text = [&](std::size_t index, const std::string& text, bool append) {
    if (index >= entries.size()) return;
    auto* reply = std::get_if<Entry::Reply>(&entries[index].value);
    if (!reply) return;
    if (append)
      reply->text += text;
    else
      reply->text = text;
    // The whole text is parsed again after each piece, because a later piece can change how
    // earlier text reads, such as one that closes an emphasis.
    reply->blocks = markdown::parse(reply->text);
  };
  const auto take_queue_into = [&] {
    if (auto unsent = take_queue()) effects.push_back(std::move(*unsent));
  };

  // A return inside a handler leaves only that handler; the effects gathered so far are still
  // returned below.
  std::visit(
      Overloaded{
          [&](const DriverEvent::Started& e) {
            if (e.session) session = e.session;
            if (e.model) model = e.model;
            capabilities = e.capabilities;
            // A repeated start from the same process still updates the session, model and
            // capabilities, but must not add the notes below again. Exited clears the flag for the
            // next process.
            if (started) return;
            started = true;
            const auto server =
                std::find_if(e.servers.begin(), e.servers.end(), [](const auto& s) { return s.first == "nimbrello"; });
            if (server == e.servers.end()) {
              note(fmt::format("The project's tools aren't connected, so {} can't edit it.", agent));
            } else if (server->second != "pending" && server->second != "connected") {
              note(fmt::format("The project's tools didn't connect ({}), so {} can't edit it.", server->second, agent));
            }
            for (const std::string& error : e.server_errors) note(fmt::format("A tool server was skipped: {}", error));
          },
          [&](const DriverEvent::Thinking&) { thinking_check(); },
          [&](const DriverEvent::Status& e) {
            // Outside a working turn a late status would put a line under a chat that is idle or
            // stopping.
            if (phase == Phase::Working) wait = e.text;
          },
          [&](const DriverEvent::ReplyStarted&) {
            open_a_reply();
            if (phase == Phase::Working) wait.reset();
          },
          [&](const DriverEvent::ReplyDelta& e) {
            // There is no mark when no reply was announced, or when a tool call, a card or a note
            // came in between. The text then opens a new reply below those instead of growing one
            // above them.
            const std::size_t target = mark ? *mark : open_a_reply();
            set_reply_text(target, e.text, true);
            if (phase == Phase::Working) wait.reset();
          },
          [&](const DriverEvent::ReplyText& e) {
            mark.reset();
            if (reply_order.empty()) {
              open_a_reply();
              // open_a_reply has just set the mark again. Left there, a later delta would be added
              // to this finished reply.
              mark.reset();
            }
            // Whole texts arrive for the oldest streamed reply first: with replies at entries 4
            // and 6 waiting, the first text goes to 4. It replaces what the deltas built, so
            // nothing is doubled.
            const std::size_t target = reply_order.front();
            reply_order.pop_front();
            set_reply_text(target, e.text, false);
          },
          [&](const DriverEvent::ToolStarting& e) {
            // The input is not known yet, so the words come from the tool's name alone; ToolUse
            // sets them again with the input.
            if (phase == Phase::Working && !tools::is_hidden(e.name))
              wait = tools::row_words(e.name, JSONValue()).doing + "\u2026";
          },
          [&](const DriverEvent::ToolUse& e) {
            // Done even for a hidden tool, so text streamed after the call starts its own reply
            // although no row separates the two.
            mark.reset();
            if (tools::is_hidden(e.name)) return;
            tools::RowWords words = tools::row_words(e.name, e.input);
            // Must come before the row is built, which moves the words away.
            if (phase == Phase::Working) wait = words.doing + "\u2026";
            Row row{e.id, std::move(words.doing), std::move(words.done), RowState::running};
            // Calls that follow each other directly share one run. Any other entry in between, or
            // a closed run, makes a new one.
            if (!entries.empty()) {
              auto* last = std::get_if<Entry::Did>(&entries.back().value);
              if (last && !last->closed) {
                last->rows.push_back(std::move(row));
                return;
              }
            }
            for (Entry& entry : entries) {
              if (auto* did = std::get_if<Entry::Did>(&entry.value)) did->closed = true;
            }
            entries.push_back(Entry{Entry::Did{{std::move(row)}, false}});
          },
          [&](const DriverEvent::ToolResult& e) {
            Row* row = latest_row(e.id);
            // Only a running row changes, so a call already marked as denied is not turned into a
            // failed one by its result. A hidden tool has no row, and then only the status line is
            // looked at again.
            if (row && row->state == RowState::running) row->state = e.failed ? RowState::failed : RowState::done;
            thinking_check();
          },
          [&](const DriverEvent::Retrying& e) {
            if (phase == Phase::Working) {
              // A delay of 1500 ms rounds to "in 2 s". Below 1 ms the delay is left out, and so is
              // the attempt when no maximum is given.
              const std::string in = e.delay_ms >= 1
                                         ? fmt::format(" in {}", wait_text(static_cast<double>(e.delay_ms) / 1000.0))
                                         : std::string();
              const std::string attempt =
                  e.max_retries >= 1 ? fmt::format(" (attempt {} of {})", e.attempt, e.max_retries) : std::string();
              wait = fmt::format("{}. Trying again{}{}.", retry_reason(agent, e), in, attempt);
            }
            // Outside the phase check, so the sign-in is looked at even while the turn is
            // stopping.
            if (e.error == "authentication_failed") effects.push_back(Effect{Effect::CheckSignIn{}});
          },
          [&](const DriverEvent::PlanLimit& e) {
            if (limit_shown) return;
            limit_shown = true;
            const std::string resets =
                e.resets_at ? fmt::format(" It resets in {}.", wait_text(static_cast<double>(*e.resets_at) - now))
                            : std::string();
            note(fmt::format("You've reached your plan's limit.{}", resets));
          },
          [&](const DriverEvent::Denied& e) {
            if (!e.tool_use_id) return;
            Row* row = latest_row(*e.tool_use_id);
            if (row && row->state == RowState::running) row->state = RowState::denied;
          },
          [&](const Prompt& e) {
            const bool question = e.tool == kAskUserQuestion;
            // A question needs the person's own answer, so the permission mode and the chat's
            // allowed tools are not asked about it.
            if (!question) {
              const permissions::Decision decision =
                  permissions::decide(mode, chat_allowed, e.tool, e.input,
                                      project ? std::optional<std::string_view>(*project) : std::nullopt);
              if (decision != permissions::Decision::ask) {
                const std::string_view how =
                    decision == permissions::Decision::allowed_for_chat ? "Allowed for this chat: {}" : "Allowed: {}";
                // The format is picked at run time, which fmt accepts only through runtime(), as
                // it checks plain format strings while compiling.
                entries.push_back(
                    Entry{Entry::Note{fmt::format(fmt::runtime(how), permissions::chat_key(e.tool)), false}});
                mark.reset();
                // The prompt is answered at once with its input unchanged, and no card is made.
                effects.push_back(Effect{Answer{e.id, PromptAnswer{PromptAnswer::Allow{e.input}}}});
                return;
              }
            }
            Card card;
            card.tool = e.tool;
            card.tool_use_id = e.tool_use_id;
            card.id = e.id;
            if (question) {
              card.kind.value = CardKind::Questions{questions_in(e.input), {}, e.input, 0, {}};
            } else {
              // A call that charges is never offered for the whole chat, so each one has to be
              // allowed by itself.
              card.for_chat = !permissions::charges(e.tool, e.input);
              tools::CardWords words = tools::card_words(e.tool, e.input);
              card.kind.value = CardKind::Permission{std::move(words.title), std::move(words.body), e.input};
            }
            entries.push_back(Entry{std::move(card)});
            mark.reset();
            if (phase == Phase::Working) wait = "Waiting for you";
          },
          [&](const TurnEnd& e) {
            if (e.session) session = e.session;
            // Read before settle_turn, which sets the phase to idle and would hide that the person
            // pressed Stop.
            const bool stopped = phase == Phase::Stopping || e.interrupted;
            settle_turn(stopped);
            if (stopped) {
              entries.push_back(Entry{Entry::Note{"Stopped.", false}});
              // After a stop the queued messages go back to the composer instead of starting a
              // turn the person did not ask for.
              take_queue_into();
              return;
            }
            if (e.is_error) {
              const std::string error = e.error.value_or("");
              // Tested before the sign-in and general failures, because this one recovers by
              // itself. The queue is left alone here and goes on after the restarted turn.
              if (session && (error.find(kNoConversationFound) != std::string::npos || e.session_lost)) {
                start_afresh(effects);
                return;
              }
              if (looks_signed_out(error) || e.api_status == 401) {
                effects.push_back(Effect{Effect::CheckSignIn{}});
                note(fmt::format("{} isn't signed in. Sign in, then send that again.", agent));
              } else if (!error.empty()) {
                note(fmt::format("{}'s turn failed: {}", agent, error));
              } else {
                note(fmt::format("{}'s turn failed.", agent));
              }
              take_queue_into();
              return;
            }
            // One message starts one turn: with "a" and "b" queued, "a" is sent now and "b" when
            // that turn ends well. The text is copied into the chat first, since it is needed
            // again for the effect.
            if (!queue.empty()) {
              std::string next = std::move(queue.front());
              queue.erase(queue.begin());
              begin_turn(next);
              effects.push_back(Effect{Effect::Send{with_context(next)}});
            }
          },
          [&](const DriverEvent::Exited& e) {
            // Comes first so that a restart or handed-back text is carried out after the dead run
            // is dropped.
            effects.push_back(Effect{Effect::CloseRun{}});
            started = false;
            // A process that ends between turns interrupts nothing, so the chat says nothing about
            // it.
            if (phase == Phase::Idle) return;
            // Kept because settle_turn overwrites the phase, and an exit after Stop is expected
            // and not a problem to report.
            const Phase was = phase;
            settle_turn(true);
            if (was == Phase::Stopping) {
              entries.push_back(Entry{Entry::Note{"Stopped.", false}});
              take_queue_into();
              return;
            }
            if (session && e.text.find(kNoConversationFound) != std::string::npos) {
              start_afresh(effects);
              return;
            }
            if (looks_signed_out(e.text)) effects.push_back(Effect{Effect::CheckSignIn{}});
            const std::string_view t = trim_whitespace_and_newlines(e.text);
            // An exit code is always named. Without one, silence is read as having been killed,
            // while text left behind explains itself.
            const std::string code = e.code      ? fmt::format(" (exit code {})", *e.code)
                                     : t.empty() ? std::string(" (it was killed)")
                                                 : std::string();
            if (!t.empty())
              note(fmt::format("{} stopped unexpectedly{}: {}\n\nSend a message to carry on.", agent, code, t));
            else
              note(fmt::format("{} stopped unexpectedly{}. Send a message to carry on.", agent, code));
            take_queue_into();
          },
          [&](const DriverEvent::Ignored&) { ++ignored; },
      },
      event.value);
  return effects;
}

}  // namespace corvelin::app::agent

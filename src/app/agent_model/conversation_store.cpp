// The chat as the store file keeps it: the entries the person sees and the session to resume, and no more
// (no queue, status line, chat permissions, card inputs or prompt ids). Reading is lenient: only a document
// that is no object, a "sessionId" that is no text and "entries" that are no array fail; a damaged entry,
// row or step is skipped or read with empty defaults, and nothing read back can still be answered or run.

#include <cstdint>
#include <string>

#include "app/agent_model/conversation.h"
#include "core/json/enum_words.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/overloaded.h"

namespace corvelin::app::agent {

namespace {

// Stands in for a missing outcome both when a card is written and when it is read, so a card still
// waiting at save time comes back settled.
constexpr std::string_view kNotAnswered = "Not answered";

// A missing key and a value that is no string both give an empty string, so callers cannot tell
// the two apart: {"text":5} reads as "".
std::string stored_text(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  const auto* text = value ? value->as_string() : nullptr;
  return text ? *text : std::string();
}

// An integer only from a number without a fraction inside the type's range.
std::optional<std::int64_t> signed_at(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value) return std::nullopt;
  auto read = JsonCodec<std::int64_t>::read(*value);
  return read ? std::optional<std::int64_t>(*read) : std::nullopt;
}

// Two readers are tried because neither covers everything: the exact one takes
// 18446744073709551615 written in digits, while the fallback takes forms such as 1e3 but stops at
// the signed 64-bit maximum. Anything else, 2.5 or -1 for instance, gives 0.
std::uint64_t unsigned_or_zero(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value) return 0;
  if (auto read = JsonCodec<std::uint64_t>::read(*value)) return *read;
  // "1e3" and "2.0" are whole numbers too, which the exact reader above takes only as digits.
  if (const Num* number = value->as_num()) {
    // The sign is checked before the cast, which would turn -1 into 18446744073709551615.
    if (auto whole = number->as_i64(); whole && *whole >= 0) return static_cast<std::uint64_t>(*whole);
  }
  return 0;
}

Json row_json(const Row& row) {
  return Json::from(ObjOut().put("doing", row.doing).put("done", row.done).put("state", word_of(row.state)));
}

Json card_json(const Card& card) {
  ObjOut out;
  out.put("kind", "card").put("outcome", card.outcome.value_or(std::string(kNotAnswered)));
  std::visit(Overloaded{
                 [&](const CardKind::Permission& p) { out.put("title", p.title).put("detail", p.detail); },
                 [&](const CardKind::Questions& q) {
                   // A question card stores just the question it is asking now, without its
                   // options or the other questions. The index is checked first because a card may
                   // hold no questions, and then the title is empty.
                   out.put("title", q.index < q.questions.size() ? q.questions[q.index].question : std::string())
                       .put("detail", "");
                 },
             },
             card.kind.value);
  return Json::from(std::move(out));
}

Json checkpoint_json(const Checkpoint& checkpoint) {
  Array steps;
  for (const TurnStep& step : checkpoint.steps) {
    steps.push_back(
        Json::from(ObjOut().put("revision", step.revision).put("label", step.label).put("author", step.author)));
  }
  return Json::from(ObjOut()
                        .put("kind", "checkpoint")
                        .put_json("steps", Json(std::move(steps)))
                        .put("before", checkpoint.before)
                        .put("after", checkpoint.after));
}

// Every alternative is written under a "kind" word that stored_entry must also know; a word added
// only here would be written and then dropped on reading. The visit does not compile while an
// alternative lacks a handler.
Json entry_json(const Entry& entry) {
  return std::visit(
      Overloaded{
          [](const Entry::Mine& m) { return Json::from(ObjOut().put("kind", "mine").put("text", m.text)); },
          [](const Entry::Reply& r) { return Json::from(ObjOut().put("kind", "reply").put("text", r.text)); },
          [](const Entry::Did& d) {
            Array rows;
            for (const Row& row : d.rows) rows.push_back(row_json(row));
            return Json::from(ObjOut().put("kind", "did").put_json("rows", Json(std::move(rows))));
          },
          [](const Card& c) { return card_json(c); },
          [](const Entry::Note& n) {
            return Json::from(ObjOut().put("kind", "note").put("text", n.text).put("problem", n.problem));
          },
          [](const Checkpoint& c) { return checkpoint_json(c); },
      },
      entry.value);
}

// A stored row's state: no process runs any more, so a running row reads as cut short.
RowState stored_state(const Object& row) {
  const std::optional<RowState> state = from_word<RowState>(stored_text(row, "state"));
  // A missing or unknown word counts as finished, so a row is kept even when its state cannot be
  // read.
  if (!state) return RowState::done;
  return *state == RowState::running ? RowState::interrupted : *state;
}

// No value means that the caller skips the entry: an unknown or missing kind, or a checkpoint
// without a usable step. Other damage inside a known kind leaves defaults in the entry.
std::optional<Entry> stored_entry(const Object& object) {
  const std::string kind = stored_text(object, "kind");
  const std::string text = stored_text(object, "text");
  if (kind == "mine") return Entry{Entry::Mine{text}};
  // The blocks are not stored; parsing the text again rebuilds them, so the two agree after a
  // load.
  if (kind == "reply") return Entry{Entry::Reply{text, markdown::parse(text)}};
  if (kind == "did") {
    // The group starts out closed, so a tool call made after loading opens a new group instead of
    // adding its row to this one.
    Entry::Did did{{}, true};
    const Json* rows = object.find("rows");
    if (const Array* list = rows ? rows->as_array() : nullptr) {
      for (const Json& element : *list) {
        const Object* row = element.as_object();
        if (!row) continue;
        did.rows.push_back(Row{"", stored_text(*row, "doing"), stored_text(*row, "done"), stored_state(*row)});
      }
    }
    return Entry{std::move(did)};
  }
  if (kind == "card") {
    Card card;
    // Both sorts of card come back as a permission card, since the store holds only a title and a
    // detail. The tool's input is left empty, and the outcome set below keeps the card from
    // waiting.
    card.kind.value = CardKind::Permission{stored_text(object, "title"), stored_text(object, "detail"), JSONValue()};
    const Json* outcome = object.find("outcome");
    const auto* outcome_text = outcome ? outcome->as_string() : nullptr;
    card.outcome = outcome_text ? *outcome_text : std::string(kNotAnswered);
    return Entry{std::move(card)};
  }
  if (kind == "note") {
    const Json* problem = object.find("problem");
    const bool* flag = problem ? problem->as_bool() : nullptr;
    return Entry{Entry::Note{text, flag && *flag}};
  }
  if (kind == "checkpoint") {
    Checkpoint checkpoint;
    const Json* steps = object.find("steps");
    if (const Array* list = steps ? steps->as_array() : nullptr) {
      for (const Json& element : *list) {
        const Object* step = element.as_object();
        if (!step) continue;
        const std::optional<std::int64_t> revision = signed_at(*step, "revision");
        if (!revision) continue;
        checkpoint.steps.push_back(TurnStep{stored_text(*step, "label"), stored_text(*step, "author"), *revision});
      }
    }
    // A checkpoint whose steps were all skipped is dropped whole, whatever its marks say.
    if (checkpoint.steps.empty()) return std::nullopt;
    checkpoint.before = unsigned_or_zero(object, "before");
    checkpoint.after = unsigned_or_zero(object, "after");
    return Entry{std::move(checkpoint)};
  }
  return std::nullopt;
}

}  // namespace

// Entries keep their order, and a chat without a session writes no "sessionId" key. The queue and
// the chat's permissions are not written, so they are empty after a load.
Json Conversation::to_json() const {
  Array stored;
  stored.reserve(entries.size());
  for (const Entry& entry : entries) stored.push_back(entry_json(entry));
  return Json::from(
      ObjOut().put("agent", agent).put_opt("sessionId", session).put_json("entries", Json(std::move(stored))));
}

Result<Conversation, DecodeError> Conversation::from_store(const Json& document, std::string_view agent_name) {
  const Obj object = TRY(Obj::of(document));
  Conversation chat{std::string(agent_name)};

  // One agent never resumes another's session.
  const Json* stored_agent = object.raw("agent");
  const auto* stored_name = stored_agent ? stored_agent->as_string() : nullptr;
  // The session is decoded only for the same agent, so a bad "sessionId" left by another agent
  // cannot fail the load. A missing agent, or one that is no text, counts as the same:
  // {"agent":7,"sessionId":"s1"} keeps s1.
  if (!stored_name || *stored_name == agent_name) chat.session = TRY(object.opt<std::string>("sessionId"));

  const Json* entries = object.raw("entries");
  if (!entries || entries->is_null()) return chat;
  const Array* list = entries->as_array();
  if (!list) return unexpected(DecodeError::create("expected an array").at("entries"));
  for (const Json& element : *list) {
    const Object* entry = element.as_object();
    if (!entry) continue;
    if (std::optional<Entry> read = stored_entry(*entry)) chat.entries.push_back(std::move(*read));
  }
  return chat;
}

// Lets a caller learn the stored agent without decoding the chat. An empty name is still returned
// as a name; no value means no object, no key or no text.
std::optional<std::string> Conversation::agent_in_store(const Json& document) {
  const Object* object = document.as_object();
  if (!object) return std::nullopt;
  const Json* agent = object->find("agent");
  const auto* name = agent ? agent->as_string() : nullptr;
  return name ? std::optional<std::string>(*name) : std::nullopt;
}

}  // namespace corvelin::app::agent

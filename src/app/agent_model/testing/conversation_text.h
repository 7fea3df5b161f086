/*
 * Flattens chat entries and effects into single strings by visiting the alternatives of each
 * variant. entries_text joins what entry_text gives for each entry, and effects_text does the same
 * for effects, handing answers to answer_text. Message texts go in unescaped, so one that holds "
 * | " reads like two items.
 */
#pragma once
// For tests: a conversation's entries and a list of effects as short texts, so that a case states the whole
// chat it expects in one line ("me:hi | reply:Hello | did[Ran a command:done] | card(Allowed):Run this command?").

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/agent_model/conversation.h"
#include "core/json/writer.h"
#include "core/overloaded.h"

namespace corvelin::app::agent::testing {

inline std::string entry_text(const Entry& entry) {
  return std::visit(Overloaded{
                        [](const Entry::Mine& m) { return "me:" + m.text; },
                        [](const Entry::Reply& r) { return "reply:" + r.text; },
                        [](const Entry::Did& d) {
                          std::vector<std::string> rows;
                          for (const Row& row : d.rows)
                            rows.push_back(fmt::format("{}:{}", row.done, word_of(row.state)));
                          // The plus marks a group that is not closed yet: did+[Ran a
                          // command:done] becomes did[Ran a command:done] once it is.
                          return fmt::format("did{}[{}]", d.closed ? "" : "+", fmt::join(rows, ", "));
                        },
                        [](const Card& c) {
                          std::string title;
                          if (const auto* p = std::get_if<CardKind::Permission>(&c.kind.value)) {
                            title = p->title;
                          } else {
                            // std::get throws for a kind other than Questions, so another card
                            // kind needs its own branch before this one.
                            const auto& q = std::get<CardKind::Questions>(c.kind.value);
                            // The index may have moved past the last question: with two questions,
                            // 1 shows the second and 2 leaves the title empty instead of reading
                            // out of bounds.
                            title = q.index < q.questions.size() ? q.questions[q.index].question : "";
                          }
                          return fmt::format("card({}):{}", c.outcome.value_or("waiting"), title);
                        },
                        [](const Entry::Note& n) { return (n.problem ? "problem:" : "note:") + n.text; },
                        [](const Checkpoint& c) {
                          std::vector<std::string> steps;
                          // A step labelled Edit at revision 4, between before 3 and after 5,
                          // gives checkpoint 3-5[Edit@4].
                          for (const TurnStep& s : c.steps) steps.push_back(fmt::format("{}@{}", s.label, s.revision));
                          return fmt::format("checkpoint {}-{}[{}]", c.before, c.after, fmt::join(steps, ", "));
                        },
                    },
                    entry.value);
}

inline std::string entries_text(const Conversation& chat) {
  std::vector<std::string> out;
  for (const Entry& entry : chat.entries) out.push_back(entry_text(entry));
  // An empty chat gives an empty string, with no separator.
  return fmt::format("{}", fmt::join(out, " | "));
}

inline std::string answer_text(const Answer& a) {
  // An allow shows the input it carries as compact JSON, so a test also pins what the tool would
  // be given.
  if (const auto* allow = std::get_if<PromptAnswer::Allow>(&a.answer.value))
    return fmt::format("answer {} allow {}", a.id, to_compact(allow->input.to_json()));
  return fmt::format("answer {} deny {}", a.id, std::get<PromptAnswer::Deny>(a.answer.value).message);
}

inline std::string effects_text(const std::vector<Effect>& effects) {
  std::vector<std::string> out;
  for (const Effect& effect : effects) {
    // std::visit needs one return type from all handlers, hence the std::string around the fixed
    // texts. There is no catch-all, so a new effect kind fails to compile until it has a handler.
    out.push_back(std::visit(Overloaded{
                                 [](const Answer& a) { return answer_text(a); },
                                 [](const Effect::Send& s) { return "send " + s.text; },
                                 [](const Effect::Unsent& u) { return "unsent " + u.text; },
                                 [](const Effect::CheckSignIn&) { return std::string("check sign-in"); },
                                 [](const Effect::CloseRun&) { return std::string("close run"); },
                                 [](const Effect::Restart& r) { return "restart " + r.text; },
                             },
                             effect.value));
  }
  return fmt::format("{}", fmt::join(out, " | "));
}

}  // namespace corvelin::app::agent::testing

/*
 * Carries a permission question from a request thread to the attached run and brings the answer
 * back. Each ask files a channel of its own under a fresh id, sends the prompt and blocks; an
 * answer or a refusal sends into that channel and removes it. One mutex guards the run's sender,
 * the waiting channels and the next id, and an ask releases it before blocking, since answering
 * needs it too.
 */
#include "app/agent_model/prompts.h"

#include <utility>

namespace corvelin::app::agent {

namespace prompts {

Request read_request(const JSONValue& body) {
  Request request{.tool = {}, .input = JSONValue(JSONObject()), .tool_use_id = {}};
  const JSONObject* object = body.as_object();
  if (!object) return request;
  if (const JSONValue* tool = object->find("tool_name"); tool && tool->is_string()) request.tool = *tool->as_string();
  // Taken whatever its type, so an explicit null stays null and does not become the empty object.
  if (const JSONValue* input = object->find("input")) request.input = *input;
  if (const JSONValue* id = object->find("tool_use_id"); id && id->is_string()) request.tool_use_id = *id->as_string();
  return request;
}

JSONValue answer_json(PromptAnswer answer) {
  JSONObject reply;
  if (auto* allow = std::get_if<PromptAnswer::Allow>(&answer.value)) {
    reply.set("behavior", "allow");
    reply.set("updatedInput", std::move(allow->input));
  } else {
    reply.set("behavior", "deny");
    reply.set("message", std::move(std::get<PromptAnswer::Deny>(answer.value).message));
  }
  return reply;
}

}  // namespace prompts

namespace {

PromptAnswer deny(std::string_view message) { return {PromptAnswer::Deny{std::string(message)}}; }

}  // namespace

std::function<JSONValue(const JSONValue&)> PromptDesk::hook(std::shared_ptr<PromptDesk> desk) {
  return [desk = std::move(desk)](const JSONValue& body) {
    prompts::Request request = prompts::read_request(body);
    return prompts::answer_json(
        desk->ask(std::move(request.tool), std::move(request.input), std::move(request.tool_use_id)));
  };
}

PromptAnswer PromptDesk::ask(std::string tool, JSONValue input, std::optional<std::string> tool_use_id) {
  auto [reply_to, reply] = make_channel<PromptAnswer>();
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_++;
    if (!events_) return deny(prompts::kNoConversation);
    if (waiting_.size() >= kMostWaiting) return deny(prompts::kTooManyWaiting);
    // Filed before the event goes out, so even the quickest answer finds its entry.
    waiting_.insert_or_assign(id, std::move(reply_to));
    // Sent under the lock, so prompts reach the run in id order. Nobody receiving is no matter: the prompt
    // waits until it is refused.
    (void)events_->send(DriverEvent{Prompt{std::move(tool), std::move(tool_use_id), std::move(input), id}});
  }
  // Nothing received means that the sending end went away unanswered, which counts as a refusal.
  std::optional<PromptAnswer> given = reply.receive();
  return given ? std::move(*given) : deny(prompts::kClosedBeforeAnswering);
}

void PromptDesk::answer(std::uint64_t id, PromptAnswer answer) {
  std::lock_guard lock(mutex_);
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  (void)found->second.send(std::move(answer));
  waiting_.erase(found);
}

void PromptDesk::attach(Sender<DriverEvent> events) {
  std::lock_guard lock(mutex_);
  events_ = std::move(events);
}

void PromptDesk::detach(std::string_view reason) {
  // Declared outside the block so that the old sender is destroyed after the lock is released.
  std::optional<Sender<DriverEvent>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::exchange(events_, std::nullopt);
  }
  // Called without the lock, which it takes itself. The sender is already gone, so an ask arriving
  // in between is refused and not left waiting.
  refuse_all(reason);
}

void PromptDesk::refuse_all(std::string_view reason) {
  std::lock_guard lock(mutex_);
  for (auto& [id, answers] : std::exchange(waiting_, {})) (void)answers.send(deny(reason));
}

}  // namespace corvelin::app::agent

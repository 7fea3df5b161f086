#include "media/web/devtools_messages.h"

#include <fmt/format.h>

#include <utility>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::web {

Result<void, std::string> MessageSplitter::feed(std::string_view bytes, std::vector<std::string>& messages) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    const std::string_view piece = bytes.substr(0, end);
    if (partial_.size() + piece.size() > largest_)
      return unexpected(fmt::format("a message of over {} MiB", largest_ >> 20));
    partial_.append(piece);
    if (end == std::string_view::npos) return {};
    messages.push_back(std::exchange(partial_, std::string()));
    bytes.remove_prefix(end + 1);
  }
  return {};
}

std::string command_text(std::int64_t id, std::string_view method, const Json& params, std::string_view session) {
  Object command;
  command.set("id", Json(id));
  command.set("method", Json(method));
  command.set("params", params.is_object() ? params : Json(Object()));
  if (!session.empty()) command.set("sessionId", Json(session));
  std::string text = to_compact(Json(std::move(command)));
  text.push_back('\0');
  return text;
}

std::optional<Incoming> read_message(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Object& message = *parsed->as_object();
  if (const Json* id = message.find("id"); id != nullptr && id->is_num()) {
    const std::optional<std::int64_t> number = id->as_num()->as_i64();
    if (!number) return std::nullopt;
    if (const Json* error = message.find("error"); error != nullptr) {
      std::string why = "unknown error";
      if (error->is_object())
        if (const Json* said = error->as_object()->find("message"); said != nullptr && said->is_string())
          why = *said->as_string();
      return Incoming(Reply{*number, unexpected(std::move(why))});
    }
    const Json* result = message.find("result");
    return Incoming(Reply{*number, result != nullptr ? *result : Json(Object())});
  }
  const Json* method = message.find("method");
  if (method == nullptr || !method->is_string()) return std::nullopt;
  Event event;
  event.method = *method->as_string();
  if (const Json* params = message.find("params"); params != nullptr) event.params = *params;
  if (const Json* session = message.find("sessionId"); session != nullptr && session->is_string())
    event.session = *session->as_string();
  return Incoming(std::move(event));
}

void ReplyMatcher::wait_for(std::int64_t id, Answer answer) {
  std::unique_lock lock(lock_);
  if (failed_) {
    const std::string why = *failed_;
    lock.unlock();
    answer(unexpected(why));
    return;
  }
  waiting_[id] = std::move(answer);
}

bool ReplyMatcher::answer(Reply reply) {
  Answer waiter;
  {
    const std::lock_guard lock(lock_);
    auto found = waiting_.find(reply.id);
    if (found == waiting_.end()) return false;
    waiter = std::move(found->second);
    waiting_.erase(found);
  }
  waiter(std::move(reply.outcome));
  return true;
}

void ReplyMatcher::fail_all(const std::string& text) {
  std::map<std::int64_t, Answer> waiters;
  {
    const std::lock_guard lock(lock_);
    if (!failed_) failed_ = text;
    waiters.swap(waiting_);
  }
  for (auto& [id, waiter] : waiters) waiter(unexpected(text));
}

std::size_t ReplyMatcher::waiting() const {
  const std::lock_guard lock(lock_);
  return waiting_.size();
}

}  // namespace corvelin::web

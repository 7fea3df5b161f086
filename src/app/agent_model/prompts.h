#pragma once
// The prompt desk: where a permission prompt that the product's command-line tool brings to the engine server
// (POST "/v1/agentPrompt") waits for the person. The desk turns the request into a `Prompt` event for the
// attached run, keeps the request thread waiting, and gives it the conversation's answer as the reply. One desk
// serves an agent session for its whole life, shared by the session, the engine server's hook and the runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_model/channel.h"
#include "app/agent_model/driver.h"
#include "core/json/json_value.h"

namespace corvelin::app::agent {

namespace prompts {

inline constexpr std::string_view kNoConversation = "No conversation is running in the panel.";
inline constexpr std::string_view kClosedBeforeAnswering = "The panel closed before answering.";
inline constexpr std::string_view kTooManyWaiting = "Too many questions are waiting in the panel.";

// What a request body asks: "tool_name" (empty when missing or not a text), "input" (an empty object when
// missing) and "tool_use_id" (when a text).
struct Request {
  std::string tool;
  JSONValue input;
  std::optional<std::string> tool_use_id;
  friend bool operator==(const Request&, const Request&) = default;
};
Request read_request(const JSONValue& body);

// The reply body: {"behavior":"allow","updatedInput":…} or {"behavior":"deny","message":…}.
JSONValue answer_json(PromptAnswer answer);

}  // namespace prompts

class PromptDesk {
 public:
  // Each waiting ask holds one of the engine server's request threads, so only this many wait at once.
  static constexpr std::size_t kMostWaiting = 64;

  // The engine server's handler for the route: reads the body, asks, and gives the answer's reply body.
  // Callable from any thread, any number of times at once; it holds its own reference to the desk.
  static std::function<JSONValue(const JSONValue&)> hook(std::shared_ptr<PromptDesk> desk);

  // Raises the prompt with the attached run and blocks until it is answered. Every ask spends an id, also one
  // refused at once because no run is attached or too many wait.
  PromptAnswer ask(std::string tool, JSONValue input, std::optional<std::string> tool_use_id);
  // Answers a waiting prompt; an id that is not waiting is dropped silently.
  void answer(std::uint64_t id, PromptAnswer answer);
  // Prompts go to this run's events from now on; prompts already waiting stay waiting.
  void attach(Sender<DriverEvent> events);
  // No run takes prompts any more, and those waiting are refused with the reason.
  void detach(std::string_view reason);
  // Refuses every waiting prompt with the reason, leaving the run attached.
  void refuse_all(std::string_view reason);

 private:
  std::mutex mutex_;
  std::optional<Sender<DriverEvent>> events_;
  std::map<std::uint64_t, Sender<PromptAnswer>> waiting_;
  std::uint64_t next_ = 0;
};

}  // namespace corvelin::app::agent

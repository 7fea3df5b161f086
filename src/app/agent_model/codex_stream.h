#pragma once
// The protocol of one conversation with Codex run as its app server: JSON-RPC, one JSON object per line. The
// stream does no input or output of its own. Every operation takes one input (a message, an answer, a stop, an
// output line) and gives the driver events for the session and the lines to write to the process, so the whole
// conversation can be played through in a test without a process. The driver holds it under one lock together
// with the process's input, and writes the lines before letting go, so requests are numbered in the order they
// reach Codex.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/agent_model/codex_approvals.h"
#include "app/agent_model/driver.h"
#include "core/json/json.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin::app::agent::codex_stream {

// Where the stream's notes go in the program's log.
inline constexpr std::string_view kLogTarget = "corvelin_app::agent";

// What a thread is started with, made by the driver from the session's start options.
struct ThreadSetup {
  std::string project;                 // the project folder
  std::string cli;                     // the product's command-line tool, which Codex runs as its MCP server
  std::string instructions;            // the developer instructions
  std::vector<std::string> variables;  // variables handed through to that server
  std::optional<std::string> resume;   // a thread to resume
  std::optional<std::string> model;
  std::optional<std::string> effort;  // reasoning effort

  friend bool operator==(const ThreadSetup&, const ThreadSetup&) = default;
};

// A tool item that started and has not completed.
struct Running {
  std::string item_id;  // empty when the item had none
  std::string name;     // "Bash", "ApplyPatch" or "mcp__{server}__{tool}"
  JSONValue input;

  friend bool operator==(const Running&, const Running&) = default;
};

// What one of the stream's requests was for.
struct Asked {
  enum class Kind { Initialize, ConfigRead, ThreadStart, TurnStart, Steer, Interrupt };
  Kind kind = Kind::Initialize;
  std::string note;  // a steer's note, put back for the next turn when Codex refuses the steer

  friend bool operator==(const Asked&, const Asked&) = default;
};

// What every operation gives: events for the session and lines (no line breaks) for the process, in order.
struct Said {
  std::vector<DriverEvent> events;
  std::vector<std::string> lines;

  friend bool operator==(const Said&, const Said&) = default;
};

// The "input" of a turn or a steer: one text element.
Json text_input(std::string_view text);
// The service's status an error detail names: 401 for "unauthorized", else the first "httpStatusCode" among
// an object's object members; none otherwise.
std::optional<std::int64_t> error_status(const Json* info);

// The object under the key; none when it is missing or no object.
const Object* object_at(const Object& object, std::string_view key);
// The value as the events carry it; null for a number no double can hold.
JSONValue value_of(const Json& value);

class CodexStream {
 public:
  explicit CodexStream(ThreadSetup setup);

  // The opening lines: the "initialize" request, request 1.
  std::vector<std::string> open();
  // The person's message: a turn once the thread exists, queued before; refused after a failed start.
  Result<Said, std::string> send(std::string_view text);
  // The answer to question n; nothing for a question that is no longer waiting.
  Said answer(std::uint64_t n, const PromptAnswer& answer);
  // Cancels every waiting question and interrupts the turn, at once or as soon as its id is known.
  Said stop();
  // One line the process printed (its line break may still be on it).
  Said line(std::string_view text);

  // The state, for the driver's tests and the fuzz target.
  const ThreadSetup& setup() const { return setup_; }
  const std::vector<std::string>& queued() const { return queued_; }
  const std::vector<Running>& running() const { return running_; }
  const std::vector<std::string>& notes() const { return notes_; }
  const std::optional<std::string>& thread() const { return thread_; }
  const std::optional<std::string>& turn() const { return turn_; }
  const std::optional<std::int64_t>& resets_at() const { return resets_at_; }
  const std::map<std::int64_t, Asked>& asked() const { return asked_; }
  const std::map<std::uint64_t, std::pair<Json, Question>>& questions() const { return questions_; }
  bool start_failed() const { return start_failed_; }

 private:
  std::string request(std::string_view method, Json params, Asked asked);
  std::string start_turn(std::string_view text);
  std::string interrupt(const std::string& turn);

  void reply(const Object& message, Said& said);
  void replied(const Asked& asked, const Json* result, Said& said);
  void start_failure(const std::string& error, Said& said);
  void thread_started(const Json* result, Said& said);
  void notification(std::string_view method, const Json& params, Said& said);
  void error_notice(const Json& params, Said& said);
  void rate_limits(const Json& params, Said& said);
  void item_started(const Json& params, Said& said);
  void item_completed(const Json& params, Said& said);
  void turn_completed(const Json& params, Said& said);

  // Codex's own requests and their answers (the approvals and questions).
  void codex_request(const Json& id, std::string_view method, const Json& params, Said& said);
  void add_prompt(const Json& id, Question kind, std::string tool, JSONValue input, std::optional<std::string> item_id,
                  Said& said);
  void resolved(const Json& params);

  std::optional<std::int64_t> resets_at_;
  ThreadSetup setup_;
  std::vector<std::string> queued_;
  std::vector<Running> running_;
  std::vector<std::string> notes_;
  std::optional<std::string> thread_;
  std::optional<std::string> turn_;
  std::optional<std::string> last_error_;
  std::int64_t next_id_ = 1;
  std::map<std::int64_t, Asked> asked_;
  std::uint64_t next_question_ = 0;
  std::map<std::uint64_t, std::pair<Json, Question>> questions_;
  bool start_failed_ = false;
  bool starting_ = false;
  bool stop_pending_ = false;
};

}  // namespace corvelin::app::agent::codex_stream

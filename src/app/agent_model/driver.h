#pragma once
// The seam between the agent panel and the coding agents it runs. A `Driver` finds, checks, signs in and
// starts one kind of agent; a `Run` is one running agent process; every run reports what happens as
// `DriverEvent`s in one vocabulary that the conversation folds into the chat. Permission prompts and questions
// arrive as `Prompt`s and go back as `PromptAnswer`s.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin::app::agent {

class PromptDesk;

// The agent asks permission for a tool call, or ("AskUserQuestion") asks the person a question.
struct Prompt {
  std::string tool;  // the tool's name as the agent gives it
  std::optional<std::string> tool_use_id;
  JSONValue input;
  std::uint64_t id = 0;  // what the answer goes back under (`Run::answer`); unique within a run

  friend bool operator==(const Prompt&, const Prompt&) = default;
};

inline constexpr std::string_view kPersonSaidNo =
    "The person said no to this. Carry on without it, or ask what they'd rather do.";

struct PromptAnswer {
  // Run the tool with this input: the agent's own, or a changed one such as a question's answers.
  struct Allow {
    JSONValue input;
    friend bool operator==(const Allow&, const Allow&) = default;
  };
  // Refuse, with the message for the agent.
  struct Deny {
    std::string message;
    friend bool operator==(const Deny&, const Deny&) = default;
  };

  std::variant<Allow, Deny> value;

  friend bool operator==(const PromptAnswer&, const PromptAnswer&) = default;
};

struct TurnEnd {
  std::optional<std::int64_t> api_status;  // the service's error status; 401: not signed in
  std::optional<std::string> session;      // the session or thread to resume next time
  std::optional<std::string> error;
  bool is_error = false;
  bool interrupted = false;   // cut short by a stop
  bool session_lost = false;  // the stored session could not be resumed

  friend bool operator==(const TurnEnd&, const TurnEnd&) = default;
};

// One event from a running agent, the cases in their fixed order.
struct DriverEvent {
  // The agent process announced itself.
  struct Started {
    std::vector<std::string> capabilities;
    std::vector<std::pair<std::string, std::string>> servers;  // name, status
    std::vector<std::string> server_errors;
    std::optional<std::string> session;
    std::optional<std::string> model;
    friend bool operator==(const Started&, const Started&) = default;
  };
  struct Thinking {
    friend bool operator==(const Thinking&, const Thinking&) = default;
  };
  // A status-line text while a turn runs.
  struct Status {
    std::string text;
    friend bool operator==(const Status&, const Status&) = default;
  };
  struct ReplyStarted {
    friend bool operator==(const ReplyStarted&, const ReplyStarted&) = default;
  };
  // A piece of the current reply's text.
  struct ReplyDelta {
    std::string text;
    friend bool operator==(const ReplyDelta&, const ReplyDelta&) = default;
  };
  // A reply's complete text.
  struct ReplyText {
    std::string text;
    friend bool operator==(const ReplyText&, const ReplyText&) = default;
  };
  // The agent is writing a call of this tool.
  struct ToolStarting {
    std::string name;
    friend bool operator==(const ToolStarting&, const ToolStarting&) = default;
  };
  struct ToolUse {
    std::string id;
    std::string name;
    JSONValue input;
    friend bool operator==(const ToolUse&, const ToolUse&) = default;
  };
  struct ToolResult {
    std::string id;
    std::string content;  // not shown
    bool failed = false;
    friend bool operator==(const ToolResult&, const ToolResult&) = default;
  };
  // The agent's own client retries a failed call to its service.
  struct Retrying {
    std::optional<std::int64_t> api_status;
    std::string error;
    std::int64_t attempt = 0;
    std::int64_t max_retries = 0;
    std::int64_t delay_ms = 0;
    friend bool operator==(const Retrying&, const Retrying&) = default;
  };
  // The person's plan limit was reached.
  struct PlanLimit {
    std::optional<std::int64_t> resets_at;  // seconds since the Unix epoch
    friend bool operator==(const PlanLimit&, const PlanLimit&) = default;
  };
  // The agent itself refused a tool call.
  struct Denied {
    std::string tool;
    std::string message;
    std::optional<std::string> tool_use_id;
    friend bool operator==(const Denied&, const Denied&) = default;
  };
  using Prompt = agent::Prompt;
  using TurnEnd = agent::TurnEnd;
  // The process ended or never started.
  struct Exited {
    std::optional<std::int32_t> code;  // the exit status, only when the process exited normally
    std::string text;                  // its error output, or why it never started
    friend bool operator==(const Exited&, const Exited&) = default;
  };
  // A line the reader could not use: its type, "no type" or "not JSON".
  struct Ignored {
    std::string text;
    friend bool operator==(const Ignored&, const Ignored&) = default;
  };

  std::variant<Started, Thinking, Status, ReplyStarted, ReplyDelta, ReplyText, ToolStarting, ToolUse, ToolResult,
               Retrying, PlanLimit, Denied, Prompt, TurnEnd, Exited, Ignored>
      value;

  friend bool operator==(const DriverEvent&, const DriverEvent&) = default;
};

// Whether the agent's command-line tool can be used.
struct Readiness {
  struct Checking {};
  struct NotInstalled {};
  struct NotSignedIn {
    std::string program;  // the tool found
  };
  struct SignedIn {
    std::string program;
    std::string method;  // how the tool says it is signed in; may be empty
  };

  std::variant<Checking, NotInstalled, NotSignedIn, SignedIn> value;

  // The same case with equal fields, the programs compared as paths.
  friend bool operator==(const Readiness& a, const Readiness& b);
};

// The word the session's dump line prints: "checking", "not-installed", "not-signed-in", "signed-in".
std::string_view readiness_word(const Readiness& readiness);

// What the session hands to `Driver::start`.
struct StartOptions {
  std::string program;  // the tool, from `Readiness::SignedIn`
  std::string project;  // the project folder: the agent's working folder
  std::string folder;   // the session's "agent" folder, for the driver's own files
  std::string cli;      // the product's command-line tool, the agent's tool server for the project
  std::optional<std::string> resume;
  std::optional<std::string> model;

  friend bool operator==(const StartOptions&, const StartOptions&) = default;
};

// One running agent process, owned by the session and used from the UI thread only.
class Run {
 public:
  virtual ~Run() = default;

  // Gives the agent the person's message; an error text once the process can take no more input.
  virtual Result<void, std::string> send(const std::string& text) = 0;
  // The events that arrived since the last call, in arrival order, without waiting.
  virtual std::vector<DriverEvent> poll() = 0;
  // Answers the prompt with that id; an id that is not waiting is ignored.
  virtual void answer(std::uint64_t id, PromptAnswer answer) = 0;
  // Stops the current turn: waiting prompts are refused, and the run later reports the turn's end.
  virtual void stop_turn() = 0;
  // Ends the agent process.
  virtual void close() = 0;
};

// One kind of agent. The session and its check threads use one driver at the same time, so every operation
// is safe to call from several threads.
class Driver {
 public:
  virtual ~Driver() = default;

  virtual std::string_view name() const = 0;           // "Claude", "Codex"
  virtual std::string_view runs() const = 0;           // "Runs your Claude Code"
  virtual std::string_view product() const = 0;        // "Claude Code"
  virtual std::string_view signs_in_with() const = 0;  // "Anthropic"
  // The note for a tool that says it is signed in when a run said it is not.
  virtual std::string_view sign_in_refused() const = 0;
  // Finds the tool and runs its status command with a time limit: it blocks, so only a check thread calls it.
  virtual Readiness check() const = 0;
  virtual std::string_view sign_in_command() const = 0;  // "claude auth login"
  virtual std::string_view install_url() const = 0;
  // Opens a terminal on the tool's sign-in command; an error text when that fails.
  virtual Result<void, std::string> open_sign_in(const std::filesystem::path& program,
                                                 const std::filesystem::path& folder) const = 0;
  // Starts the agent process with the session's shared prompt desk.
  virtual Result<std::unique_ptr<Run>, std::string> start(const StartOptions& options,
                                                          std::shared_ptr<PromptDesk> desk) const = 0;
};

}  // namespace corvelin::app::agent

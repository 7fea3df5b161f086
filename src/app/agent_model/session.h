#pragma once
// The chat between the person and their own coding agent about one open project. The session owns the chosen
// driver, at most one running agent process, the conversation the views draw, whether the agent's tool is
// ready, the model override and the prompt desk through which the project's tools ask for permission. Every
// operation runs on the UI thread; the editor's heartbeat calls `poll`. The only other thread is the readiness
// check that `check` starts. The chat is kept in "conversation.json" in the session's folder.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/agent_model/channel.h"
#include "app/agent_model/conversation.h"
#include "app/agent_model/driver.h"
#include "app/agent_model/prompts.h"
#include "app/host/activity.h"
#include "app/library/configured.h"

namespace corvelin::app {
class EngineHost;
}  // namespace corvelin::app

namespace corvelin::app::agent {

// What a restore came to. The caller shows a `ConfirmFirst` warning and, once the person confirms, asks again
// with that same text; the chat itself carries the message of the other two.
struct RestoreOutcome {
  struct Restored {
    friend bool operator==(const Restored&, const Restored&) = default;
  };
  struct NotRestored {
    friend bool operator==(const NotRestored&, const NotRestored&) = default;
  };
  struct ConfirmFirst {
    std::string warning;
    friend bool operator==(const ConfirmFirst&, const ConfirmFirst&) = default;
  };
  std::variant<Restored, NotRestored, ConfirmFirst> value;
  friend bool operator==(const RestoreOutcome&, const RestoreOutcome&) = default;
};

// What a new session reads about its surroundings: the settings, the model variable and the clock the
// signed-out re-check goes by.
struct SessionSurroundings {
  Configured configured;
  std::optional<std::string> model_variable;  // CORVELIN_AGENT_MODEL, when set and text
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

  // The process-wide settings and this process's CORVELIN_AGENT_MODEL.
  static SessionSurroundings now();
};

class AgentSession {
 public:
  // The store file's name in the session's folder, and where a store that can't be read is kept aside.
  static constexpr std::string_view kStore = "conversation.json";
  static constexpr std::string_view kKeptAside = "conversation.json.unreadable";
  // A store file larger than this is not read.
  static constexpr std::uintmax_t kLargestStore = std::uintmax_t{64} << 20;

  AgentSession(const std::filesystem::path& project, const std::filesystem::path& state_folder,
               std::shared_ptr<Driver> driver, std::optional<std::string> cli, std::shared_ptr<SharedActivity> activity,
               SessionSurroundings surroundings = SessionSurroundings::now());
  ~AgentSession();
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  // Collects a readiness answer and the run's events; true when anything the views show may have changed.
  bool poll();
  void send(std::string_view text);
  void stop();
  void choose(std::size_t option);
  void set_permissions(bool automatic);
  void start_over();
  // Starts a readiness check on its own thread, unless one is pending.
  void check();
  // The project closes: prompts are refused, the run ends, a turn in progress is closed and the chat saved.
  void close();
  // The chat's own changes, which touch no run: a run of acts opened or folded, a queued message taken
  // back (false when it is no longer there), and a timeline comment's line in the chat with its note for
  // the next message, saved.
  bool flip_fold(std::size_t entry) { return conversation_.flip_fold(entry); }
  bool drop_queued(std::size_t index);
  void leave_comment(std::string chat_line, std::string note);
  RestoreOutcome restore(std::size_t entry, const std::optional<std::string>& confirmed, EngineHost& host);

  std::uint64_t revision() const;
  Standing standing(const std::vector<TurnStep>& steps) const;
  // "{agent} {readiness} running {bool} activity {undo}/{redo} {conversation}".
  std::string describe() const;

  const Conversation& conversation() const { return conversation_; }
  const Readiness& readiness() const { return readiness_; }
  const std::optional<std::string>& model() const { return model_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::shared_ptr<PromptDesk>& prompts() const { return prompts_; }
  bool running() const { return run_ != nullptr; }
  const Driver& driver() const { return *driver_; }
  const std::optional<std::string>& cli() const { return cli_; }
  bool checking() const { return pending_check_.has_value(); }
  // The text waiting for the composer, which takes it from here.
  std::optional<std::string> take_composer_text();
  // A text the views place in the composer; a later one replaces an earlier.
  void offer_composer_text(std::string text) { composer_text_ = std::move(text); }
  // The kit-direction block the next message carries; none once the project follows no kit.
  void set_direction(std::optional<std::string> block) { conversation_.direction = std::move(block); }

 private:
  void deliver(const std::string& text);
  bool start_run();
  void failed_to_start(const std::string& reason);
  void close_turn();
  void run_ended();
  void save();
  void answer(std::optional<Answer> answer);
  std::uint64_t activity_revision() const;
  void note_and_save(std::string text);

  Conversation conversation_;
  std::optional<Receiver<Readiness>> pending_check_;
  std::filesystem::path project_;
  std::filesystem::path folder_;
  std::optional<std::string> cli_;
  std::optional<std::string> composer_text_;
  std::optional<std::string> model_;
  Readiness readiness_{Readiness::Checking{}};
  std::optional<std::chrono::steady_clock::time_point> last_check_;
  std::shared_ptr<Driver> driver_;
  std::shared_ptr<PromptDesk> prompts_ = std::make_shared<PromptDesk>();
  std::shared_ptr<SharedActivity> activity_;
  std::unique_ptr<Run> run_;
  std::uint64_t turn_mark_ = 0;
  bool recheck_sign_in_ = false;
  std::function<std::chrono::steady_clock::time_point()> clock_;
};

}  // namespace corvelin::app::agent

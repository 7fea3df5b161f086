#pragma once
// The one object through which the app drives agent access: the grants store and the bridge behind one
// shared state, switched on while at least one grant is live and off otherwise, with the connection files
// published only while the bridge listens. It also installs, checks and removes the Claude Code set-up
// together with the grant that set-up uses. One thread uses a facade at a time; the bridge's threads share
// only its state, whose lock is held for short steps and never across a start, an install or a check.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_access_model/bridge.h"
#include "app/agent_access_model/claude_code_paths.h"
#include "app/agent_access_model/grants.h"
#include "app/agent_access_model/service.h"
#include "core/result.h"

namespace corvelin::app::agent_access {

inline constexpr std::string_view kAccessOff = "Agent access is off.";
inline constexpr std::string_view kListenerFailed = "Local agent access could not start. Retry to reconnect.";
inline constexpr std::string_view kPublishFailed = "The connection files could not be saved. Access is off.";
inline constexpr std::string_view kClaudeCodeGrantName = "Claude Code";
inline constexpr std::string_view kClaudeCodeClient = "claudeCode";

// "Ready for agents on this computer. Keep Nimbrello open."
std::string ready_message();

class AgentAccess {
 public:
  // Opens the grants in support/"Agent Connections" and removes connection files an earlier run left; off.
  static AgentAccess open(const std::filesystem::path& support, const std::filesystem::path& vault,
                          bridge::Timing timing = {});

  void refresh();
  void stop();
  // Skipped while a bridge call holds the state; the next call brings it up to date.
  void set_busy(const service::Busy& busy);

  std::optional<grants::Connection> claude_code_grant(const claude_code::Paths& paths) const;
  claude_code::Status claude_code_status(const claude_code::Paths& paths) const;
  // Success, or the words for the person.
  Result<void, std::string> install_claude_code(const claude_code::Paths& paths, bool allow_writes, bool replace);
  // A note for the person when the skill was left in place.
  std::optional<std::string> uninstall_claude_code(const claude_code::Paths& paths);

  // The grants that are not revoked, read under the lock.
  std::vector<grants::Connection> live() const;
  // Revokes through the store under the lock; the caller refreshes.
  Result<void, Failure> revoke(const format::Uuid& id);
  bool on() const { return listener.has_value(); }
  std::uint16_t port() const { return listener ? listener->port : 0; }
  std::uint64_t calls() const;

  std::string message{kAccessOff};
  std::shared_ptr<bridge::SharedState> state;
  std::optional<bridge::Listener> listener;
  bridge::Timing timing;

 private:
  AgentAccess() = default;
};

}  // namespace corvelin::app::agent_access

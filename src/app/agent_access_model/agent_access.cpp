/*
 * Keeps the bridge's listener and the published connection files in step with the grants in the
 * store. `refresh()` does this: with a live grant it starts a listener if there is none and
 * publishes its port, otherwise it calls `stop()`. A completed install or removal of the Claude
 * Code set-up refreshes by itself, while `revoke()` changes only the store. The shared lock is
 * taken in short blocks and released before calling another method that takes it.
 */
#include "app/agent_access_model/agent_access.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "app/agent_access_model/claude_code_install.h"
#include "app/shell/model/product_name.h"

namespace corvelin::app::agent_access {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string ready_message() { return fmt::format("Ready for agents on this computer. Keep {} open.", kProductName); }

AgentAccess AgentAccess::open(const fs::path& support, const fs::path& vault, bridge::Timing timing) {
  const fs::path root = support / "Agent Connections";
  grants::Store store = grants::Store::open(root);
  // Done before the store is moved into the shared state below, after which `store` must no longer
  // be used.
  store.unpublish();
  AgentAccess access;
  access.state = std::make_shared<bridge::SharedState>(
      bridge::State{std::move(store), service::Service(vault, root / "History"), service::Busy{}});
  access.timing = timing;
  return access;
}

void AgentAccess::refresh() {
  std::optional<std::string> failure;
  bool none_live = true;
  {
    // Both answers are copied out under the lock, because `stop()` takes the same lock and must be
    // called after this block ends.
    std::lock_guard lock(state->mutex);
    failure = state->state.store.failure();
    none_live = state->state.store.live().empty();
  }
  if (failure) {
    stop();
    // Set after `stop()`, which overwrites the message with the plain "off" words.
    message = *failure;
    return;
  }
  if (none_live) {
    stop();
    return;
  }
  // A running listener is kept, so repeated refreshes publish the same port.
  if (!listener) {
    auto started = bridge::Listener::start(state, timing);
    if (!started) {
      message = kListenerFailed;
      return;
    }
    listener.emplace(std::move(*started));
  }
  bool published = false;
  {
    std::lock_guard lock(state->mutex);
    published = state->state.store.publish(listener->port).has_value();
  }
  if (published) {
    message = ready_message();
  } else {
    stop();
    message = kPublishFailed;
  }
}

void AgentAccess::stop() {
  if (listener) {
    // The flag is raised through the listener, so this has to come before the reset.
    listener->stop->store(true);
    listener.reset();
  }
  {
    std::lock_guard lock(state->mutex);
    state->state.store.unpublish();
  }
  message = kAccessOff;
}

void AgentAccess::set_busy(const service::Busy& busy) {
  std::unique_lock lock(state->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (state->state.busy != busy) state->state.busy = busy;
}

// Goes from the id recorded in the set-up to a grant in the store. A missing record, an id that
// doesn't parse and a revoked grant all give no result. The grant is returned as a copy, usable
// after the lock is released.
std::optional<grants::Connection> AgentAccess::claude_code_grant(const claude_code::Paths& paths) const {
  const auto recorded = claude_code::recorded_connection(paths);
  if (!recorded) return std::nullopt;
  const auto id = format::Uuid::parse(*recorded);
  if (!id) return std::nullopt;
  std::lock_guard lock(state->mutex);
  for (const grants::Connection& grant : state->state.store.connections()) {
    if (!grant.revoked && grant.id == *id) return grant;
  }
  return std::nullopt;
}

claude_code::Status AgentAccess::claude_code_status(const claude_code::Paths& paths) const {
  std::optional<fs::path> file;
  if (const auto grant = claude_code_grant(paths)) {
    // Without a usable grant `file` stays empty, and the status check then has no connection file
    // to match the server entry against.
    std::lock_guard lock(state->mutex);
    file = state->state.store.connection_file(grant->id);
  }
  return claude_code::status(paths, file);
}

Result<void, std::string> AgentAccess::install_claude_code(const claude_code::Paths& paths, bool allow_writes,
                                                           bool replace) {
  // The grant comes first because the installed entry names its connection file. A recorded grant
  // is reused and only its write permission adjusted, so installing twice leaves one grant.
  auto grant = claude_code_grant(paths);
  bool made = false;
  if (!grant) {
    Result<grants::Connection, Failure> added = [&] {
      std::lock_guard lock(state->mutex);
      return state->state.store.add(kClaudeCodeGrantName, true, allow_writes, std::string(kClaudeCodeClient));
    }();
    if (!added) return unexpected(fmt::format("The grant couldn't be made ({}).", code(added.error())));
    grant = std::move(*added);
    made = true;
  } else if (grant->can_write != allow_writes) {
    Result<void, Failure> changed = [&] {
      std::lock_guard lock(state->mutex);
      return state->state.store.change(grant->id, true, allow_writes);
    }();
    if (!changed) return unexpected(std::string(code(changed.error())));
  }
  fs::path file;
  {
    std::lock_guard lock(state->mutex);
    file = state->state.store.connection_file(grant->id);
  }
  auto installed = claude_code::install(paths, file, replace);
  if (installed) {
    // Recording the id is part of the install: if it fails, the whole install counts as failed and
    // a grant made above is revoked.
    auto recorded = claude_code::record_connection(grant->id, paths);
    if (!recorded) installed = unexpected(claude_code::io(std::move(recorded.error())));
  }
  if (installed) {
    refresh();
    return {};
  }
  // Only a grant made by this call is taken back. One that existed before stays live.
  if (made) {
    {
      std::lock_guard lock(state->mutex);
      (void)state->state.store.revoke(grant->id);
    }
    refresh();
  }
  return unexpected(installed.error().message());
}

std::optional<std::string> AgentAccess::uninstall_claude_code(const claude_code::Paths& paths) {
  // Looked up before the removal, because the lookup depends on the id recorded in the set-up.
  const auto grant = claude_code_grant(paths);
  const auto removed = claude_code::uninstall(paths);
  if (grant) {
    std::lock_guard lock(state->mutex);
    (void)state->state.store.revoke(grant->id);
  }
  refresh();
  if (removed && *removed) {
    return fmt::format("Your {} skill in {} was left in place.", claude_code::kSkillName,
                       claude_code::path_text(paths.skill_target()));
  }
  return std::nullopt;
}

std::vector<grants::Connection> AgentAccess::live() const {
  std::lock_guard lock(state->mutex);
  return state->state.store.live();
}

Result<void, Failure> AgentAccess::revoke(const format::Uuid& id) {
  std::lock_guard lock(state->mutex);
  return state->state.store.revoke(id);
}

// The counter belongs to the listener, so the count is 0 while access is off.
std::uint64_t AgentAccess::calls() const { return listener ? listener->served->load() : 0; }

}  // namespace corvelin::app::agent_access

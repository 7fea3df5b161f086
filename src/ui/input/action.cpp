/*
 * Keeps one table of action types for the whole process and makes actions from it by name.
 * Registration checks the name and then the aliases against the entries held, and appends only
 * when nothing clashes. Lookups copy the entry out under the lock, so callers work on it after the
 * lock is released.
 */
#include "ui/input/action.h"

#include <fmt/format.h>
#include <deque>
#include <mutex>

namespace corvelin::ui {
namespace {

struct Registry {
  std::mutex mutex;
  std::deque<ActionInfo> actions;  // in the order registered

  // The action holding the name, as its name or an alias.
  const ActionInfo* holder(std::string_view name) const {
    // The caller must hold the mutex, also for as long as it reads through the returned pointer.
    for (const ActionInfo& info : actions) {
      if (info.name == name) return &info;
      for (const std::string& alias : info.deprecated_aliases) {
        if (alias == name) return &info;
      }
    }
    return nullptr;
  }
};

Registry& registry() {
  // Made on the first call, so it is ready however early something registers.
  static Registry registry;
  return registry;
}

}  // namespace

Result<void, std::string> register_action(ActionInfo info) {
  if (info.name.empty()) return unexpected(std::string("an action needs a name to be registered"));
  if (!info.build) return unexpected(fmt::format("the action \"{}\" has no way to be made", info.name));
  Registry& r = registry();
  const std::scoped_lock lock(r.mutex);
  if (const ActionInfo* existing = r.holder(info.name)) {
    // The first entry stays as it was: other aliases or a schema given the second time are
    // dropped.
    if (existing->type == info.type) return {};
    return unexpected(fmt::format("the action name \"{}\" is already registered for another action", info.name));
  }
  // Every alias is checked before anything is stored, so a refusal leaves the registry unchanged.
  for (const std::string& alias : info.deprecated_aliases) {
    if (const ActionInfo* existing = r.holder(alias); existing != nullptr && existing->type != info.type) {
      return unexpected(fmt::format("the action name \"{}\" is already registered for another action", alias));
    }
  }
  r.actions.push_back(std::move(info));
  return {};
}

std::optional<ActionInfo> find_action(std::string_view name) {
  Registry& r = registry();
  const std::scoped_lock lock(r.mutex);
  if (const ActionInfo* info = r.holder(name)) return *info;
  return std::nullopt;
}

Result<std::unique_ptr<Action>, std::string> build_action(std::string_view name, std::string_view arguments) {
  const std::optional<ActionInfo> info = find_action(name);
  if (!info) return unexpected(fmt::format("no action is registered as \"{}\"", name));
  // Runs on the copy with the mutex released, so a build function may itself use the registry; the
  // mutex is not recursive and would otherwise deadlock.
  return info->build(arguments);
}

std::vector<std::string> action_names() {
  Registry& r = registry();
  const std::scoped_lock lock(r.mutex);
  std::vector<std::string> names;
  names.reserve(r.actions.size());
  for (const ActionInfo& info : r.actions) names.push_back(info.name);
  return names;
}

}  // namespace corvelin::ui

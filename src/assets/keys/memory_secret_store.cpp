/*
 * Keeps secrets in a map behind one mutex, so reads, writes and removals from several threads take
 * turns, and a read hands out its own copy.
 */
#include "assets/keys/memory_secret_store.h"

#include "assets/keys/held_secrets.h"

namespace corvelin {

std::optional<std::string> MemorySecretStore::secret(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto found = keys_.find(name);
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

Result<void, SecretError> MemorySecretStore::set_secret(std::string_view name, std::string_view key) {
  TRY(refusing_an_unstorable_key(key));
  // Reached only by a key that passed the check, and run before the mutex is taken.
  hold_secret(key);
  std::lock_guard lock(mutex_);
  keys_.insert_or_assign(std::string(name), std::string(key));
  return {};
}

Result<void, SecretError> MemorySecretStore::remove_secret(std::string_view name) {
  std::lock_guard lock(mutex_);
  // Removing a name that isn't stored still succeeds.
  if (auto found = keys_.find(name); found != keys_.end()) keys_.erase(found);
  return {};
}

}  // namespace corvelin

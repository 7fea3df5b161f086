/*
 * Keeps the items in one map behind one mutex. Each operation first checks its text, under its own
 * operation name and before taking the lock, so bad text fails the same way whether or not an item
 * exists. The lookup and any change then happen under a single hold of the lock.
 */
#include "ui/platform/memory_credential_store.h"

namespace corvelin::ui {

Result<std::optional<Credentials>, KeyStoreError> MemoryCredentialStore::read(std::string_view url) {
  if (auto checked = check_key_text(KeyStoreOperation::Read, url); !checked) return unexpected(checked.error());
  std::lock_guard hold(lock_);
  auto found = items_.find(url);
  // A missing item is a success holding an empty optional, not an error.
  if (found == items_.end()) return std::optional<Credentials>();
  // Returns a copy, so the caller's credentials do not change with later writes.
  return std::optional<Credentials>(found->second);
}

Result<void, KeyStoreError> MemoryCredentialStore::write(std::string_view url, std::string_view user,
                                                         const SecretBytes& secret) {
  // Writing starts by looking the item up to update it: text the store cannot hold fails there.
  if (auto checked = check_key_text(KeyStoreOperation::Update, url, user); !checked) {
    return unexpected(checked.error());
  }
  std::lock_guard hold(lock_);
  auto found = items_.find(url);
  if (found == items_.end()) {
    items_.emplace(std::string(url), Credentials{std::string(user), secret});
  } else {
    // Replaces user and secret together; nothing of the old item stays.
    found->second = Credentials{std::string(user), secret};
  }
  return {};
}

Result<bool, KeyStoreError> MemoryCredentialStore::write_if_absent(std::string_view url, std::string_view user,
                                                                   const SecretBytes& secret) {
  if (auto checked = check_key_text(KeyStoreOperation::Create, url, user); !checked) {
    return unexpected(checked.error());
  }
  std::lock_guard hold(lock_);
  // try_emplace leaves an existing item untouched, and its second value tells whether it inserted.
  // Of two callers racing for one URL, only one gets true.
  return items_.try_emplace(std::string(url), Credentials{std::string(user), secret}).second;
}

Result<void, KeyStoreError> MemoryCredentialStore::remove(std::string_view url) {
  if (auto checked = check_key_text(KeyStoreOperation::Delete, url); !checked) return unexpected(checked.error());
  std::lock_guard hold(lock_);
  // erase returns how many items it removed, so 0 means the URL had none.
  if (items_.erase(std::string(url)) == 0) {
    return unexpected(KeyStoreError::failed(KeyStoreOperation::Delete, std::string(kNoSuchItem)));
  }
  return {};
}

}  // namespace corvelin::ui

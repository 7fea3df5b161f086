/*
 * Keeps credentials as key store items that are looked up by URL alone. The four public operations
 * share one path: take the process-wide lock, let `find` check the texts and search, then act on
 * what came back. Failures of the service pass through `error_of`, which stamps them with the
 * operation that was running. `find` and `create` take no lock themselves and count on their
 * caller holding it.
 */
#include "ui/platform/secret_service_credential_store.h"

#include <mutex>

#include "core/secrets/secret_service.h"

namespace corvelin::ui {
namespace {

// Built once, on the first call. The attribute names here have to match the keys that `by_url` and
// `item_attributes` write and `read` looks up.
const secret_service::Schema& schema() {
  static const secret_service::Schema credentials{"org.corvelin.Credentials", {"url", "user"}};
  return credentials;
}

// One mutex for all store objects, since they all reach the same items. It is not recursive, so
// one store operation must not call another.
std::mutex& store_lock() {
  static std::mutex lock;
  return lock;
}

// A prompt the user dismissed is told apart from a real failure, so callers can treat it as a
// choice; its message is dropped.
KeyStoreError error_of(KeyStoreOperation operation, secret_service::Failure failure) {
  if (failure.dismissed) return KeyStoreError::user_canceled(operation);
  return KeyStoreError::failed(operation, std::move(failure.message));
}

// Leaves the user out on purpose: a search with it would miss an item saved under another user
// name, and a write would then add a second item for the URL.
secret_service::Attributes by_url(std::string_view url) { return {{"url", std::string(url)}}; }

secret_service::Attributes item_attributes(std::string_view url, std::string_view user) {
  return {{"url", std::string(url)}, {"user", std::string(user)}};
}

// The items stored for the URL, once the texts are known to be storable.
Result<std::vector<secret_service::Item>, KeyStoreError> find(KeyStoreOperation operation, std::string_view url,
                                                              std::optional<std::string_view> user = std::nullopt) {
  // The user name is only checked here, never searched by; operations without one leave it unset.
  if (auto checked = check_key_text(operation, url, user); !checked) return unexpected(checked.error());
  auto found = secret_service::search(schema(), by_url(url));
  if (!found) return unexpected(error_of(operation, std::move(found).error()));
  return std::move(found).value();
}

// Reports `Create` even when reached from `write`, whose other failures say `Update`.
Result<void, KeyStoreError> create(std::string_view url, std::string_view user, const SecretBytes& secret) {
  auto created = secret_service::create(schema(), item_attributes(url, user), url, secret);
  if (!created) return unexpected(error_of(KeyStoreOperation::Create, std::move(created).error()));
  return {};
}

}  // namespace

Result<std::optional<Credentials>, KeyStoreError> SecretServiceCredentialStore::read(std::string_view url) {
  constexpr auto op = KeyStoreOperation::Read;
  std::lock_guard hold(store_lock());
  auto found = find(op, url);
  if (!found) return unexpected(found.error());
  // An unknown URL is an ordinary answer here, not an error.
  if (found->empty()) return std::optional<Credentials>();
  auto& item = found->front();
  if (item.locked()) return unexpected(KeyStoreError::user_canceled(op));
  auto attributes = item.attributes();
  auto user = attributes.find("user");
  if (user == attributes.end()) {
    return unexpected(KeyStoreError::invalid_response("account was missing from key store item"));
  }
  auto secret = item.secret();
  if (!secret) return unexpected(error_of(op, std::move(secret).error()));
  // Two layers: the call may succeed and still bring no secret, which counts as a malformed item.
  if (!*secret) return unexpected(KeyStoreError::invalid_response("password was missing from key store item"));
  return std::optional<Credentials>(Credentials{user->second, std::move(**secret)});
}

Result<void, KeyStoreError> SecretServiceCredentialStore::write(std::string_view url, std::string_view user,
                                                                const SecretBytes& secret) {
  constexpr auto op = KeyStoreOperation::Update;
  std::lock_guard hold(store_lock());
  auto found = find(op, url, user);
  if (!found) return unexpected(found.error());
  if (found->empty()) return create(url, user, secret);
  // Replaces attributes and secret together: with "ann" stored for the URL, writing "bob" leaves
  // that same item under "bob".
  auto updated = found->front().update(schema(), item_attributes(url, user), secret);
  if (!updated) return unexpected(error_of(op, std::move(updated).error()));
  return {};
}

Result<bool, KeyStoreError> SecretServiceCredentialStore::write_if_absent(std::string_view url, std::string_view user,
                                                                          const SecretBytes& secret) {
  constexpr auto op = KeyStoreOperation::Create;
  std::lock_guard hold(store_lock());
  auto found = find(op, url, user);
  if (!found) return unexpected(found.error());
  // Any item for the URL counts as present, even one with a different user name, and stays
  // untouched.
  if (!found->empty()) return false;
  if (auto created = create(url, user, secret); !created) return unexpected(created.error());
  return true;
}

Result<void, KeyStoreError> SecretServiceCredentialStore::remove(std::string_view url) {
  constexpr auto op = KeyStoreOperation::Delete;
  std::lock_guard hold(store_lock());
  auto found = find(op, url);
  if (!found) return unexpected(found.error());
  if (found->empty()) return unexpected(KeyStoreError::failed(op, std::string(kNoSuchItem)));
  // Items left by another writer under the same URL go too, so that nothing reads back afterwards.
  for (auto& item : *found) {
    // The first failure ends the loop; items deleted before it stay deleted.
    if (auto removed = item.remove(); !removed) return unexpected(error_of(op, std::move(removed).error()));
  }
  return {};
}

}  // namespace corvelin::ui

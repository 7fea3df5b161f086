#pragma once
// Credentials (a user name and a secret) kept in a key store, one item per URL. The URL is matched as
// exact text: "https://a.example" and "https://a.example/" name two items. Two stores implement the
// interface: the desktop key store over the Secret Service, and a store in memory for tests. Both
// block (the desktop one can wait on an unlock prompt): callers run them on the background executor,
// through the tasks in credentials.h.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secrets/secret_bytes.h"
#include "ui/platform/key_store_error.h"

namespace corvelin::ui {

struct Credentials {
  std::string user;
  SecretBytes secret;

  friend bool operator==(const Credentials&, const Credentials&) = default;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The item for the URL, or none when there is no item.
  virtual Result<std::optional<Credentials>, KeyStoreError> read(std::string_view url) = 0;
  // Replaces the item's user name and secret (operation Update), or creates the item (Create).
  virtual Result<void, KeyStoreError> write(std::string_view url, std::string_view user, const SecretBytes& secret) = 0;
  // Creates the item and answers true; answers false, changing nothing, when an item exists.
  virtual Result<bool, KeyStoreError> write_if_absent(std::string_view url, std::string_view user,
                                                      const SecretBytes& secret) = 0;
  // Deletes the item; a missing item is a failure.
  virtual Result<void, KeyStoreError> remove(std::string_view url) = 0;
};

// The key store keeps URLs and user names as text: UTF-8 without NUL characters. Anything else fails
// the operation, in every store alike.
Result<void, KeyStoreError> check_key_text(KeyStoreOperation operation, std::string_view url,
                                           std::optional<std::string_view> user = std::nullopt);

// The reason given when the item to delete does not exist.
inline constexpr std::string_view kNoSuchItem = "no item is stored for this URL";

}  // namespace corvelin::ui

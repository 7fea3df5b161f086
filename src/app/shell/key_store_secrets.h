#pragma once
// The application's secrets in the desktop key store (the Secret Service, through libsecret): one item per
// name, with the attributes service "nimbrello" and account the name. What was last read or stored is
// remembered, so asking again costs no round trip and storing an unchanged text writes nothing. Calls
// block while the key store answers (or prompts to unlock); without a key store they fail at once.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/library/secret_store.h"

namespace corvelin::app {

class KeyStoreSecrets final : public SecretStore {
 public:
  std::optional<std::string> secret(std::string_view name) override;
  // Stores the text, reads it back, and stores it once more after deleting the item when what came back
  // differs. "The key store couldn't be reached." or "The key store didn't keep the key." on failure.
  Result<void, std::string> set_secret(std::string_view name, std::string_view text) override;

 private:
  std::mutex lock_;
  // What the key store holds by name, as last read or stored; an absent text: no item.
  std::map<std::string, std::optional<std::string>, std::less<>> known_;
};

}  // namespace corvelin::app

#pragma once
// Secrets kept by name in a key store, such as the remote controllers' access token. The desktop key
// store implements it (app/shell/key_store_secrets.h); tests use one in memory.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::app {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The text kept under the name; none when there is no such item or the store cannot be asked.
  virtual std::optional<std::string> secret(std::string_view name) = 0;
  // Keeps the text under the name; the failure is a sentence for the person.
  virtual Result<void, std::string> set_secret(std::string_view name, std::string_view text) = 0;
};

}  // namespace corvelin::app

#pragma once
// Where the user's own API keys for outside services are kept: a reading interface every user of keys holds,
// and a writing one for the stores that can be changed. Which store a component gets is decided where the
// store is made; every user holds it through these interfaces and may be handed any of them.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin {

// A whole sentence for the user.
struct SecretError {
  std::string message;
  friend bool operator==(const SecretError&, const SecretError&) = default;
};

class SecretWriter;

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The key stored under the item name, or none.
  virtual std::optional<std::string> secret(std::string_view name) = 0;
  // The same store as a writer; none for a store that can't be changed.
  virtual SecretWriter* as_writer() = 0;
};

class SecretWriter : public SecretStore {
 public:
  virtual Result<void, SecretError> set_secret(std::string_view name, std::string_view key) = 0;
  virtual Result<void, SecretError> remove_secret(std::string_view name) = 0;
};

// Keys are 1 to 1024 bytes of printable ASCII (spaces allowed); the refusal of anything else.
Result<void, SecretError> refusing_an_unstorable_key(std::string_view key);

}  // namespace corvelin

#pragma once
// Keys in memory only, for test processes and offline engine runs. Nothing is persisted.

#include <map>
#include <mutex>
#include <string>

#include "assets/keys/secret_store.h"

namespace corvelin {

class MemorySecretStore final : public SecretWriter {
 public:
  std::optional<std::string> secret(std::string_view name) override;
  SecretWriter* as_writer() override { return this; }
  // Refuses what can't be a key, as every store does; never fails otherwise.
  Result<void, SecretError> set_secret(std::string_view name, std::string_view key) override;
  Result<void, SecretError> remove_secret(std::string_view name) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> keys_;
};

}  // namespace corvelin

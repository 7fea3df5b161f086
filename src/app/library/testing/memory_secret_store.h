#pragma once
// For tests: secrets in memory, with a count of writes and a switch that makes the store unreachable.

#include <map>
#include <string>

#include "app/library/secret_store.h"

namespace corvelin::app {

class MemorySecretStore final : public SecretStore {
 public:
  std::optional<std::string> secret(std::string_view name) override {
    if (unreachable) return std::nullopt;
    auto found = items.find(name);
    if (found == items.end()) return std::nullopt;
    return found->second;
  }
  Result<void, std::string> set_secret(std::string_view name, std::string_view text) override {
    if (unreachable) return unexpected(std::string("The key store couldn't be reached."));
    ++writes;
    items.insert_or_assign(std::string(name), std::string(text));
    return {};
  }

  std::map<std::string, std::string, std::less<>> items;
  int writes = 0;
  bool unreachable = false;
};

}  // namespace corvelin::app

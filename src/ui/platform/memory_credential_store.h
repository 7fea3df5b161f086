#pragma once
// Credentials kept in memory, under the desktop key store's rules (exact URLs, updates in place, a
// missing item to delete is a failure), for tests and runs that must not touch the user's key store.

#include <map>
#include <mutex>
#include <string>

#include "ui/platform/credential_store.h"

namespace corvelin::ui {

class MemoryCredentialStore final : public CredentialStore {
 public:
  Result<std::optional<Credentials>, KeyStoreError> read(std::string_view url) override;
  Result<void, KeyStoreError> write(std::string_view url, std::string_view user, const SecretBytes& secret) override;
  Result<bool, KeyStoreError> write_if_absent(std::string_view url, std::string_view user,
                                              const SecretBytes& secret) override;
  Result<void, KeyStoreError> remove(std::string_view url) override;

 private:
  std::mutex lock_;
  std::map<std::string, Credentials, std::less<>> items_;
};

}  // namespace corvelin::ui

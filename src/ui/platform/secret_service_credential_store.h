#pragma once
// Credentials in the desktop key store, reached over the Secret Service D-Bus interface.
// Each URL has one item of our own schema: the attribute "url" holds the URL as given, "user" the
// user name, and the item's secret the secret bytes. Writes look the URL up first and change the item
// found in place: storing blind with a new user name would leave the old item beside the new one.
//
// Operations of all stores in the process are serialised, so a write-if-absent cannot race another
// write between its look-up and its creation.

#include "ui/platform/credential_store.h"

namespace corvelin::ui {

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  Result<std::optional<Credentials>, KeyStoreError> read(std::string_view url) override;
  Result<void, KeyStoreError> write(std::string_view url, std::string_view user, const SecretBytes& secret) override;
  Result<bool, KeyStoreError> write_if_absent(std::string_view url, std::string_view user,
                                              const SecretBytes& secret) override;
  Result<void, KeyStoreError> remove(std::string_view url) override;
};

}  // namespace corvelin::ui

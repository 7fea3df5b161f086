/*
 * Runs the look, save, remove and check steps for the Auphonic key on a secret store, turning
 * store errors into plain messages. Saving stores the key first and then has check_key read it
 * back, so the account is asked with the key as stored, not as typed. A failed check still counts
 * as a successful save.
 */
#include "app/library_tabs/keys/auphonic_key_check.h"

#include <optional>
#include <utility>

#include <openssl/crypto.h>

#include <cstdlib>

#include "app/account/base_url.h"
#include "assets/auphonic/auphonic_client.h"
#include "core/files/suite_names.h"

namespace corvelin::app::library_tabs::keys {

namespace {

std::string text_of(const SecretError& error) { return error.message; }

}  // namespace

AuphonicService AuphonicService::standard() {
  AuphonicService service{base_url(), URLSessionTransport::create(), nullptr};
  // The variable counts only in a test process and only with a loopback address; otherwise the
  // normal base stands.
  if (!suite_names::is_test_process()) return service;
  const char* base = std::getenv("CORVELIN_SERVICES_BASE");
  if (base != nullptr && account::is_loopback_http(base)) {
    // Trailing slashes go first, so exactly one separates the base from auphonic.
    std::string loopback(base);
    while (loopback.ends_with('/')) loopback.pop_back();
    service.base = loopback + "/auphonic";
  }
  return service;
}

void wipe_key(std::string& text) {
  // clear() alone would leave the characters in memory, and a plain memset might be optimised
  // away.
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

AuphonicCheck check_key(SecretStore& store, const AuphonicService& service) {
  std::optional<std::string> key = store.secret(kAuphonicKeyName);
  if (!key) return {false, "No key saved."};
  const AuphonicClient client = AuphonicClient::with(service.base, *key, service.transport, service.privacy);
  wipe_key(*key);
  auto account = client.account();
  if (!account) return {false, account.error().message()};
  return {true, account->describe()};
}

Result<KeyState, std::string> run_auphonic_look(SecretStore& store) {
  return auphonic_key(store, KeyChange{KeyChange::Look{}}).transform_error(text_of);
}

Result<AuphonicSaved, std::string> run_auphonic_save(SecretStore& store, std::string typed,
                                                     const AuphonicService& service) {
  KeyChange change{KeyChange::Save{std::move(typed)}};
  auto stored = auphonic_key(store, change);
  // Comes before the outcome is looked at, so a refused key is wiped here too.
  wipe_key(std::get<KeyChange::Save>(change.value).text);
  if (!stored) return unexpected(stored.error().message);
  return AuphonicSaved{*stored, check_key(store, service)};
}

Result<KeyState, std::string> run_auphonic_remove(SecretStore& store) {
  return auphonic_key(store, KeyChange{KeyChange::Remove{}}).transform_error(text_of);
}

}  // namespace corvelin::app::library_tabs::keys

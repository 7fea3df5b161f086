#pragma once
// The background steps of the Auphonic key panel: the key store's look, set and remove on the service's item,
// and the check that reads the account with the saved key. Each runs off the UI thread on the store it is
// handed and answers a value; the typed key is handed on once and wiped from the step's copy afterwards.

#include <memory>
#include <string>
#include <string_view>

#include "assets/http/http_transport.h"
#include "assets/keys/secret_store.h"
#include "assets/keys/stored_key.h"
#include "core/online/privacy_switches.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::keys {

// Whether the saved key reached the account, and the sentence to show.
struct AuphonicCheck {
  bool works = false;
  std::string message;
  friend bool operator==(const AuphonicCheck&, const AuphonicCheck&) = default;
};

struct AuphonicSaved {
  KeyState state = KeyState::Missing;
  AuphonicCheck check;
  friend bool operator==(const AuphonicSaved&, const AuphonicSaved&) = default;
};

// Where the check asks and through what; `privacy` is the process's switches when absent.
struct AuphonicService {
  std::string base;
  std::shared_ptr<HTTPTransport> transport;
  corvelin::online::Held* privacy = nullptr;

  // The service's own address; in a test process, "{CORVELIN_SERVICES_BASE}/auphonic" when that variable is a
  // loopback address.
  static AuphonicService standard();
};

// "No key saved." without a key; else the account's description, or the service's failure sentence.
AuphonicCheck check_key(corvelin::SecretStore& store, const AuphonicService& service);

Result<KeyState, std::string> run_auphonic_look(corvelin::SecretStore& store);
// The key stored (the store trims white space at both ends), then checked at once; the store's refusal stops
// it before any check. `typed` is wiped before the step returns.
Result<AuphonicSaved, std::string> run_auphonic_save(corvelin::SecretStore& store, std::string typed,
                                                     const AuphonicService& service);
Result<KeyState, std::string> run_auphonic_remove(corvelin::SecretStore& store);

// Overwrites a typed key's bytes before its memory is given back.
void wipe_key(std::string& text);

}  // namespace corvelin::app::library_tabs::keys

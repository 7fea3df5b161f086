// Any bytes, read as a failed answer of the account service, as its connect, exchange and profile answers, or as
// the cached account.json, give a value or an error: never a crash. The first byte picks the failed answer's status;
// the rest is the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/account/account_client.h"
#include "app/account/card_words.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace account = corvelin::app::account;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const account::ApiError error = account::ApiError::from_answer(300 + data[0] * 2, bytes);
  if (error.message().empty()) std::abort();
  (void)account::read_connect(bytes);
  if (auto exchanged = account::read_exchange(bytes);
      exchanged && exchanged->token.find_first_not_of(" \t\r\n") == std::string::npos) {
    std::abort();  // a blank token is never taken
  }
  (void)account::read_profile(bytes);
  if (auto json = corvelin::parse_bytes(bytes)) {
    if (auto cached = account::Cached::from_json(*json)) {
      account::Snapshot snapshot;
      snapshot.phase = {account::Phase::SignedIn{cached->profile}};
      snapshot.checked_at = cached->fetched_at;
      (void)account::describe(snapshot, 0);
      (void)account::card_words(snapshot, cached->fetched_at);
      if (account::Cached::from_json(*corvelin::parse_bytes(cached->to_file())) != cached) std::abort();
    }
  }
  return 0;
}

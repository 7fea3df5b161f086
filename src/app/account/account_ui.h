#pragma once
// The editor's hold on the account: the shared session and the attempt a polling task follows.

#include <memory>
#include <optional>
#include <string>

namespace corvelin::app::account {

class AccountSession;

struct AccountUi {
  std::shared_ptr<AccountSession> session;
  // The connect id a running poll task follows; at most one task per attempt.
  std::optional<std::string> poll_id;
};

}  // namespace corvelin::app::account

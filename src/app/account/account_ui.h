#pragma once
// The person's account: the shared session with its backend. Until accounts are part of the application
// there is no session.

#include <memory>
#include <string>

namespace corvelin::app::account {

struct AccountSession {
  std::string backend;
};

// The standard session; none until accounts are built.
std::shared_ptr<AccountSession> standard_session();

struct AccountUi {
  std::shared_ptr<AccountSession> session;
};

}  // namespace corvelin::app::account

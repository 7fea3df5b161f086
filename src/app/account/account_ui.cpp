/*
 * Supplies the standard account session, which here is a null pointer.
 */
#include "app/account/account_ui.h"

namespace corvelin::app::account {

std::shared_ptr<AccountSession> standard_session() { return nullptr; }

}  // namespace corvelin::app::account

/*
 * Expands the editor's action list into one registration per type, in list order, and returns at
 * the first failure.
 */
#include "app/editor/actions/actions.h"

namespace corvelin::app::editor::actions {

Result<void, std::string> register_all() {
#define CORVELIN_REGISTER_ACTION(Type) \
  if (auto registered = ui::register_action<Type>(); !registered) return registered;
  CORVELIN_EDITOR_ACTIONS(CORVELIN_REGISTER_ACTION)
#undef CORVELIN_REGISTER_ACTION
  return {};
}

}  // namespace corvelin::app::editor::actions

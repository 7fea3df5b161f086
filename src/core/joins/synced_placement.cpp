#include "core/joins/synced_placement.h"

#include <string>

namespace corvelin::SyncedPlacement {

Result<void, EditError> place(Project&, const PlaceSyncedArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(PlaceSyncedArgs::command_name)));
}

Result<void, EditError> show_angle(Project&, const ShowAngleArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ShowAngleArgs::command_name)));
}

}  // namespace corvelin::SyncedPlacement

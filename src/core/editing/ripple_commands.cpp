#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult ripple_delete_range(Project&, const RippleDeleteRangeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RippleDeleteRangeArgs::command_name)));
}

EditResult cut_ranges(Project&, const CutRangesArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(CutRangesArgs::command_name)));
}

EditResult close_gap(Project&, const CloseGapArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(CloseGapArgs::command_name)));
}

EditResult insert_time(Project&, const InsertTimeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(InsertTimeArgs::command_name)));
}

}  // namespace corvelin::Editing

#include "core/graphics/section_card_editing.h"

#include <string>

namespace corvelin::editing {

// Not built yet: each command here is refused as not implemented.

EditResult add_section_cards(Project&, const AddSectionCardsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddSectionCardsArgs::command_name)));
}

EditResult fit_section_cards(Project&, const FitSectionCardsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(FitSectionCardsArgs::command_name)));
}

}  // namespace corvelin::editing

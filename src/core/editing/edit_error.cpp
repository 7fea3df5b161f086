/*
 * Words a refused edit for the user, choosing prefix and text by the kind held in the variant.
 */
#include "core/editing/edit_error.h"

#include "core/overloaded.h"

namespace corvelin {

// The message is stored without a prefix, since to_string adds "Invalid edit: " when it is shown.
EditError EditError::from(DecodeError error) { return invalid(error.to_string()); }

std::string EditError::to_string() const {
  // One handler per alternative and no catch-all, so a kind added to the variant won't compile
  // until it gets its text here.
  return std::visit(Overloaded{
                        [](const NotFound& e) { return fmt::format("Not found: {}", e.message); },
                        [](const Overlap& e) { return fmt::format("Overlap: {}", e.message); },
                        [](const Locked& e) { return fmt::format("Locked: {}", e.message); },
                        [](const Invalid& e) { return fmt::format("Invalid edit: {}", e.message); },
                        [](const Changed& e) {
                          return fmt::format(
                              "The project changed (expected revision {}, now {}). Re-read it and try again.",
                              e.expected, e.now);
                        },
                        [](const NotImplemented& e) { return fmt::format("Not implemented yet: {}", e.message); },
                    },
                    value);
}

}  // namespace corvelin

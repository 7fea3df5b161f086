/*
 * Builds the user-facing sentence by visiting whichever error the variant holds.
 */
#include "media/plan/render_error.h"

#include "core/overloaded.h"

namespace corvelin::render {

std::string RenderError::text() const {
  // There is no catch-all, so a new alternative won't compile until it has a sentence. Each lambda
  // must return std::string.
  return std::visit(Overloaded{[](const EmptyTimeline&) { return std::string("The timeline is empty."); },
                               [](const Compositor& e) { return "Compositor: " + e.message; },
                               [](const Other& e) { return e.message; },
                               [](const ExportFailed& e) { return "Export failed: " + e.message; },
                               [](const ExportCancelled&) { return std::string("Export cancelled."); }},
                    value);
}

}  // namespace corvelin::render

/*
 * Answers the Cloud Link pane from the editor's present state and keeps nothing of its own.
 */
#include "app/editor/cloud_link_host_of.h"

#include "app/account/account_session.h"
#include "app/open_project/open_project.h"

namespace corvelin::app::editor {

OpenProject* CloudLinkHostOf::open_project() { return editor_.state.open_project(); }

std::optional<std::string> CloudLinkHostOf::cloud_link_token() {
  // No account session means no token, not an error.
  if (!editor_.account.session) return std::nullopt;
  return editor_.account.session->cloud_link_token();
}

// Returned by value, so the caller holds a copy of the choices.
exporting::ExportOptions CloudLinkHostOf::export_options() { return editor_.export_sheet.ui.sheet.options; }

std::shared_ptr<drive::NamedMarks> CloudLinkHostOf::marks() { return editor_.marks; }

}  // namespace corvelin::app::editor

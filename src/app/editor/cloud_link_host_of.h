#pragma once
// The editor's side of the Cloud Link pane's host: made from the editor and its context for one update, it hands
// the pane the open project, the account's token, the Export sheet's choices and the named marks.

#include <memory>
#include <optional>
#include <string>

#include "app/cloud_link_view/cloud_link_host.h"
#include "app/cloud_link_view/cloud_link_pane.h"
#include "app/editor/view_host_of.h"

namespace corvelin::app::editor {

class CloudLinkHostOf final : public EditorViewHost<CloudLinkHostOf, cloud_link_view::CloudLinkHost,
                                                    cloud_link_view::CloudLinkPane, &Editor::cloud_link> {
 public:
  using EditorViewHost::EditorViewHost;

  OpenProject* open_project() override;
  std::optional<std::string> cloud_link_token() override;
  exporting::ExportOptions export_options() override;
  std::shared_ptr<drive::NamedMarks> marks() override;
};

}  // namespace corvelin::app::editor

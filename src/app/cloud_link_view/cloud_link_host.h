#pragma once
// What the Cloud Link pane needs of the window around it, made by its holder for one update: the open project a
// link is made of, the account's token, the Export sheet's choices the link's sound and captions follow, and the
// named marks a driver aims at. Nothing else of the holder reaches it.

#include <memory>
#include <optional>
#include <string>

#include "app/controls/view_reach.h"
#include "app/drive/named_marks.h"
#include "app/export_model/export_options.h"

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::cloud_link_view {

class CloudLinkPane;
using editor::OpenProject;

class CloudLinkHost : public controls::ViewHost<CloudLinkPane, CloudLinkHost> {
 public:
  // The project a link is made of, with its engine and its export queue (a link waits for the queue); none while
  // no project is open.
  virtual OpenProject* open_project() = 0;
  // The signed-in account's token for the cloud; none while signed out (every action then says so or waits).
  virtual std::optional<std::string> cloud_link_token() = 0;
  // The link's sound and captions are those set in the Export sheet.
  virtual exporting::ExportOptions export_options() = 0;
  // Where every button records its bounds, so a driver script can aim at it by name.
  virtual std::shared_ptr<drive::NamedMarks> marks() = 0;

 protected:
  CloudLinkHost() = default;
};

using CloudLinkReach = controls::ViewReach<CloudLinkPane, CloudLinkHost>;

}  // namespace corvelin::app::cloud_link_view

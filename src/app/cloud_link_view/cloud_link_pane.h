#pragma once
// The Cloud Link pane as a view of its own: its state (the one link job, the offers, the account's links, the
// message line) with the list's scroll, and what it does, reaching the rest of the window only through its host.
// The Export sheet shows its entry under the presets and, once that is clicked, the pane in its middle column;
// every button of the pane is one of the actions here, each ending by asking for a redraw.

#include <optional>
#include <string>

#include "app/cloud_link/cloud_ui.h"
#include "app/cloud_link_view/cloud_link_host.h"
#include "ui/element_tree/element.h"
#include "ui/elements/scroll.h"

namespace corvelin::app::cloud_link_view {

class CloudLinkPane {
 public:
  cloud_link::CloudUi ui;
  ui::ScrollHandle links_scroll;  // the links list builds only the rows in view

  // The actions (cloud_actions.cpp): making, resuming and discarding the link job, and the links list's reload,
  // deletion and copy.
  void create(CloudLinkHost& host);
  void resume(std::optional<cloud_link::upload::Checkpoint> checkpoint, CloudLinkHost& host);
  void try_again(std::optional<cloud_link::kept::Kept> kept, CloudLinkHost& host);
  void discard(const cloud_link::upload::Checkpoint& checkpoint, CloudLinkHost& host);
  void discard_kept(const cloud_link::kept::Kept& kept, CloudLinkHost& host);
  void refresh(CloudLinkHost& host);
  // Starts the deletion of one link with the token it was confirmed with (detached).
  void delete_link(std::string token, std::string id, CloudLinkHost& host);
  void copy(std::string link, CloudLinkHost& host);
  // The poll's part: a link a finished job left is copied and the links read again; the job's step is followed
  // (one that stopped or ended reloads the open pane's links); the pane closes once Cloud Link may no longer
  // show. True when the window should redraw.
  bool poll(CloudLinkHost& host);

  // The drawing (cloud_link_pane.cpp): the pane, none while it is closed or Cloud Link may not show; its create
  // button; the sheet's Cloud Link entry with the click that opens the pane, and the opening, which reads the
  // stopped uploads and kept masters afresh and reloads the links.
  std::optional<ui::AnyElement> render(CloudLinkHost& host);
  ui::AnyElement create_button(std::string label, CloudLinkHost& host);
  ui::AnyElement entry(CloudLinkHost& host);
  void open(CloudLinkHost& host);
};

}  // namespace corvelin::app::cloud_link_view

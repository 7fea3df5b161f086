#pragma once
// The Create panel and the inspector's alternates card as a view of their own: the panel's state with its
// fields and the agents' proposals (`ui`), and everything that draws them or acts on them. The editor holds
// one and hands each call a host (create_host.h) for what lies outside the view: the open project, the online
// library and the Generated tab's takes and key panel.

#include <optional>
#include <string>
#include <vector>

#include "app/create/create_ui.h"
#include "app/create_model/alternates_card.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::create_view {

class CreateHost;

class CreateView {
 public:
  // The panel in the inspector's slot while it is open (create_view.cpp): the whole panel, its fields (0 the
  // prompt, 1 the model, 2 the kit's taste), the footer's stage, the prompt as typed (the panel's own before
  // the field exists), and the kit field's text handed to the model.
  ui::AnyElement create_panel(ui::Window& window, CreateHost& host);
  ui::AnyElement create_field(int which, ui::Window& window, CreateHost& host);
  ui::AnyElement create_stage(CreateHost& host);
  std::string create_prompt_text();
  void create_read_kit_text();
  // Its background jobs (create_jobs.cpp): the price, the spend with its progress poll, asking fal to cancel,
  // and the landing of the takes that came back. Each does nothing without the online library.
  void create_quote(CreateHost& host);
  void create_spend(CreateHost& host);
  void create_cancel(CreateHost& host);
  void create_land(create::LandingJob job, CreateHost& host);
  // The inspector's alternates card of the selected clip, none without one (alternates_view.cpp); an action
  // of the card as one edit or a status message; Regenerate, opening the panel for more takes.
  std::optional<ui::AnyElement> alternates_card(ui::Window& window, CreateHost& host);
  void create_alternates(const std::string& clip_id, const create::AlternateAction& action, CreateHost& host);
  void create_regenerate(const std::string& clip_id, CreateHost& host);

  create::CreateUi ui;
};

// The panel's progress list while its generation is being made, which the spend's progress poll fills; none
// otherwise.
std::vector<TakeProgress>* making_progress(create::CreatePanel& panel);

}  // namespace corvelin::app::create_view

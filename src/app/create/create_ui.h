#pragma once
// The Create panel's state in the editor: the panel's model, its three text inputs (the prompt, the model and
// the kit's taste), made on the first draw and kept with their subscriptions, the opening they were last
// filled for, and the inbox of the agents' proposals that the engine service fills. The page capture
// sheet's state comes with it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/create_model/create_panel.h"
#include "app/create_model/proposals.h"
#include "app/library_ui/generate_ui.h"
#include "app/page_capture/page_capture_ui.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::create {

struct CreateUi {
  CreatePanel panel;
  std::optional<library_view::KeyInput> prompt_field;
  std::optional<library_view::KeyInput> model_field;
  std::optional<library_view::KeyInput> kit_field;
  std::int64_t seen_opens = 0;  // the panel's openings the fields were filled for
  std::shared_ptr<Proposals> proposals = std::make_shared<Proposals>();

  // Whether one of the open panel's fields holds the keyboard.
  bool typing() const;
  // The engine service's proposal hook, appending to this inbox.
  std::function<void(const GenerationProposal&)> hook() const;
  // A generation of the panel's own is under way (asked, spent or being placed): a proposal has to wait.
  bool busy() const;
};

// What the landing of one generation's takes works with, taken when the takes came back.
struct LandingJob {
  std::vector<Asset> takes;
  std::shared_ptr<AssetLibrary> library;
  std::filesystem::path folder;
  std::string project_id;
  std::uint64_t opening = 0;  // the open project the takes are for
};

}  // namespace corvelin::app::create

#pragma once
// The notices at the top of the inspector column, in this order: the speech model's download card, the
// matte model's, the question about an edit the earlier product changed, and a proposal's alternates (the
// Create panel's card). Each is built again on every frame from the editor's state and is gone as soon as
// its reason is.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/background/model/matte_prompt.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "media/jobs/model_store.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::inspector_view {

// Appends the notices that show now. The matte card shows with or without a project; the others need one.
void append_notices(Editor& e, ui::Div& column, ui::Window& window, ui::Context<Editor>& cx);

// The matte model card's texts and buttons for the prompt's stage; none while the prompt is idle.
struct MatteCardView {
  std::string heading;
  std::string paragraph;
  bool privacy_link = false;
  std::optional<double> fill;  // the progress bar while downloading: the fraction, or 0 while the size is unknown
  std::vector<std::pair<std::string, std::string>> buttons;  // id and label; the first is primary unless cancelling
  bool first_primary = true;
};
std::optional<MatteCardView> matte_card_view(const background::MattePrompt& prompt);

// Where "Download" and "Try Again" put the matte model: the open project's matting store, or the
// application's own without a project (or a project without its analysis).
RVMModelStore matte_store(const Editor& e);
// The matte card's buttons: start the download (nothing while one runs), put the question or the failure
// away (nothing while downloading: the download goes on), and cancel a running download.
void matte_download(Editor& e, const background::MattePrompt::Start& start = background::ModelDownload::start);
void matte_not_now(Editor& e);
void matte_cancel(Editor& e);

}  // namespace corvelin::app::editor::inspector_view

/*
 * Puts the notice cards into the inspector's column: the model card, the matte model's download
 * card, the question about an edit made in Scrivala 0.4, and the alternates card. Each builder
 * returns nothing when it has nothing to show, and append_notices adds the rest in a fixed order.
 * For the matte card, matte_card_view turns the prompt's stage into plain words and buttons, and
 * matte_model_card draws them. Its clicks go back to the same prompt through matte_download,
 * matte_not_now and matte_cancel, so the next draw shows the new stage.
 */
#include "app/editor/inspector_view/notices.h"

#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/background/model/matte_state.h"
#include "app/editor/create_view_of.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/host/engine_host.h"
#include "media/analysis/media_analysis.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using background::MattePrompt;

constexpr const char* kMatteAsk =
    "It cuts you out of the camera take with a steadier edge than the system's own cutout, so what's set behind "
    "you sits behind you. A small file from the Robust Video Matting project's release (its weights are GPL-3.0, "
    "so Nimbrello doesn't include them), kept on this computer.";

ui::Div main_line(std::string text) {
  return ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(std::move(text)));
}

ui::Div note_line(std::string text) {
  return ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).margin_y(6).child(ui::text(std::move(text)));
}

// Takes a fraction from 0 to 1, so 0.4 fills 40 percent of the track. It does not clamp, so the
// caller must pass a value already in range.
ui::Div progress_bar(double fill) {
  ui::Div bar = ui::div().h_full().rounded(2).bg(ui::rgb(0xEDEDED)).w(ui::percent(static_cast<float>(fill * 100)));
  return ui::div().h(4).margin_bottom(8).rounded(2).bg(ui::rgb(0x222222)).child(std::move(bar));
}

// Makes a button that runs f on the editor and then notifies, so a handler passed in here need not
// ask for the redraw itself. The id names both the element and its mark, which is why it is copied
// into the button and not moved.
template <class F>
ui::Div clickable(Editor& e, std::string id, std::string label, bool primary, ui::Context<Editor>& cx, F f) {
  ui::Div b = button(id, std::move(label), primary).relative().flex_none();
  b.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    f(ed, c);
    c.notify();
  }));
  return marked(std::move(b), id, e);
}

std::optional<ui::AnyElement> matte_model_card(Editor& e, ui::Context<Editor>& cx) {
  std::optional<MatteCardView> view = matte_card_view(e.background_work.matte_prompt);
  if (!view) return std::nullopt;
  ui::Div card = section("Matte");
  card.id("matte-model-card").child(main_line(view->heading)).child(note_line(view->paragraph));
  // An empty optional means no bar at all, while 0.0 draws an empty track, as at the start of a
  // download.
  if (view->fill) card.child(progress_bar(*view->fill));
  // A narrow column wraps the privacy link under the buttons rather than squeezing their labels.
  ui::Div row = ui::div().flex().flex_row().flex_wrap().items_center().gap(6);
  for (std::size_t i = 0; i < view->buttons.size(); ++i) {
    const auto& [id, label] = view->buttons[i];
    const bool primary = i == 0 && view->first_primary;
    // The view is local to this function, so the handler takes its own copy of the id to compare
    // when the click comes. The ids must match those set in matte_card_view; one that matches no
    // branch does nothing.
    row.child(clickable(e, id, label, primary, cx, [id = id](Editor& ed, ui::Context<Editor>&) {
      if (id == "matte-model-download" || id == "matte-model-retry") {
        matte_download(ed);
      } else if (id == "matte-model-not-now") {
        matte_not_now(ed);
      } else if (id == "matte-model-cancel") {
        matte_cancel(ed);
      }
    }));
  }
  if (view->privacy_link) row.child(e.privacy_link("matte-model-privacy", cx));
  card.child(std::move(row));
  return ui::AnyElement(std::move(card));
}

// Shown for as long as the host reports a pending legacy edit. Both buttons end in
// resolve_legacy_edit, with true to bring the 0.4 edit in and false to keep this version's, and
// keeping is drawn as the primary choice.
std::optional<ui::AnyElement> legacy_question(Editor& e, ui::Context<Editor>& cx) {
  const OpenProject* open = e.state.open_project();
  if (!open || !open->host || !open->host->pending_legacy_edit()) return std::nullopt;
  ui::Div card = section("Scrivala 0.4");
  card.id("legacy-edit-card")
      .child(main_line("This project was edited in Scrivala 0.4"))
      .child(note_line("Since this version took the project over, Scrivala 0.4 changed its edit. Bring that edit in, "
                       "or keep this version's? Bringing it in keeps a backup of this version's edit in the "
                       "project's engine folder."));
  ui::Div row = ui::div().flex().flex_row().items_center().gap(6);
  row.child(clickable(e, "bring-in", "Bring In 0.4 Edit", false, cx,
                      [](Editor& ed, ui::Context<Editor>& c) { ed.resolve_legacy_edit(true, c); }));
  row.child(clickable(e, "keep", "Keep This Version", true, cx,
                      [](Editor& ed, ui::Context<Editor>& c) { ed.resolve_legacy_edit(false, c); }));
  card.child(std::move(row));
  return ui::AnyElement(std::move(card));
}

}  // namespace

// Depends on nothing but the prompt, so the card's wording can be checked without a window. Idle
// gives no card. The order of the buttons matters, because the first one may be drawn as primary.
std::optional<MatteCardView> matte_card_view(const MattePrompt& prompt) {
  MatteCardView view;
  const MattePrompt::Stage& stage = prompt.stage();
  if (std::holds_alternative<MattePrompt::Idle>(stage)) return std::nullopt;
  if (std::holds_alternative<MattePrompt::Asking>(stage)) {
    view.heading = "Download the matte model?";
    view.paragraph = kMatteAsk;
    view.privacy_link = true;
    view.buttons = {{"matte-model-download", "Download"}, {"matte-model-not-now", "Not Now"}};
  } else if (std::holds_alternative<MattePrompt::Downloading>(stage)) {
    const std::optional<background::ProgressWords> words = prompt.progress_text();
    view.heading = "Downloading the matte model";
    view.paragraph = words ? words->text : std::string();
    // The bar moves with the bytes, not in whole percents; a size not yet known leaves it empty.
    view.fill = words && words->determinate ? background::clamped_progress(words->fraction) : 0.0;
    view.buttons = {{"matte-model-cancel", "Cancel"}};
    // The one button here is Cancel, which should not stand out as the suggested choice.
    view.first_primary = false;
  } else if (const auto* failed = std::get_if<MattePrompt::Failed>(&stage)) {
    view.heading = "The matte model didn't download";
    view.paragraph = background::plain_reason(failed->sentence);
    view.buttons = {{"matte-model-retry", "Try Again"}, {"matte-model-not-now", "Not Now"}};
  }
  return view;
}

// Prefers the store of the open project's media analysis, so a download lands where that analysis
// looks for it. With no project, no host or no analysis, it falls back to the app's own store.
RVMModelStore matte_store(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (open && open->host) {
    if (const std::shared_ptr<MediaAnalysis> analysis = open->host->media_analysis()) return analysis->rvm_store();
  }
  return background::app_matte_store();
}

void matte_download(Editor& e, const MattePrompt::Start& start) {
  MattePrompt& prompt = e.background_work.matte_prompt;
  // A second click, before the card has been redrawn with its Cancel button, must not start
  // another download over the running one.
  if (prompt.downloading()) return;
  prompt.download(matte_store(e), start);
}

void matte_not_now(Editor& e) { e.background_work.matte_prompt.decline(); }

void matte_cancel(Editor& e) { e.background_work.matte_prompt.cancel(); }

void append_notices(Editor& e, ui::Div& column, ui::Window& window, ui::Context<Editor>& cx) {
  if (std::optional<ui::AnyElement> card = e.model_card(cx)) column.child(std::move(*card));
  if (std::optional<ui::AnyElement> card = matte_model_card(e, cx)) column.child(std::move(*card));
  if (std::optional<ui::AnyElement> card = legacy_question(e, cx)) column.child(std::move(*card));
  // The cards above can appear in any mode and with no project open. The alternates card needs an
  // open project and is left out in colour mode.
  if (e.mode == Mode::colour || !e.state.is_open()) return;
  if (std::optional<ui::AnyElement> card = alternates_card_of(e, window, cx)) column.child(std::move(*card));
}

}  // namespace corvelin::app::editor::inspector_view

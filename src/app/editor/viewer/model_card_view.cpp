// The speech-model card drawn: a "Transcripts" section with the heading, a paragraph and the buttons or the
// progress of `card_view`. The inspector places it among its notices. The download fetches the standard
// store's models, which is where the transcript job looks for them.

#include <string>
#include <utility>

#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/viewer/model_card.h"
#include "app/editor/widgets/widgets.h"
#include "media/speech/parakeet_models.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

ui::Div paragraph(std::string text) {
  return ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).margin_y(6).child(ui::text(std::move(text)));
}

// The rule of the inspector: the takes' check found media without transcripts and no model installed.
bool takes_need_model(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open || !open->transcript.check) return false;
  const transcript::Check& check = *open->transcript.check;
  return !check.installed && !check.states.empty();
}

void press(Editor& e, const std::string& id, ui::Context<Editor>& cx) {
  if (id == "model-download" || id == "model-retry") {
    start_download(e.model_prompt,
                   [] { return transcript::model_download::Download::start(ParakeetModels::standard()); });
  } else if (id == "model-cancel") {
    cancel_download(e.model_prompt);
  } else if (id == "model-not-now") {
    put_off(e.model_prompt);
  }
  cx.notify();
}

}  // namespace

bool Editor::model_card_shows() const { return state.is_open() && card_shown(model_prompt, takes_need_model(*this)); }

std::optional<ui::AnyElement> Editor::model_card(ui::Context<Editor>& cx) {
  if (!model_card_shows()) return std::nullopt;
  const CardView view = card_view(model_prompt);
  ui::Div heading = ui::div().flex().flex_row().items_center().gap(6).text_size(12.5f).text_colour(ui::rgb(0xEDEDED));
  heading.child(ui::text(view.heading));
  ui::Div card = section("Transcripts");
  card.id("model-card").child(std::move(heading)).child(paragraph(view.paragraph));
  if (view.progress) {
    ui::Div bar = ui::div().h_full().rounded(2).bg(ui::rgb(0xEDEDED));
    bar.w(ui::percent(static_cast<float>(view.share.value_or(0) * 100)));
    card.child(ui::div().h(4).margin_bottom(8).rounded(2).bg(ui::rgb(0x222222)).child(std::move(bar)));
  }
  ui::Div row = ui::div().flex().flex_row().gap(6);
  for (const CardButton& b : view.buttons) {
    ui::Div shaped = button(b.id, b.label, b.primary);
    shaped.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(), [id = b.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) { press(ed, id, c); }));
    row.child(marked(std::move(shaped), b.id, *this));
  }
  card.child(std::move(row));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::editor

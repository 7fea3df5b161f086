/*
 * Draws the graphics renderer's card from the state the editor holds. renderer_card asks
 * graphics_renderer for a ready description and lays out the parts that are filled in, top to
 * bottom; which parts those are is settled before it gets here. A press on one of the described
 * buttons comes back by the button's id to press_renderer_button, which hands it to the matching
 * render action.
 */
#include "app/editor/inspector_view/renderer_card.h"

#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/render_actions.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/graphics_renderer/renderer_card.h"
#include "app/render_view/graphics_renderer_view.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using graphics_renderer::CardButton;

ui::Div renderer_main_line(std::string text) {
  return ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(std::move(text)));
}

ui::Div renderer_note_line(std::string text) {
  return ui::div().margin_y(6).text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::move(text)));
}

// What each of the card's buttons does.
void press_renderer_button(Editor& e, const std::string& id, ui::Context<Editor>& cx) {
  // A retry is the same call as a first download. An id with no branch here does nothing, so a new
  // button on the card needs one.
  if (id == "renderer-download" || id == "renderer-retry") {
    renderer_download(e, cx);
  } else if (id == "renderer-not-now") {
    renderer_not_now(e, cx);
  } else if (id == "renderer-cancel") {
    renderer_cancel_download(e, cx);
  }
}

}  // namespace

ui::Div renderer_card(Editor& e, ui::Context<Editor>& cx) {
  // The description is a local copy, so its texts can be moved into the elements.
  graphics_renderer::RendererCard card = graphics_renderer::renderer_card(e.graphics_renderer);
  ui::Div shown = section("Graphics renderer").relative();
  if (!card.heading.empty()) shown.child(renderer_main_line(std::move(card.heading)));
  shown.child(renderer_note_line(std::move(card.body)));
  if (card.progress) shown.child(render_view::graphics_renderer_view::progress_line(*card.progress));
  // The privacy link shares the buttons' line, so either one is reason enough to build it; a card
  // with neither gets no empty line.
  if (!card.buttons.empty() || card.privacy) {
    ui::Div buttons = ui::div().flex().flex_row().flex_wrap().items_center().gap(6);
    for (CardButton& b : card.buttons) {
      ui::Div button = editor::button(b.id, std::move(b.label), b.primary).relative();
      // The click outlives the card, so it keeps its own copy of the id and a weak handle to the
      // editor.
      button.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(),
          [id = b.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) { press_renderer_button(ed, id, c); }));
      buttons.child(marked(std::move(button), b.id, e));
    }
    if (card.privacy) buttons.child(e.privacy_link("renderer-privacy", cx));
    shown.child(std::move(buttons));
  }
  return marked(std::move(shown), "renderer-card", e);
}

}  // namespace corvelin::app::editor::inspector_view

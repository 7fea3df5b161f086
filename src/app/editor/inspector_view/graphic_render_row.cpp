/*
 * Turns the render state of a graphic's clips into a small block with a sentence above a thin
 * progress bar. A single status lookup supplies the text, its colour and the fill, so the sentence
 * and the bar describe the same moment. Nothing is stored between frames.
 */
#include "app/editor/inspector_view/graphic_render_row.h"

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/timeline/render_status.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {

ui::Div graphic_render_view(const Editor& e, std::span<const std::string> clip_ids) {
  // The render states are dereferenced here, so they must be set before the block is built.
  const timeline::RenderStatus status = timeline::render_status(*e.timeline_panel_state.render_states, clip_ids);
  // The fill is a fraction turned into a percentage of the track's width: 0.25 gives a bar a
  // quarter as wide as the track.
  ui::Div track = ui::div()
                      .relative()
                      .w_full()
                      .h(3)
                      .rounded(2)
                      .bg(ui::rgb(0x1F1F1F))
                      .child(ui::div()
                                 .absolute()
                                 .left(0)
                                 .top(0)
                                 .h_full()
                                 .rounded(2)
                                 .w(ui::percent(static_cast<float>(status.fill * 100)))
                                 .bg(ui::rgb(0xA1A1A1)));
  ui::Div block = ui::div()
                      .relative()
                      .flex()
                      .flex_col()
                      .gap(4)
                      .padding_top(6)
                      .w_full()
                      .child(ui::div().text_size(11).text_colour(ui::rgb(status.colour)).child(ui::text(status.text)))
                      .child(std::move(track));
  return marked(std::move(block), "tpl-render", e);
}

}  // namespace corvelin::app::editor::inspector_view

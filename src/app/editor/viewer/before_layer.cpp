/*
 * Builds the Before overlay from the open project's review state. That state is first flattened
 * into a BeforeAsk, before_overlay decides from it whether anything shows and with what label, and
 * the element is then put together from the answer. Revision numbers written as text are the
 * shared key: the selected change, the list of changes and the frame at hand are all named that
 * way.
 */
#include "app/editor/viewer/before_layer.h"

#include <string>
#include <utility>

#include "app/controls/buttons.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/viewer/viewer_texts.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/image/surface.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

// The review's changes are told apart by the revision each produced.
BeforeAsk ask_of(const OpenProject& open) {
  const timeline::ReviewSession& review = open.review;
  BeforeAsk ask;
  ask.open = review.open;
  ask.before_chosen = review.showing_before;
  if (review.selected) ask.selected = std::to_string(*review.selected);
  ask.changes.reserve(review.changes.size());
  for (const timeline::review_bar::Change& change : review.changes) {
    ask.changes.push_back({std::to_string(change.revision), change.title()});
  }
  // A frame entry without a picture is left out, so it counts as no frame yet.
  if (open.before_frame && open.before_frame->picture) ask.frame_for = std::to_string(open.before_frame->change);
  ask.error = open.before_error;
  return ask;
}

ui::Div label_chip(std::string label) {
  const ui::Hsla ink = ui::rgb(0xE5DCFF);
  return ui::div()
      .absolute()
      .left(12)
      .top(12)
      .h(24)
      .padding_x(9)
      .flex()
      .flex_row()
      .items_center()
      .gap(6)
      .rounded(12)
      .bg(ui::rgba(0x241E38E6))
      .text_size(11)
      .text_colour(ink)
      .child(controls::icon("icons/sparkle.svg", ink).size(12))
      .child(ui::text(std::move(label)));
}

}  // namespace

std::optional<ui::AnyElement> before_layer(const Editor& e, const OpenProject& open) {
  const std::optional<BeforeOverlay> overlay = before_overlay(ask_of(open));
  if (!overlay) return std::nullopt;
  ui::Div layer = ui::div().id("viewer-before").absolute().top(14).left(14).right(14).bottom(14);
  // The dereference relies on frame_shown being set only when ask_of reported a frame with a
  // picture. The chip is added after the frame so that it lies over it.
  if (overlay->frame_shown) layer.child(ui::surface(open.before_frame->picture).size_full());
  layer.child(label_chip(overlay->label));
  return ui::AnyElement(marked(std::move(layer), "viewer-before", e));
}

}  // namespace corvelin::app::editor

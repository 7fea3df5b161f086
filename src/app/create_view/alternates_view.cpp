// The inspector's alternates card: the takes of the selected clip as tiles, and buttons that step through
// them, keep the one on show, drop the clip or ask the Create panel for more takes. The card is rebuilt from
// the project on every draw; each action is one edit or a short status message.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/controls/section.h"
#include "app/create_view/create_host.h"
#include "app/create_view/create_view.h"
#include "app/create_view/create_view_parts.h"
#include "app/timeline/timeline.h"
#include "app/transcript/words.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::create_view {
namespace {

using create::AlternateAction;

// Draws one take. The position in the card names the tile, so the first is "alt-tile-0" both as
// element id and as mark; the name follows the place, not the take. The click handler keeps its
// own copies of the clip id and the media, because the card it was drawn from is gone by the time
// of a click.
ui::Div tile(const std::string& clip, const create::AlternateTile& shown, std::size_t index, CreateHost& host) {
  const std::string id = fmt::format("alt-tile-{}", index);
  // The border is 2 wide on every tile and only its colour changes, clear when the take is not on
  // show, so stepping through takes does not resize the pictures.
  ui::Div box = ui::div()
                    .id(id)
                    .relative()
                    .w(58)
                    .h(33)
                    .rounded(4)
                    .border(2)
                    .border_colour(shown.showing ? ui::rgb(0xFFFFFF) : ui::rgba(0x00000000))
                    .overflow_hidden();
  // A take without a picture shows its kind as text in a box of the same size, so the row keeps
  // its layout.
  if (shown.picture) {
    box.child(ui::img(shown.picture->string()).object_fit(ui::ObjectFit::cover).size_full());
  } else {
    box.child(ui::div()
                  .size_full()
                  .flex()
                  .items_center()
                  .justify_center()
                  .bg(ui::rgb(0x262626))
                  .text_colour(ui::rgb(0x8A8A8A))
                  .text_size(10)
                  .child(ui::text(shown.kind)));
  }
  box.on_click(
      host.reach().on<ui::ClickEvent>([clip, media = shown.media](CreateView& v, ui::Window& window, CreateHost& h) {
        // Keeps the click on the tile from also reaching the elements around it.
        window.stop_propagation();
        v.create_alternates(clip, AlternateAction{AlternateAction::Show{media}}, h);
      }));
  box.child(controls::named_mark(id, host.marks()));
  return box;
}

// A button whose press goes to create_alternates. The action is stored in the handler and passed
// by reference, so it is still whole for a second press. View and host arrive with each press and
// are not captured, since a host serves one update only.
ui::Div action(const std::string& clip, std::string id, std::string label, bool primary, AlternateAction asked,
               CreateHost& host) {
  return button(
      std::move(id), std::move(label), primary,
      [clip, asked = std::move(asked)](CreateView& v, CreateHost& h) { v.create_alternates(clip, asked, h); }, host);
}

}  // namespace

// Gives no card when no project or timeline is open, when the selection is not a proposal, or when
// no card can be built for the clip.
std::optional<ui::AnyElement> CreateView::alternates_card(ui::Window&, CreateHost& host) {
  const Project* project = host.project();
  const timeline::Timeline* timeline = host.timeline();
  if (!project || !timeline) return std::nullopt;
  const std::optional<std::string> clip = create::selected_proposal(*project, timeline->selection, timeline->primary);
  if (!clip) return std::nullopt;
  // The card's tiles and its generation's words come from the Generated tab's takes: read them while stale.
  const std::vector<library_tabs::generate::Generation>& generations = host.generations();
  const std::optional<create::AlternatesCard> card =
      create::alternates_card(*project, *clip, generations, host.project_folder());
  if (!card) return std::nullopt;

  ui::Div column = controls::section(fmt::format("Alternates \u00B7 {}", card->badge));
  const std::string about =
      card->prompt
          ? fmt::format("A proposal from \u201C{}\u201D: only the take on show plays. Accept keeps it.", *card->prompt)
          : std::string("A proposal: only the take on show plays. Accept keeps it.");
  column.child(ui::div().text_size(11).text_colour(ui::rgb(0xA1A1A1)).padding_bottom(6).child(ui::text(about)));
  ui::Div tiles = ui::div().flex().flex_row().flex_wrap().gap(4).padding_bottom(8);
  for (std::size_t i = 0; i < card->tiles.size(); ++i) tiles.child(tile(card->clip, card->tiles[i], i, host));
  column.child(std::move(tiles));
  ui::Div buttons = ui::div().flex().flex_row().flex_wrap().items_center().gap(4);
  buttons.child(action(card->clip, "alt-prev", "\u2039", false, {AlternateAction::Previous{}}, host));
  buttons.child(action(card->clip, "alt-next", "\u203A", false, {AlternateAction::Next{}}, host));
  buttons.child(action(card->clip, "alt-accept", "Accept", true, {AlternateAction::Accept{}}, host));
  // Regenerate is not an AlternateAction, since it goes to the Create panel and makes no edit
  // here, so it calls create_regenerate and bypasses the helper.
  buttons.child(button(
                    "alt-regenerate", "Regenerate", false,
                    [id = card->clip](CreateView& v, CreateHost& h) { v.create_regenerate(id, h); }, host)
                    .padding_top(4)
                    .padding_bottom(4));
  buttons.child(action(card->clip, "alt-drop", "Drop", false, {AlternateAction::Drop{}}, host));
  column.child(std::move(buttons));
  // The whole card under one mark, so that the driver can picture it apart from the rest of the inspector.
  return ui::AnyElement(
      ui::div().relative().child(std::move(column)).child(controls::named_mark("alternates-card", host.marks())));
}

// Turns one action into one edit batch. The clip id dates from the last draw, so the step is
// worked out afresh from the project and timeline revision of this moment. An error changes
// nothing in the project and becomes a notice.
void CreateView::create_alternates(const std::string& clip_id, const AlternateAction& asked, CreateHost& host) {
  const Project* project = host.project();
  const timeline::Timeline* timeline = host.timeline();
  if (!project || !timeline) return;
  Result<EditBatch, std::string> step = create::alternates_step(*project, clip_id, asked, timeline->revision);
  if (!step) {
    host.notice(std::move(step).error());
    host.notify();
    return;
  }
  host.apply_edit(std::move(step).value());
}

void CreateView::create_regenerate(const std::string& clip_id, CreateHost& host) {
  const std::vector<library_tabs::generate::Generation>& generations = host.generations();
  if (const Project* project = host.project()) {
    // The panel takes the words by reference, so an empty set stands in while the transcript is
    // unread. Being static, it is built once, and choosing between the two copies nothing.
    static const transcript::Words no_words;
    const transcript::Words* words = host.words();
    (void)ui.panel.regenerate(*project, words ? *words : no_words, clip_id, generations);
  }
  // Runs even without a project, and whatever regenerate returned, so the view is told in each
  // case.
  host.notify();
}

}  // namespace corvelin::app::create_view

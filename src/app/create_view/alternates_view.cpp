// The inspector's alternates card: the takes of the selected clip as tiles, and buttons that step through
// them, keep the one on show, drop the clip or ask the Create panel for more takes. The card is rebuilt from
// the project on every draw; each action is one edit or a short status message.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/create_view/press_button.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "core/files/project_folder.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using create::AlternateAction;
using Cx = ui::Context<Editor>;

ui::Div tile(Editor& e, const std::string& clip, const create::AlternateTile& shown, std::size_t index, Cx& cx) {
  const std::string id = fmt::format("alt-tile-{}", index);
  ui::Div box = ui::div()
                    .id(id)
                    .relative()
                    .w(58)
                    .h(33)
                    .rounded(4)
                    .border(2)
                    .border_colour(shown.showing ? ui::rgb(0xFFFFFF) : ui::rgba(0x00000000))
                    .overflow_hidden();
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
  box.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [clip, media = shown.media](Editor& ed, ui::Window& window,
                                                                                       Cx& c) {
    window.stop_propagation();
    ed.create_alternates(clip, AlternateAction{AlternateAction::Show{media}}, c);
  }));
  box.child(named_mark(id, e.marks));
  return box;
}

ui::Div action(Editor& e, const std::string& clip, std::string id, std::string label, bool primary,
               AlternateAction asked, Cx& cx) {
  return key_panels::button(
      e, std::move(id), std::move(label), primary,
      [clip, asked = std::move(asked)](Editor& ed, Cx& c) { ed.create_alternates(clip, asked, c); }, cx);
}

}  // namespace

std::optional<ui::AnyElement> Editor::alternates_card(ui::Window&, Cx& cx) {
  const OpenProject* open = state.open_project();
  if (!open || !open->snapshot) return std::nullopt;
  const std::optional<std::string> clip =
      create::selected_proposal(*open->snapshot, open->timeline.selection, open->timeline.primary);
  if (!clip) return std::nullopt;
  // The card's tiles and its generation's words come from the Generated tab's takes: read them while stale.
  with_library(*this, cx,
               [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.read_takes(host); });
  const std::optional<std::filesystem::path> folder =
      open->host ? std::optional(project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder())
                 : std::nullopt;
  const std::optional<create::AlternatesCard> card =
      create::alternates_card(*open->snapshot, *clip, library_view.generate.state.generations, folder);
  if (!card) return std::nullopt;

  ui::Div column = section(fmt::format("Alternates \u00B7 {}", card->badge));
  const std::string about =
      card->prompt ? fmt::format("A proposal from \u201C{}\u201D: only the take on show plays. Accept keeps it.", *card->prompt)
                   : std::string("A proposal: only the take on show plays. Accept keeps it.");
  column.child(ui::div().text_size(11).text_colour(ui::rgb(0xA1A1A1)).padding_bottom(6).child(ui::text(about)));
  ui::Div tiles = ui::div().flex().flex_row().flex_wrap().gap(4).padding_bottom(8);
  for (std::size_t i = 0; i < card->tiles.size(); ++i) tiles.child(tile(*this, card->clip, card->tiles[i], i, cx));
  column.child(std::move(tiles));
  ui::Div buttons = ui::div().flex().flex_row().flex_wrap().items_center().gap(4);
  buttons.child(action(*this, card->clip, "alt-prev", "\u2039", false, {AlternateAction::Previous{}}, cx));
  buttons.child(action(*this, card->clip, "alt-next", "\u203A", false, {AlternateAction::Next{}}, cx));
  buttons.child(action(*this, card->clip, "alt-accept", "Accept", true, {AlternateAction::Accept{}}, cx));
  buttons.child(key_panels::button(*this, "alt-regenerate", "Regenerate", false,
                                   [id = card->clip](Editor& ed, Cx& c) { ed.create_regenerate(id, c); }, cx)
                    .padding_top(4)
                    .padding_bottom(4));
  buttons.child(action(*this, card->clip, "alt-drop", "Drop", false, {AlternateAction::Drop{}}, cx));
  column.child(std::move(buttons));
  // The whole card under one mark, so that the driver can picture it apart from the rest of the inspector.
  return ui::AnyElement(ui::div().relative().child(std::move(column)).child(named_mark("alternates-card", marks)));
}

void Editor::create_alternates(const std::string& clip_id, const AlternateAction& asked, Cx& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot) return;
  Result<EditBatch, std::string> step = create::alternates_step(*open->snapshot, clip_id, asked, open->timeline.revision);
  if (!step) {
    open->status = timeline::Notice{std::move(step).error(), cx.app().dispatcher().now() + std::chrono::seconds(5)};
    cx.notify();
    return;
  }
  apply_edit(std::move(step).value(), cx);
}

void Editor::create_regenerate(const std::string& clip_id, Cx& cx) {
  with_library(*this, cx,
               [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.read_takes(host); });
  const OpenProject* open = state.open_project();
  if (open && open->snapshot) {
    static const transcript::Words no_words;
    (void)create_ui.panel.regenerate(*open->snapshot, open->transcript.words ? *open->transcript.words : no_words,
                                     clip_id, library_view.generate.state.generations);
  }
  cx.notify();
}

}  // namespace corvelin::app::editor

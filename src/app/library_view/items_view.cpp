// The Library's item lists on screen: titled groups of caption tiles, preview tiles or item rows, and in
// Media's "All" first the places on the timeline where the searched words are said. A click picks an item
// for its card, a double click or a button lands it at the playhead, and rows and tiles of placeable kinds
// (takes aside) drag towards the timeline.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/place.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/panel.h"
#include "app/library_view/placing.h"
#include "app/library_view/tile_rows.h"
#include "app/motion_preview/motion_preview.h"
#include "app/open_project/open_project.h"
#include "app/shell/model/transport_keys.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/drag_drop.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

using editor::OpenProject;
using library_tabs::Item;
using library_tabs::ItemKind;

// The playhead, on the 48 kHz grid, with no lane.
library_tabs::place::DropSpot at_playhead(const OpenProject& open, bool insert) {
  return library_tabs::place::DropSpot{std::nullopt, Time::from_seconds(open.timeline.playhead), insert};
}

void land(LibraryView& v, const Item& item, bool insert, LibraryHost& host) {
  const OpenProject* open = host.open_project();
  if (!open) return;
  v.land_item(item, at_playhead(*open, insert), host);
}

// A click picks the item; a double click lands it.
std::function<void(const ui::ClickEvent&, ui::Window&)> item_click(const LibraryReach& reach,
                                                                   std::shared_ptr<const Item> item,
                                                                   bool double_inserts) {
  return [reach, item = std::move(item), double_inserts](const ui::ClickEvent& event, ui::Window&) {
    (void)reach.update([&](LibraryView& v, LibraryHost& host) {
      if (event.click_count() < 2) {
        v.pick_item(item->id, host);
      } else {
        land(v, *item, double_inserts, host);
      }
    });
  };
}

// A button that lands the item, keeping its click from the tile or row under it.
ui::Div land_button(LibraryHost& host, std::shared_ptr<const Item> item, std::string_view prefix,
                    std::string_view label, bool strong, bool insert) {
  const std::string id = mark(prefix, item->id);
  ui::Div button = small_button(id, std::string(label), strong).relative();
  button.on_click([reach = host.reach(), item = std::move(item), insert](const ui::ClickEvent&, ui::Window& window) {
    window.stop_propagation();
    (void)reach.update([&](LibraryView& v, LibraryHost& h) { land(v, *item, insert, h); });
  });
  button.child(controls::named_mark(id, host.marks()));
  return button;
}

// Hidden until the pointer is over the hover group.
ui::Div shown_on_hover(ui::Div element, const std::string& group) {
  return std::move(element).opacity(0).group_hover_style(group, ui::StyleRefinement().opacity(1));
}

ui::Div title_text(const Item& item, bool selected) {
  return ui::div()
      .flex_1()
      .min_w(0)
      .text_size(12.5f)
      .text_colour(ui::rgb(selected ? 0xEDEDED : 0xD4D4D4))
      .child(ui::text(item.name).truncate());
}

ui::Div in_use_tag() {
  return ui::div().flex_none().text_size(10).text_colour(ui::rgb(0xA1A1A1)).child(ui::text("in use"));
}

template <class E>
E draggable_if(E element, const Item& item) {
  if (!draggable(item.kind)) return element;
  return std::move(element).with_input(
      ui::on_drag(LibraryDrag{item.id, item.name}, std::function<ui::AnyElement(const LibraryDrag&)>(drag_ghost)));
}

// A tile inside its hover group, 48.5 % of the grid, with its button laid over the top right corner.
ui::Div tile_frame(LibraryHost& host, const Item& item, ui::Div tile, ui::Div button) {
  const std::string group = fmt::format("tile-{}", item.id);
  ui::Div frame = ui::div().id(group).relative().w(ui::percent(48.5f)).flex_none().group(group);
  tile.w_full().child(controls::named_mark(mark("item", item.id), host.marks()));
  frame.child(std::move(tile));
  frame.child(shown_on_hover(ui::div().absolute().top(10).right(10).child(std::move(button)), group));
  return frame;
}

ui::Div caption_tile(LibraryHost& host, const LibraryReach& reach, std::shared_ptr<const Item> item, bool selected) {
  ui::Div tile = controls::tile(mark("item", item->id), selected, std::nullopt);
  // The caption preview comes with the inspector's caption frame; until then its well stands empty.
  tile.child(ui::div().w_full().h(74).rounded(8).overflow_hidden().bg(ui::rgb(0x1F1F1F)));
  ui::Div line = ui::div().flex().flex_row().items_center().justify_between().gap(6).w_full();
  line.child(title_text(*item, selected));
  if (item->in_use) line.child(in_use_tag());
  tile.child(std::move(line));
  tile.on_click(item_click(reach, item, false));
  ui::Div button = land_button(host, item, "apply", "Apply", true, false);
  return tile_frame(host, *item, std::move(tile), std::move(button));
}

ui::Div preview_tile(LibraryHost& host, const LibraryReach& reach, std::shared_ptr<const Item> item, bool selected) {
  ui::Div tile = controls::tile(mark("item", item->id), selected, std::nullopt);
  ui::Div well = ui::div().relative().w_full().h(74).rounded(8).overflow_hidden().bg(ui::rgb(0x1F1F1F));
  if (const std::optional<motion_preview::PreviewKind> kind = motion_preview::preview_for(item->id)) {
    well.child(motion_preview::preview(*kind));
  }
  tile.child(std::move(well));
  ui::Div line = ui::div().flex().flex_row().items_center().justify_between().gap(6).w_full();
  line.child(title_text(*item, selected));
  if (item->length) {
    line.child(ui::div()
                   .flex_none()
                   .font_family("Sometype Mono")
                   .text_size(10.5f)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text(written_length(*item->length))));
  }
  tile.child(std::move(line));
  if (const std::optional<std::string> detail = tile_detail(*item)) {
    tile.child(ui::div()
                   .w_full()
                   .min_w(0)
                   .padding_left(2)
                   .padding_right(2)
                   .text_size(11)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text(*detail).truncate()));
  }
  tile.on_click(item_click(reach, item, false));
  const bool places = placeable(item->kind);
  ui::Div button = land_button(host, item, "apply", places ? "Place" : "Apply", true, false);
  return draggable_if(tile_frame(host, *item, std::move(tile), std::move(button)), *item);
}

// The small drawn title of block and caption-style rows: the person with a white bar and its orange stripe.
ui::Div title_mock() {
  return ui::div()
      .relative()
      .size_full()
      .child(motion_preview::person_frame().absolute().inset(0).size_full())
      .child(ui::div()
                 .absolute()
                 .left(6)
                 .right(6)
                 .bottom(4)
                 .h(6)
                 .rounded(1.5f)
                 .bg(ui::rgb(0xEDEDED))
                 .child(ui::div().w(2).h_full().bg(ui::rgb(0xE34611))));
}

ui::Div item_row(LibraryView& v, LibraryHost& host, const LibraryReach& reach, std::shared_ptr<const Item> item,
                 bool selected, const std::optional<std::filesystem::path>& picture) {
  const std::string id = mark("item", item->id);
  const std::string group = fmt::format("row-{}", item->id);
  ui::Div row = ui::div()
                    .id(id)
                    .group(group)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(8)
                    .padding_top(5)
                    .padding_bottom(5)
                    .padding_left(6)
                    .padding_right(6)
                    .rounded(8)
                    .cursor(ui::CursorStyle::pointing_hand)
                    .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)));
  if (selected) row.bg(ui::rgb(0x262626));
  const ItemKind::Value& kind = item->kind.value;
  if (std::holds_alternative<ItemKind::Take>(kind) || std::holds_alternative<ItemKind::File>(kind) ||
      std::holds_alternative<ItemKind::Title>(kind) || std::holds_alternative<ItemKind::CaptionStyle>(kind)) {
    ui::Div box = ui::div()
                      .relative()
                      .flex_none()
                      .w(44)
                      .h(26)
                      .rounded(5)
                      .flex()
                      .items_center()
                      .justify_center()
                      .overflow_hidden()
                      .bg(ui::rgb(0x1F1F1F))
                      .text_size(11)
                      .text_colour(ui::rgb(0xA1A1A1));
    if (std::holds_alternative<ItemKind::Title>(kind) || std::holds_alternative<ItemKind::CaptionStyle>(kind)) {
      box.child(title_mock());
    }
    if (picture) box.child(ui::img(picture->string()).object_fit(ui::ObjectFit::cover).absolute().inset(0).size_full());
    row.child(std::move(box));
  }
  row.child(
      ui::div()
          .flex()
          .flex_col()
          .flex_1()
          .min_w(0)
          .child(ui::div().text_size(12).text_colour(ui::rgb(0xEDEDED)).child(ui::text(item->name).truncate()))
          .child(ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(item->detail).truncate())));
  if (item->in_use) row.child(in_use_tag());
  ui::Div buttons = ui::div().absolute().top(0).bottom(0).right(6).flex().flex_row().items_center().gap(4);
  for (const RowButton& b : row_buttons(item->kind)) {
    buttons.child(land_button(host, item, b.prefix, b.label, b.strong, b.insert));
  }
  row.child(shown_on_hover(std::move(buttons), group));
  row.on_click(item_click(reach, item, row_double_click_inserts(item->kind)));
  row.child(controls::named_mark(id, host.marks()));
  row.child(controls::named_mark(id, v.library.row_bounds));
  return draggable_if(std::move(row), *item);
}

ui::Div said_row(LibraryHost& host, const LibraryReach& reach, std::size_t index, const SaidHit& hit, FrameRate rate) {
  const std::string id = fmt::format("said-{}", index);
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_col()
                    .padding_top(6)
                    .padding_bottom(6)
                    .padding_left(8)
                    .padding_right(8)
                    .rounded(8)
                    .cursor(ui::CursorStyle::pointing_hand)
                    .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)));
  row.child(ui::div().text_size(12).text_colour(ui::rgb(0xEDEDED)).child(ui::text(hit.snippet)));
  row.child(ui::div()
                .text_size(10.5f)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(transport_keys::timecode(hit.at, rate))));
  row.on_click(reach.on<ui::ClickEvent>([at = hit.at](LibraryView&, ui::Window&, LibraryHost& h) {
    OpenProject* open = h.open_project();
    if (!open || !open->player) return;
    open->player->transport().seek(at);
    h.notify();
  }));
  row.child(controls::named_mark(id, host.marks()));
  return row;
}

// The said places of the open project's transcript for the query, its words cleaned once per reading.
std::vector<SaidHit> said_in(LibraryUi& library, const OpenProject& open) {
  const std::shared_ptr<const transcript::Words>& words = open.transcript.words;
  if (!words || trim_whitespace_and_newlines(library.query).size() < 2) return {};
  CleanedWords& cleaned = *library.cleaned;
  if (cleaned.source != words.get() || cleaned.words.size() != words->words.size()) {
    cleaned.source = words.get();
    cleaned.words.clear();
    cleaned.words.reserve(words->words.size());
    for (const transcript::Word& word : words->words) {
      cleaned.words.push_back(clean_word(transcript::text_of(word.text)));
    }
  }
  return said_hits(words->words, cleaned.words, library.query);
}

// The list's groups: kept from the last frame while its snapshot, sub-tab and search are the same and they
// follow from those alone, else made anew (those read the kit and files on disk, which may change meanwhile).
const KeptGroups& kept_groups(LibraryUi& library, const std::shared_ptr<const Project>& project, Tab tab,
                              const std::string& sub, const std::function<std::filesystem::path()>& folder) {
  KeptGroups& kept = *library.kept_groups;
  const bool alone = library_tabs::from_project_alone(tab, sub);
  if (alone && kept.project.lock() == project && kept.tab == tab && kept.sub == sub && kept.query == library.query)
    return kept;
  std::optional<std::filesystem::path> kit_folder;
  if (!alone) {
    if (std::filesystem::path found = folder(); !found.empty()) kit_folder = std::move(found);
  }
  kept.groups = library_tabs::groups_in(tab, sub, *project, library.query, kit_folder);
  kept.project = alone ? project : std::shared_ptr<const Project>();
  kept.tab = tab;
  kept.sub = sub;
  kept.query = library.query;
  kept.row_marks.clear();
  for (const library_tabs::Group& g : kept.groups) {
    std::vector<std::string>& marks = kept.row_marks.emplace_back();
    marks.reserve(g.items.size());
    for (const Item& item : g.items) marks.push_back(mark("item", item.id));
  }
  return kept;
}

// Heights the list assumes for what it has not laid out yet: where a row would be is only used to tell whether
// it is near the view, and the rows built past either edge absorb the error.
constexpr float kTitleEstimate = 24;
constexpr float kSaidEstimate = 40;
constexpr float kRowEstimate = 38;
constexpr float kBuiltBeyond = 2 * kRowEstimate;

}  // namespace

ui::AnyElement LibraryView::items_body(ui::Window& window, LibraryHost& host) {
  const Tab group = library.group;
  const std::string sub(library.sub_tab());
  const OpenProject* open = host.open_project();
  ui::Div list = ui::div().id("library-items").relative().flex().flex_col().size_full();
  list.child(controls::named_mark("library-items", host.marks()));
  if (!open || !open->snapshot) return ui::AnyElement(std::move(list));
  list.overflow_y_scroll()
      .track_scroll(library.body_scroll)
      .padding_top(4)
      .padding_left(14)
      .padding_right(14)
      .padding_bottom(16);
  const Project& project = *open->snapshot;
  // Where the package is now is a question to the system (it may have been moved), so it is asked once a
  // frame at most, and only by a list that needs it.
  std::optional<std::filesystem::path> folder_found;
  const std::function<std::filesystem::path()> folder = [&] {
    if (!folder_found) {
      folder_found = open->host ? project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder()
                                : std::filesystem::path();
    }
    return *folder_found;
  };
  const KeptGroups& kept = kept_groups(library, open->snapshot, group, sub, folder);
  const std::vector<library_tabs::Group>& groups = kept.groups;
  const std::vector<SaidHit> said =
      group == Tab::Media && sub == "All" ? said_in(library, *open) : std::vector<SaidHit>{};

  if (groups.empty() && said.empty()) {
    list.child(ui::div()
                   .padding_top(8)
                   .padding_bottom(8)
                   .text_size(11.5f)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text(std::string(empty_note(group, sub, library.query)))));
    return ui::AnyElement(std::move(list));
  }
  const LibraryReach reach = host.reach();
  const ListView view = list_view(library.body_scroll, window);
  float y = 4;  // where the next child starts in the list, its padding included
  if (!said.empty()) {
    list.child(group_title(fmt::format("Said on the timeline · {}", said.size())));
    y += kTitleEstimate;
    for (std::size_t i = 0; i < said.size(); ++i) {
      list.child(said_row(host, reach, i, said[i], project.settings.frameRate));
      y += kSaidEstimate;
    }
  }
  const bool captions = group == Tab::Text && sub == "Captions";
  const bool previews = group == Tab::Effects && (sub == "Effects" || sub == "Transitions");
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const library_tabs::Group& g = groups[gi];
    list.child(group_title(g.title));
    y += kTitleEstimate;
    if (captions || previews) {
      ui::Div run = ui::div().flex().flex_row().flex_wrap().gap(6).padding_bottom(8).w_full();
      for (const Item& item : g.items) {
        const bool selected = library.library_item == item.id;
        auto shared = std::make_shared<const Item>(item);
        run.child(captions ? caption_tile(host, reach, std::move(shared), selected)
                           : preview_tile(host, reach, std::move(shared), selected));
      }
      list.child(std::move(run));
      continue;
    }
    // Rows stack without gaps, so a run of rows out of view is one spacer of the heights they last had; a row
    // never laid out is built, and its height known from then on.
    ui::Div run = ui::div().flex().flex_col().w_full();
    float skipped = 0;
    const auto spacer = [&] {
      if (skipped > 0) run.child(ui::div().flex_none().w_full().h(skipped));
      skipped = 0;
    };
    for (std::size_t ii = 0; ii < g.items.size(); ++ii) {
      const Item& item = g.items[ii];
      const auto known = library.row_bounds->find(kept.row_marks[gi][ii]);
      const float height = known != library.row_bounds->end() ? known->second.size.height : kRowEstimate;
      const bool near = y + height >= view.top - kBuiltBeyond && y <= view.bottom + kBuiltBeyond;
      if (known != library.row_bounds->end() && !near) {
        skipped += height;
        y += height;
        continue;
      }
      spacer();
      y += height;
      const std::optional<std::filesystem::path> picture = thumbnail(item, *open->lane_media, project, folder);
      run.child(
          item_row(*this, host, reach, std::make_shared<const Item>(item), library.library_item == item.id, picture));
    }
    spacer();
    list.child(std::move(run));
  }
  return ui::AnyElement(std::move(list));
}

}  // namespace corvelin::app::library_view

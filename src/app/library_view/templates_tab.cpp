// The Graphics tab's Templates body: the built-in pack's templates in the project's kit, then "My templates"
// and the kit's own templates, filtered by the panel's search text. A tile places, inserts, picks, lands on a
// double click or drags; landing goes through the engine's addGraphic on the main thread.

#include "app/library_view/templates_tab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/graphics/graphics_ops.h"
#include "api/ops/graphics/template_library.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/controls/named_mark.h"
#include "app/library_tabs/place.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/sources.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/panel.h"
#include "app/library_view/placing.h"
#include "app/library_view/tile_rows.h"
#include "app/open_project/open_project.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "ui/core/app.h"
#include "ui/elements/scroll.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/drag_drop.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

// Builds the scrolled list of template tiles and lands a chosen template on the timeline.
// `templates_body` narrows the built-in and saved templates by the search text and hands each
// group to `tile_rows`, which calls back for a tile by its place in the narrowed list. The tiles'
// buttons and double click go through `land_at_playhead`, while `land_template` sends the request
// to the engine and selects the new clip. Sizes are kept in two places that must agree: the styles
// on the elements, and the constants and running `y` given to `tile_rows`.
std::string template_query(std::string_view search) { return to_lower(trim_whitespace_and_newlines(search)); }

// Expects a query that has been through `template_query`, as only the name and detail are
// lower-cased here. The query is looked for as one piece: "lower" finds "Lower Third", but "third
// lower" doesn't. An empty query keeps everything.
bool template_kept(std::string_view query, std::string_view name, std::string_view detail) {
  if (query.empty()) return true;
  return to_lower(name).find(query) != std::string::npos || to_lower(detail).find(query) != std::string::npos;
}

// A search without hits must not read as an empty library, so the query is tested first. The hints
// on how to save a template appear only when nothing is being searched for.
std::string_view saved_group_note(std::string_view title, std::string_view query) {
  if (!query.empty()) return "Nothing matches.";
  if (title == library_tabs::kMyTemplates) {
    return "None yet: right-click a graphic on the timeline, or use Save as Template… on its card.";
  }
  return "None yet: save one with Save as Template… and pick the kit.";
}

std::string landed_line(std::string_view template_id, std::string_view clip, Time at, bool insert) {
  // A second has 705,600,000 flicks, so 1,764,000,000 flicks are written as 2.50.
  return fmt::format("corvelin-app: library: added {} as {} at {:.2f}{}", template_id, clip,
                     static_cast<double>(at.flicks) / 705'600'000.0, insert ? " (insert)" : "");
}

namespace {

using controls::named_mark;
using editor::OpenProject;
using graphic_templates::GraphicTemplate;
using library_tabs::Item;
using library_tabs::ItemKind;

Instant now_of(LibraryHost& host) { return host.app().dispatcher().now(); }

// Lands without naming a lane, at the playhead's time turned from seconds into `Time`. The
// playhead is read when the click comes, not when the tile was drawn.
void land_at_playhead(LibraryView& view, const Item& item, bool insert, LibraryHost& host) {
  const OpenProject* open = host.open_project();
  if (!open) return;
  view.land_item(item, library_tabs::place::DropSpot{std::nullopt, Time::from_seconds(open->timeline.playhead), insert},
                 host);
}

// Hides by opacity, so the element keeps its place in the layout and nothing shifts when the
// pointer enters. It shows while the element named by `group` is hovered, which works only for an
// element inside that group.
ui::Div hover_only(ui::Div element, const std::string& group) {
  return std::move(element).opacity(0).group_hover_style(group, ui::StyleRefinement().opacity(1));
}

ui::Div note(std::string_view text, float size, float space) {
  return ui::div()
      .padding_top(space)
      .padding_bottom(space)
      .text_size(size)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::string(text)));
}

// Used both in the grid that works out the tiles per row and as the minimum width on the frames.
// With different values, the reckoned row would no longer fit the laid-out one.
constexpr float kTileMinWidth = 112;
constexpr float kTileGap = 8;
// Stands in for the height of a title or a note when `y` is moved on; the real height isn't
// measured.
constexpr float kTitleEstimate = 25;
// 5 + the 72 px poster + 5 + the 14 px name + the 26 px detail + 5 tall.
constexpr TileGrid kGrid{kTileMinWidth, kTileGap, 127, 14, 2};

// Gives a built-in template the same shape the saved groups already have, so one tile function
// draws both. The summary becomes the detail, which is the second text the search looks at.
Item built_in_item(const GraphicTemplate& graphic) {
  Item item;
  item.id = library_tabs::template_item_id(graphic);
  item.kind = ItemKind{ItemKind::Template{graphic.full_id()}};
  item.name = graphic.name;
  item.detail = graphic.summary;
  item.length = graphic.length;
  item.goes_on = "Graphics";
  item.from = library_tabs::kBuiltIn;
  return item;
}

// Rename… and Delete over a saved tile, shown while the pointer is over it; neither reaches the tile.
ui::Div saved_actions(const Item& item, const std::string& template_id, LibraryHost& host) {
  // Must be the same string as the group on the frame in `templates_body`, or the row would never
  // appear.
  const std::string group = fmt::format("tile-{}", item.id);
  // The poster box covers 5 to 77 px of the tile, so a top of 54 puts this row over its lower
  // part, clear of Place and Insert near the top.
  ui::Div row = ui::div().absolute().top(54).right(6).flex().flex_row().gap(4);
  for (const auto& [prefix, label] : {std::pair{"rename", "Rename…"}, std::pair{"delete", "Delete"}}) {
    const std::string id = mark(prefix, item.id);
    ui::Div button = small_button(id, label, false).relative();
    // `prefix` is a C string, so it is compared as a `string_view` to compare the text and not the
    // pointers. The result is kept as a bool, and the id and name are copied, as the handler
    // outlives this call.
    button.on_click([reach = host.reach(), template_id, name = item.name,
                     rename = std::string_view(prefix) == "rename"](const ui::ClickEvent&, ui::Window& window) {
      window.stop_propagation();
      (void)reach.update([&](LibraryView& v, LibraryHost& h) {
        if (rename) {
          v.open_template_rename(template_id, name, h);
        } else {
          v.delete_template(template_id, h);
        }
      });
    });
    button.child(named_mark(id, host.marks()));
    row.child(std::move(button));
  }
  return hover_only(std::move(row), group);
}

}  // namespace

ui::AnyElement LibraryView::template_tile(const Item& item, const TilePoster& poster,
                                          const std::optional<std::filesystem::path>& hover_picture, bool picked,
                                          LibraryHost& host) {
  const LibraryReach reach = host.reach();
  // The handlers outlive the caller's item, which for built-in templates is a local in the row
  // callback. One shared copy serves the two buttons and the tile's click.
  const auto shared = std::make_shared<const Item>(item);
  const std::string group = fmt::format("tile-{}", item.id);
  const std::string id = mark("tile", item.id);
  // The drag is the frame's and the click the tile's: one element can't start both.
  ui::Div frame = ui::div().id(group).relative().flex().flex_1().min_w(kTileMinWidth).max_w(220).group(group);
  ui::Div tile = ui::div().id(id).relative().flex().flex_col().w_full().padding(5).rounded(8).hover_style(
      ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)));
  tile.cursor(ui::CursorStyle::pointing_hand);
  if (picked) tile.bg(ui::rgb(0x262626));
  tile.child(named_mark(id, host.marks()));

  // The box has a fixed height and its own fill, so a tile without a poster yet takes the same
  // room. What goes in follows the stacking order: poster, hover picture, the "in the kit…" label,
  // and the buttons last.
  ui::Div box = ui::div().relative().w_full().h(72).rounded(6).overflow_hidden().bg(ui::rgb(0x1F1F1F));
  if (poster.path) {
    box.child(ui::img(poster.path->string()).object_fit(ui::ObjectFit::cover).absolute().inset(0).size_full());
  }
  if (hover_picture) {
    box.child(hover_only(ui::div().absolute().inset(0).child(
                             ui::img(hover_picture->string()).object_fit(ui::ObjectFit::cover).size_full()),
                         group));
  }
  if (poster.drawing) {
    box.child(ui::div()
                  .absolute()
                  .bottom(4)
                  .right(4)
                  .padding_left(4)
                  .padding_right(4)
                  .rounded(4)
                  .bg(ui::rgb(0x262626))
                  .text_size(9)
                  .text_colour(ui::rgb(0xA1A1A1))
                  .child(ui::text("in the kit…")));
  }
  ui::Div buttons = ui::div().absolute().top(6).right(6).flex().flex_row().gap(4);
  for (const bool insert : {false, true}) {
    const std::string button_id = mark(insert ? "insert" : "place", item.id);
    ui::Div button = small_button(button_id, insert ? "Insert" : "Place", !insert).relative();
    button.on_click([reach, shared, insert](const ui::ClickEvent&, ui::Window& window) {
      // The button sits inside the tile, so without this the same click would reach the tile's
      // handler as well and pick it.
      window.stop_propagation();
      (void)reach.update([&](LibraryView& v, LibraryHost& h) { land_at_playhead(v, *shared, insert, h); });
    });
    button.child(named_mark(button_id, host.marks()));
    buttons.child(std::move(button));
  }
  box.child(hover_only(std::move(buttons), group));
  tile.child(std::move(box));

  tile.child(ui::div()
                 .margin_top(5)
                 .w_full()
                 .h(14)
                 .text_size(12)
                 .text_colour(ui::rgb(0xEDEDED))
                 .child(ui::text(item.name).truncate()));
  tile.child(ui::div()
                 .w_full()
                 .h(26)
                 .overflow_hidden()
                 .text_size(10.5f)
                 .line_height(13)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(item.detail)));
  // A double click arrives as two events: the first, with a count of 1, picks the tile, and the
  // second, with a count of 2, lands it at the playhead just as Place does.
  tile.on_click([reach, shared](const ui::ClickEvent& event, ui::Window&) {
    (void)reach.update([&](LibraryView& v, LibraryHost& h) {
      if (event.click_count() < 2) {
        v.pick_item(shared->id, h);
      } else {
        land_at_playhead(v, *shared, false, h);
      }
    });
  });
  frame.child(std::move(tile));
  return ui::AnyElement(std::move(frame).with_input(
      ui::on_drag(LibraryDrag{item.id, item.name}, std::function<ui::AnyElement(const LibraryDrag&)>(drag_ghost))));
}

ui::AnyElement LibraryView::templates_body(ui::Window& window, LibraryHost& host) {
  // The poster cache is made the first time this body is drawn and then kept, so later draws reuse
  // it.
  if (!library.posters) {
    library.posters.emplace(SuiteNames::caches(library_tabs::posters::kPostersCache), graphics_cache::available());
  }
  const std::string query = template_query(library.query);
  ui::Div list = ui::div().id("library-templates").relative().flex().flex_col().size_full();
  list.child(named_mark("library-templates", host.marks()));
  const OpenProject* open = host.open_project();
  // Without a project there is no kit to draw in, so the list is returned empty but keeps its id
  // and mark.
  if (!open || !open->snapshot) return ui::AnyElement(std::move(list));
  // Holds a share of the snapshot, so the project stays alive through the whole build even if the
  // open project moves to a newer one.
  const std::shared_ptr<const Project> project = open->snapshot;
  const std::filesystem::path folder =
      open->host ? project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder()
                 : std::filesystem::path();
  // Comes before the first `template_poster` call below, so the cache knows the project's kit by
  // the time a tile asks for its picture.
  library.posters->follow_kit(*project, folder);
  list.overflow_y_scroll()
      .track_scroll(library.body_scroll)
      .padding_top(4)
      .padding_left(14)
      .padding_right(14)
      .padding_bottom(16);

  const std::size_t per_row = tiles_per_row(kGrid, library_width(library.width));
  const ListView view = list_view(library.body_scroll, window);
  // Starts at the list's top padding of 4 and follows the content down, so that `tile_rows` knows
  // where its rows begin relative to the view. Whatever is added to the list above a group has to
  // be added here too.
  float y = 4;

  list.child(group_title(library_tabs::templates(*project).title));
  y += kTitleEstimate;
  std::vector<const GraphicTemplate*> built_in;
  for (const GraphicTemplate& graphic : packs::graphics()) {
    if (template_kept(query, graphic.name, graphic.summary)) built_in.push_back(&graphic);
  }
  // The note has 8 px of space above and below; `y` moves by 25 + 8 = 33 for it.
  if (built_in.empty()) {
    list.child(note("Nothing matches.", 11.5f, 8));
    y += kTitleEstimate + 8;
  } else {
    list.child(tile_rows(kGrid, built_in.size(), per_row, 0, view, y, [&](std::size_t at) {
      const GraphicTemplate& graphic = *built_in[at];
      const Item item = built_in_item(graphic);
      return template_tile(item, template_poster(graphic, host), std::nullopt, library.library_item == item.id, host);
    }));
  }

  // An empty folder path means the project has none, and is passed on as no value instead of as a
  // path.
  const std::vector<library_tabs::SavedGroup>& saved =
      library.saved_templates.groups(*project, folder.empty() ? std::nullopt : std::optional(folder), now_of(host));
  for (const library_tabs::SavedGroup& group : saved) {
    list.child(ui::div().padding_top(10).child(group_title(group.group.title)));
    y += 10 + kTitleEstimate;
    // Holds indexes and not items, because `items` and `graphics` are parallel lists. If the
    // search keeps 1 and 3, the second tile is k = 1 and reads entry 3 from both, so a tile's
    // buttons act on the template it shows.
    std::vector<std::size_t> kept;
    for (std::size_t at = 0; at < group.group.items.size(); ++at) {
      const Item& item = group.group.items[at];
      if (template_kept(query, item.name, item.detail)) kept.push_back(at);
    }
    // A group with nothing to show keeps its title and gets a note, so My templates and the kit
    // stay visible as places to save to.
    if (kept.empty()) {
      list.child(note(saved_group_note(group.group.title, query), 11, 4));
      y += kTitleEstimate;
      continue;
    }
    list.child(tile_rows(kGrid, kept.size(), per_row, 10, view, y, [&](std::size_t k) {
      const Item& item = group.group.items[kept[k]];
      const GraphicTemplate& graphic = *group.graphics[kept[k]];
      // Hover groups count only for what lies inside them: the frame is the group the row over the tile follows.
      ui::Div frame =
          ui::div().relative().flex().flex_1().min_w(kTileMinWidth).max_w(220).group(fmt::format("tile-{}", item.id));
      frame.child(
          template_tile(item, template_poster(graphic, host), std::nullopt, library.library_item == item.id, host));
      // Added after the tile so that it lies over it. It is the tile's sibling and not its child,
      // which is why the outer frame has to carry the hover group.
      frame.child(saved_actions(item, graphic.full_id(), host));
      return ui::AnyElement(std::move(frame));
    }));
  }
  return ui::AnyElement(std::move(list));
}

// Asks the engine to add the graphic and waits for the answer on the calling thread. Without a
// project, snapshot, host or service it returns quietly. An engine error goes to the timeline and
// nothing is selected.
void LibraryView::land_template(const std::string& template_id, const std::optional<std::string>& lane, Time at,
                                bool insert, LibraryHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot || !open->host) return;
  // Built from the current snapshot together with the timeline's revision, so the request says
  // which state of the timeline the spot was chosen on.
  const AddGraphicRequest request = library_tabs::place::template_request(
      template_id, library_tabs::place::DropSpot{lane, at, insert}, *open->snapshot, open->timeline.revision);
  const Instant asked = now_of(host);
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  Result<VisualResult, ServiceError> result = graphics::add_graphic(*service, request, CallContext::create("user"));
  // Fetched again after the engine call, and once more after `follow_twin`, instead of carrying a
  // pointer across calls that work on the project.
  open = host.open_project();
  if (!open) return;
  if (!result) {
    open->timeline.say(std::move(result).error().message, asked);
    host.notify();
    return;
  }
  // Warnings don't stop the landing: they are joined into one line for the timeline, and the clip
  // is still selected.
  if (!result->warnings.empty()) open->timeline.say(fmt::format("{}", fmt::join(result->warnings, " ")), asked);
  std::fprintf(stderr, "%s\n", landed_line(template_id, result->visual.clipID, at, insert).c_str());
  const std::string clip = result->visual.clipID;
  // The view catches up with the engine's change first, because the new clip can be selected only
  // once the timeline has it.
  host.follow_twin();
  if (OpenProject* still = host.open_project()) still->timeline.select_created({clip});
  host.notify();
}

}  // namespace corvelin::app::library_view

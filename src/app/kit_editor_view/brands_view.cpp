// The Library's Brands tab: the kit list with the project's own kit first, one row per kit that opens to
// its actions, the header's buttons, and the panel of the project's own graphics values.

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_library.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/group_title.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/commands/edit_batch.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::kit_editor_view {
namespace {

// The open project's engine; none (with one line saying so) while the project's engine isn't running yet.
std::shared_ptr<EngineService> open_service(KitEditorHost& host, std::string_view asked) {
  std::shared_ptr<EngineService> service = host.engine();
  if (!service) log::diagnostic(fmt::format("brands: {}: the project's engine isn't running", asked));
  return service;
}

// Callers set the click handler first and wrap last, since the element is moved in and comes back
// as a new value.
ui::Div marked_as(ui::Div element, std::string name, KitEditorHost& host) {
  return element.relative().child(controls::named_mark(std::move(name), host.marks()));
}

// A listener that runs inside an update of the view, then redraws.
template <class F>
auto act(const KitReach& reach, F f) {
  // The redraw follows even when f returned early, for example without a library. Handlers whose
  // method calls notify itself, such as brands_delete, are attached with reach.on instead.
  return reach.on<ui::ClickEvent>([f = std::move(f)](KitEditorView& v, ui::Window& w, KitEditorHost& h) {
    f(v, w, h);
    h.notify();
  });
}

// The kit name's first character, upper-cased.
std::string initial(std::string_view name) {
  // Calling front on an empty view is undefined, so an empty name gives an empty initial.
  if (name.empty()) return {};
  const auto lead = static_cast<unsigned char>(name.front());
  // The lead byte of UTF-8 text tells how many bytes the character has: for "é" it is 0xC3, and
  // 0xC3 >> 5 is 6, so two bytes are taken. A byte that can't lead a character counts as one. The
  // min below keeps a name that is cut off inside a character within its bounds.
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
  return to_upper(name.substr(0, std::min(length, name.size())));
}

// An SVG logo isn't shown as a picture, and the kit gets its initial instead. The extension is
// lower-cased first, so "logo.SVG" is treated the same way.
bool shows_picture(const std::optional<std::filesystem::path>& logo) {
  return logo && to_lower(logo->extension().string()) != ".svg";
}

// The accent colour lies behind both forms and the initial is drawn in the kit's text colour. The
// logo is dereferenced only after shows_picture has found one.
ui::Div kit_mark(const kit_editor::KitRow& row) {
  ui::Div mark = ui::div().flex().flex_none().items_center().justify_center().size(34).rounded(8).overflow_hidden().bg(
      rgba_of(row.accent));
  if (shows_picture(row.logo)) {
    mark.child(ui::img(row.logo->string()).object_fit(ui::ObjectFit::cover).size_full().rounded(8));
  } else {
    mark.child(ui::text(initial(row.name)).text_size(14).font_weight(700).text_colour(rgba_of(row.text)));
  }
  return mark;
}

ui::Div boxed(float radius, float gap) {
  return ui::div().flex().flex_col().bg(ui::rgb(0x171717)).rounded(radius).padding(8).gap(gap);
}

ui::AnyElement title_line(std::string text) {
  return ui::AnyElement(ui::text(std::move(text)).text_size(11.5f).text_colour(ui::rgb(0xEDEDED)));
}

}  // namespace

void KitEditorView::brands_say(std::string_view text) { kit_editor::brands_say(brands, text); }

// The row's Delete button and the "Move to Trash" button both end in delete_step with the same
// kit. What differs between the two clicks is the state in brands, where pending_delete names the
// kit whose question is on show.
void KitEditorView::brands_delete(const std::string& kit, KitEditorHost& host) {
  if (auto library = kit_editor::standard_library()) kit_editor::delete_step(brands, *library, kit);
  host.notify();
}

// An empty value means that the project follows the kit again for this key; the "Kit:" chip passes
// that. When the plan comes back empty no edit is made, and the view is only redrawn.
void KitEditorView::graphics_here_set(std::string_view key, const std::optional<ParamValue>& value,
                                      KitEditorHost& host) {
  const Project* project = host.project();
  if (!project) return;
  if (auto plan = kit_editor::graphics_here_plan(brands, *project, key, value)) {
    // All the plan's commands go into one batch under one label, so they reach the host as a
    // single edit.
    EditBatch batch;
    batch.label = plan->label;
    batch.author = "user";
    batch.commands = std::move(plan->commands);
    host.apply_edit(std::move(batch));
  }
  host.notify();
}

ui::AnyElement KitEditorView::brands_header_actions(KitEditorHost& host) {
  const KitReach reach = host.reach();
  ui::Div actions = ui::div().flex().flex_row().items_center().gap(2);
  ui::Div add = controls::icon_square("brands-new", "icons/plus.svg", controls::ControlKind::ghost, std::nullopt);
  add.on_click(act(reach, [](KitEditorView& v, ui::Window&, KitEditorHost&) {
    // Without a library new_kit is still called, with a null pointer. A pointer that isn't null
    // refers to this local and is valid only during the call.
    const std::optional<KitLibrary> library = kit_editor::standard_library();
    kit_editor::new_kit(v.brands, library ? &*library : nullptr);
  }));
  actions.child(marked_as(controls::tip(std::move(add), "New kit"), "brands-new", host));

  ui::Div import = controls::icon_square("brands-import", "icons/import.svg", controls::ControlKind::ghost,
                                         brands.busy ? std::optional(controls::ControlState::disabled) : std::nullopt);
  // The disabled look and the missing handler go together: brands_import_choose doesn't test busy
  // itself, so leaving out the handler is what stops a second import from here.
  if (!brands.busy) {
    import.on_click(
        reach.on<ui::ClickEvent>([](KitEditorView& v, ui::Window&, KitEditorHost& h) { v.brands_import_choose(h); }));
  }
  actions.child(marked_as(controls::tip(std::move(import), "Import kit…"), "brands-import", host));

  // The draft button exists only while a project is open. It follows brands.drafting, not busy, so
  // it stays usable during an import or export.
  if (host.opening()) {
    ui::Div draft =
        controls::icon_square("brands-draft", "icons/wand.svg", controls::ControlKind::ghost,
                              brands.drafting ? std::optional(controls::ControlState::disabled) : std::nullopt);
    if (!brands.drafting) {
      draft.on_click(
          reach.on<ui::ClickEvent>([](KitEditorView& v, ui::Window&, KitEditorHost& h) { v.brands_draft_start(h); }));
    }
    actions.child(marked_as(controls::tip(std::move(draft), brands.drafting ? "Drafting a kit from this project…"
                                                                            : "Draft a kit from this project"),
                            "brands-draft", host));
  }
  return ui::AnyElement(std::move(actions));
}

// Two sets of values meet here: the tokens of the kit version the project has pinned, and the
// overrides in the project's own metadata. Each token gets a line with a "Kit:" chip and one chip
// per option. A click changes only the project, through graphics_here_set.
ui::AnyElement KitEditorView::brand_graphics_here(KitEditorHost& host) {
  const Project* project = host.project();
  ui::Div panel = boxed(8, 5);
  if (!project) return ui::AnyElement(std::move(panel));
  const KitReach reach = host.reach();
  const std::filesystem::path folder = host.project_folder();
  // If the pinned tokens can't be had, an empty set takes their place and the panel is still
  // drawn, so the overrides can be seen and changed.
  const Tokens kit = pinned_tokens(project->metadata, folder).value_or(Tokens{});
  const Tokens overrides = graphics_overrides(project->metadata);
  panel.child(title_line("Graphics in this project"))
      .child(small_label("Each follows the kit unless set here. A value set here stays when the kit updates."));
  for (const GraphicsToken& token : kGraphicsTokens) {
    const std::string key(token.name);
    const std::string suffix(kit_editor::graphics_suffix(token.name));
    // What counts is that a value is present, not that it differs from the kit's. An override
    // equal to the kit's value still lights its own chip and not the "Kit:" one.
    const bool overridden = overrides.value(key) != nullptr;
    const std::string shown = overridden ? graphics_shown(overrides, key) : std::string();
    ui::Div line = ui::div().flex().flex_row().flex_wrap().items_center().gap(4);
    line.child(ui::div().flex_none().w(84).child(small_label(std::string(token.label))));
    const std::string kit_id = fmt::format("brand-graphics-{}-kit", suffix);
    ui::Div follow = controls::chip(kit_id, fmt::format("Kit: {}", graphics_words(key, graphics_shown(kit, key))),
                                    !overridden, std::nullopt);
    follow.on_click(reach.on<ui::ClickEvent>(
        [key](KitEditorView& v, ui::Window&, KitEditorHost& h) { v.graphics_here_set(key, std::nullopt, h); }));
    line.child(marked_as(std::move(follow), kit_id, host));
    for (kit_editor::GraphicsOption& option : kit_editor::graphics_options(token)) {
      const std::string id = fmt::format("brand-graphics-{}-{}", suffix, option.id);
      // Lit only for an override that matches this option. An override that matches none of the
      // options leaves the whole line unlit, the "Kit:" chip included.
      ui::Div chip = controls::chip(id, option.label, overridden && shown == option.id, std::nullopt);
      // The option's value is moved out here, which is why the loop takes options by non-const
      // reference. Its id and label have been used by this point.
      chip.on_click(reach.on<ui::ClickEvent>(
          [key, value = std::move(option.value)](KitEditorView& v, ui::Window&, KitEditorHost& h) {
            v.graphics_here_set(key, value, h);
          }));
      line.child(marked_as(std::move(chip), id, host));
    }
    panel.child(std::move(line));
  }
  return ui::AnyElement(std::move(panel));
}

// A closed row is only the bar. An open one is a column with the bar, the buttons and then
// whichever panels the state in brands calls for: delete question, graphics, export sheet, apply
// preview. Handlers copy row.id, because the row itself may be rebuilt before the click.
ui::AnyElement KitEditorView::brand_row(const kit_editor::KitRow& row, bool project_open, KitEditorHost& host) {
  const KitReach reach = host.reach();
  // Marks are named after the kit's name, while the ids of the bar and the Apply button use
  // row.id.
  const std::string mark = kit_editor::mark_name(row.name);
  const bool is_open = brands.open_row == row.id;

  ui::StyleRefinement over;
  over.bg(ui::rgb(0x1F1F1F));
  ui::Div bar = ui::div()
                    .id(fmt::format("brand-{}", row.id))
                    .flex()
                    .flex_row()
                    .items_center()
                    .padding_y(7)
                    .padding_x(8)
                    .gap(9)
                    .rounded(9)
                    .hover_style(std::move(over))
                    .cursor(ui::CursorStyle::pointing_hand);
  if (is_open) bar.bg(ui::rgb(0x262626));
  bar.on_click(act(
      reach, [kit = row.id](KitEditorView& v, ui::Window&, KitEditorHost&) { kit_editor::click_row(v.brands, kit); }));
  // The zero minimum width lets the middle column shrink below the width of its text, so a long
  // name is cut short and the swatches keep their place.
  bar.child(kit_mark(row))
      .child(ui::div()
                 .flex()
                 .flex_col()
                 .flex_1()
                 .min_w(0)
                 .child(ui::text(row.name).text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).truncate())
                 .child(ui::text(fmt::format("{} · {}", row.detail(), row.heading))
                            .text_size(10.5f)
                            .text_colour(ui::rgb(0x8A8A8A))
                            .truncate()))
      .child(swatch_strip({row.accent, row.background, row.surface, row.text}, 10));
  bar = marked_as(std::move(bar), fmt::format("brand-{}", mark), host);
  if (!is_open) return ui::AnyElement(std::move(bar));

  ui::Div column = ui::div().flex().flex_col().gap(6).child(std::move(bar));
  ui::Div buttons = ui::div().flex().flex_row().flex_wrap().gap(4);
  if (project_open) {
    ui::Div apply =
        controls::small_button(fmt::format("brand-apply-{}", row.id), std::string(kit_editor::apply_label(row)), true);
    // This button changes nothing in the project. It only asks for the preview, and the button
    // drawn under that preview does the applying.
    apply.on_click(act(reach, [kit = row.id](KitEditorView& v, ui::Window&, KitEditorHost& h) {
      if (auto service = open_service(h, "apply preview")) kit_editor::preview_apply(v.brands, *service, kit);
    }));
    buttons.child(marked_as(std::move(apply), fmt::format("brand-apply-{}", mark), host));
  }
  if (row.here) {
    const std::string id = fmt::format("brand-graphics-here-{}", mark);
    ui::Div here = controls::small_button(id, "Graphics here", brands.graphics_here);
    here.on_click(act(reach, [](KitEditorView& v, ui::Window&, KitEditorHost&) {
      v.brands.graphics_here = !v.brands.graphics_here;
    }));
    buttons.child(marked_as(std::move(here), id, host));
  }
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"edit", "Edit"}, {"duplicate", "Duplicate"}, {"export", "Export…"}, {"delete", "Delete"}};
  for (const auto& [word, label] : kWords) {
    const std::string id = fmt::format("brand-{}-{}", word, mark);
    ui::Div button = controls::small_button(id, std::string(label), false);
    // The word is a view into the static table above, so the handler can keep it after this method
    // has returned. The four words differ, so one click runs exactly one of the branches.
    button.on_click(act(reach, [kit = row.id, word = word](KitEditorView& v, ui::Window&, KitEditorHost& h) {
      // Without a library the click has no effect.
      const std::optional<KitLibrary> library = kit_editor::standard_library();
      if (!library) return;
      // The project may be null here, since Edit is offered with no project open as well.
      if (word == "edit") kit_editor::edit_kit(v.brands, *library, kit, h.project());
      if (word == "duplicate") kit_editor::duplicate_kit(v.brands, *library, kit);
      if (word == "export") kit_editor::toggle_export(v.brands, *library, kit);
      if (word == "delete") kit_editor::delete_step(v.brands, *library, kit);
    }));
    buttons.child(marked_as(std::move(button), id, host));
  }
  column.child(std::move(buttons));

  if (!row.projects.empty()) {
    column.child(
        small_label(fmt::format("On: {}", fmt::join(kit_editor::on_entries(row.projects), ", "))).padding_left(8));
  }
  // Only the kit named in pending_delete shows the question, which is given the number of projects
  // recorded for the row.
  if (brands.pending_delete == row.id) {
    ui::Div go = controls::small_button("brand-delete-go", "Move to Trash", true);
    go.on_click(reach.on<ui::ClickEvent>(
        [kit = row.id](KitEditorView& v, ui::Window&, KitEditorHost& h) { v.brands_delete(kit, h); }));
    column.child(boxed(8, 6)
                     .child(ui::text(kit_editor::delete_question(row.projects.size(), row.name))
                                .text_size(11.5f)
                                .text_colour(ui::rgb(0xD4D4D4)))
                     .child(ui::div().flex().flex_row().child(marked_as(std::move(go), "brand-delete-go", host))));
  }
  // The graphics_here flag belongs to the view and not to a kit, so row.here is needed to keep the
  // panel under the project's own kit.
  if (project_open && row.here && brands.graphics_here) column.child(brand_graphics_here(host));
  // The sheet and the preview each carry the id of their kit. They are drawn only under that kit's
  // open row, so they are out of sight while another row is open.
  if (brands.export_sheet && brands.export_sheet->kit == row.id)
    column.child(brand_export_sheet(*brands.export_sheet, host));
  if (brands.apply_preview && brands.apply_preview->kit == row.id) {
    ui::Div preview = boxed(8, 3).child(title_line("Apply sets"));
    // The outcome is either an error text or the list of what would be set. With an error there is
    // no button, so a preview that failed can't be applied from here.
    if (const auto* error = std::get_if<std::string>(&brands.apply_preview->outcome)) {
      preview.child(small_label(*error));
    } else {
      for (const std::string& line : std::get<std::vector<std::string>>(brands.apply_preview->outcome))
        preview.child(small_label(fmt::format("· {}", line)));
      ui::Div go = controls::small_button("brand-apply-go", "Apply · one undo step", true);
      go.on_click(act(reach, [kit = row.id](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        // The engine is fetched again at the click, because it may have stopped since the preview
        // was made.
        auto service = open_service(h, "apply");
        if (!service) return;
        h.notice(kit_editor::apply_kit(v.brands, *service, kit));
      }));
      preview.child(ui::div().flex().flex_row().padding_top(3).child(marked_as(std::move(go), "brand-apply-go", host)));
    }
    column.child(std::move(preview));
  }
  return ui::AnyElement(std::move(column));
}

// Rows are refreshed before anything is drawn, then filtered into a list of their own. Everything
// below reads the state as it is now, so a change shows once the host is notified and this runs
// again.
ui::AnyElement KitEditorView::brands_body(KitEditorHost& host) {
  const Project* project = host.project();
  kit_editor::refresh_rows(brands, project, kit_editor::standard_library);
  const std::vector<kit_editor::KitRow> shown = kit_editor::filter_rows(brands.rows, host.library_query());
  ui::Div list = ui::div().id("brands-list").flex().flex_col().gap(4).padding_x(10).padding_bottom(10);
  if (brands.message) list.child(small_label(*brands.message));
  // This check is what brands_draft_box relies on when it dereferences the draft.
  if (project && brands.drafted) list.child(brands_draft_box(host));
  if (shown.empty()) {
    // The query is trimmed first, so a search of blanks only counts as no search and gets the text
    // about an empty library.
    list.child(small_label(trim_whitespace_and_newlines(host.library_query()).empty()
                               ? "No brand kits yet. New kit makes one; kit save makes one from a project."
                               : "Nothing matches."));
  }
  if (const std::optional<KitRef> followed = project ? KitRef::of(project->metadata) : std::nullopt) {
    // Searches all rows and not the filtered ones. Otherwise a search that hides the project's kit
    // would wrongly report it as missing from the library.
    const bool listed = std::any_of(brands.rows.begin(), brands.rows.end(),
                                    [&](const kit_editor::KitRow& row) { return row.id == followed->id; });
    if (!listed) {
      list.child(controls::group_title("This kit"));
      list.child(
          small_label(fmt::format("{} isn't in this library. The project keeps drawing from its own copy; Apply "
                                  "another kit to replace it.",
                                  followed->title())));
    }
  }
  // The titles depend on the project's own kit coming first. With Acme followed and Plain and
  // Nordlicht after it, the list reads "This kit", Acme, "All kits", Plain, Nordlicht. If no row
  // is the project's, or the search hides it, the others are listed without a title.
  bool this_title = false;
  bool all_title = false;
  for (const kit_editor::KitRow& row : shown) {
    if (row.here && !this_title) {
      list.child(controls::group_title("This kit"));
      this_title = true;
    } else if (!row.here && this_title && !all_title) {
      list.child(controls::group_title("All kits"));
      all_title = true;
    }
    list.child(brand_row(row, project != nullptr, host));
  }
  return ui::AnyElement(std::move(list));
}

}  // namespace corvelin::app::kit_editor_view

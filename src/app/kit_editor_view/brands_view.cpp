// The Library's Brands tab: the kit list with the project's own kit first, one row per kit that opens to
// its actions, the header's buttons, and the panel of the project's own graphics values.

#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_library.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/actions/actions.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/library_view/items.h"
#include "app/library_view/panel.h"
#include "core/log/log.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;
using kit_editor_view::small_label;

// The open project's model, none while no project is open.
const Project* open_model(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  return open && open->snapshot ? open->snapshot.get() : nullptr;
}

// The open project's engine; none (with one line saying so) while the project's engine isn't running yet.
std::shared_ptr<EngineService> open_service(Editor& e, std::string_view asked) {
  OpenProject* open = e.state.open_project();
  auto service = open && open->host ? open->host->service() : nullptr;
  if (!service) log::diagnostic(fmt::format("brands: {}: the project's engine isn't running", asked));
  return service;
}

ui::Div marked_as(ui::Div element, std::string name, const Editor& e) {
  return element.relative().child(named_mark(std::move(name), e.marks));
}

// A listener that runs inside an editor update, then redraws.
template <class F>
auto act(const Weak& weak, F f) {
  return on_editor<ui::ClickEvent>(weak, [f = std::move(f)](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
    f(ed, w, c);
    c.notify();
  });
}

// The kit name's first character, upper-cased.
std::string initial(std::string_view name) {
  if (name.empty()) return {};
  const auto lead = static_cast<unsigned char>(name.front());
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
  return to_upper(name.substr(0, std::min(length, name.size())));
}

bool shows_picture(const std::optional<std::filesystem::path>& logo) {
  return logo && to_lower(logo->extension().string()) != ".svg";
}

ui::Div kit_mark(const kit_editor::KitRow& row) {
  ui::Div mark = ui::div()
                     .flex()
                     .flex_none()
                     .items_center()
                     .justify_center()
                     .size(34)
                     .rounded(8)
                     .overflow_hidden()
                     .bg(kit_editor_view::rgba_of(row.accent));
  if (shows_picture(row.logo)) {
    mark.child(ui::img(row.logo->string()).object_fit(ui::ObjectFit::cover).size_full().rounded(8));
  } else {
    mark.child(ui::text(initial(row.name)).text_size(14).font_weight(700).text_colour(kit_editor_view::rgba_of(row.text)));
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

void Editor::brands_say(std::string_view text) { kit_editor::brands_say(brands, text); }

void Editor::brands_delete(const std::string& kit, ui::Context<Editor>& cx) {
  if (auto library = kit_editor::standard_library()) kit_editor::delete_step(brands, *library, kit);
  cx.notify();
}

void Editor::graphics_here_set(std::string_view key, const std::optional<ParamValue>& value, ui::Context<Editor>& cx) {
  const Project* project = open_model(*this);
  if (!project) return;
  if (auto plan = kit_editor::graphics_here_plan(brands, *project, key, value)) {
    EditBatch batch;
    batch.label = plan->label;
    batch.author = "user";
    batch.commands = std::move(plan->commands);
    apply_edit(std::move(batch), cx);
  }
  cx.notify();
}

ui::AnyElement Editor::brands_header_actions(ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  ui::Div actions = ui::div().flex().flex_row().items_center().gap(2);
  ui::Div add = controls::icon_square("brands-new", "icons/plus.svg", controls::ControlKind::ghost, std::nullopt);
  add.on_click(act(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>&) {
    const std::optional<KitLibrary> library = kit_editor::standard_library();
    kit_editor::new_kit(ed.brands, library ? &*library : nullptr);
  }));
  actions.child(marked_as(controls::tip(std::move(add), "New kit"), "brands-new", *this));

  ui::Div import = controls::icon_square("brands-import", "icons/import.svg", controls::ControlKind::ghost,
                                         brands.busy ? std::optional(controls::ControlState::disabled) : std::nullopt);
  if (!brands.busy) {
    import.on_click(on_editor<ui::ClickEvent>(
        weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.brands_import_choose(c); }));
  }
  actions.child(marked_as(controls::tip(std::move(import), "Import kit…"), "brands-import", *this));

  if (state.is_open()) {
    ui::Div draft = controls::icon_square("brands-draft", "icons/wand.svg", controls::ControlKind::ghost,
                                          brands.drafting ? std::optional(controls::ControlState::disabled) : std::nullopt);
    if (!brands.drafting) {
      draft.on_click(on_editor<ui::ClickEvent>(
          weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.brands_draft_start(c); }));
    }
    actions.child(marked_as(controls::tip(std::move(draft), brands.drafting ? "Drafting a kit from this project…"
                                                                            : "Draft a kit from this project"),
                            "brands-draft", *this));
  }
  return ui::AnyElement(std::move(actions));
}

ui::AnyElement Editor::brand_graphics_here(ui::Context<Editor>& cx) {
  const Project* project = open_model(*this);
  ui::Div panel = boxed(8, 5);
  if (!project) return ui::AnyElement(std::move(panel));
  const Weak weak = cx.weak_entity();
  const OpenProject* open = state.open_project();
  const std::filesystem::path folder = open && open->host ? open->host->package() : std::filesystem::path();
  const Tokens kit = pinned_tokens(project->metadata, folder).value_or(Tokens{});
  const Tokens overrides = graphics_overrides(project->metadata);
  panel.child(title_line("Graphics in this project"))
      .child(small_label("Each follows the kit unless set here. A value set here stays when the kit updates."));
  for (const GraphicsToken& token : kGraphicsTokens) {
    const std::string key(token.name);
    const std::string suffix(kit_editor::graphics_suffix(token.name));
    const bool overridden = overrides.value(key) != nullptr;
    const std::string shown = overridden ? graphics_shown(overrides, key) : std::string();
    ui::Div line = ui::div().flex().flex_row().flex_wrap().items_center().gap(4);
    line.child(ui::div().flex_none().w(84).child(small_label(std::string(token.label))));
    const std::string kit_id = fmt::format("brand-graphics-{}-kit", suffix);
    ui::Div follow = controls::chip(kit_id, fmt::format("Kit: {}", graphics_words(key, graphics_shown(kit, key))),
                                    !overridden, std::nullopt);
    follow.on_click(on_editor<ui::ClickEvent>(weak, [key](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.graphics_here_set(key, std::nullopt, c);
    }));
    line.child(marked_as(std::move(follow), kit_id, *this));
    for (kit_editor::GraphicsOption& option : kit_editor::graphics_options(token)) {
      const std::string id = fmt::format("brand-graphics-{}-{}", suffix, option.id);
      ui::Div chip = controls::chip(id, option.label, overridden && shown == option.id, std::nullopt);
      chip.on_click(on_editor<ui::ClickEvent>(
          weak, [key, value = std::move(option.value)](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            ed.graphics_here_set(key, value, c);
          }));
      line.child(marked_as(std::move(chip), id, *this));
    }
    panel.child(std::move(line));
  }
  return ui::AnyElement(std::move(panel));
}

ui::AnyElement Editor::brand_row(const kit_editor::KitRow& row, bool project_open, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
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
  bar.on_click(act(weak, [kit = row.id](Editor& ed, ui::Window&, ui::Context<Editor>&) {
    kit_editor::click_row(ed.brands, kit);
  }));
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
      .child(kit_editor_view::swatch_strip({row.accent, row.background, row.surface, row.text}, 10));
  bar = marked_as(std::move(bar), fmt::format("brand-{}", mark), *this);
  if (!is_open) return ui::AnyElement(std::move(bar));

  ui::Div column = ui::div().flex().flex_col().gap(6).child(std::move(bar));
  ui::Div buttons = ui::div().flex().flex_row().flex_wrap().gap(4);
  if (project_open) {
    ui::Div apply = library_view::small_button(fmt::format("brand-apply-{}", row.id),
                                               std::string(kit_editor::apply_label(row)), true);
    apply.on_click(act(weak, [kit = row.id](Editor& ed, ui::Window&, ui::Context<Editor>&) {
      if (auto service = open_service(ed, "apply preview")) kit_editor::preview_apply(ed.brands, *service, kit);
    }));
    buttons.child(marked_as(std::move(apply), fmt::format("brand-apply-{}", mark), *this));
  }
  if (row.here) {
    const std::string id = fmt::format("brand-graphics-here-{}", mark);
    ui::Div here = library_view::small_button(id, "Graphics here", brands.graphics_here);
    here.on_click(act(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>&) {
      ed.brands.graphics_here = !ed.brands.graphics_here;
    }));
    buttons.child(marked_as(std::move(here), id, *this));
  }
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"edit", "Edit"}, {"duplicate", "Duplicate"}, {"export", "Export…"}, {"delete", "Delete"}};
  for (const auto& [word, label] : kWords) {
    const std::string id = fmt::format("brand-{}-{}", word, mark);
    ui::Div button = library_view::small_button(id, std::string(label), false);
    button.on_click(act(weak, [kit = row.id, word = word](Editor& ed, ui::Window&, ui::Context<Editor>&) {
      // Without a library the click has no effect.
      const std::optional<KitLibrary> library = kit_editor::standard_library();
      if (!library) return;
      if (word == "edit") kit_editor::edit_kit(ed.brands, *library, kit, open_model(ed));
      if (word == "duplicate") kit_editor::duplicate_kit(ed.brands, *library, kit);
      if (word == "export") kit_editor::toggle_export(ed.brands, *library, kit);
      if (word == "delete") kit_editor::delete_step(ed.brands, *library, kit);
    }));
    buttons.child(marked_as(std::move(button), id, *this));
  }
  column.child(std::move(buttons));

  if (!row.projects.empty()) {
    column.child(small_label(fmt::format("On: {}", fmt::join(kit_editor::on_entries(row.projects), ", "))).padding_left(8));
  }
  if (brands.pending_delete == row.id) {
    ui::Div go = library_view::small_button("brand-delete-go", "Move to Trash", true);
    go.on_click(on_editor<ui::ClickEvent>(weak, [kit = row.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.brands_delete(kit, c);
    }));
    column.child(boxed(8, 6)
                     .child(ui::text(kit_editor::delete_question(row.projects.size(), row.name))
                                .text_size(11.5f)
                                .text_colour(ui::rgb(0xD4D4D4)))
                     .child(ui::div().flex().flex_row().child(marked_as(std::move(go), "brand-delete-go", *this))));
  }
  if (project_open && row.here && brands.graphics_here) column.child(brand_graphics_here(cx));
  if (brands.export_sheet && brands.export_sheet->kit == row.id) column.child(brand_export_sheet(*brands.export_sheet, cx));
  if (brands.apply_preview && brands.apply_preview->kit == row.id) {
    ui::Div preview = boxed(8, 3).child(title_line("Apply sets"));
    if (const auto* error = std::get_if<std::string>(&brands.apply_preview->outcome)) {
      preview.child(small_label(*error));
    } else {
      for (const std::string& line : std::get<std::vector<std::string>>(brands.apply_preview->outcome))
        preview.child(small_label(fmt::format("· {}", line)));
      ui::Div go = library_view::small_button("brand-apply-go", "Apply · one undo step", true);
      go.on_click(act(weak, [kit = row.id](Editor& ed, ui::Window&, ui::Context<Editor>&) {
        auto service = open_service(ed, "apply");
        OpenProject* open = ed.state.open_project();
        if (!service || !open) return;
        std::string outcome = kit_editor::apply_kit(ed.brands, *service, kit);
        open->status = timeline::Notice{std::move(outcome), ui::host_now() + std::chrono::seconds(5)};
      }));
      preview.child(ui::div().flex().flex_row().padding_top(3).child(marked_as(std::move(go), "brand-apply-go", *this)));
    }
    column.child(std::move(preview));
  }
  return ui::AnyElement(std::move(column));
}

ui::AnyElement Editor::brands_body(ui::Context<Editor>& cx) {
  const Project* project = open_model(*this);
  kit_editor::refresh_rows(brands, project, kit_editor::standard_library);
  const std::vector<kit_editor::KitRow> shown = kit_editor::filter_rows(brands.rows, library_view.library.query);
  ui::Div list = ui::div().id("brands-list").flex().flex_col().gap(4).padding_x(10).padding_bottom(10);
  if (brands.message) list.child(small_label(*brands.message));
  if (project && brands.drafted) list.child(brands_draft_box(cx));
  if (shown.empty()) {
    list.child(small_label(trim_whitespace_and_newlines(library_view.library.query).empty()
                               ? "No brand kits yet. New kit makes one; kit save makes one from a project."
                               : "Nothing matches."));
  }
  if (const std::optional<KitRef> followed = project ? KitRef::of(project->metadata) : std::nullopt) {
    const bool listed = std::any_of(brands.rows.begin(), brands.rows.end(),
                                    [&](const kit_editor::KitRow& row) { return row.id == followed->id; });
    if (!listed) {
      list.child(library_view::group_title("This kit"));
      list.child(small_label(fmt::format("{} isn't in this library. The project keeps drawing from its own copy; Apply "
                                         "another kit to replace it.",
                                         followed->title())));
    }
  }
  bool this_title = false;
  bool all_title = false;
  for (const kit_editor::KitRow& row : shown) {
    if (row.here && !this_title) {
      list.child(library_view::group_title("This kit"));
      this_title = true;
    } else if (!row.here && this_title && !all_title) {
      list.child(library_view::group_title("All kits"));
      all_title = true;
    }
    list.child(brand_row(row, project != nullptr, cx));
  }
  return ui::AnyElement(std::move(list));
}

}  // namespace corvelin::app::editor

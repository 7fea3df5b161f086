// Saving a timeline graphic as a template, and renaming and deleting saved ones. The clip menu's entry asks
// the engine for a dry run and opens the Save as Template sheet; Save runs the engine's save in the
// background, once at a time, and on success jumps the Library to the new template. A saved tile's Rename…
// and Delete go straight to the templates service on the main thread; the service writes the messages.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/assets/asset_service.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/graphics/template_manage.h"
#include "api/ops/graphics/template_save_op.h"
#include "api/service/engine_service.h"
#include "app/controls/buttons.h"
#include "app/controls/popovers.h"
#include "app/controls/press_guard.h"
#include "app/controls/sheet_card.h"
#include "app/controls/switches.h"
#include "app/controls/view_tasks.h"
#include "app/library_tabs/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/marked.h"
#include "app/open_project/open_project.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/template_save.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

using editor::OpenProject;

// Draws and drives two sheets whose state lives in the view's `templates` member, `save_sheet` and
// `renaming`: a sheet is open exactly while its optional holds a value. An `open_…` method fills
// the state, the `…_sheet` method turns it into elements on each draw, and a `commit_…` method
// reads it back and acts. Click handlers run long after the draw that made them, so they go
// through the host's reach and look the state up again. Saving is the one step that leaves the
// main thread; its answer comes back through `tpl_saved`. Changes to saved templates end in
// `saved_templates.changed()` and a notify.
Instant tpl_now_of(LibraryHost& host) { return host.app().dispatcher().now(); }

// Turns "Lower Third" into "Lower_Third", so that a name stays one word in the space-separated
// dump and in `last_action`. Just the plain space is replaced; tabs and the bytes of multi-byte
// characters stay as they are.
std::string tpl_underscored(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

// A text field whose Enter (with or without the secondary modifier) calls `enter`, and whose typing calls
// `typed` when given.
template <class Enter>
ui::TextFieldElement tpl_field_of(const std::shared_ptr<ui::TextField>& input, LibraryHost& host, Enter enter) {
  // The callback holds its own `shared_ptr` to the field. Enter may run a commit that resets the
  // sheet and drops the sheet's pointer, and the field must outlive the rest of the loop.
  return ui::TextFieldElement(input,
                              [reach = host.reach(), input, enter](const ui::FieldStep& step, ui::Window& window) {
                                (void)reach.update([&](LibraryView& v, LibraryHost& h) {
                                  // One step can yield several events, so they are walked in order
                                  // and each Enter among them calls `enter`. Other events need
                                  // nothing here, as the step itself has already worked on the
                                  // field.
                                  for (const ui::FieldEvent& event : step(*input, window)) {
                                    if (std::holds_alternative<ui::text_input::PressEnter>(event)) enter(v, h);
                                  }
                                  // Runs after each step, with or without an Enter, so that plain
                                  // typing is redrawn too.
                                  h.notify();
                                });
                              });
}

// Makes an element clickable and gives it its named mark in one go. `f` gets the view and the
// host, and the notify after it means a handler that just flips a flag needs no repaint of its
// own. The callers here pass the same `id` the element was built with.
template <class F>
ui::Div tpl_clicked(ui::Div element, const std::string& id, LibraryHost& host, F f) {
  element.relative();
  element.on_click(host.reach().on<ui::ClickEvent>([f](LibraryView& v, ui::Window&, LibraryHost& h) {
    f(v, h);
    h.notify();
  }));
  return marked(std::move(element), id, host);
}

// Uses one string as both the card's element id and its mark, so the two can't drift apart.
ui::Div tpl_card_of(const std::string& id, float width, LibraryHost& host) {
  return marked(controls::sheet_card(id, width, 12), id, host);
}

// Takes the colour as a 0xRRGGBB number and the text by value, so a formatted temporary can be
// moved straight in.
ui::Div tpl_line(std::string text, float size, std::uint32_t colour) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// `selected` and `enabled` are separate: the first picks border and fill, the second text colour
// and cursor. Neither stops clicks by itself. A chip reacts because the caller wraps it in
// `tpl_clicked`, and the disabled kit chip is left out of that.
ui::Div tpl_chip(std::string id, std::string label, bool selected, bool enabled) {
  ui::Div c = ui::div()
                  .id(ui::ElementId(std::move(id)))
                  .relative()
                  .h(28)
                  .padding_x(12)
                  .flex()
                  .items_center()
                  .rounded(14)
                  .border(1)
                  .border_colour(ui::rgb(selected ? 0xEDEDED : 0x262626))
                  .bg(ui::rgb(selected ? 0x262626 : 0x111111))
                  .text_size(12)
                  .text_colour(ui::rgb(enabled ? 0xEDEDED : 0x8A8A8A))
                  .child(ui::text(std::move(label)));
  if (enabled) c.cursor(ui::CursorStyle::pointing_hand);
  return c;
}

// One tickable row: a small box, light when `kept`, beside the label, kind and current value. The
// text column has a zero basis and a zero minimum width so it can shrink below its text's width,
// which the truncation of long values depends on. The row only shows the state; the click that
// changes it is added in `save_template_sheet`.
ui::Div tpl_field_row(const SaveCandidate& candidate, bool kept) {
  ui::StyleRefinement over;
  over.bg(ui::rgb(0x1F1F1F));
  return ui::div()
      .id(ui::ElementId("tplsave-field-" + candidate.id))
      .relative()
      .flex()
      .flex_row()
      .items_center()
      .gap(8)
      .padding_y(4)
      .padding_x(6)
      .rounded(6)
      .cursor(ui::CursorStyle::pointing_hand)
      .hover_style(std::move(over))
      .child(ui::div()
                 .flex_none()
                 .w(14)
                 .h(14)
                 .rounded(3)
                 .border(1)
                 .border_colour(ui::rgb(0x262626))
                 .bg(ui::rgb(kept ? 0xEDEDED : 0x111111)))
      .child(
          ui::div()
              .flex()
              .flex_col()
              .flex_grow()
              .flex_shrink()
              .flex_basis(0)
              .min_w(0)
              .child(ui::div()
                         .text_size(12)
                         .text_colour(ui::rgb(0xEDEDED))
                         .child(ui::text(fmt::format("{} · {}", candidate.label, candidate.kind)).truncate()))
              .child(
                  ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(candidate.value).truncate())));
}

// Writes each template as `id=name` with the name's blanks replaced, so the entries can be joined
// by spaces and still be told apart. The pointers are borrowed for the length of the call.
std::vector<std::string> tpl_listed(const std::vector<const GraphicTemplate*>& graphics) {
  std::vector<std::string> out;
  for (const GraphicTemplate* graphic : graphics) {
    out.push_back(fmt::format("{}={}", graphic->full_id(), tpl_underscored(graphic->name)));
  }
  return out;
}

// What a finished save does, back on the main thread.
void tpl_saved(LibraryView& v, Result<TemplateSaveResult, ServiceError> answer, std::uint64_t opening,
               LibraryHost& host) {
  // A failed save leaves the sheet open with its choices, shows the message in it and clears
  // `saving`, without which `commit_save_template` would turn away another try. If the sheet was
  // closed in the meantime there is nothing to update.
  if (!answer) {
    if (v.templates.save_sheet) {
      v.templates.save_sheet->saving = false;
      v.templates.save_sheet->error = std::move(answer).error().message;
    }
    host.notify();
    return;
  }
  const TemplateSaveResult& result = *answer;
  std::vector<std::string> keys;
  for (const graphic_templates::TemplateField& field : result.fields) keys.push_back(field.id);
  std::fprintf(stderr, "corvelin-app: saved template %s \"%s\" poster %s fields [%s]\n", result.id.c_str(),
               result.name.c_str(), result.poster ? "true" : "false", fmt::format("{}", fmt::join(keys, " ")).c_str());
  // `result` refers into `answer`, not into the sheet, so it stays usable after this reset.
  v.templates.save_sheet.reset();
  v.templates.last_action = "saved " + result.id;
  // Tells the saved groups that the templates on disk have moved on. It comes before the jump to
  // the Templates tab below, so the tab isn't opened on the earlier list.
  v.library.saved_templates.changed();
  // The message goes to the timeline only if the project open now is the one Save was pressed in.
  // `opening` was captured at the start, so a project opened or reopened while the save ran
  // doesn't get a line about another one's graphic.
  if (OpenProject* open = host.open_project(); open && open->opening == opening) {
    open->timeline.say(fmt::format("Saved “{}” to {}. It's in Graphics › Templates.", result.name,
                                   result.destination == "kit" ? "the kit" : "My templates"),
                       tpl_now_of(host));
  }
  // The jump needs the template itself to build its tile id. If the lookup finds none, the save
  // still counts and the Library stays where it is.
  if (const GraphicTemplate* graphic = templates::find(result.id)) {
    v.library.go_to(library_tabs::Tab::Graphics, "Templates", tpl_now_of(host), motion::reduce_motion());
    // Unfolds the panel, since a picked tile in a folded Library would not be seen.
    v.library.folded = false;
    v.pick_item(library_tabs::template_item_id(*graphic), host);
  }
  host.notify();
}

}  // namespace

// Runs the engine's dry run on the calling thread and fills the sheet from its answer: the
// suggested name, the fields on offer and which of them start ticked. The clip menu closes first,
// so the early return without a project or service still has to notify. An error goes to the
// timeline and no sheet is opened.
void LibraryView::open_save_template(const std::string& clip, LibraryHost& host) {
  templates.clip_menu.reset();
  OpenProject* open = host.open_project();
  // Null when there is no project, no host in it or no service in the host, so the one test below
  // covers the three cases.
  std::shared_ptr<EngineService> service = open && open->host ? open->host->service() : nullptr;
  if (!open || !service) {
    host.notify();
    return;
  }
  // Taken before the engine call, so an error is stamped with the moment the user asked and not
  // with the moment the answer came.
  const Instant asked = tpl_now_of(host);
  TemplateSaveRequest request;
  request.clip = clip;
  request.dryRun = true;
  // Before `::` the name `templates` means the namespace, although the view has a data member of
  // the same name, because C++ looks past variables there.
  Result<TemplateSaveResult, ServiceError> answer = templates::template_save(*service, request);
  // The project is fetched afresh after the engine call instead of trusting the pointer from
  // before it.
  open = host.open_project();
  if (!open) return;
  if (!answer) {
    open->timeline.say(std::move(answer).error().message, asked);
    host.notify();
    return;
  }
  SaveSheet sheet;
  sheet.clip = clip;
  sheet.name = answer->name;
  // Without a snapshot, or with metadata that names no kit, `kit_name` stays empty, and the sheet
  // then shows the kit destination as a chip that can't be chosen.
  if (open->snapshot) {
    if (const std::optional<KitRef> kit = KitRef::of(open->snapshot->metadata)) sheet.kit_name = kit->name;
  }
  std::vector<std::string> offered;
  for (const CandidateInfo& candidate : answer->candidates) {
    sheet.candidates.push_back({candidate.id, candidate.label, candidate.kind, candidate.value});
    // The ticks start from the engine's own choice. The log marks those with a star: candidates a
    // and b with just a kept print as `[a* b]`.
    if (candidate.kept) sheet.kept.insert(candidate.id);
    offered.push_back(candidate.kept ? candidate.id + "*" : candidate.id);
  }
  std::fprintf(stderr, "corvelin-app: save as template: %s \"%s\" offers [%s]\n", clip.c_str(), sheet.name.c_str(),
               fmt::format("{}", fmt::join(offered, " ")).c_str());
  // Replaces a sheet that may still be open. The new one has no `name_input` yet, so the next draw
  // makes a field holding the new clip's name.
  templates.save_sheet = std::move(sheet);
  host.notify();
}

// Checks the sheet, builds the request and starts the save. Enter in the name field and the Save
// button both end up here. Problems found before the start are written to `sheet.error` and leave
// `saving` false, so the user can correct them and press again.
void LibraryView::commit_save_template(LibraryHost& host) {
  if (!templates.save_sheet || templates.save_sheet->saving) return;
  SaveSheet& sheet = *templates.save_sheet;
  // The field exists once the sheet has been drawn, and from then on its text is what counts;
  // `sheet.name` is just the suggestion it started with.
  const std::string name = sheet.name_input ? sheet.name_input->buffer.text() : sheet.name;
  if (auto checked = graphic_templates::check_name(name); !checked) {
    sheet.error = checked.error();
    host.notify();
    return;
  }
  TemplateSaveRequest request;
  request.clip = sheet.clip;
  request.name = name;
  request.destination = sheet.to_kit ? "kit" : "mine";
  // Walks the candidates and not the `kept` set, so the fields go out in the order the sheet shows
  // them. With candidates title, subtitle, date and a set of date and title, the request gets
  // title, date, where the sorted set would have given date, title.
  std::vector<std::string> fields;
  for (const SaveCandidate& candidate : sheet.candidates) {
    if (sheet.kept.contains(candidate.id)) fields.push_back(candidate.id);
  }
  request.fields = std::move(fields);
  // Clears the message of an earlier try, so it doesn't stand beside "Saving…".
  sheet.error.reset();
  OpenProject* open = host.open_project();
  std::shared_ptr<EngineService> service = open && open->host ? open->host->service() : nullptr;
  if (!service) {
    // Waiting for a project that is not there would show "Saving…" for ever.
    sheet.error = "Open a project to save a template.";
    host.notify();
    return;
  }
  // Set before the work starts, because this flag is what makes a second Enter or click return at
  // the top of the function.
  sheet.saving = true;
  // The background part owns the request and a share of the service, and touches neither the view
  // nor the sheet. A project closed during the save therefore can't take the service away under
  // it. `open` can be read for `opening` because a non-null service implies an open project.
  controls::start_in_background(
      host,
      [service = std::move(service), request = std::move(request)] {
        return templates::template_save(*service, request);
      },
      [opening = open->opening](LibraryView& v, Result<TemplateSaveResult, ServiceError> answer, LibraryHost& h) {
        tpl_saved(v, std::move(answer), opening, h);
      });
  host.notify();
}

// Builds the card afresh on each draw from `save_sheet`, and gives nothing when no sheet is open.
// The handlers inside test `save_sheet` again, since it may be gone by the time they run.
std::optional<ui::Div> LibraryView::save_template_sheet(LibraryHost& host) {
  if (!templates.save_sheet) return std::nullopt;
  SaveSheet& sheet = *templates.save_sheet;
  // Made on the first draw and kept in the sheet. A new field on each draw would throw away what
  // the user has typed.
  if (!sheet.name_input) sheet.name_input = std::make_shared<ui::TextField>(false, sheet.name);
  ui::TextFieldElement field =
      tpl_field_of(sheet.name_input, host, [](LibraryView& v, LibraryHost& h) { v.commit_save_template(h); });
  ui::Div card = tpl_card_of("tplsave-sheet", 480, host).max_h(ui::percent(90));
  card.child(ui::text("Save as Template").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(
      tpl_line("Keeps its look, motion, depth and length, and the kit's colours and fonts as the kit's: under "
               "another kit it takes that kit's. The project doesn't change.",
               12, 0x8A8A8A));
  card.child(marked(controls::stops_left_presses(
                        ui::div().relative().child(controls::sunken(std::move(field).border(1).padding_x(8).h(30)))),
                    "tplsave-name", host));
  ui::Div destination = ui::div().flex().flex_row().gap(6);
  destination.child(tpl_clicked(tpl_chip("tplsave-dest-mine", "My templates", !sheet.to_kit, true), "tplsave-dest-mine",
                                host, [](LibraryView& v, LibraryHost&) {
                                  if (v.templates.save_sheet) v.templates.save_sheet->to_kit = false;
                                }));
  // The kit chip can be clicked only when the project has a kit, so `to_kit` can't become true
  // from this sheet without one.
  if (sheet.kit_name) {
    destination.child(
        tpl_clicked(tpl_chip("tplsave-dest-kit", fmt::format("Kit · {}", *sheet.kit_name), sheet.to_kit, true),
                    "tplsave-dest-kit", host, [](LibraryView& v, LibraryHost&) {
                      if (v.templates.save_sheet) v.templates.save_sheet->to_kit = true;
                    }));
  } else {
    destination.child(
        marked(tpl_chip("tplsave-dest-kit", "Kit (none on this project)", false, false), "tplsave-dest-kit", host));
  }
  card.child(std::move(destination));
  card.child(tpl_line("Fill in each time it's placed:", 12, 0xA1A1A1));
  // Capped at 260 px with its own scrolling, so a graphic with many fields doesn't push the
  // buttons off the card.
  ui::Div fields = ui::div().id("tplsave-fields").relative().flex().flex_col().gap(2).max_h(260).overflow_y_scroll();
  for (const SaveCandidate& candidate : sheet.candidates) {
    const std::string id = "tplsave-field-" + candidate.id;
    // The handler copies the candidate's id, because `candidate` refers into the sheet, which may
    // be replaced before the click. `erase` returns 0 when the id wasn't in the set, and then it
    // is inserted, so one click ticks and the next unticks.
    fields.child(tpl_clicked(tpl_field_row(candidate, sheet.kept.contains(candidate.id)), id, host,
                             [key = candidate.id](LibraryView& v, LibraryHost&) {
                               if (!v.templates.save_sheet) return;
                               std::set<std::string>& kept = v.templates.save_sheet->kept;
                               if (!kept.erase(key)) kept.insert(key);
                             }));
  }
  if (sheet.candidates.empty()) fields.child(tpl_line("Nothing to fill in: it places as it is.", 12, 0x8A8A8A));
  card.child(std::move(fields));
  if (sheet.error) card.child(tpl_line(*sheet.error, 12, 0xD9A48F));
  // Cancel only drops the sheet: a save already running goes on, and `tpl_saved` still handles its
  // answer. The Save button keeps its handler while it reads "Saving…"; the guard in
  // `commit_save_template` ignores those presses.
  card.child(
      ui::div()
          .flex()
          .flex_row()
          .justify_end()
          .gap(8)
          .child(tpl_clicked(controls::button("tplsave-cancel", "Cancel", false), "tplsave-cancel", host,
                             [](LibraryView& v, LibraryHost&) { v.templates.save_sheet.reset(); }))
          .child(tpl_clicked(controls::button("tplsave-ok", sheet.saving ? "Saving…" : "Save", true), "tplsave-ok",
                             host, [](LibraryView& v, LibraryHost& h) { v.commit_save_template(h); })));
  return card;
}

// Starts with no field and no error, so a rename opened over another one doesn't inherit its text
// or message.
void LibraryView::open_template_rename(const std::string& template_id, const std::string& name, LibraryHost& host) {
  templates.renaming = TemplateRenaming{template_id, name, nullptr, std::nullopt};
  host.notify();
}

// Works like the save sheet: the field is made once from the current name and kept in `renaming`,
// so redraws don't lose the typing. The line under the title goes on showing the old name, as
// `renaming.name` isn't touched while the user types.
std::optional<ui::Div> LibraryView::rename_template_sheet(LibraryHost& host) {
  if (!templates.renaming) return std::nullopt;
  TemplateRenaming& renaming = *templates.renaming;
  if (!renaming.input) renaming.input = std::make_shared<ui::TextField>(false, renaming.name);
  ui::TextFieldElement field =
      tpl_field_of(renaming.input, host, [](LibraryView& v, LibraryHost& h) { v.commit_template_rename(h); });
  ui::Div card = tpl_card_of("tplrename-sheet", 440, host);
  card.child(ui::text("Rename template").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(tpl_line(fmt::format("“{}”. Graphics placed from it keep their words.", renaming.name), 12, 0x8A8A8A));
  card.child(marked(controls::stops_left_presses(
                        ui::div().relative().child(controls::sunken(std::move(field).border(1).padding_x(8).h(30)))),
                    "tplrename-field", host));
  if (renaming.error) card.child(tpl_line(*renaming.error, 12, 0xD9A48F));
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .justify_end()
                 .gap(8)
                 .child(tpl_clicked(controls::button("tplrename-cancel", "Cancel", false), "tplrename-cancel", host,
                                    [](LibraryView& v, LibraryHost&) { v.templates.renaming.reset(); }))
                 .child(tpl_clicked(controls::button("tplrename-ok", "Rename", true), "tplrename-ok", host,
                                    [](LibraryView& v, LibraryHost& h) { v.commit_template_rename(h); })));
  return card;
}

// Renames on the calling thread and closes the sheet only on success. After a failure the sheet
// stays, with the typed name and the message under it. The rename doesn't need an open project;
// one is used just to show the service's message.
void LibraryView::commit_template_rename(LibraryHost& host) {
  if (!templates.renaming) return;
  TemplateRenaming& renaming = *templates.renaming;
  const std::string name = renaming.input ? renaming.input->buffer.text() : renaming.name;
  auto saved = TemplateLibrary::standard(asset_service::process_environment());
  // Folds two failures into one: if the library couldn't be opened, its error is wrapped as a
  // failed rename, so the code below handles a single Result. The type is spelled out because both
  // branches of the conditional must agree.
  auto renamed = saved ? templates::rename(*saved, renaming.template_id, name)
                       : Result<TemplateChangeResult, ServiceError>(unexpected(saved.error()));
  if (!renamed) {
    renaming.error = renamed.error().message;
    host.notify();
    return;
  }
  std::fprintf(stderr, "corvelin-app: renamed template %s to \"%s\"\n", renamed->id.c_str(), renamed->name.c_str());
  // `renaming` refers into this optional and is dead from here on, so the lines below read from
  // `renamed`.
  templates.renaming.reset();
  templates.last_action = fmt::format("renamed {} {}", renamed->id, tpl_underscored(renamed->name));
  library.saved_templates.changed();
  if (OpenProject* open = host.open_project()) {
    open->timeline.say(renamed->message, tpl_now_of(host));
  }
  host.notify();
}

// Deletes at once, with no sheet in between. Success and failure share one ending that puts a
// message on the timeline if a project is open; the list is marked changed and `last_action` set
// only when something was deleted.
void LibraryView::delete_template(const std::string& template_id, LibraryHost& host) {
  auto saved = TemplateLibrary::standard(asset_service::process_environment());
  auto deleted = saved ? templates::remove(*saved, template_id)
                       : Result<TemplateChangeResult, ServiceError>(unexpected(saved.error()));
  std::string message;
  if (!deleted) {
    message = deleted.error().message;
  } else {
    std::fprintf(stderr, "corvelin-app: deleted template %s (%s)\n", deleted->id.c_str(),
                 deleted->trashed.value_or("kit version").c_str());
    templates.last_action = "deleted " + deleted->id;
    // Drops the selection if it was the deleted template's tile. The test is on the ending because
    // `library_item` holds a tile's item id and not the bare template id.
    if (library.library_item && library.library_item->ends_with(deleted->id)) library.library_item.reset();
    message = deleted->message;
    library.saved_templates.changed();
  }
  if (OpenProject* open = host.open_project()) {
    open->timeline.say(std::move(message), tpl_now_of(host));
  }
  host.notify();
}

// Sums up the state in one line without changing it. With no templates and nothing open it reads
// `saved-templates mine [] kit [] sheet closed menu - rename closed last -`.
std::string LibraryView::saved_templates_dump(const OpenProject* open) const {
  std::vector<std::string> mine;
  std::vector<std::string> kit;
  // If the library can't be opened, both lists stay empty and the rest of the line is still
  // written. The kit's list also needs an open project with a snapshot and a host, since the
  // host's path leads to the project folder.
  if (auto saved = TemplateLibrary::standard(asset_service::process_environment())) {
    mine = tpl_listed(saved->list());
    if (open && open->snapshot && open->host) {
      const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
      if (auto own = templates::kit_templates_for(*saved, *open->snapshot, folder)) kit = tpl_listed(own->templates);
    }
  }
  std::string sheet = "sheet closed";
  if (const auto& save = templates.save_sheet) {
    // The ids come out of a sorted set, so the same ticks give the same text in whatever order
    // they were clicked.
    std::vector<std::string> kept(save->kept.begin(), save->kept.end());
    sheet = fmt::format("sheet {} {} kept [{}]{}", save->clip, save->to_kit ? "kit" : "mine", fmt::join(kept, " "),
                        save->saving ? " saving" : "");
  }
  return fmt::format("saved-templates mine [{}] kit [{}] {} menu {} rename {} last {}", fmt::join(mine, " "),
                     fmt::join(kit, " "), sheet, templates.clip_menu ? templates.clip_menu->clip : std::string("-"),
                     templates.renaming ? "open" : "closed", templates.last_action.value_or("-"));
}

}  // namespace corvelin::app::library_view

// The Create panel in the inspector's slot: what will be made and where, the prompt with the kit's B-roll
// taste and the exact text fal will get, the takes and the model, then the price and the spend in the footer.
// The panel's model decides every change; the view only reads the fields into it and redraws.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/kits/kit_description.h"
#include "app/controls/switches.h"
#include "app/create_view/create_view_parts.h"
#include "app/create_view/press_button.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library_tabs/generate/stage_lines.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "assets/providers/fal/fal_models.h"
#include "core/files/project_folder.h"
#include "core/text/unicode_text.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::editor {
namespace {

using create::CreatePanel;
using create::Stage;
using Cx = ui::Context<Editor>;

constexpr std::uint32_t kText = 0xEDEDED;
constexpr std::uint32_t kBright = 0xFFFFFF;
constexpr std::uint32_t kMuted = 0xA1A1A1;
constexpr std::uint32_t kWarning = 0xF87171;

ui::Div line(std::string text, std::uint32_t colour = kMuted, float size = 11.5f) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// Each line of a text of several lines on a row of its own.
ui::Div lines(std::string_view text, std::uint32_t colour) {
  ui::Div column = ui::div().flex().flex_col().gap(2);
  for (std::string& row : library_tabs::generate::stage_lines(text)) column.child(line(std::move(row), colour));
  return column;
}

ui::Div dimmed(ui::Div element, bool dim) { return dim ? std::move(element).opacity(0.4f) : std::move(element); }

// A chip of a row of choices: a click runs the change on the panel, then the editor redraws.
ui::Div chip(Editor& e, std::string id, std::string label, bool selected, void (*change)(CreatePanel&), Cx& cx) {
  ui::Div made = pill(id, std::move(label), selected).relative();
  made.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [change](Editor& ed, ui::Window& window, Cx& c) {
    window.stop_propagation();
    change(ed.create_ui.panel);
    c.notify();
  }));
  made.child(named_mark(std::move(id), e.marks));
  return made;
}

ui::Div button(Editor& e, std::string id, std::string label, bool primary, key_panels::Press press, Cx& cx) {
  return key_panels::button(e, std::move(id), std::move(label), primary, std::move(press), cx);
}

std::optional<std::filesystem::path> project_folder_of(const OpenProject& open) {
  if (!open.host) return std::nullopt;
  return project_folder::ProjectFolder::from_project_file(open.host->twin_url()).folder();
}

void set_text(std::optional<library_view::KeyInput>& field, const std::string& text) {
  if (!field) return;
  (void)field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    view.set_value(text);
    ic.notify();
  });
}

std::optional<std::string> text_of(const std::optional<library_view::KeyInput>& field) {
  if (!field) return std::nullopt;
  auto text = field->input.read([](const ui::TextInput& view) { return view.value(); });
  if (!text) return std::nullopt;
  return std::move(text).value();
}

// A new opening: the kit's taste looked up afresh, and the fields filled with what the opening brought.
void refill(Editor& e) {
  create::CreateUi& ui = e.create_ui;
  CreatePanel& panel = ui.panel;
  if (ui.seen_opens == panel.opens) return;
  ui.seen_opens = panel.opens;
  panel.kit_part.reset();
  const OpenProject* open = e.state.open_project();
  if (open && open->snapshot) {
    if (const std::optional<std::filesystem::path> folder = project_folder_of(*open)) {
      if (const std::optional<ProjectDirection> direction = ProjectDirection::of(*open->snapshot, *folder)) {
        if (std::optional<std::string> taste = create::kit_taste(direction->direction))
          panel.kit_part = create::KitPart{fmt::format("{} v{}", direction->name, direction->version), *taste, *taste};
      }
    }
  }
  set_text(ui.kit_field, panel.kit_part ? panel.kit_part->taste : std::string());
  set_text(ui.prompt_field, panel.prompt);
  set_text(ui.model_field, panel.model);
  panel.stage = Stage{Stage::Idle{}};
}

ui::Div header(Editor& e, Cx& cx) {
  const CreatePanel& panel = e.create_ui.panel;
  ui::Div close = button(e, "create-close", "Close", false, [](Editor& ed, Cx&) { (void)ed.create_ui.panel.close(); }, cx);
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .justify_between()
      .child(line("Create", kText, 14).font_weight(600))
      .child(dimmed(std::move(close), panel.busy() || panel.landing));
}

ui::Div where(Editor& e, Cx& cx) {
  const CreatePanel& panel = e.create_ui.panel;
  ui::Div chips = ui::div().flex().flex_row().gap(6);
  chips.child(chip(e, "create-as-background", "Background", !panel.broll,
                   [](CreatePanel& p) { p.choose_broll(false); }, cx));
  chips.child(chip(e, "create-as-broll", "B-roll", panel.broll, [](CreatePanel& p) { p.choose_broll(true); }, cx));
  return ui::div()
      .flex()
      .flex_col()
      .gap(6)
      .child(section_title("Where"))
      .child(std::move(chips))
      .child(line(panel.what_and_where()));
}

ui::Div kit_box(Editor& e, ui::AnyElement field, Cx& cx) {
  const create::KitPart& kit = *e.create_ui.panel.kit_part;
  const bool removed = kit.removed;
  ui::Div head = ui::div().flex().flex_row().items_center().justify_between().gap(6);
  head.child(line(fmt::format("FROM KIT {} \u00B7 B-ROLL TASTE", to_upper(kit.label)), kMuted, 10.5f));
  head.child(button(e, "create-kit-part-remove", removed ? "Add back" : "Remove", false,
                    [removed](Editor& ed, Cx&) { ed.create_ui.panel.set_kit_removed(!removed); }, cx));
  ui::Div box = ui::div()
                    .flex()
                    .flex_col()
                    .gap(6)
                    .padding(8)
                    .rounded(8)
                    .border(1)
                    .border_colour(ui::rgb(0x262626))
                    .child(std::move(head));
  if (!removed) box.child(std::move(field));
  return box;
}

ui::Div what(Editor& e, Cx& cx) {
  const CreatePanel& panel = e.create_ui.panel;
  ui::Div row = ui::div().flex().flex_row().items_center().gap(6);
  row.child(chip(e, "create-kind-image", "Images", panel.kind == AssetKind::image,
                 [](CreatePanel& p) { p.choose_kind(AssetKind::image); }, cx));
  row.child(chip(e, "create-kind-video", "Clips", panel.kind == AssetKind::video,
                 [](CreatePanel& p) { p.choose_kind(AssetKind::video); }, cx));
  row.child(dimmed(button(e, "create-fewer", "\u2212", false, [](Editor& ed, Cx&) { ed.create_ui.panel.step_count(-1); }, cx),
                   panel.count < 2));
  const std::string counted = library_tabs::generate::count_words(panel.count, panel.kind);
  row.child(line(counted, kText));
  row.child(dimmed(button(e, "create-more", "+", false, [](Editor& ed, Cx&) { ed.create_ui.panel.step_count(1); }, cx),
                   panel.count >= panel.most()));
  return ui::div().flex().flex_col().gap(6).child(section_title("What")).child(std::move(row));
}

std::string model_line(const CreatePanel& panel) {
  const std::string_view fallback =
      panel.kind == AssetKind::image ? FalModel::kDefaultImageModel : FalModel::kDefaultVideoModel;
  const std::string used = panel.model_name();
  const std::optional<FalModel> known = FalModel::known(used);
  const std::optional<FalModel> standard = FalModel::known(fallback);
  return fmt::format("Made by {} on fal, on your key. Default: {}.", known ? std::string(known->name) : used,
                     standard ? std::string(standard->name) : std::string());
}

// A field made once with its text and placeholder; its typing drops a standing quote, Enter asks a price.
ui::AnyElement field(Editor& e, std::optional<library_view::KeyInput>& slot, std::string id, std::string placeholder,
                     const std::string& first, ui::Window& window, Cx& cx) {
  if (!slot) {
    ui::Entity<ui::TextInput> made = cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(first);
      view.set_placeholder(std::move(placeholder));
      return view;
    });
    std::vector<ui::Subscription> subscriptions;
    subscriptions.push_back(cx.subscribe<ui::text_input::PressEnter>(
        made, [](Editor& ed, const ui::text_input::PressEnter&, Cx& c) { ed.create_quote(c); }));
    subscriptions.push_back(cx.subscribe<ui::text_input::Change>(made, [](Editor& ed, const ui::text_input::Change&, Cx& c) {
      ed.create_ui.panel.drop_quote();
      c.notify();
    }));
    subscriptions.push_back(
        cx.subscribe<ui::text_input::Focus>(made, [](Editor&, const ui::text_input::Focus&, Cx& c) { c.notify(); }));
    subscriptions.push_back(
        cx.subscribe<ui::text_input::Blur>(made, [](Editor&, const ui::text_input::Blur&, Cx& c) { c.notify(); }));
    slot.emplace(library_view::KeyInput{std::move(made), std::move(subscriptions)});
  }
  ui::AnyElement drawn = *slot->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(view.render(window, ic).flex_1().min_w(0).h(26).padding_x(8)));
  });
  ui::Div wrapper = ui::div().id(id).relative().flex().min_w(0);
  wrapper.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  wrapper.child(std::move(drawn));
  wrapper.child(named_mark(std::move(id), e.marks));
  return ui::AnyElement(std::move(wrapper));
}

}  // namespace

ui::AnyElement Editor::create_field(int which, ui::Window& window, Cx& cx) {
  create::CreateUi& ui = create_ui;
  switch (which) {
    case 0:
      return field(*this, ui.prompt_field, "create-prompt",
                   "What to make: a backdrop, a shot of the thing you're talking about\u2026", ui.panel.prompt, window, cx);
    case 1:
      return field(*this, ui.model_field, "create-model", "A fal model ID (leave empty for the default)",
                   ui.panel.model, window, cx);
    default:
      return field(*this, ui.kit_field, "create-kit-part", "The kit's taste for B-roll",
                   ui.panel.kit_part ? ui.panel.kit_part->taste : std::string(), window, cx);
  }
}

std::string Editor::create_prompt_text(Cx&) {
  return text_of(create_ui.prompt_field).value_or(create_ui.panel.prompt);
}

void Editor::create_read_kit_text(Cx&) {
  if (const std::optional<std::string> text = text_of(create_ui.kit_field)) create_ui.panel.set_kit_text(*text);
}

ui::AnyElement Editor::create_stage(Cx& cx) {
  const CreatePanel& panel = create_ui.panel;
  ui::Div stage = ui::div().id("create-stage").flex().flex_col().gap(6);
  if (panel.stage.is<Stage::Quoting>()) {
    stage.child(line("Asking fal for the price\u2026"));
  } else if (const auto* quoted = std::get_if<Stage::Quoted>(&panel.stage.value)) {
    const library_tabs::generate::ConfirmWords words = library_tabs::generate::confirm_words(quoted->quote);
    stage.child(lines(words.question, kBright));
    stage.child(lines(words.detail, kMuted));
    stage.child(ui::div()
                    .flex()
                    .flex_row()
                    .gap(6)
                    .child(button(*this, "create-spend", library_tabs::generate::spend_label(quoted->quote), true,
                                  [](Editor& ed, Cx& c) { ed.create_spend(c); }, cx))
                    .child(button(*this, "create-decline", "Don't spend", false,
                                  [](Editor& ed, Cx&) { ed.create_ui.panel.declined(); }, cx)));
  } else if (const auto* making = std::get_if<Stage::Making>(&panel.stage.value)) {
    stage.child(line(fmt::format("Making {}\u2026", GenerationQuote::what(making->quote)), kText));
    stage.child(line(create_view::progress_line(create_ui)));
    stage.child(ui::div().flex().flex_row().child(
        button(*this, "create-cancel", "Cancel", false, [](Editor& ed, Cx& c) { ed.create_cancel(c); }, cx)));
  } else if (const auto* done = std::get_if<Stage::Done>(&panel.stage.value)) {
    stage.child(lines(done->text, kText));
  } else if (const auto* failed = std::get_if<Stage::Failed>(&panel.stage.value)) {
    stage.child(lines(failed->text, kWarning));
  }
  return ui::AnyElement(std::move(stage));
}

ui::AnyElement Editor::create_panel(ui::Window& window, Cx& cx) {
  // Opening the library early, so that the price can be asked as soon as the person is ready.
  (void)online_library(*this, cx);
  refill(*this);
  ui::AnyElement prompt = create_field(0, window, cx);
  ui::AnyElement model = create_field(1, window, cx);
  ui::AnyElement kit = create_field(2, window, cx);
  create_read_kit_text(cx);
  const std::string typed = create_prompt_text(cx);
  const CreatePanel& panel = create_ui.panel;

  ui::Div body = ui::div()
                     .id("create-panel")
                     .flex()
                     .flex_col()
                     .gap(12)
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .min_h(0)
                     .overflow_y_scroll()
                     .padding(14);
  body.child(header(*this, cx));
  body.child(line(create::caption(panel.origin)));
  if (library_view.generate.key_setup.mode() != library_tabs::keys::KeyMode::Saved) {
    body.child(with_library(*this, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      return view.fal_key_panel(window, host);
    }));
  }
  body.child(where(*this, cx));
  body.child(ui::div().flex().flex_col().gap(6).child(section_title("Prompt")).child(std::move(prompt)));
  if (panel.kit_part) body.child(kit_box(*this, std::move(kit), cx));
  const std::string sent = panel.sent_prompt(typed);
  body.child(line(sent.empty() ? std::string("Sends: (nothing yet)") : fmt::format("Sends: \u201C{}\u201D", sent)));
  body.child(what(*this, cx));
  body.child(ui::div()
                 .flex()
                 .flex_col()
                 .gap(6)
                 .child(section_title("Model"))
                 .child(std::move(model))
                 .child(line(model_line(panel))));
  body.child(line("You pay fal from your own key, per take, after seeing the price. Backgrounds, B-roll and graphics "
                  "only: nothing here shows or restyles you. Every take stays in Media > Generated."));

  const bool waiting = panel.busy() || panel.landing;
  ui::Div footer = ui::div().flex().flex_col().items_end().gap(8).padding(14).border_top(1).border_colour(ui::rgb(0x262626));
  footer.child(button(*this, "create-quote", waiting ? "\u2026" : "Quote", true,
                      [](Editor& ed, Cx& c) { ed.create_quote(c); }, cx));
  footer.child(ui::div().w_full().child(create_stage(cx)));
  return ui::AnyElement(ui::div()
                            .relative()
                            .size_full()
                            .flex()
                            .flex_col()
                            .bg(ui::rgb(0x111111))
                            .child(std::move(body))
                            .child(std::move(footer))
                            .child(named_mark("create-panel", marks)));
}

}  // namespace corvelin::app::editor

// The Create panel in the inspector's slot: what will be made and where, the prompt with the kit's B-roll
// taste and the exact text fal will get, the takes and the model, then the price and the spend in the footer.
// The panel's model decides every change; the view only reads the fields into it and redraws.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/kits/kit_description.h"
#include "app/controls/named_mark.h"
#include "app/controls/pill.h"
#include "app/controls/section.h"
#include "app/controls/switches.h"
#include "app/create_view/create_host.h"
#include "app/create_view/create_view.h"
#include "app/create_view/create_view_parts.h"
#include "app/library_tabs/generate/stage_lines.h"
#include "assets/providers/fal/fal_models.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::create_view {
namespace {

using controls::pill;
using controls::section_title;
using create::CreatePanel;
using create::Stage;

// Colours are written as 0xRRGGBB for ui::rgb. Muted is the default of line(), bright is kept for
// the question that asks for the spend, and the warning colour for a failed stage.
constexpr std::uint32_t kText = 0xEDEDED;
constexpr std::uint32_t kBright = 0xFFFFFF;
constexpr std::uint32_t kMuted = 0xA1A1A1;
constexpr std::uint32_t kWarning = 0xF87171;

// The small muted defaults suit the explaining lines, so callers pass a colour or size only for
// text that should stand out.
ui::Div line(std::string text, std::uint32_t colour = kMuted, float size = 11.5f) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// Each line of a text of several lines on a row of its own.
ui::Div lines(std::string_view text, std::uint32_t colour) {
  ui::Div column = ui::div().flex().flex_col().gap(2);
  for (std::string& row : library_tabs::generate::stage_lines(text)) column.child(line(std::move(row), colour));
  return column;
}

// Changes only the look: a dimmed button still takes clicks and still runs its job. What must not
// happen has to be refused by the panel, as close() does by returning false while takes are made.
ui::Div dimmed(ui::Div element, bool dim) { return dim ? std::move(element).opacity(0.4f) : std::move(element); }

// A chip of a row of choices: a click runs the change on the panel, then the editor redraws.
ui::Div chip(std::string id, std::string label, bool selected, void (*change)(CreatePanel&), CreateHost& host) {
  ui::Div made = pill(id, std::move(label), selected).relative();
  // The handler keeps a plain function pointer and is given the view and host anew at each click,
  // so it holds no reference to this draw's host or panel. Stopping the event keeps elements
  // underneath from acting on the same click.
  made.on_click(host.reach().on<ui::ClickEvent>([change](CreateView& v, ui::Window& window, CreateHost& h) {
    window.stop_propagation();
    change(v.ui.panel);
    h.notify();
  }));
  made.child(controls::named_mark(std::move(id), host.marks()));
  return made;
}

void set_text(std::optional<library_view::KeyInput>& field, const std::string& text) {
  // Before the panel's first draw there is no field to fill. Nothing is lost, because field() then
  // starts the new input with the panel's own text.
  if (!field) return;
  (void)field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    view.set_value(text);
    ic.notify();
  });
}

// Gives nothing in two cases, a field not made yet and an input that can no longer be read, so
// callers can tell both from a field that is empty.
std::optional<std::string> text_of(const std::optional<library_view::KeyInput>& field) {
  if (!field) return std::nullopt;
  auto text = field->input.read([](const ui::TextInput& view) { return view.value(); });
  if (!text) return std::nullopt;
  return std::move(text).value();
}

// A new opening: the kit's taste looked up afresh, and the fields filled with what the opening brought.
void refill(create::CreateUi& ui, CreateHost& host) {
  CreatePanel& panel = ui.panel;
  // The panel is drawn again and again during one opening, and this check lets the refill run only
  // on the first of those draws. Without it each redraw would put the opening's text back over
  // what the person has typed and reset the stage.
  if (ui.seen_opens == panel.opens) return;
  ui.seen_opens = panel.opens;
  // Cleared before the lookup, so that when the project, its folder, the direction or the taste is
  // missing, no kit from an earlier opening remains.
  panel.kit_part.reset();
  if (const Project* project = host.project()) {
    if (const std::optional<std::filesystem::path> folder = host.project_folder()) {
      if (const std::optional<ProjectDirection> direction = ProjectDirection::of(*project, *folder)) {
        // The label joins name and version, so a kit named Acme at version 2 reads "Acme v2". The
        // taste goes in twice, so the box starts out with exactly what the kit says.
        if (std::optional<std::string> taste = create::kit_taste(direction->direction))
          panel.kit_part = create::KitPart{fmt::format("{} v{}", direction->name, direction->version), *taste, *taste};
      }
    }
  }
  // Without a kit the box is emptied, so the taste of an earlier opening does not linger in the
  // field.
  set_text(ui.kit_field, panel.kit_part ? panel.kit_part->taste : std::string());
  set_text(ui.prompt_field, panel.prompt);
  set_text(ui.model_field, panel.model);
  // An opening starts without a price or message, so a quote or an error left by the last one is
  // not shown for the new prompt.
  panel.stage = Stage{Stage::Idle{}};
}

ui::Div header(const CreatePanel& panel, CreateHost& host) {
  // The answer of close() is dropped: when the panel refuses, it simply stays open. The dimming
  // below uses busy() and landing to show that beforehand.
  ui::Div close = button(
      "create-close", "Close", false, [](CreateView& v, CreateHost&) { (void)v.ui.panel.close(); }, host);
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .justify_between()
      .child(line("Create", kText, 14).font_weight(600))
      .child(dimmed(std::move(close), panel.busy() || panel.landing));
}

// The two chips are the two sides of one flag, so exactly one of them is drawn as selected. The
// line under them is the panel's own wording of the choice.
ui::Div where(const CreatePanel& panel, CreateHost& host) {
  ui::Div chips = ui::div().flex().flex_row().gap(6);
  chips.child(chip(
      "create-as-background", "Background", !panel.broll, [](CreatePanel& p) { p.choose_broll(false); }, host));
  chips.child(chip(
      "create-as-broll", "B-roll", panel.broll, [](CreatePanel& p) { p.choose_broll(true); }, host));
  return ui::div()
      .flex()
      .flex_col()
      .gap(6)
      .child(section_title("Where"))
      .child(std::move(chips))
      .child(line(panel.what_and_where()));
}

ui::Div kit_box(const create::KitPart& kit, ui::AnyElement field, CreateHost& host) {
  // Copied out so that the click handler holds a value and not a reference into the panel, whose
  // kit part is reset at the next opening. The button asks for the opposite of the state it was
  // drawn with.
  const bool removed = kit.removed;
  ui::Div head = ui::div().flex().flex_row().items_center().justify_between().gap(6);
  // With the label "Acme v2" this reads "FROM KIT ACME V2 · B-ROLL TASTE".
  head.child(line(fmt::format("FROM KIT {} \u00B7 B-ROLL TASTE", to_upper(kit.label)), kMuted, 10.5f));
  head.child(button(
      "create-kit-part-remove", removed ? "Add back" : "Remove", false,
      [removed](CreateView& v, CreateHost&) { v.ui.panel.set_kit_removed(!removed); }, host));
  ui::Div box = ui::div()
                    .flex()
                    .flex_col()
                    .gap(6)
                    .padding(8)
                    .rounded(8)
                    .border(1)
                    .border_colour(ui::rgb(0x262626))
                    .child(std::move(head));
  // A removed taste only hides the field. The input itself stays in the view with its text, so Add
  // back shows the same words again.
  if (!removed) box.child(std::move(field));
  return box;
}

ui::Div what(const CreatePanel& panel, CreateHost& host) {
  ui::Div row = ui::div().flex().flex_row().items_center().gap(6);
  row.child(chip(
      "create-kind-image", "Images", panel.kind == AssetKind::image,
      [](CreatePanel& p) { p.choose_kind(AssetKind::image); }, host));
  row.child(chip(
      "create-kind-video", "Clips", panel.kind == AssetKind::video,
      [](CreatePanel& p) { p.choose_kind(AssetKind::video); }, host));
  // Fewer is dimmed at a count of 1 and More further down once the count reaches the panel's
  // most(). With a count of 2 and a higher limit, both are drawn in full.
  row.child(
      dimmed(button(
                 "create-fewer", "\u2212", false, [](CreateView& v, CreateHost&) { v.ui.panel.step_count(-1); }, host),
             panel.count < 2));
  const std::string counted = library_tabs::generate::count_words(panel.count, panel.kind);
  row.child(line(counted, kText));
  row.child(dimmed(button(
                       "create-more", "+", false, [](CreateView& v, CreateHost&) { v.ui.panel.step_count(1); }, host),
                   panel.count >= panel.most()));
  return ui::div().flex().flex_col().gap(6).child(section_title("What")).child(std::move(row));
}

// Names the model that will be used and the default for the chosen kind. An ID that is not among
// the known models is shown as it was entered, so the person can still check it.
std::string model_line(const CreatePanel& panel) {
  const std::string_view fallback =
      panel.kind == AssetKind::image ? FalModel::kDefaultImageModel : FalModel::kDefaultVideoModel;
  const std::string used = panel.model_name();
  const std::optional<FalModel> known = FalModel::known(used);
  // Looked up like any other ID, so a default missing from the known models gives an empty name
  // below instead of a read from an empty optional.
  const std::optional<FalModel> standard = FalModel::known(fallback);
  return fmt::format("Made by {} on fal, on your key. Default: {}.", known ? std::string(known->name) : used,
                     standard ? std::string(standard->name) : std::string());
}

// A field made once with its text and placeholder; its typing drops a standing quote, Enter asks a price.
ui::AnyElement field(std::optional<library_view::KeyInput>& slot, std::string id, std::string placeholder,
                     const std::string& first, ui::Window& window, CreateHost& host) {
  // Later draws reuse the input, so its text and focus outlast a redraw. The first text and the
  // placeholder therefore count only when the input is made; after that, refill() changes the text
  // through set_text.
  if (!slot) {
    ui::Entity<ui::TextInput> made = host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(first);
      view.set_placeholder(std::move(placeholder));
      return view;
    });
    // Each event lands in a fresh update of the editor, which drops it once the editor is gone.
    const CreateReach reach = host.reach();
    // Subscribes to one event type of the new input. The type appears only as the template
    // argument and cannot be deduced from the call, which is why the uses below spell out
    // operator().
    const auto on = [&]<class E>(Press press) {
      return host.app().subscribe<E>(made, [reach, press = std::move(press)](const E&) {
        (void)reach.update([&](CreateView& v, CreateHost& h) { press(v, h); });
      });
    };
    std::vector<ui::Subscription> subscriptions;
    // Enter takes the same way as the Quote button, so an empty prompt or a price already being
    // asked is handled alike for both.
    subscriptions.push_back(
        on.operator()<ui::text_input::PressEnter>([](CreateView& v, CreateHost& h) { v.create_quote(h); }));
    // A price stands for one exact request, so a change in the prompt, the model or the taste
    // drops it, and the person has to ask again before spending.
    subscriptions.push_back(on.operator()<ui::text_input::Change>([](CreateView& v, CreateHost& h) {
      v.ui.panel.drop_quote();
      h.notify();
    }));
    // Focus and blur only redraw. They must not drop the quote, or clicking into a field to read
    // it would cost the person the price on show.
    subscriptions.push_back(on.operator()<ui::text_input::Focus>([](CreateView&, CreateHost& h) { h.notify(); }));
    subscriptions.push_back(on.operator()<ui::text_input::Blur>([](CreateView&, CreateHost& h) { h.notify(); }));
    // The subscriptions are stored beside the input, so they last as long as the field does. Left
    // in the local vector, they would end with this draw.
    slot.emplace(library_view::KeyInput{std::move(made), std::move(subscriptions)});
  }
  // Rendering needs the input's own context, so it happens inside an update and the element is
  // handed out. The result is dereferenced unchecked because the slot holds the input at this
  // point.
  ui::AnyElement drawn = *slot->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(view.render(window, ic).flex_1().min_w(0).h(26).padding_x(8)));
  });
  ui::Div wrapper = ui::div().id(id).relative().flex().min_w(0);
  // Keeps a press in the field from also reaching the elements it lies on.
  wrapper.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  wrapper.child(std::move(drawn));
  // The id is moved here, at its last use; the wrapper above took a copy, so both have the same
  // name.
  wrapper.child(controls::named_mark(std::move(id), host.marks()));
  return ui::AnyElement(std::move(wrapper));
}

}  // namespace

// 0 is the prompt, 1 the model, and any other number the kit's taste. Each has a slot of its own
// in the view, so the three inputs keep their text and subscriptions apart.
ui::AnyElement CreateView::create_field(int which, ui::Window& window, CreateHost& host) {
  switch (which) {
    case 0:
      return field(ui.prompt_field, "create-prompt",
                   "What to make: a backdrop, a shot of the thing you're talking about\u2026", ui.panel.prompt, window,
                   host);
    case 1:
      return field(ui.model_field, "create-model", "A fal model ID (leave empty for the default)", ui.panel.model,
                   window, host);
    default:
      return field(ui.kit_field, "create-kit-part", "The kit's taste for B-roll",
                   ui.panel.kit_part ? ui.panel.kit_part->taste : std::string(), window, host);
  }
}

// The field is the source of the prompt once it exists; until then the text the panel was opened
// with stands in. A field that was emptied gives an empty text and not the panel's old prompt.
std::string CreateView::create_prompt_text() { return text_of(ui.prompt_field).value_or(ui.panel.prompt); }

// Copies the box into the panel, which joins the taste to the prompt. When the field has not been
// made yet, the panel keeps what it has.
void CreateView::create_read_kit_text() {
  if (const std::optional<std::string> text = text_of(ui.kit_field)) ui.panel.set_kit_text(*text);
}

// Draws the part of the footer that belongs to the current stage. Idle matches no branch and
// leaves the box empty. The spend button exists only in the Quoted branch, below the words of the
// price it would spend.
ui::AnyElement CreateView::create_stage(CreateHost& host) {
  const CreatePanel& panel = ui.panel;
  ui::Div stage = ui::div().id("create-stage").flex().flex_col().gap(6);
  if (panel.stage.is<Stage::Quoting>()) {
    stage.child(line("Asking fal for the price\u2026"));
  } else if (const auto* quoted = std::get_if<Stage::Quoted>(&panel.stage.value)) {
    const library_tabs::generate::ConfirmWords words = library_tabs::generate::confirm_words(quoted->quote);
    stage.child(lines(words.question, kBright));
    stage.child(lines(words.detail, kMuted));
    // Neither handler keeps the quote it was drawn with. A click acts on the panel as it is at
    // that moment, so a button drawn for a price that has since been dropped finds no quote to
    // spend.
    stage.child(ui::div()
                    .flex()
                    .flex_row()
                    .gap(6)
                    .child(button(
                        "create-spend", library_tabs::generate::spend_label(quoted->quote), true,
                        [](CreateView& v, CreateHost& h) { v.create_spend(h); }, host))
                    .child(button(
                        "create-decline", "Don't spend", false,
                        [](CreateView& v, CreateHost&) { v.ui.panel.declined(); }, host)));
  } else if (const auto* making = std::get_if<Stage::Making>(&panel.stage.value)) {
    stage.child(line(fmt::format("Making {}\u2026", GenerationQuote::what(making->quote)), kText));
    // Built from the reported progress of the takes: with one queued and one being made it reads
    // "1 waiting in fal's queue, 1 being made".
    stage.child(line(progress_line(ui)));
    stage.child(ui::div().flex().flex_row().child(button(
        "create-cancel", "Cancel", false, [](CreateView& v, CreateHost& h) { v.create_cancel(h); }, host)));
  } else if (const auto* done = std::get_if<Stage::Done>(&panel.stage.value)) {
    stage.child(lines(done->text, kText));
  } else if (const auto* failed = std::get_if<Stage::Failed>(&panel.stage.value)) {
    stage.child(lines(failed->text, kWarning));
  }
  return ui::AnyElement(std::move(stage));
}

// Each draw first brings the state up to date and only then builds elements: the opening is
// refilled, the fields are made or rendered, the taste is read back, and the scrolling body and
// the fixed footer are put together from the panel. Clicks and typing change the panel through the
// host's reach and show at the next draw.
ui::AnyElement CreateView::create_panel(ui::Window& window, CreateHost& host) {
  // Opening the library early, so that the price can be asked as soon as the person is ready.
  (void)host.online_library();
  // Has to come before the fields are made. New inputs take their first text from the panel, the
  // kit's taste included, and existing ones must be refilled before they are rendered, or this
  // draw would show the last opening's text.
  refill(ui, host);
  ui::AnyElement prompt = create_field(0, window, host);
  ui::AnyElement model = create_field(1, window, host);
  ui::AnyElement kit = create_field(2, window, host);
  // Read after the kit field exists and before the sent text is worked out, so the line that shows
  // it follows the taste as it stands in the box.
  create_read_kit_text();
  const std::string typed = create_prompt_text();
  const CreatePanel& panel = ui.panel;

  // A zero basis and zero minimum height let the body shrink to the room the footer leaves and
  // scroll inside it. Otherwise long content could push the footer out of the panel.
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
  body.child(header(panel, host));
  body.child(line(create::caption(panel.origin)));
  if (!host.fal_key_saved()) body.child(host.fal_key_panel(window));
  body.child(where(panel, host));
  body.child(ui::div().flex().flex_col().gap(6).child(section_title("Prompt")).child(std::move(prompt)));
  // The kit field is made on every draw, but it is placed only when the project's kit has a taste;
  // without one the element is simply dropped.
  if (panel.kit_part) body.child(kit_box(*panel.kit_part, std::move(kit), host));
  // Uses the panel's own joining of prompt and taste: "soft studio backdrop" with the taste "warm
  // daylight no faces" shows as "soft studio backdrop. warm daylight no faces". When nothing would
  // be sent, the line says so instead of showing empty quotes.
  const std::string sent = panel.sent_prompt(typed);
  body.child(line(sent.empty() ? std::string("Sends: (nothing yet)") : fmt::format("Sends: \u201C{}\u201D", sent)));
  body.child(what(panel, host));
  body.child(ui::div()
                 .flex()
                 .flex_col()
                 .gap(6)
                 .child(section_title("Model"))
                 .child(std::move(model))
                 .child(line(model_line(panel))));
  body.child(
      line("You pay fal from your own key, per take, after seeing the price. Backgrounds, B-roll and graphics "
           "only: nothing here shows or restyles you. Every take stays in Media > Generated."));

  // Covers the spend and also the time after it, when the takes are being placed. It changes only
  // the label of the Quote button, which still runs create_quote when pressed.
  const bool waiting = panel.busy() || panel.landing;
  ui::Div footer =
      ui::div().flex().flex_col().items_end().gap(8).padding(14).border_top(1).border_colour(ui::rgb(0x262626));
  footer.child(button(
      "create-quote", waiting ? "\u2026" : "Quote", true, [](CreateView& v, CreateHost& h) { v.create_quote(h); },
      host));
  // The stage sits in the footer, outside the scrolling body, so the price and its buttons stay in
  // view however far the person has scrolled.
  footer.child(ui::div().w_full().child(create_stage(host)));
  return ui::AnyElement(ui::div()
                            .relative()
                            .size_full()
                            .flex()
                            .flex_col()
                            .bg(ui::rgb(0x111111))
                            .child(std::move(body))
                            .child(std::move(footer))
                            .child(controls::named_mark("create-panel", host.marks())));
}

}  // namespace corvelin::app::create_view

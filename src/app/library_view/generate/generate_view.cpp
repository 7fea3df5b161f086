// Media's Generated tab: the fal key panel, the prompt with its kind chips and count stepper, the Quote
// button with the model fal makes the kind with, the stage card (asking, the price to agree to, progress,
// the closing message), and every take fal made, grouped by generation, each placed as background or
// B-roll. Drawing it also starts a reading of the takes while they are stale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/controls/pill.h"
#include "app/controls/switches.h"
#include "app/library_tabs/generate/landing.h"
#include "app/library_tabs/generate/stage_lines.h"
#include "app/library_view/items.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/panel.h"
#include "assets/generation/generation_quote.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

namespace {

namespace generate = library_tabs::generate;
using controls::pill;
using generate::Stage;

constexpr std::uint32_t kLight = 0xEDEDED;
constexpr std::uint32_t kGrey = 0x8A8A8A;
constexpr std::uint32_t kCard = 0x262626;
constexpr std::string_view kPlaceholder = "A background or B-roll, like: soft studio backdrop, warm light";

ui::Div text_line(std::string text, std::uint32_t colour, float size = 11.5f) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// The prompt's events: Enter asks for a price; an edit of the text drops a standing price; focus and blur
// only redraw.
template <class E>
ui::Subscription on_prompt(KeyInput& field, LibraryHost& host, LibraryReach::Step step) {
  // The event's content is not passed on; a step reads what it needs from the view. The handler
  // outlives this draw, so it holds the reach and not `host`.
  return host.app().subscribe<E>(
      field.input, std::function<void(const E&)>([reach = host.reach(), step](const E&) { (void)reach.update(step); }));
}

// To be called once for a field, when it is made: a second call would add the four subscriptions
// again, and one event would then run its step twice.
void prompt_field(KeyInput& field, LibraryHost& host) {
  field.subscriptions.push_back(
      on_prompt<ui::text_input::PressEnter>(field, host, [](LibraryView& view, LibraryHost& h) { view.ask_quote(h); }));
  // A standing price was asked for the text as it was, so it must not remain open to agreement
  // once the text differs.
  field.subscriptions.push_back(on_prompt<ui::text_input::Change>(field, host, [](LibraryView& view, LibraryHost& h) {
    view.generate.state.drop_quote();
    h.notify();
  }));
  field.subscriptions.push_back(
      on_prompt<ui::text_input::Focus>(field, host, [](LibraryView&, LibraryHost& h) { h.notify(); }));
  field.subscriptions.push_back(
      on_prompt<ui::text_input::Blur>(field, host, [](LibraryView&, LibraryHost& h) { h.notify(); }));
}

// The input is made on the first draw and kept in the view, so its text outlives the elements,
// which are built anew at each draw. Code that needs the input before that first draw finds an
// empty slot; `prompt_text` reads it as an empty prompt.
ui::AnyElement prompt_input(LibraryView& view, ui::Window& window, LibraryHost& host) {
  std::optional<KeyInput>& slot = view.generate.prompt;
  if (!slot) {
    ui::Entity<ui::TextInput> made = host.app().new_entity<ui::TextInput>([](ui::Context<ui::TextInput>&) {
      ui::TextInput view("");
      view.set_placeholder(std::string(kPlaceholder));
      return view;
    });
    // The slot is filled before the subscriptions are made, because they are stored in the slot's
    // own `KeyInput`.
    slot.emplace(KeyInput{std::move(made), {}});
    prompt_field(*slot, host);
  }
  // Rendered inside an update, since `render` needs the input's own context and not the editor's.
  ui::AnyElement field = *slot->input.update([&](ui::TextInput& input, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(input.render(window, ic).flex_1().min_w(0).h(28).padding_x(8)));
  });
  ui::Div wrapper = ui::div().id("generate-prompt").relative().flex().w_full().min_w(0).text_size(12);
  // A left press in the field ends here, so elements around it do not act on it too.
  wrapper.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  wrapper.child(std::move(field));
  wrapper.child(controls::named_mark("generate-prompt", host.marks()));
  return ui::AnyElement(std::move(wrapper));
}

// The id serves as both element id and mark name: "generate-kind-video" for video,
// "generate-kind-image" for any other kind.
ui::Div kind_chip(LibraryView& view, AssetKind kind, std::string label, LibraryHost& host) {
  const std::string id = fmt::format("generate-kind-{}", kind == AssetKind::video ? "video" : "image");
  ui::Div chip = pill(id, std::move(label), view.generate.state.kind == kind).relative();
  // Only the kind is captured; the view is reached when the click comes, so the choice applies to
  // the state as it is then.
  chip.on_click(host.reach().on<ui::ClickEvent>([kind](LibraryView& v, ui::Window& w, LibraryHost& h) {
    w.stop_propagation();
    v.generate.state.choose_kind(kind);
    h.notify();
  }));
  chip.child(controls::named_mark(id, host.marks()));
  return chip;
}

ui::Div stepper(LibraryView& view, LibraryHost& host) {
  const generate::GenerateState& state = view.generate.state;
  // The upper limit depends on the kind, so it is asked for at each draw and follows a change of
  // chip.
  const std::int64_t most = generate::most_takes(state.kind);
  ui::Div fewer = key_panels::button(host, "generate-fewer", "\u2212", false,
                                     [](LibraryView& v, LibraryHost&) { v.generate.state.fewer(); });
  ui::Div more = key_panels::button(host, "generate-more", "+", false,
                                    [](LibraryView& v, LibraryHost&) { v.generate.state.more(); });
  // Dimmed at a limit, still pressable: a press there leaves the count but drops a standing price.
  if (state.count < 2) fewer.opacity(0.4f);
  if (state.count >= most) more.opacity(0.4f);
  // Neither the row nor the words in it may shrink or wrap, so a narrow panel does not break the
  // count over two lines.
  return key_panels::row()
      .flex_none()
      .gap(4)
      .child(std::move(fewer))
      .child(text_line(generate::count_words(state.count, state.kind), kLight, 11.5f).flex_none().no_wrap())
      .child(std::move(more));
}

// A stage text of several lines, one row a line.
ui::Div generate_stage(std::string_view text, std::uint32_t colour, float size = 11.5f) {
  ui::Div lines = ui::div().flex().flex_col().gap(2);
  for (std::string& line : generate::stage_lines(text)) lines.child(text_line(std::move(line), colour, size));
  return lines;
}

// Idle gives no card at all rather than an empty one, so the caller adds nothing and the column
// gets no extra gap.
std::optional<ui::Div> stage_card(LibraryView& view, LibraryHost& host) {
  const Stage& stage = view.generate.state.stage;
  if (stage.is<Stage::Idle>()) return std::nullopt;
  ui::Div card = ui::div()
                     .id("generate-stage")
                     .relative()
                     .flex()
                     .flex_col()
                     .gap(8)
                     .padding(12)
                     .rounded(10)
                     .bg(ui::rgb(kCard))
                     .text_size(11.5f);
  // The branches are chosen at compile time because the stages hold different fields: `quote`
  // exists in some, `text` in others. A stage with no branch here still compiles and draws an
  // empty card, so a new one needs its own branch.
  std::visit(
      [&](const auto& at) {
        using S = std::decay_t<decltype(at)>;
        if constexpr (std::is_same_v<S, Stage::Quoting>) {
          card.child(text_line("Asking fal for the price\u2026", kLight));
        } else if constexpr (std::is_same_v<S, Stage::Quoted>) {
          // The words come from the quote held in the stage, but the spend button captures none of
          // it. `spend` takes the quote out of the state when pressed, so a card drawn earlier
          // cannot spend a price that has since been dropped.
          const generate::ConfirmWords words = generate::confirm_words(at.quote);
          card.child(generate_stage(words.question, kLight, 13));
          card.child(generate_stage(words.detail, key_panels::kMuted));
          card.child(key_panels::row()
                         .child(key_panels::button(host, "generate-spend", generate::spend_label(at.quote), true,
                                                   [](LibraryView& v, LibraryHost& h) { v.spend(h); }))
                         .child(key_panels::button(host, "generate-decline", "Don't spend", false,
                                                   [](LibraryView& v, LibraryHost&) { v.generate.state.declined(); })));
        } else if constexpr (std::is_same_v<S, Stage::Making>) {
          // Cancel does not close this card: the stage stays Making until the generation's own
          // result arrives. Meanwhile the progress line changes as the poll replaces the state's
          // progress and asks for a redraw.
          card.child(text_line(fmt::format("Making {}\u2026", GenerationQuote::what(at.quote)), kLight, 13));
          card.child(text_line(view.generate.state.progress_line(), key_panels::kMuted));
          card.child(key_panels::row().child(
              key_panels::button(host, "generate-cancel", "Cancel", false,
                                 [](LibraryView& v, LibraryHost& h) { v.cancel_generating(h); })));
        } else if constexpr (std::is_same_v<S, Stage::Done>) {
          card.child(generate_stage(at.text, kLight));
        } else if constexpr (std::is_same_v<S, Stage::Failed>) {
          // Differs from Done only in its colour; the text again may run over several lines.
          card.child(generate_stage(at.text, key_panels::kWarning));
        }
      },
      stage.value);
  card.child(controls::named_mark("generate-stage", host.marks()));
  return card;
}

// The box is 64 by 36, that is 16:9, whether or not there is a picture, so the rows line up.
ui::Div take_picture(const generate::Take& take) {
  ui::Div box = ui::div()
                    .relative()
                    .flex_none()
                    .w(64)
                    .h(36)
                    .rounded(5)
                    .overflow_hidden()
                    .flex()
                    .items_center()
                    .justify_center()
                    .bg(ui::rgb(kCard))
                    .text_size(9.5f)
                    .text_colour(ui::rgb(kGrey));
  if (take.picture) {
    // Laid over the whole box and cropped to fill it, so a picture of another shape leaves no
    // bars. A video take with a picture is shown this way too.
    box.child(ui::img(take.picture->string()).object_fit(ui::ObjectFit::cover).absolute().inset(0).size_full());
  } else {
    box.child(ui::text(take.asset.kind == AssetKind::video ? "clip" : "image"));
  }
  return box;
}

// Marked by the take's id and by its place down the tab ("as-broll-1" on the first take listed): the id holds
// the generation's random group id, which a driver script cannot know before it runs.
ui::Div place_button(std::string_view prefix, std::string label, const std::string& id, std::size_t place,
                     generate::PlaceAs as, LibraryHost& host) {
  // The press carries the take's id and not its place, so it still means the same take if the list
  // has shifted by the time it is handled.
  ui::Div button = key_panels::button(host, mark(prefix, id), std::move(label), false,
                                      [id, as](LibraryView& v, LibraryHost& h) { v.place_take(id, as, h); });
  button.child(controls::named_mark(fmt::format("{}-{}", prefix, place), host.marks()));
  return button;
}

ui::Div take_row(LibraryView& view, const generate::Take& take, std::size_t place, LibraryHost& host) {
  // The seed may be absent from the provider's fields; the second line is then drawn empty, and
  // the row keeps its two lines.
  const auto seed = take.asset.remote.find("seed");
  ui::Div row = key_panels::row().gap(8).padding_y(3).w_full();
  row.child(take_picture(take));
  row.child(ui::div()
                .flex()
                .flex_col()
                .flex_1()
                .min_w(0)
                .gap(2)
                .child(ui::div().text_size(12).text_colour(ui::rgb(kLight)).child(ui::text(take.asset.name).truncate()))
                .child(ui::div()
                           .text_size(10.5f)
                           .text_colour(ui::rgb(kGrey))
                           .child(ui::text(seed == take.asset.remote.end() ? std::string() : "seed " + seed->second)
                                      .truncate())));
  // `place_take` sets `placing` and its answer clears it, on success and failure alike. Until then
  // this take's buttons give way to the word, so it cannot be placed twice by a second press,
  // while the other rows keep theirs.
  if (view.generate.placing == take.asset.id) {
    row.child(text_line("Placing\u2026", key_panels::kMuted));
  } else {
    row.child(key_panels::row()
                  .flex_none()
                  .child(place_button("as-background", "Background", take.asset.id, place,
                                      generate::PlaceAs::background, host))
                  .child(place_button("as-broll", "B-roll", take.asset.id, place, generate::PlaceAs::broll, host)));
  }
  return row;
}

}  // namespace

// Safe to call at every draw as far as the takes go: `read_takes` returns at once unless they are
// stale and no reading is under way. Their answer comes in a later update that redraws the view,
// so this draw still lists the takes already held.
ui::AnyElement LibraryView::generate_body(ui::Window& window, LibraryHost& host) {
  read_takes(host);
  ui::AnyElement key_panel = fal_key_panel(window, host);
  // The scroll position lives in the view's `body_scroll`, not in this element, which is why it
  // survives the rebuilding of the tab at each draw.
  ui::Div root = ui::div()
                     .id("library-generated")
                     .flex()
                     .flex_col()
                     .gap(10)
                     .size_full()
                     .padding_x(14)
                     .padding_bottom(14)
                     .overflow_y_scroll()
                     .track_scroll(library.body_scroll);
  root.child(std::move(key_panel));
  // The slot keeps a failed opening for good, so this line stays on the tab from then on, above
  // controls whose jobs find no library.
  if (online_library_slot.failure) root.child(text_line(*online_library_slot.failure, kGrey, 10.5f));
  root.child(prompt_input(*this, window, host));

  root.child(key_panels::row()
                 .justify_between()
                 .child(key_panels::row()
                            .gap(4)
                            .child(kind_chip(*this, AssetKind::image, "Images", host))
                            .child(kind_chip(*this, AssetKind::video, "Clips", host)))
                 .child(stepper(*this, host)));
  const bool busy = generate.state.busy();
  // While busy the button shows only an ellipsis but can still be pressed; `ask_quote` returns at
  // once then, so no second request starts.
  root.child(key_panels::row()
                 .justify_between()
                 .child(text_line(generate::model_line(generate.state.kind), key_panels::kMuted))
                 .child(key_panels::button(host, "generate-quote", busy ? "\u2026" : "Quote", true,
                                           [](LibraryView& v, LibraryHost& h) { v.ask_quote(h); })));
  if (std::optional<ui::Div> card = stage_card(*this, host)) root.child(std::move(*card));

  const std::vector<generate::Generation>& generations = generate.state.generations;
  if (generations.empty()) {
    root.child(text_line(
        fmt::format("What {} makes lands here, with its prompt, seed and licence, and stays here until you remove it.",
                    "fal"),
        kGrey, 10.5f));
  }
  // Counted across the groups and not restarted in each: with generations of two takes and one,
  // the rows get places 1 and 2, then 3. The marks on the place buttons depend on this running
  // count.
  std::size_t place = 0;
  for (const generate::Generation& generation : generations) {
    // Without a model name the summary stands alone, so no separating dot is left hanging at its
    // end.
    const std::string title =
        generation.model_name.empty() ? generation.summary : generation.summary + " \u00b7 " + generation.model_name;
    ui::Div group = ui::div().flex().flex_col().gap(2).child(group_title(title));
    for (const generate::Take& take : generation.takes) group.child(take_row(*this, take, ++place, host));
    root.child(std::move(group));
  }
  return ui::AnyElement(std::move(root));
}

}  // namespace corvelin::app::library_view

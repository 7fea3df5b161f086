// The kit sheet's value bars: a label, a track with its fill and knob, and the value as text. A press on
// the track starts a drag that the sheet's pointer moves continue; the two voice-chain bars are built on it.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/drive/guards.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"

namespace corvelin::app::kit_editor_view {

// Builds one row from a value and its range. The caller formats `value_text`, so the row can show
// a number outside the range while the knob stops at the end. `setter` is shared, not run here: it
// goes to the press handler together with the range, so that a pointer position can be turned back
// into a value.
ui::AnyElement KitEditorView::kit_bar(std::string id, std::string label, std::string value_text,
                                      kit_editor::BarSetter setter, double value, double low, double high,
                                      KitEditorHost& host) {
  // For a range of 0.5 to 2.0, a value of 1.25 gives 0.75 / 1.5 = 0.5, so the fill covers half the
  // track. An empty or reversed range gives 0 instead of a division by zero.
  const double span = high - low;
  double fraction = span > 0 ? (value - low) / span : 0;
  // Finiteness is tested before clamping because a NaN would pass through `std::clamp` unchanged
  // and reach the layout.
  fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  const auto f = static_cast<float>(fraction);
  const std::string name = fmt::format("kit-bar-{}", id);
  ui::Div track =
      ui::div()
          .w_full()
          .h(4)
          .rounded(2)
          .bg(ui::rgb(0x0A0A0A))
          .child(ui::div().absolute().left(0).top(0).h_full().w(ui::percent(f * 100)).rounded(2).bg(ui::rgb(0xA1A1A1)));
  // The margin of -6 is half the knob's 12, which centres it on the end of the fill.
  ui::Div knob =
      ui::div().absolute().left(ui::percent(f * 100)).margin_left(-6).size(12).rounded(6).bg(ui::rgb(0xEDEDED));
  // The area is 18 high around a track of 4, so a press need not hit the thin line itself. It is
  // also what the knob's percentage is measured against, and the track spans its full width, so
  // fill and knob agree.
  ui::Div area = ui::div()
                     .id(ui::ElementId(name))
                     .relative()
                     .flex()
                     .flex_1()
                     .min_w(0)
                     .h(18)
                     .items_center()
                     .child(controls::named_mark(name, host.marks()))
                     .child(std::move(track).relative())
                     .child(std::move(knob));
  // `id` is moved only here, after `name` was built from it. The press handler gets the bare id,
  // without the `kit-bar-` prefix.
  area = with_bar_press(std::move(area), host.reach(), std::move(id), low, high, std::move(setter));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_center()
                            .padding_y(4)
                            .gap(10)
                            .child(row_label(std::move(label)))
                            .child(std::move(area))
                            .child(ui::div().flex_none().w(54).child(ui::text(std::move(value_text))
                                                                         .font_family("Sometype Mono")
                                                                         .text_size(11.5f)
                                                                         .text_colour(ui::rgb(0xD4D4D4)))));
}

void KitEditorView::kit_bar_move(const ui::MouseMoveEvent& event, KitEditorHost& host) {
  // While a script drives the program, only the moves it dispatches count.
  if (host.driving() && !drive::dispatching()) return;
  // The qualification is needed: inside this member the plain name would find the member itself
  // and hide the free function.
  kit_editor_view::kit_bar_move(*this, event, host);
}

ui::AnyElement KitEditorView::voice_amount(VoiceStepKind kind, const VoiceStep& step, KitEditorHost& host) {
  const double value = kit_editor::voice_amount_value(step);
  const auto index = static_cast<std::size_t>(kind);
  // The setter captures the index by value, not `step`, because it is kept for a drag that goes on
  // after this row is built. The index is the enumerator's number, so the enumerators must stay in
  // the order of the editor's steps.
  auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
      [index](kit_editor::KitEditor& editor, double v) {
        voice_chain::StepPatch patch;
        patch.strength = VoiceStrength::amount(kit_editor::stored_amount(v));
        editor.patch_voice(index, patch);
      });
  return kit_bar(fmt::format("voice-{}-amount", word_of(kind)), std::string(kit_editor::voice_amount_label(kind)),
                 kit_editor::percent_text(value), std::move(setter), value, 0, 1, host);
}

ui::AnyElement KitEditorView::voice_target(VoiceStepKind kind, std::string label, const VoiceStep& step,
                                           std::string unit, KitEditorHost& host) {
  // The ends of the bar depend on the kind of step, unlike the amount's fixed 0 to 1. `unit`
  // affects only the text, never the value the setter receives.
  const kit_editor::TargetRange range = kit_editor::voice_target_range(kind);
  const double value = step.number("target");
  const auto index = static_cast<std::size_t>(kind);
  auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
      [index](kit_editor::KitEditor& editor, double v) { editor.set_step_target(index, v); });
  return kit_bar(fmt::format("voice-{}-target", word_of(kind)), std::move(label), kit_editor::target_text(value, unit),
                 std::move(setter), value, range.low, range.high, host);
}

}  // namespace corvelin::app::kit_editor_view

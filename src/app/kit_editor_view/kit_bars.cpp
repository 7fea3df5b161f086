// The kit sheet's value bars: a label, a track with its fill and knob, and the value as text. A press on
// the track starts a drag that the sheet's pointer moves continue; the two voice-chain bars are built on it.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::kit_bar(std::string id, std::string label, std::string value_text, kit_editor::BarSetter setter,
                               double value, double low, double high, ui::Context<Editor>& cx) {
  const double span = high - low;
  double fraction = span > 0 ? (value - low) / span : 0;
  fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  const auto f = static_cast<float>(fraction);
  const std::string name = fmt::format("kit-bar-{}", id);
  ui::Div track = ui::div()
                      .w_full()
                      .h(4)
                      .rounded(2)
                      .bg(ui::rgb(0x0A0A0A))
                      .child(ui::div().absolute().left(0).top(0).h_full().w(ui::percent(f * 100)).rounded(2).bg(
                          ui::rgb(0xA1A1A1)));
  ui::Div knob = ui::div()
                     .absolute()
                     .left(ui::percent(f * 100))
                     .margin_left(-6)
                     .size(12)
                     .rounded(6)
                     .bg(ui::rgb(0xEDEDED));
  ui::Div area = ui::div()
                     .id(ui::ElementId(name))
                     .relative()
                     .flex()
                     .flex_1()
                     .min_w(0)
                     .h(18)
                     .items_center()
                     .child(named_mark(name, marks))
                     .child(std::move(track).relative())
                     .child(std::move(knob));
  area = kit_editor_view::with_bar_press(std::move(area), cx.weak_entity(), std::move(id), low, high, std::move(setter));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_center()
                            .padding_y(4)
                            .gap(10)
                            .child(kit_editor_view::row_label(std::move(label)))
                            .child(std::move(area))
                            .child(ui::div().flex_none().w(54).child(ui::text(std::move(value_text))
                                                                        .font_family("Sometype Mono")
                                                                        .text_size(11.5f)
                                                                        .text_colour(ui::rgb(0xD4D4D4)))));
}

std::optional<double> Editor::kit_bar_value(std::string_view id, float pointer_x, double low, double high) const {
  return kit_editor_view::kit_bar_value(*marks, id, pointer_x, low, high);
}

void Editor::kit_bar_move(const ui::MouseMoveEvent& event, ui::Context<Editor>& cx) {
  // While a script drives the program, only the moves it dispatches count.
  if (driving && !drive::dispatching()) return;
  kit_editor_view::kit_bar_move(*this, event, cx);
}

ui::AnyElement Editor::voice_amount(VoiceStepKind kind, const VoiceStep& step, ui::Context<Editor>& cx) {
  const double value = kit_editor::voice_amount_value(step);
  const auto index = static_cast<std::size_t>(kind);
  auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
      [index](kit_editor::KitEditor& editor, double v) {
        voice_chain::StepPatch patch;
        patch.strength = VoiceStrength::amount(kit_editor::stored_amount(v));
        editor.patch_voice(index, patch);
      });
  return kit_bar(fmt::format("voice-{}-amount", word_of(kind)), std::string(kit_editor::voice_amount_label(kind)),
                 kit_editor::percent_text(value), std::move(setter), value, 0, 1, cx);
}

ui::AnyElement Editor::voice_target(VoiceStepKind kind, std::string label, const VoiceStep& step, std::string unit,
                                    ui::Context<Editor>& cx) {
  const kit_editor::TargetRange range = kit_editor::voice_target_range(kind);
  const double value = step.number("target");
  const auto index = static_cast<std::size_t>(kind);
  auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
      [index](kit_editor::KitEditor& editor, double v) { editor.set_step_target(index, v); });
  return kit_bar(fmt::format("voice-{}-target", word_of(kind)), std::move(label), kit_editor::target_text(value, unit),
                 std::move(setter), value, range.low, range.high, cx);
}

}  // namespace corvelin::app::editor

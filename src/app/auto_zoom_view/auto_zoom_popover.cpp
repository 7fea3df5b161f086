// The Auto Zoom popover: the level and sensitivity that tune the plan of zooms at the screen recordings'
// clicks, the plan's preview, and the button that adds its zooms as one step. The plan reads the cursor
// logs, so it is cached with the revision, level and sensitivity it was made for and made again only when
// one of them changes.

#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/auto_zoom_view/auto_zoom_view.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/popovers.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/host/engine_host.h"
#include "app/shell/model/motion.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor {
namespace {

namespace view = auto_zoom_view;
using timeline::ZoomSensitivity;

void remember_choice(Editor& e) {
  e.settings.autoZoomLevel = e.auto_zoom.level;
  e.settings.autoZoomSensitivity = std::string(timeline::sensitivity_word(e.auto_zoom.sensitivity));
  e.save_settings();
}

void set_level(Editor& e, double level, ui::Context<Editor>& cx) {
  e.auto_zoom.level = corvelin::auto_zoom::clamp_level(level);
  remember_choice(e);
  e.refresh_auto_zoom_plan();
  cx.notify();
}

void close_popover(Editor& e, ui::Context<Editor>& cx) {
  e.auto_zoom.open = false;
  e.auto_zoom.plan.reset();
  e.auto_zoom.key.reset();
  cx.notify();
}

void apply_plan(Editor& e, ui::Context<Editor>& cx) {
  e.refresh_auto_zoom_plan();
  OpenProject* open = e.state.open_project();
  if (!open || !e.auto_zoom.plan) return;
  const timeline::ZoomPlan plan = *e.auto_zoom.plan;
  std::variant<timeline::Edit, std::string> edit = timeline::AutoZoomPanel::edit(plan);
  if (auto* refusal = std::get_if<std::string>(&edit)) {
    open->timeline.say(std::move(*refusal), cx.app().dispatcher().now());
    cx.notify();
    return;
  }
  EditBatch batch = std::get<timeline::Edit>(edit).batch(open->timeline.revision);
  close_popover(e, cx);
  e.apply_edit(std::move(batch), cx);
  if (OpenProject* still = e.state.open_project()) {
    still->timeline.say(view::added_text(plan.zooms.size(), plan.skipped), cx.app().dispatcher().now());
  }
  log::diagnostic(fmt::format("auto zoom applied, {} zooms, {} skipped", plan.zooms.size(), plan.skipped));
}

ui::Div chip_in_track(std::string id, std::string label, bool selected, const Editor& e) {
  ui::Div chip = controls::face(ui::div()
                                    .id(id)
                                    .relative()
                                    .flex_grow()
                                    .flex_shrink()
                                    .flex_basis(0)
                                    .flex()
                                    .justify_center()
                                    .padding_y(3)
                                    .rounded(6)
                                    .child(ui::text(std::move(label))),
                                selected ? controls::ControlKind::chip_on : controls::ControlKind::chip);
  return marked(std::move(chip), id, e);
}

ui::Div groove_row() { return controls::track(ui::div().flex().flex_row().rounded(8).text_size(11).padding(2).gap(2)); }

}  // namespace

void Editor::toggle_auto_zoom(ui::Context<Editor>& cx) {
  if (!state.is_open()) return;
  auto_zoom.toggle(settings.autoZoomLevel, settings.autoZoomSensitivity);
  if (auto_zoom.open) {
    auto_zoom.level = corvelin::auto_zoom::clamp_level(auto_zoom.level);
    refresh_auto_zoom_plan();
  }
  log::diagnostic(auto_zoom.describe());
  cx.notify();
}

void Editor::refresh_auto_zoom_plan() {
  OpenProject* open = state.open_project();
  if (!open || !auto_zoom.open || !open->snapshot || !open->host) return;
  const timeline::ZoomPlanKey key{open->timeline.revision, auto_zoom.level, auto_zoom.sensitivity};
  if (auto_zoom.plan && auto_zoom.key == key) return;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  auto_zoom.plan = timeline::zoom_plan(
      corvelin::auto_zoom::plan_project(*open->snapshot, folder, timeline::zoom_settings(auto_zoom)));
  auto_zoom.key = key;
}

std::optional<ui::AnyElement> Editor::auto_zoom_popover(float window_width, float window_height,
                                                        ui::Context<Editor>& cx) {
  if (!auto_zoom.open || !state.is_open()) return std::nullopt;
  refresh_auto_zoom_plan();
  if (!auto_zoom.plan) return std::nullopt;
  const timeline::ZoomPlan& plan = *auto_zoom.plan;
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  const auto anchor_of = [this]() -> std::optional<ui::Bounds> {
    const auto found = marks->find("auto-zoom");
    if (found == marks->end()) return std::nullopt;
    return found->second;
  };
  const std::optional<ui::Bounds> anchor = anchor_of();
  const view::Place at = view::place(anchor, window_width, window_height);

  ui::Div presets = groove_row();
  const std::optional<double> chosen = view::selected_preset(auto_zoom.level);
  for (const double preset : view::kPresets) {
    ui::Div chip = chip_in_track("auto-zoom-level-" + view::shortest(preset), timeline::auto_zoom::level_label(preset),
                                 chosen == preset, *this);
    chip.on_click(on_editor<ui::ClickEvent>(
        editor, [preset](Editor& ed, ui::Window&, ui::Context<Editor>& c) { set_level(ed, preset, c); }));
    presets.child(std::move(chip));
  }

  const bool down = view::can_step_down(auto_zoom.level);
  const bool up = view::can_step_up(auto_zoom.level);
  ui::Div minus = marked(controls::stepper_button("auto-zoom-level-down", false, down, 22).relative(),
                         "auto-zoom-level-down", *this);
  ui::Div plus =
      marked(controls::stepper_button("auto-zoom-level-up", true, up, 22).relative(), "auto-zoom-level-up", *this);
  for (auto [button, is_up, enabled] : {std::tuple{&minus, false, down}, std::tuple{&plus, true, up}}) {
    if (!enabled) continue;
    button->on_click(on_editor<ui::ClickEvent>(editor, [is_up](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      set_level(ed, view::step_level(ed.auto_zoom.level, is_up), c);
    }));
  }
  ui::Div level_row =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .child(ui::div().flex_grow().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text("Level")))
          .child(
              controls::stepper(std::move(minus), fmt::format("{:.2f}\u00d7", auto_zoom.level), std::move(plus), 52));

  ui::Div sensitivities = groove_row();
  for (const auto& [which, label] :
       {std::pair{ZoomSensitivity::low, "Low"}, std::pair{ZoomSensitivity::medium, "Medium"},
        std::pair{ZoomSensitivity::high, "High"}}) {
    ui::Div segment = chip_in_track(fmt::format("auto-zoom-sensitivity-{}", timeline::sensitivity_word(which)), label,
                                    auto_zoom.sensitivity == which, *this);
    segment.on_click(on_editor<ui::ClickEvent>(editor, [which](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.auto_zoom.sensitivity = which;
      remember_choice(ed);
      ed.refresh_auto_zoom_plan();
      c.notify();
    }));
    sensitivities.child(std::move(segment));
  }

  ui::Div preview = ui::div()
                        .id("auto-zoom-preview")
                        .relative()
                        .padding_y(8)
                        .padding_x(10)
                        .rounded(8)
                        .bg(ui::rgb(0x111111))
                        .border(1)
                        .border_colour(ui::rgb(0x222222))
                        .text_size(11.5f)
                        .text_colour(ui::rgb(plan.refusal ? 0xA1A1A1 : 0xEDEDED))
                        .child(ui::text(plan.summary));
  if (plan.nolog > 0 && !plan.refusal) {
    preview.child(ui::div()
                      .margin_top(4)
                      .text_size(10.5f)
                      .text_colour(ui::rgb(0x8A8A8A))
                      .child(ui::text(view::without_log_note(plan.nolog))));
  }
  preview.child(named_mark("auto-zoom-preview", marks));

  ui::Div cancel = marked(controls::secondary_button("auto-zoom-cancel", "Cancel", std::nullopt).relative(),
                          "auto-zoom-cancel", *this);
  cancel.on_click(
      on_editor<ui::ClickEvent>(editor, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { close_popover(ed, c); }));
  ui::Div apply = controls::primary_button(
      "auto-zoom-apply", view::apply_label(plan.zooms.size()),
      plan.refusal ? std::optional<controls::ControlState>(controls::ControlState::disabled) : std::nullopt);
  if (!plan.refusal) {
    apply.on_click(
        on_editor<ui::ClickEvent>(editor, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { apply_plan(ed, c); }));
  }
  apply = marked(std::move(apply).relative(), "auto-zoom-apply", *this);

  ui::Div popover = controls::popover_surface(ui::div().id("auto-zoom-popover").flex().flex_col().padding(14).gap(10));
  popover.w(300)
      .child(named_mark("auto-zoom-popover", marks))
      .child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(8)
                 .child(controls::icon("icons/wand.svg", ui::rgb(0xEDEDED)).w(14).h(14))
                 .child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text("Auto Zoom"))))
      .child(ui::div()
                 .text_size(11)
                 .text_colour(ui::rgb(0xA1A1A1))
                 .child(ui::text("Zooms in where the screen recording's clicks are, from its cursor log.")))
      .child(section_title("Level"))
      .child(std::move(presets))
      .child(std::move(level_row))
      .child(section_title("Sensitivity"))
      .child(std::move(sensitivities))
      .child(ui::div()
                 .text_size(10.5f)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text("How readily nearby clicks become one zoom.")))
      .child(std::move(preview))
      .child(ui::div().flex().flex_row().justify_end().gap(8).child(std::move(cancel)).child(std::move(apply)));
  // A press outside closes it, except on the button whose own click toggles it.
  popover.on_mouse_down_outside([editor, anchor](const ui::MouseDownEvent& event, ui::Window&) {
    const ui::Point p = event.position;
    if (anchor && p.x >= anchor->origin.x && p.x < anchor->right() && p.y >= anchor->origin.y && p.y < anchor->bottom())
      return;
    (void)editor.update([](Editor& ed, ui::Context<Editor>& c) {
      if (ed.auto_zoom.open) close_popover(ed, c);
    });
  });

  const bool reduce = motion::reduce_motion();
  ui::Div placed = ui::div().absolute().left(at.left).bottom(at.bottom).child(std::move(popover));
  return ui::AnyElement(
      ui::with_animation("auto-zoom-rise", std::move(placed),
                         reduce ? ui::Animation(0.12) : ui::Animation(0.18).with_easing(motion::ease_out_quad),
                         [bottom = at.bottom, reduce](ui::Div&& d, float t) {
                           ui::Div moved = std::move(d).opacity(t);
                           if (!reduce) moved.bottom(bottom + 6 * (1 - t));
                           return moved;
                         }));
}

}  // namespace corvelin::app::editor

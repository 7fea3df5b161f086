// The Auto Zoom popover: the level and sensitivity that tune the plan of zooms at the screen recordings'
// clicks, the plan's preview, and the button that adds its zooms as one step. The plan reads the cursor
// logs, so it is cached with the revision, level and sensitivity it was made for and made again only when
// one of them changes.

#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/auto_zoom_view/auto_zoom_popover.h"

#include "app/auto_zoom_view/auto_zoom_host.h"
#include "app/auto_zoom_view/auto_zoom_view.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/controls/popovers.h"
#include "app/controls/section_title.h"
#include "app/controls/switches.h"
#include "app/host/engine_host.h"
#include "app/library/settings.h"
#include "app/open_project/open_project.h"
#include "app/shell/model/motion.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"
#include "ui/window/window.h"

namespace corvelin::app::auto_zoom_view {
namespace {

using timeline::ZoomSensitivity;

// Both values are written whichever one changed. The sensitivity goes in as its word, the form
// toggle later hands back to the panel when the popover opens.
void remember_choice(const timeline::AutoZoomPanel& panel, AutoZoomHost& host) {
  Settings& settings = host.settings();
  settings.autoZoomLevel = panel.level;
  settings.autoZoomSensitivity = std::string(timeline::sensitivity_word(panel.sensitivity));
  host.save_settings();
}

// Shared by the preset chips and the stepper. Clamping comes first so that the settings, the
// plan's key and the readout all hold the same level, and the plan is made anew before the redraw
// is asked for.
void set_level(AutoZoomView& v, double level, AutoZoomHost& host) {
  v.ui.level = corvelin::auto_zoom::clamp_level(level);
  remember_choice(v.ui, host);
  v.refresh_plan(host);
  host.notify();
}

// Dropping the plan and its key together makes the next opening plan afresh, even at the same
// revision, level and sensitivity. The settings are not touched: each choice was saved when it was
// made, so closing takes nothing back.
void close_popover(AutoZoomView& v, AutoZoomHost& host) {
  v.ui.open = false;
  v.ui.plan.reset();
  v.ui.key.reset();
  host.notify();
}

// Refreshes first, because the project may have moved to another revision since the popover was
// drawn; what is added then matches the project as it stands.
void apply_plan(AutoZoomView& v, AutoZoomHost& host) {
  v.refresh_plan(host);
  OpenProject* open = host.open_project();
  if (!open || !v.ui.plan) return;
  // A copy, since close_popover resets the cached plan while its counts are still needed for the
  // message and the log line below.
  const timeline::ZoomPlan plan = *v.ui.plan;
  std::variant<timeline::Edit, std::string> edit = timeline::AutoZoomPanel::edit(plan);
  // A refusal is only said on the timeline: the popover stays open with its choice and no edit is
  // applied.
  if (auto* refusal = std::get_if<std::string>(&edit)) {
    open->timeline.say(std::move(*refusal), host.app().dispatcher().now());
    host.notify();
    return;
  }
  // The batch is made with the revision the timeline has before the edit. Closing comes before
  // applying, so a draw that follows a new revision does not read the cursor logs again for a
  // popover that is done with.
  EditBatch batch = std::get<timeline::Edit>(edit).batch(open->timeline.revision);
  close_popover(v, host);
  host.apply_edit(std::move(batch));
  // The project is asked for again rather than reached through `open`, which was fetched before
  // the host applied the edit.
  if (OpenProject* still = host.open_project()) {
    still->timeline.say(added_text(plan.zooms.size(), plan.skipped), host.app().dispatcher().now());
  }
  log::diagnostic(fmt::format("auto zoom applied, {} zooms, {} skipped", plan.zooms.size(), plan.skipped));
}

// The element with the named mark of `id`, so a driver script can aim at it.
ui::Div marked(ui::Div element, const std::string& id, const std::shared_ptr<controls::NamedMarks>& marks) {
  element.child(controls::named_mark(id, marks));
  return element;
}

// A zero basis with equal growth gives the chips of one groove the same width however long their
// labels are. `id` is copied into the element, not moved, because the mark needs the same name
// afterwards.
ui::Div chip_in_track(std::string id, std::string label, bool selected,
                      const std::shared_ptr<controls::NamedMarks>& marks) {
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
  return marked(std::move(chip), id, marks);
}

ui::Div groove_row() { return controls::track(ui::div().flex().flex_row().rounded(8).text_size(11).padding(2).gap(2)); }

}  // namespace

// Without a project nothing changes. On opening, the plan is made before the redraw is asked for,
// so the first draw finds it cached.
void AutoZoomView::toggle(AutoZoomHost& host) {
  if (!host.open_project()) return;
  const Settings& settings = host.settings();
  ui.toggle(settings.autoZoomLevel, settings.autoZoomSensitivity);
  if (ui.open) {
    // The saved level may lie outside the range: a stored 5 opens at 4.0. The clamped value is not
    // written back until the user changes something.
    ui.level = corvelin::auto_zoom::clamp_level(ui.level);
    refresh_plan(host);
  }
  log::diagnostic(ui.describe());
  host.notify();
}

// Called on opening, after each change of choice, at every draw and before applying, so the usual
// call must end at the key comparison.
void AutoZoomView::refresh_plan(AutoZoomHost& host) {
  OpenProject* open = host.open_project();
  // While closed, or before the project has a snapshot and a host to plan from, whatever plan is
  // cached stays as it is.
  if (!open || !ui.open || !open->snapshot || !open->host) return;
  // The level is compared exactly, so going from 1.5 to 1.55 misses and plans again. An empty key
  // equals no key, which makes the first call after opening miss too.
  const timeline::ZoomPlanKey key{open->timeline.revision, ui.level, ui.sensitivity};
  if (ui.plan && ui.key == key) return;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  ui.plan =
      timeline::zoom_plan(corvelin::auto_zoom::plan_project(*open->snapshot, folder, timeline::zoom_settings(ui)));
  // Stored only after the plan is made: if planning throws, the older plan is still paired with
  // the key it belongs to.
  ui.key = key;
}

// Gives nothing while closed, without a project or without a plan. The host serves one update
// only, so the click handlers capture `reach`, through which they are given the view and a host
// when the event arrives, and never `host` itself.
std::optional<ui::AnyElement> AutoZoomView::popover(float window_width, float window_height, AutoZoomHost& host) {
  if (!ui.open || !host.open_project()) return std::nullopt;
  refresh_plan(host);
  if (!ui.plan) return std::nullopt;
  const timeline::ZoomPlan& plan = *ui.plan;
  const AutoZoomReach reach = host.reach();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  const auto anchor_of = [&marks]() -> std::optional<ui::Bounds> {
    const auto found = marks->find("auto-zoom");
    if (found == marks->end()) return std::nullopt;
    return found->second;
  };
  // These are the bounds last recorded for the button, so they are missing until it has been
  // drawn; place then falls back to its fixed spot.
  const std::optional<ui::Bounds> anchor = anchor_of();
  const Place at = place(anchor, window_width, window_height);

  ui::Div presets = groove_row();
  // At most one chip lights up: 1.7505 selects 1.75, while 1.76 selects none. The result is an
  // element of kPresets itself, so the exact comparison in the loop holds.
  const std::optional<double> chosen = selected_preset(ui.level);
  for (const double preset : kPresets) {
    ui::Div chip = chip_in_track("auto-zoom-level-" + shortest(preset), timeline::auto_zoom::level_label(preset),
                                 chosen == preset, marks);
    chip.on_click(
        reach.on<ui::ClickEvent>([preset](AutoZoomView& v, ui::Window&, AutoZoomHost& h) { set_level(v, preset, h); }));
    presets.child(std::move(chip));
  }

  const bool down = can_step_down(ui.level);
  const bool up = can_step_up(ui.level);
  ui::Div minus = marked(controls::stepper_button("auto-zoom-level-down", false, down, 22).relative(),
                         "auto-zoom-level-down", marks);
  ui::Div plus =
      marked(controls::stepper_button("auto-zoom-level-up", true, up, 22).relative(), "auto-zoom-level-up", marks);
  // Pointers let the loop attach handlers to the two buttons themselves, which must happen before
  // they are moved into the row below. A button at its limit gets no handler.
  for (auto [button, is_up, enabled] : {std::tuple{&minus, false, down}, std::tuple{&plus, true, up}}) {
    if (!enabled) continue;
    // Steps from the level at the time of the click, not the one drawn: two clicks before a redraw
    // take 1.75 to 1.85.
    button->on_click(reach.on<ui::ClickEvent>(
        [is_up](AutoZoomView& v, ui::Window&, AutoZoomHost& h) { set_level(v, step_level(v.ui.level, is_up), h); }));
  }
  ui::Div level_row =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .child(ui::div().flex_grow().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text("Level")))
          .child(controls::stepper(std::move(minus), fmt::format("{:.2f}\u00d7", ui.level), std::move(plus), 52));

  ui::Div sensitivities = groove_row();
  // The id ends in the same word the settings store, so only the label is display text.
  for (const auto& [which, label] :
       {std::pair{ZoomSensitivity::low, "Low"}, std::pair{ZoomSensitivity::medium, "Medium"},
        std::pair{ZoomSensitivity::high, "High"}}) {
    ui::Div segment = chip_in_track(fmt::format("auto-zoom-sensitivity-{}", timeline::sensitivity_word(which)), label,
                                    ui.sensitivity == which, marks);
    segment.on_click(reach.on<ui::ClickEvent>([which](AutoZoomView& v, ui::Window&, AutoZoomHost& h) {
      v.ui.sensitivity = which;
      remember_choice(v.ui, h);
      v.refresh_plan(h);
      h.notify();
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
  // Takes without a log are noted only beside a usable plan; with a refusal, the summary already
  // carries the reason.
  if (plan.nolog > 0 && !plan.refusal) {
    preview.child(ui::div()
                      .margin_top(4)
                      .text_size(10.5f)
                      .text_colour(ui::rgb(0x8A8A8A))
                      .child(ui::text(without_log_note(plan.nolog))));
  }
  preview.child(controls::named_mark("auto-zoom-preview", marks));

  ui::Div cancel = marked(controls::secondary_button("auto-zoom-cancel", "Cancel", std::nullopt).relative(),
                          "auto-zoom-cancel", marks);
  cancel.on_click(reach.on<ui::ClickEvent>([](AutoZoomView& v, ui::Window&, AutoZoomHost& h) { close_popover(v, h); }));
  // A refused plan both draws the button disabled and leaves it without a click handler, so its
  // look and its behaviour agree.
  ui::Div apply = controls::primary_button(
      "auto-zoom-apply", apply_label(plan.zooms.size()),
      plan.refusal ? std::optional<controls::ControlState>(controls::ControlState::disabled) : std::nullopt);
  if (!plan.refusal) {
    apply.on_click(reach.on<ui::ClickEvent>([](AutoZoomView& v, ui::Window&, AutoZoomHost& h) { apply_plan(v, h); }));
  }
  apply = marked(std::move(apply).relative(), "auto-zoom-apply", marks);

  ui::Div popover = controls::popover_surface(ui::div().id("auto-zoom-popover").flex().flex_col().padding(14).gap(10));
  popover.w(300)
      .child(controls::named_mark("auto-zoom-popover", marks))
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
      .child(controls::section_title("Level"))
      .child(std::move(presets))
      .child(std::move(level_row))
      .child(controls::section_title("Sensitivity"))
      .child(std::move(sensitivities))
      .child(ui::div()
                 .text_size(10.5f)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text("How readily nearby clicks become one zoom.")))
      .child(std::move(preview))
      .child(ui::div().flex().flex_row().justify_end().gap(8).child(std::move(cancel)).child(std::move(apply)));
  // A press outside closes it, except on the button whose own click toggles it.
  popover.on_mouse_down_outside([reach, anchor](const ui::MouseDownEvent& event, ui::Window&) {
    // The press has to be left alone on the button: closing here would let the click that follows
    // toggle the popover open again. The right and bottom edges are excluded, so a button at x 400
    // with width 24 covers 400 up to but not including 424.
    const ui::Point p = event.position;
    if (anchor && p.x >= anchor->origin.x && p.x < anchor->right() && p.y >= anchor->origin.y && p.y < anchor->bottom())
      return;
    (void)reach.update([](AutoZoomView& v, AutoZoomHost& h) {
      // It may have been closed since this element was drawn, and then there is nothing to drop or
      // redraw.
      if (v.ui.open) close_popover(v, h);
    });
  });

  const bool reduce = motion::reduce_motion();
  // Held by its bottom edge, so extra height, such as the note on missing logs, grows upwards,
  // away from the button.
  ui::Div placed = ui::div().absolute().left(at.left).bottom(at.bottom).child(std::move(popover));
  return ui::AnyElement(
      ui::with_animation("auto-zoom-rise", std::move(placed),
                         reduce ? ui::Animation(0.12) : ui::Animation(0.18).with_easing(motion::ease_out_quad),
                         [bottom = at.bottom, reduce](ui::Div&& d, float t) {
                           ui::Div moved = std::move(d).opacity(t);
                           // The offset shrinks to nothing as t reaches 1: with a bottom of 166 it
                           // goes from 172 through 169 to 166. With reduced motion only the
                           // opacity changes.
                           if (!reduce) moved.bottom(bottom + 6 * (1 - t));
                           return moved;
                         }));
}

}  // namespace corvelin::app::auto_zoom_view

/*
 * Builds one control per settings key, reading the editor's present state each time it is asked
 * and handing back an element whose handlers change that state later. Handlers hold a weak handle
 * to the editor and copies of the values they need, since they run after the build's locals are
 * gone. The timeline and colour switches write to the editor's settings and save them, the camera
 * delay lives in a separate engine settings file, and the export rows work on the export sheet's
 * own state. Changes to the sheet's preset or folder are made first and then passed to its
 * remember call.
 */
#include "app/editor/settings/controls_editing_export.h"
#include "app/editor/export_sheet_host_of.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/settings/control_parts.h"
#include "app/editor/timeline/timeline_toolbar.h"
#include "app/editor/viewer/colour_layer.h"
#include "app/export_model/number_texts.h"
#include "app/settings_view/settings_widgets.h"
#include "core/log/log.h"
#include "media/analysis/engine_settings.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

using control_parts::setting_switch;
using control_parts::small_action;

ui::Div editing_frame() { return control_parts::row_frame(); }

ui::Div fact(std::string text) {
  return editing_frame().child(ui::div()
                                   .font_family("Sometype Mono")
                                   .text_size(11.5f)
                                   .text_colour(ui::rgb(0xD4D4D4))
                                   .child(ui::text(std::move(text))));
}

// Two segments over one flag: false is "Source" and true is "Graded". Each segment sends its own
// fixed value rather than a flip, so clicking the one already selected asks for the same view
// again.
ui::Div colour_view(Editor& e, Cx& cx) {
  ui::Div track = controls::track_of(true);
  for (const bool program : {false, true}) {
    const std::string id = fmt::format("set-ed-view-{}", program ? "program" : "source");
    ui::Div item = controls::track_item(ui::ElementId(id), true, program ? "Graded" : "Source",
                                        e.colour_program == program, std::nullopt)
                       .relative();
    item.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(), [program](Editor& ed, ui::Window&, Cx& c) { set_colour_view(ed, program, c); }));
    // The mark is given the same id as the segment it sits in, so the two must stay in step if the
    // id changes.
    track.child(std::move(item).child(controls::named_mark(id, e.marks)));
  }
  return editing_frame().child(std::move(track));
}

// The delay is read from the engine settings file on each build, with no copy kept in the editor.
// The row therefore shows what the file holds, including after a save that failed.
ui::Div camera_delay(Editor& e, Cx& cx) {
  const double delay = EngineSettings::load(EngineSettings::url()).camera_picture_delay;
  // The ends are judged in rounded milliseconds, matching the words shown: 0.5 s gives 500, so the
  // up button is off and the down button stays on. A value that isn't finite counts as 0, which
  // leaves both on.
  const double ms = std::isfinite(delay) ? std::round(delay * 1000) : 0;
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  ui::Div f = editing_frame().child(settings_view::stepper(
      "set-camera-delay", delay_words(delay), ms > -500, ms < 500, e.marks, [weak](int step, ui::Window&) {
        (void)weak.update([&](Editor&, Cx& c) {
          const std::filesystem::path file = EngineSettings::url();
          // The file is loaded again at the click, so the step starts from the value stored now
          // and the other engine settings are written back as they stand, not as they were when
          // the row was built.
          EngineSettings settings = EngineSettings::load(file);
          settings.camera_picture_delay = settings_view::camera_delay_after(settings.camera_picture_delay, step);
          // A failed save is only logged. The rebuild asked for below then reads the file again.
          if (auto saved = settings.save(file); !saved) {
            log::plain_line(
                fmt::format("corvelin-app: settings: the camera picture delay didn't save: {}", saved.error().message));
          }
          c.notify();
        });
      }));
  if (settings_view::env_set("SV_ENGINE_SETTINGS")) f.child(settings_view::env_chip("SV_ENGINE_SETTINGS"));
  return f;
}

// A button that moves through the presets one click at a time instead of opening a list. Its label
// names the chosen preset, and next_preset decides where the click goes.
ui::Div start_on(Editor& e, Cx& cx) {
  const exporting::ExportSheet& sheet = e.export_sheet.ui.sheet;
  // Stays as the label both when nothing is chosen and when the chosen id is no longer among the
  // presets.
  std::string label = "Your settings";
  if (sheet.chosen) {
    for (const exporting::ExportPreset& preset : sheet.presets) {
      if (preset.id == *sheet.chosen) label = preset.name;
    }
  }
  // Worked out at build time and copied into the handler, so the click goes to the preset that
  // followed the one shown. Without presets there is no target and the button gets no handler,
  // which is what makes the dereference below valid.
  const std::optional<std::string> target = next_preset(sheet.presets, sheet.chosen);
  const std::string id = "set-ex-preset";
  ui::Div button = settings_view::select_button(id, std::move(label), true);
  button.child(controls::named_mark(id, e.marks));
  if (target) {
    button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [target](Editor& ed, ui::Window&, Cx& c) {
      ed.cloud_link.ui.open = false;
      ed.export_sheet.ui.sheet.choose_preset(*target);
      ExportSheetHostOf host(ed, c);
      // Must come after choose_preset, so that the sheet already holds the new choice when it is
      // remembered.
      ed.export_sheet.remember(host);
      c.notify();
    }));
  }
  return editing_frame().child(std::move(button));
}

// An absent folder means that each project uses its own exports folder. The second button, which
// returns to that state, is offered only while a folder is set.
ui::Div export_folder(Editor& e, Cx& cx) {
  const std::optional<std::filesystem::path>& folder = e.export_sheet.ui.sheet.folder;
  ui::Div f = editing_frame();
  if (folder) {
    f.child(settings_view::path_text(*folder));
  } else {
    f.child(settings_view::status_text("Each project's exports folder", false));
  }
  f.child(small_action(e, "set-ex-folder", "Choose\u2026", cx, [](Editor& ed, Cx& c) {
    ExportSheetHostOf host(ed, c);
    ed.export_sheet.choose_folder(host);
  }));
  if (folder) {
    f.child(small_action(e, "set-ex-folder-project", "Project's", cx, [](Editor& ed, Cx& c) {
      // The folder is cleared before remember runs, or the old one would still be in the sheet at
      // that point.
      ed.export_sheet.ui.sheet.folder.reset();
      ExportSheetHostOf host(ed, c);
      ed.export_sheet.remember(host);
    }));
  }
  return f;
}

// Lists the presets whose id doesn't start with "builtin.", each with a delete that takes two
// clicks. The pointers gathered here point into the sheet's own vector, so they hold only for this
// build and must not be captured by a handler.
ui::Div own_presets(Editor& e, Cx& cx) {
  std::vector<const exporting::ExportPreset*> own;
  for (const exporting::ExportPreset& preset : e.export_sheet.ui.sheet.presets) {
    if (!preset.id.starts_with("builtin.")) own.push_back(&preset);
  }
  if (own.empty())
    return editing_frame().child(
        settings_view::status_text("None yet: Save as Preset\u2026 in the Export sheet", false));
  ui::Div list = ui::div().flex().flex_col().items_end().gap(6).min_w(0);
  // One optional key for the whole dialog, so asking to delete a second preset moves the
  // confirmation to that row and the first goes back to its plain button.
  const std::optional<std::string>& confirming = e.settings_ui.dialog.confirming;
  for (std::size_t i = 0; i < own.size(); ++i) {
    const exporting::ExportPreset& preset = *own[i];
    const std::string key = "preset:" + preset.id;
    ui::Div row = ui::div().flex().flex_row().items_center().gap(8).min_w(0);
    row.child(
        ui::div()
            .flex()
            .flex_col()
            .items_end()
            .min_w(0)
            .child(ui::div().text_size(12).child(ui::text(preset.name)))
            .child(ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(preset.options.summary()))));
    if (confirming == key) {
      // The element id uses the row's position, while the handler carries its own copy of the
      // preset's id. The copy matters because the deletion changes the list that the preset lives
      // in.
      row.child(small_action(e, fmt::format("set-preset-delete-{}-yes", i), "Delete", cx,
                             [id = preset.id](Editor& ed, Cx& c) {
                               // The question is cleared before the deletion, so no confirmation
                               // is left pointing at a preset that is gone.
                               ed.settings_ui.dialog.confirming.reset();
                               ExportSheetHostOf host(ed, c);
                               ed.export_sheet.delete_preset(id, host);
                             }));
      // The fixed id relies on at most one row being in the confirming state, which holds as long
      // as preset ids are distinct.
      row.child(small_action(e, "set-preset-keep", "Keep", cx,
                             [](Editor& ed, Cx&) { ed.settings_ui.dialog.confirming.reset(); }));
    } else {
      row.child(small_action(e, fmt::format("set-preset-delete-{}", i), "Delete\u2026", cx,
                             [key](Editor& ed, Cx&) { ed.settings_ui.dialog.confirming = key; }));
    }
    list.child(std::move(row));
  }
  return list;
}

}  // namespace

// Anything not finite reads as 0 ms. A tiny negative value rounds to negative zero, so -0.0004 s
// becomes -0.4, then -0, and is shown without a sign. The rounding matches camera_delay's, so the
// words and the stepper's limits agree.
std::string delay_words(double seconds) {
  const double ms = std::isfinite(seconds) ? std::round(seconds * 1000) : 0;
  return fmt::format("{} ms", static_cast<long long>(ms == 0 ? 0 : ms));
}

std::optional<std::string> next_preset(const std::vector<exporting::ExportPreset>& presets,
                                       const std::optional<std::string>& chosen) {
  if (presets.empty()) return std::nullopt;
  // With no choice the predicate is false for each preset, so "nothing chosen" and "chosen id not
  // listed" both end at end(). The next test then treats them like the last preset and returns the
  // first one's id.
  const auto at = std::find_if(presets.begin(), presets.end(),
                               [&](const exporting::ExportPreset& p) { return chosen && p.id == *chosen; });
  if (at == presets.end() || std::next(at) == presets.end()) return presets.front().id;
  return std::next(at)->id;
}

// Tries the keys in turn and returns the first match's element. A setting that was never stored
// shows as on in the four switches, through value_or(true).
std::optional<ui::AnyElement> editing_export_control(Editor& e, std::string_view key, ui::Window&, Cx& cx) {
  const auto any = [](ui::Div d) { return std::optional<ui::AnyElement>(ui::AnyElement(std::move(d))); };
  Settings& s = e.settings;
  if (key == "ed-transcript-lane") {
    // The toolbar's own handler: it flips the stored value and lays the timeline's band out again.
    return any(setting_switch(e, "set-ed-lane", s.transcriptLane.value_or(true), cx,
                              [](Editor& ed, bool, Cx& c) { toggle_transcript_lane(ed, c); }));
  }
  if (key == "ed-snap") {
    return any(setting_switch(e, "set-ed-snap", s.timelineSnap.value_or(true), cx, [](Editor& ed, bool next, Cx&) {
      ed.settings.timelineSnap = next;
      ed.save_settings();
      // An open project's timeline keeps its own snap flag, so it is set as well as the stored
      // one; otherwise the open timeline would go on with the old value. Ripple below works the
      // same way.
      if (OpenProject* open = ed.state.open_project()) open->timeline.snap = next;
    }));
  }
  if (key == "ed-ripple") {
    return any(setting_switch(e, "set-ed-ripple", s.timelineRipple.value_or(true), cx, [](Editor& ed, bool next, Cx&) {
      ed.settings.timelineRipple = next;
      ed.save_settings();
      if (OpenProject* open = ed.state.open_project()) open->timeline.ripple = next;
    }));
  }
  if (key == "ed-scopes") {
    return any(setting_switch(e, "set-ed-scopes", s.colourScopes.value_or(true), cx, [](Editor& ed, bool next, Cx&) {
      ed.settings.colourScopes = next;
      ed.save_settings();
    }));
  }
  if (key == "ed-colour-view") return any(colour_view(e, cx));
  if (key == "proj-canvas" || key == "proj-fps" || key == "proj-loudness") {
    const OpenProject* open = e.state.open_project();
    // A project can be open without a snapshot yet, and the three facts are read from the
    // snapshot, so both are checked.
    if (!open || !open->snapshot) return any(fact("No project open"));
    const ProjectSettings& project = open->snapshot->settings;
    if (key == "proj-canvas") return any(fact(fmt::format("{} \u00D7 {}", project.width, project.height)));
    if (key == "proj-fps") {
      // The rate is a fraction, for instance 30000 / 1001, about 29.97. A zero denominator gives 0
      // rather than a division by zero.
      const double fps = project.frameRate.denominator != 0 ? static_cast<double>(project.frameRate.numerator) /
                                                                  static_cast<double>(project.frameRate.denominator)
                                                            : 0;
      return any(fact(fmt::format("{} fps", exporting::fps_text(fps))));
    }
    return any(fact(fmt::format("{} LUFS", exporting::lufs(project.loudnessTarget))));
  }
  if (key == "camera-delay") return any(camera_delay(e, cx));
  if (key == "ex-preset") return any(start_on(e, cx));
  if (key == "ex-folder") return any(export_folder(e, cx));
  if (key == "ex-presets") return any(own_presets(e, cx));
  return std::nullopt;
}

}  // namespace corvelin::app::editor

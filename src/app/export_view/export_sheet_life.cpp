// The Export sheet's life: Ctrl+E, File › Export… and the top bar's Export button open and
// close it, Escape ends preset naming first and closes it next, closing forgets a run that has ended, the
// choices go to the settings file after every change, and the file-name and loudness-target inputs follow
// the sheet model without ever being written while they already agree, so the person's caret stays put.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/controls/view_tasks.h"
#include "app/export_model/number_texts.h"
#include "app/export_model/presets.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_sheet.h"
#include "app/library/settings.h"
#include "app/open_project/open_project.h"
#include "core/json/number_text.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

using exporting::FieldSlot;

// Still to finish: waiting its turn or under way.
bool any_unfinished(const exporting::QueueView& view) {
  return std::any_of(view.jobs.begin(), view.jobs.end(),
                     [](const exporting::QueuedJob& job) { return !job.phase.finished(); });
}

// The target as the input shows it: the shortest decimal, an ASCII minus and no trailing zeros.
std::string target_text(double target) { return display_double_text(target); }

std::string text_of(const ui::Entity<ui::TextInput>& input) {
  return input.read([](const ui::TextInput& view) { return view.value(); }).value_or(std::string());
}

}  // namespace

void ExportSheet::toggle(ui::Window* window, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return;
  if (ui.sheet.open) {
    close(window, host);
    return;
  }
  if (!open->host) {
    // Opening always hands the open project its host; without one there is nothing to export from.
    log::diagnostic("the Export sheet needs an open project's engine");
    return;
  }
  ui.sheet.open = true;
  // The kit's presets, of the kit the project follows, read beside the project file.
  const std::filesystem::path folder = open->host->twin_url().parent_path();
  if (open->snapshot) ui.sheet.set_kit_presets(exporting::kit_presets(*open->snapshot, folder));
  const exporting::Instant now = host.app().dispatcher().now();
  ui.reveal.restart(now);
  if (!ui.availability_asked) {
    ui.availability_asked = true;
    ask_availability(host);
  }
  // The facts and the credits are read again on the first poll.
  open->export_facts_started.reset();
  open->export_credits_revision.reset();
  host.notify();
}

void ExportSheet::close(ui::Window* window, ExportSheetHost& host) {
  if (OpenProject* open = host.open_project()) {
    if (!any_unfinished(open->export_state.view()) && ui.run_shown && ui.run_ended) put_away(host);
  }
  ui.sheet.open = false;
  ui.availability_asked = false;
  ui.end_naming();
  if (window) host.focus_main_view(*window);
  host.notify();
}

void ExportSheet::put_away(ExportSheetHost& host) {
  ui.run_shown = false;
  ui.run_ended = true;
  ui.ended_at.reset();
  if (OpenProject* open = host.open_project(); open && open->export_state.queue) {
    if (!any_unfinished(open->export_state.queue->view())) open->export_state.queue->clear_finished();
  }
  host.notify();
}

void ExportSheet::remember(ExportSheetHost& host) {
  const exporting::ExportSheet& sheet = ui.sheet;
  Settings& settings = host.settings();
  settings.exportPreset = sheet.chosen;
  settings.exportOptions = sheet.options.to_json();
  settings.exportFolder = sheet.folder;
  host.save_settings();
}

void ExportSheet::sync_fields(ui::Window*, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return;
  const std::string stem = ui.sheet.default_stem(export_project_name(*open));

  if (!ui.name_input) {
    ui::Entity<ui::TextInput> input = host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(ui.sheet.typed);
      view.set_placeholder(stem);
      return view;
    });
    ui::Subscription typed = controls::subscribe<ui::text_input::Change>(
        host, input, [](ExportSheet& v, const ui::text_input::Change& change, ExportSheetHost& host) {
          v.ui.sheet.typed = change.text;
          host.notify();
        });
    ui.name_input.emplace(FieldSlot{std::move(input), std::move(typed)});
    ui.shown_placeholder = stem;
  } else {
    const ui::Entity<ui::TextInput>& input = ui.name_input->input;
    if (text_of(input) != ui.sheet.typed) {
      (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(ui.sheet.typed); });
    }
    if (ui.shown_placeholder != stem) {
      (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_placeholder(stem); });
      ui.shown_placeholder = stem;
    }
  }

  const exporting::ExportOptions& options = ui.sheet.options;
  if (!options.masters_loudness || !options.loudness_target) return;
  const double target = *options.loudness_target;
  const std::string text = target_text(target);
  if (!ui.target_input) {
    ui::Entity<ui::TextInput> input =
        host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(text); });
    ui::Subscription typed = controls::subscribe<ui::text_input::Change>(
        host, input, [](ExportSheet& v, const ui::text_input::Change& change, ExportSheetHost& host) {
          v.ui.sheet.type_target(change.text);
          v.remember(host);
          host.notify();
        });
    ui.target_input.emplace(FieldSlot{std::move(input), std::move(typed)});
    return;
  }
  // While the typed text is wrong it stays, so the error beside it can be read.
  if (ui.sheet.target_error) return;
  const ui::Entity<ui::TextInput>& input = ui.target_input->input;
  const std::optional<double> shown = exporting::read_number(text_of(input));
  if (!shown || *shown != target) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
  }
}

bool ExportSheet::escape(ui::Window* window, ExportSheetHost& host) {
  if (!ui.sheet.open) return false;
  if (ui.sheet.naming.active()) {
    cancel_name(window, host);
  } else {
    close(window, host);
  }
  return true;
}

}  // namespace corvelin::app::export_view

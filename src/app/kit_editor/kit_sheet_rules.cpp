/*
 * Turns the kit editor's state into labels and messages, and typed text into model changes. Text
 * from a field goes through commit_field, which drops input that changes nothing and passes the
 * rest to the KitEditor's setters, where it waits as a pending edit. save_button reads that edit,
 * and save_step saves it to the library and empties the inputs. save_step and close_sheet alter
 * the BrandsUi they are given, commit_field the KitEditor.
 */
#include "app/kit_editor/kit_sheet_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_rows.h"
#include "core/colour/rgba.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {
namespace {

// A colour as people type it, for comparing: trimmed, leading "#" dropped, upper-cased.
std::string colour_key(std::string_view text) {
  std::string_view rest = trim_whitespace_and_newlines(text);
  while (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
  // Every leading "#" is gone by now, so " ##ab12cd " and "#AB12CD" both give "AB12CD".
  return to_upper(rest);
}

void log_line(std::string_view text) { std::fputs(fmt::format("corvelin-app: {}\n", text).c_str(), stderr); }

}  // namespace

const SectionEntry& section_entry(KitSection section) {
  for (const SectionEntry& entry : kKitSections)
    if (entry.section == section) return entry;
  // A section without a row in the table gets the first entry, Colours, so the returned reference
  // is valid for any value.
  return kKitSections.front();
}

SaveButton save_button(const KitEditor& editor) {
  // Asked first because a new kit can be saved even with an empty edit, and because the last line
  // reads the saved manifest: version 3 with a pending change gives "Save v4".
  if (!editor.saved) return {"Save v1", true};
  if (editor.edit.is_empty()) return {"Saved", false};
  return {fmt::format("Save v{}", editor.saved->manifest.version + 1), true};
}

std::string_view summary_heading(const KitEditor& editor) { return editor.saved ? "Save changes" : "Save makes"; }

std::vector<std::string> summary_lines(const std::vector<std::string>& changes) {
  if (changes.empty()) return {"Nothing yet."};
  std::vector<std::string> lines;
  // Sixteen changes give 14 bullets and "and 2 more", so the result has at most one line above the
  // limit.
  const std::size_t shown = std::min(changes.size(), kSummaryLines);
  for (std::size_t i = 0; i < shown; ++i) lines.push_back(fmt::format("· {}", changes[i]));
  if (changes.size() > shown) lines.push_back(fmt::format("and {} more", changes.size() - shown));
  return lines;
}

std::string project_note(const KitNotice& notice) {
  return fmt::format("{} stays on v{} until you update it: after saving, the project chip offers Update.",
                     notice.project, notice.version);
}

std::string save_message(std::string_view name, std::int64_t version, bool was_new, std::int64_t staying) {
  std::string tail;
  if (!was_new && staying > 0) {
    // One project stays; two projects stay.
    tail = fmt::format(" {} project{} stay{} on the version before until updated.", staying, staying == 1 ? "" : "s",
                       staying == 1 ? "s" : "");
  }
  return fmt::format("Saved {} v{}.{}", name, version, tail);
}

void save_step(BrandsUi& ui, const KitLibrary& library) {
  if (!ui.sheet) return;
  // Read before the save, which fills in `saved`; afterwards a new kit would look like an old one
  // and the message could gain its tail about projects staying behind.
  const bool was_new = !ui.sheet->saved;
  auto saved = ui.sheet->save(library);
  if (!saved) {
    log_line(fmt::format("kit editor: save refused: {}", saved.error()));
  } else {
    ui.open_row = saved->kit;
    brands_say(ui, save_message(saved->name, saved->version, was_new, saved->projects));
    ui.inputs.clear();
  }
  ui.library_changed();
}

void commit_field(KitEditor& editor, std::string_view field, std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (field == "name") {
    // The name in force is the pending one, else the saved one, else none.
    const std::optional<std::string> current = editor.edit.name ? editor.edit.name
                                               : editor.saved   ? std::optional(editor.saved->manifest.name)
                                                                : std::nullopt;
    // The comparison is trimmed but the setter gets the raw text. Clearing an existing name counts
    // as a difference and reaches the setter, which answers with an error; a blank field on a kit
    // without a name does nothing.
    if (current ? trimmed != *current : !trimmed.empty()) editor.set_name(text);
    return;
  }
  if (field.starts_with("token:")) {
    const std::string_view key = field.substr(std::string_view("token:").size());
    if (colour_key(text) != colour_key(token_text(editor.current().tokens, key))) editor.set_token(key, text);
    return;
  }
  if (field == "backdrop-colour") {
    // One "#" is added when missing, so "101014" and " #101014" both parse; the backdrop stores
    // the parsed colour's own hex text, not what was typed.
    const std::string typed = trimmed.starts_with('#') ? std::string(trimmed) : fmt::format("#{}", trimmed);
    if (const std::optional<RGBA> colour = RGBA::from_hex(typed)) {
      editor.set_backdrop(KitBackdrop{KitBackdrop::Solid{colour->hex()}});
    } else {
      editor.error = fmt::format("{} isn't a colour like #101014.", text);
    }
  }
}

bool direction_sets(std::string_view current, std::string_view text) {
  // Spaces inside the text still count, and `current` is compared as it stands, untrimmed.
  return trim_whitespace_and_newlines(text) != current;
}

double voice_amount_value(const VoiceStep& step) {
  if (const double* amount = step.strength.as_amount()) return *amount;
  return step.type == VoiceStepKind::deEss || step.type == VoiceStepKind::leveler ? 0.5 : 1.0;
}

std::string_view voice_amount_label(VoiceStepKind kind) { return kind == VoiceStepKind::eq ? "Strength" : "Amount"; }

std::string percent_text(double value) { return fmt::format("{:.0f}%", value * 100); }

double stored_amount(double value) {
  // Infinities and NaN are settled before the rounding: positive infinity gives 1, negative
  // infinity and NaN give 0, as NaN > 0 is false. Clamping alone would let NaN through.
  if (!std::isfinite(value)) return value > 0 ? 1.0 : 0.0;
  return std::clamp(std::round(value * 100) / 100, 0.0, 1.0);
}

TargetRange voice_target_range(VoiceStepKind kind) {
  for (const VoiceNumberSetting& setting : voice_step_kind_number_settings(kind))
    if (setting.name == "target") return {setting.from, setting.to};
  return {};
}

std::string target_text(double value, std::string_view unit) { return fmt::format("{:.1f} {}", value, unit); }

void close_sheet(BrandsUi& ui) {
  ui.sound.reset();
  ui.sheet.reset();
  ui.inputs.clear();
  ui.areas.clear();
  ui.font_pick.reset();
  ui.bar_drag.reset();
  ui.posters_key.reset();
  log_line("kit editor: closed");
}

}  // namespace corvelin::app::kit_editor

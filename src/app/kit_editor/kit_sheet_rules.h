#pragma once
// The kit editor sheet's rules apart from any window: its twelve sections, the Save button's label, the
// summary of what Save makes, the note on the project that follows the kit, the Save message, what a
// typed field commits, when a direction text sets its section, the voice-chain bars' values and texts,
// and the model's side of Save and of closing the sheet. Pure functions of what they are given, except
// the two steps, which change the Brands state and write their log lines.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit_editor/brands_ui.h"
#include "app/kit_editor/kit_editor.h"
#include "core/params/voice_chain.h"

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::kit_editor {

// One rail entry: its section, the key its element id ends with, its title and its subtitle.
struct SectionEntry {
  KitSection section;
  std::string_view key;
  std::string_view title;
  std::string_view subtitle;
};

inline constexpr std::array<SectionEntry, 12> kKitSections = {{
    {KitSection::colours, "Colours", "Colours", "accent · background · text"},
    {KitSection::fonts, "Fonts", "Fonts", "heading · body · captions"},
    {KitSection::logos, "Logos", "Logos", "marks · the main one"},
    {KitSection::backdrop, "Backdrop", "Backdrop", "behind the recording"},
    {KitSection::framing, "Framing", "Camera framing", "bubble · screen · layout"},
    {KitSection::captions, "Captions", "Captions", "preset · size · place"},
    {KitSection::motion, "Motion", "Motion", "speed · ease"},
    {KitSection::graphics, "Graphics", "Graphics", "surface · corners · lower third"},
    {KitSection::delivery, "Delivery", "Delivery", "export presets"},
    {KitSection::voice, "Voice", "Voice", "the voice chain"},
    {KitSection::sound, "Sound", "Sound", "stings · bed · effects"},
    {KitSection::direction, "Direction", "Direction", "for the agent: pace · taste"},
}};

const SectionEntry& section_entry(KitSection section);

// "Save v1" for a new kit; "Saved", disabled, when nothing is pending; else "Save v{next}".
struct SaveButton {
  std::string label;
  bool enabled = false;

  friend bool operator==(const SaveButton&, const SaveButton&) = default;
};
SaveButton save_button(const KitEditor& editor);

// "Save makes" for a new kit, else "Save changes".
std::string_view summary_heading(const KitEditor& editor);
// The summary under the preview: "Nothing yet." for no changes, else at most 14 lines as "· {}", then
// "and {} more" for the rest.
inline constexpr std::size_t kSummaryLines = 14;
std::vector<std::string> summary_lines(const std::vector<std::string>& changes);

// The note under the section while the open project follows the kit.
std::string project_note(const KitNotice& notice);

// "Saved {name} v{version}." and, for a saved kit that other projects stay behind on, how many stay.
std::string save_message(std::string_view name, std::int64_t version, bool was_new, std::int64_t staying);

// Save after the library opened: the kit editor's save; a refusal is logged and keeps every change, a
// success opens the kit's row, makes the message, and empties the inputs so they show the saved values.
// Either way the rows are read again. Nothing without a kit editor.
void save_step(BrandsUi& ui, const KitLibrary& library);

// What typing `text` into the single-line field `field` commits to the kit: "name" when it differs from
// the current name, "token:{key}" when it differs from the token as the kit has it (trimmed, "#" and case
// aside), "backdrop-colour" as a solid backdrop, or the problem it isn't a colour; any other field
// nothing.
void commit_field(KitEditor& editor, std::string_view field, std::string_view text);

// Whether a direction field's text sets its section: only when, trimmed, it differs from the current text.
bool direction_sets(std::string_view current, std::string_view text);

// The "Amount" bar of a voice step: its value (the strength when it is an amount, else 0.5 for De-ess and
// Leveler, 1 for the rest), "Strength" or "Amount", the value as a whole percentage, and the value the
// setter stores (two decimals, clamped to 0 and 1).
double voice_amount_value(const VoiceStep& step);
std::string_view voice_amount_label(VoiceStepKind kind);
std::string percent_text(double value);
double stored_amount(double value);

// The target bar's ends: the kind's "target" setting, else -40 to 0; its text with one decimal and the unit.
struct TargetRange {
  double low = -40;
  double high = 0;

  friend bool operator==(const TargetRange&, const TargetRange&) = default;
};
TargetRange voice_target_range(VoiceStepKind kind);
std::string target_text(double value, std::string_view unit);

// The model's side of closing the sheet, in order: the sound preview goes, then the kit editor with every
// unsaved edit, then the inputs, the direction texts, the font picker, the bar drag and the posters' key;
// one log line.
void close_sheet(BrandsUi& ui);

}  // namespace corvelin::app::kit_editor

#include "app/kit_editor/kit_readouts.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "core/kit/kit.h"

namespace corvelin::app::kit_editor {

namespace {

struct FontRole {
  std::string_view role;
  std::string_view token;
};

constexpr std::array<FontRole, 3> kFontRoles = {{
    {"heading", "type.heading"},
    {"body", "type.body"},
    {"captions", "type.captions"},
}};

std::vector<std::string> names_of(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const auto& file : files) names.push_back(file_name(file));
  return names;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the pending edit sets a file for the role.
bool sets_file(const KitEdit& edit, const std::string& role) {
  const auto change = edit.sounds.find(role);
  return change != edit.sounds.end() && change->second && change->second->file;
}

}  // namespace

std::optional<std::string_view> font_role_token(std::string_view role) {
  for (const FontRole& entry : kFontRoles)
    if (entry.role == role) return entry.token;
  return std::nullopt;
}

std::vector<std::string> KitEditor::saved_logo_names() const {
  return saved ? names_of(saved->logos()) : std::vector<std::string>{};
}

std::vector<std::string> KitEditor::saved_reference_names() const {
  return saved ? names_of(saved->references()) : std::vector<std::string>{};
}

std::vector<LogoItem> KitEditor::logos() const {
  const std::vector<std::string> saved_logos = saved_logo_names();
  const KitDraft draft = current();
  constexpr std::string_view kFolder = "logos/";
  std::vector<LogoItem> items;
  for (const auto& [source, at] : draft.files) {
    if (!at.starts_with(kFolder)) continue;
    LogoItem item;
    item.name = at.substr(kFolder.size());
    item.path = source;
    item.main = draft.logo && item.name == *draft.logo;
    item.added = !contains(saved_logos, item.name);
    items.push_back(std::move(item));
  }
  std::stable_partition(items.begin(), items.end(), [](const LogoItem& item) { return item.main; });
  return items;
}

std::vector<LogoItem> KitEditor::references() const {
  const std::vector<std::string> saved_references = saved_reference_names();
  constexpr std::string_view kFolder = "references/";
  std::vector<LogoItem> items;
  for (const auto& [source, at] : current().files) {
    if (!at.starts_with(kFolder)) continue;
    LogoItem item;
    item.name = at.substr(kFolder.size());
    item.path = source;
    item.added = !contains(saved_references, item.name);
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::optional<VoiceChain>> KitEditor::voice() const { return current().settings.voiceChain; }

std::vector<SoundRow> KitEditor::sounds() const {
  const KitDraft draft = current();
  const std::map<std::string, KitSound> drafted = draft.settings.sounds.value_or(std::map<std::string, KitSound>{});
  const std::map<std::string, KitSound> kept = saved ? saved->sounds() : std::map<std::string, KitSound>{};
  const std::array<std::string_view, 6> known = known_sound_roles();

  auto row_for = [&](const std::string& role) {
    SoundRow row;
    row.role = role;
    row.label = sound_role_words(role);
    row.own = std::find(known.begin(), known.end(), role) == known.end();
    const auto sound = drafted.find(role);
    if (sound == drafted.end()) {
      row.level = default_sound_level(role);
      row.changed = sets_file(edit, role);
      return row;
    }
    row.file = sound->second.file_name();
    const auto entry = std::find_if(draft.files.begin(), draft.files.end(),
                                    [&](const auto& file) { return file.second == sound->second.file; });
    if (entry != draft.files.end()) row.path = entry->first;
    row.level = sound->second.level;
    const auto before = kept.find(role);
    row.changed = before == kept.end() || before->second.file != sound->second.file || sets_file(edit, role);
    return row;
  };

  std::vector<SoundRow> rows;
  for (const std::string_view role : known) rows.push_back(row_for(std::string(role)));
  for (const auto& [role, sound] : sounds_in_order(drafted)) {
    if (std::find(known.begin(), known.end(), role) != known.end()) continue;
    rows.push_back(row_for(role));
  }
  return rows;
}

std::vector<Json> KitEditor::presets() const { return current().settings.exportPresets.value_or(std::vector<Json>{}); }

std::optional<KitCaptionStyle> KitEditor::captions() const { return current().settings.captions; }

}  // namespace corvelin::app::kit_editor

// The kit editor's edits of the kit's sounds: a file or a level for a role, a sound taken out, and the
// person's own sound under a role made from its file name.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/held_number.h"
#include "app/kit_editor/kit_editor.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {

namespace {

// The role's pending change, when the edit holds one that is not a removal.
const SoundChange* pending_change(const KitEdit& edit, std::string_view role) {
  const auto it = edit.sounds.find(std::string(role));
  return it != edit.sounds.end() && it->second ? &*it->second : nullptr;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The file's stem in lower case, every run of other characters than ASCII letters and digits one "-", with
// "sound-" in front unless it begins with a letter, cut to 20 bytes without a trailing "-".
std::string role_from_stem(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> stem = stem_of(path);
  const std::string lower = to_lower(stem ? utf8::lossy(stem->native()) : std::string());
  std::string role;
  bool gap = false;
  for (const char c : lower) {
    if (!is_ascii_alnum(c)) {
      gap = true;
      continue;
    }
    if (gap && !role.empty()) role += '-';
    gap = false;
    role += c;
  }
  if (role.empty() || role.front() < 'a' || role.front() > 'z') role = "sound-" + role;
  role.resize(std::min<std::size_t>(role.size(), 20));
  while (!role.empty() && role.back() == '-') role.pop_back();
  return role;
}

}  // namespace

void KitEditor::set_sound_file(std::string_view role, const std::filesystem::path& path) {
  if (!kits::is_sound_file(path)) {
    error = fmt::format("{} isn't a sound file the engine plays (.wav, .m4a, .mp3, .aif, .aiff, .caf).",
                        project_folder::path_text(path));
    return;
  }
  const SoundChange* pending = pending_change(edit, role);
  KitEdit changed = edit;
  changed.sounds[std::string(role)] = SoundChange{pending ? pending->level : std::nullopt, path};
  try_sound_edit(std::move(changed));
}

void KitEditor::set_sound_level(std::string_view role, double level) {
  const std::optional<double> held = held_number(level, 10, -60, 12);
  if (!held) return;
  const SoundChange* pending = pending_change(edit, role);
  KitEdit changed = edit;
  changed.sounds[std::string(role)] = SoundChange{*held, pending ? pending->file : std::nullopt};
  try_sound_edit(std::move(changed));
}

void KitEditor::remove_sound(std::string_view role) {
  KitEdit changed = edit;
  if (saved && saved->sounds().contains(std::string(role))) {
    changed.sounds[std::string(role)] = std::nullopt;  // the kit loses its sound
  } else {
    changed.sounds.erase(std::string(role));  // a sound added in this edit is taken back
  }
  try_sound_edit(std::move(changed));
}

void KitEditor::add_own_sound(const std::filesystem::path& path) {
  const std::string wanted = role_from_stem(path);
  // Every slot the card lists is taken, but an own slot left without a file is free again.
  std::set<std::string> taken;
  for (SoundRow& row : sounds())
    if (!row.own || row.file) taken.insert(std::move(row.role));
  std::string role = wanted;
  for (int n = 2; taken.contains(role); ++n) role = fmt::format("{}-{}", wanted, n);
  set_sound_file(role, path);
}

}  // namespace corvelin::app::kit_editor

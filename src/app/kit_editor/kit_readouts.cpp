/*
 * Turns the kit editor's current draft into the values and rows shown on the sheet. The read-outs
 * of the draft call `current()` afresh and cache nothing, so they follow every edit, and while an
 * edit fails they show the draft it falls back to. A missing part of the look falls back by
 * itself, without affecting the other parts. The logo, reference and sound lists also look at the
 * saved version, to mark what was added or changed. The free functions depend on their arguments
 * alone.
 */
#include "app/kit_editor/kit_readouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/timeline/quoted.h"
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

struct DirectionHint {
  std::string_view heading;
  std::string_view hint;
};

constexpr std::array<DirectionHint, 8> kDirectionHints = {{
    {"Pace", "how fast it moves: words per minute, how long a thought stays on screen"},
    {"Cuts", "how tight: pauses kept or cut, jump cuts, retakes"},
    {"Fillers", "ums, ahs, likes: cut all, keep a few, leave them"},
    {"Graphics", "how often titles, cards and callouts appear"},
    {"B-roll", "what B-roll looks like, and how much of the runtime"},
    {"Music", "the music's mood and how loud under the voice"},
    {"Do", "what always goes in"},
    {"Don't", "what never does"},
}};

// The draft's look, when it has one.
std::optional<KitLook> look_of(const KitDraft& draft) { return draft.settings.look; }

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the pending edit sets a file for the role.
bool sets_file(const KitEdit& edit, const std::string& role) {
  // An entry for the role may hold no value, or a value without a file; neither counts as setting
  // one.
  const auto change = edit.sounds.find(role);
  return change != edit.sounds.end() && change->second && change->second->file;
}

}  // namespace

// The returned view points at a string literal in the table, so it stays valid after the call.
std::optional<std::string_view> font_role_token(std::string_view role) {
  for (const FontRole& entry : kFontRoles)
    if (entry.role == role) return entry.token;
  return std::nullopt;
}

std::string bare_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed. Without the cast the bytes of a UTF-8 character, 0x80 and up,
    // could compare as below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      const std::string escaped = timeline::quoted(std::string_view(&c, 1));
      // `quoted` puts a quote mark at each end, and the copy leaves both out: for a line break it
      // returns four characters, of which the middle two, backslash and n, are kept.
      out.append(escaped, 1, escaped.size() - 2);
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view direction_hint(std::string_view heading) {
  for (const DirectionHint& entry : kDirectionHints)
    if (entry.heading == heading) return entry.hint;
  return {};
}

double motion_progress(std::string_view ease, double speed, double elapsed) {
  // NaN is replaced first because `std::clamp` would let it through.
  if (std::isnan(speed)) speed = 1.0;
  if (std::isnan(elapsed)) elapsed = 0.0;
  speed = std::clamp(speed, 0.25, 4.0);
  // Holding the speed above zero keeps both divisions defined. At speed 2 the move lasts 0.3 s, so
  // 0.15 s in gives p = 0.5. Times before the start or after the end are held to 0 and 1.
  const double p = std::clamp(elapsed / (0.6 / speed), 0.0, 1.0);
  if (ease == "linear") return p;
  if (ease == "easeIn") return p * p * p;
  if (ease == "easeOut") return 1 - (1 - p) * (1 - p) * (1 - p);
  // Cubic in the first half and its mirror image in the second: p = 0.1 gives 0.004, and p = 0.9
  // gives rest = 0.2 and 1 - 0.008 / 2 = 0.996. Both formulas give 0.5 at the middle.
  if (p < 0.5) return 4 * p * p * p;
  const double rest = 2 - 2 * p;
  return 1 - rest * rest * rest / 2;
}

std::string KitEditor::font(std::string_view role) const {
  // An unknown role reads the heading's token instead of giving nothing.
  const std::string token(font_role_token(role).value_or("type.heading"));
  // Kept in a local because the iterator and the family pointer below point into it until the text
  // is copied out.
  const KitDraft draft = current();
  const auto value = draft.tokens.find(token);
  if (value == draft.tokens.end()) return {};
  const std::string* family = value->second.as_string();
  return family ? *family : std::string();
}

std::optional<CanvasAspect> KitEditor::aspect() const {
  // `look_of` hands back a copy, so the look doesn't depend on the draft living on.
  const std::optional<KitLook> look = look_of(current());
  return look ? look->aspect : std::nullopt;
}

LayoutBubble KitEditor::bubble() const {
  const std::optional<KitLook> look = look_of(current());
  return look && look->camera ? *look->camera : LayoutBubble::defaults();
}

std::optional<std::string> KitEditor::layout() const {
  const std::optional<KitLook> look = look_of(current());
  // A look can have a default layout that names no preset; both absences read as none.
  if (!look || !look->defaultLayout) return std::nullopt;
  return look->defaultLayout->preset;
}

ScreenPlacement KitEditor::screen() const {
  const std::optional<KitLook> look = look_of(current());
  return look && look->screen ? *look->screen : ScreenPlacement{};
}

// The kind is a view of a string literal and the detail an owned string, so the pair outlives the
// draft it was read from.
std::pair<std::string_view, std::string> KitEditor::backdrop() const {
  const std::optional<KitLook> look = look_of(current());
  if (!look || !look->canvas) return {"none", ""};
  using B = CanvasBackdrop;
  return std::visit(
      [](const auto& kind) -> std::pair<std::string_view, std::string> {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, B::Solid>) {
          return {"solid", kind.color.hex()};
        } else if constexpr (std::is_same_v<T, B::Gradient>) {
          return {"gradient", kind.preset};
        } else if constexpr (std::is_same_v<T, B::GradientCustom>) {
          // Shares the kind "gradient" with the presets; the detail tells them apart, a preset's
          // name against two colours such as "#000000→#FFFFFF".
          return {"gradient", fmt::format("{}→{}", kind.start.hex(), kind.end.hex())};
        } else if constexpr (std::is_same_v<T, B::Image>) {
          return {"picture", kind.path};
        } else {
          // Takes every kind not named above, so a backdrop type added later reads as "none" until
          // it gets its own branch.
          return {"none", ""};
        }
      },
      look->canvas->backdrop.value);
}

KitDirection KitEditor::direction() const { return current().direction.value_or(KitDirection{}); }

// Empty for a kit that was never saved, which is what makes all of its logos count as added.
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
  // Each entry is the source path and the place in the kit. "logos/mark.png" is listed as
  // "mark.png"; fonts, sounds and references are skipped by their folder.
  for (const auto& [source, at] : draft.files) {
    if (!at.starts_with(kFolder)) continue;
    LogoItem item;
    item.name = at.substr(kFolder.size());
    item.path = source;
    item.main = draft.logo && item.name == *draft.logo;
    item.added = !contains(saved_logos, item.name);
    items.push_back(std::move(item));
  }
  // Stable, so that only the main logo moves to the front and the others keep the draft's order.
  std::stable_partition(items.begin(), items.end(), [](const LogoItem& item) { return item.main; });
  return items;
}

// Works like `logos`, but leaves `main` false and keeps the draft's order, as no still is set
// apart from the others.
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
  // Copied out with an empty map as the fallback, so a kit without sounds takes the same path as
  // one with them.
  const std::map<std::string, KitSound> drafted = draft.settings.sounds.value_or(std::map<std::string, KitSound>{});
  const std::map<std::string, KitSound> kept = saved ? saved->sounds() : std::map<std::string, KitSound>{};
  const std::array<std::string_view, 6> known = known_sound_roles();

  // Builds the row of one role from the draft, the saved version and the pending edit. It serves
  // both the built-in slots and the kit's own sounds.
  auto row_for = [&](const std::string& role) {
    SoundRow row;
    row.role = role;
    row.label = sound_role_words(role);
    row.own = std::find(known.begin(), known.end(), role) == known.end();
    const auto sound = drafted.find(role);
    if (sound == drafted.end()) {
      row.level = default_sound_level(role);
      // The draft has no sound here, but the edit may still set one, as when the draft fell back
      // because another part of the edit was refused.
      row.changed = sets_file(edit, role);
      return row;
    }
    row.file = sound->second.file_name();
    // The sound knows only its place in the kit; the draft's file list gives the source path for
    // it. Without a match `path` stays empty.
    const auto entry = std::find_if(draft.files.begin(), draft.files.end(),
                                    [&](const auto& file) { return file.second == sound->second.file; });
    if (entry != draft.files.end()) row.path = entry->first;
    row.level = sound->second.level;
    const auto before = kept.find(role);
    // Comparing places isn't enough, as a newly picked file can land at the same place as the
    // saved one. The check of the edit catches that.
    row.changed = before == kept.end() || before->second.file != sound->second.file || sets_file(edit, role);
    return row;
  };

  std::vector<SoundRow> rows;
  for (const std::string_view role : known) rows.push_back(row_for(std::string(role)));
  // The built-in roles already have their rows, so only the kit's own sounds are added, after
  // them.
  for (const auto& [role, sound] : sounds_in_order(drafted)) {
    if (std::find(known.begin(), known.end(), role) != known.end()) continue;
    rows.push_back(row_for(role));
  }
  return rows;
}

std::vector<Json> KitEditor::presets() const { return current().settings.exportPresets.value_or(std::vector<Json>{}); }

std::optional<KitCaptionStyle> KitEditor::captions() const { return current().settings.captions; }

}  // namespace corvelin::app::kit_editor

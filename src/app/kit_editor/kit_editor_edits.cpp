// The kit editor's edits of the name, fonts, logos, colour proposal, reference stills, delivery presets,
// direction, graphics tokens and captions.
#include <fmt/format.h>

#include <algorithm>

#include "api/kits/kit_edit_draft.h"
#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/held_number.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "core/files/project_folder.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_direction.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {

namespace {

// Exact, case-sensitive match on the whole name.
bool listed(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// A preset's "id" member; none for a preset without one (or that is no object).
const Json* id_of(const Json& preset) {
  const Object* object = preset.as_object();
  return object ? object->find("id") : nullptr;
}

// With an id missing on either side, the two pointers are compared, which is true only when both
// are null. So {"name":"Raw"} and a bare string count as the same preset, while {"id":"a"} and
// {"name":"Raw"} do not.
bool same_id(const Json& a, const Json& b) {
  const Json* x = id_of(a);
  const Json* y = id_of(b);
  return x == nullptr || y == nullptr ? x == y : *x == *y;
}

}  // namespace

// A blank name is refused and leaves any earlier pending name in place.
void KitEditor::set_name(std::string_view name) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  if (trimmed.empty()) {
    error = "A kit needs a name.";
    return;
  }
  // Typing the saved name back is no change, so the pending name is dropped instead of stored.
  // Case counts: "acme" over a saved "Acme" stays pending.
  if (saved && saved->manifest.name == trimmed) {
    edit.name.reset();
  } else {
    edit.name = std::string(trimmed);
  }
  error.reset();
}

// Stored without a comparison, so choosing the saved backdrop again still leaves a pending value.
void KitEditor::set_backdrop(const KitBackdrop& backdrop) {
  edit.backdrop = backdrop;
  error.reset();
}

// An unknown role returns before `error` is touched, so an earlier message stays up.
void KitEditor::set_font(std::string_view role, std::string_view family) {
  const std::optional<std::string_view> token = font_role_token(role);
  if (!token) return;
  const std::string_view trimmed = trim_whitespace_and_newlines(family);
  // An empty family: the kit stops setting that font.
  edit.tokens[std::string(*token)] =
      trimmed.empty() ? std::nullopt : std::optional<ParamValue>(ParamValue::string(std::string(trimmed)));
  // The entry is written first and taken back here if it changes nothing, such as an empty family
  // for a token the kit doesn't set.
  drop_token_if_unchanged(*token);
  error.reset();
}

// Both checks come before any change, so a refused file leaves the edit and the role's font as
// they were. The role gets the family name read from the file, not the file's name.
void KitEditor::add_font_file(std::string_view role, const std::filesystem::path& path) {
  if (!kits::is_font_file(path)) {
    error = fmt::format("{} isn't a font file (.ttf, .otf, .ttc, .woff, .woff2).", project_folder::path_text(path));
    return;
  }
  auto family = kits::font_family_of(path);
  if (!family) {
    error = std::move(family.error().message);
    return;
  }
  // One file may serve several roles but is listed once. `same_place` also matches another
  // spelling of the path, such as "files/./Brand.ttf" for "files/Brand.ttf".
  if (std::none_of(edit.font_files.begin(), edit.font_files.end(),
                   [&](const std::filesystem::path& added) { return kits::same_place(added, path); }))
    edit.font_files.push_back(path);
  set_font(role, *family);
}

// The logo goes into a copy of the edit, so when `try_edit` refuses it the pending edit stands
// unchanged.
void KitEditor::add_logo(const std::filesystem::path& path) {
  KitEdit changed = edit;
  changed.logos.push_back(path);
  try_edit(std::move(changed));
}

// A logo added in this edit is taken back from `edit.logos`; another name goes into `remove_logos`
// once, however often it is removed.
void KitEditor::remove_logo(std::string_view name) {
  const std::vector<std::string> saved_logos = saved_logo_names();
  // The logos this edit adds, in the order the edit lists them.
  std::vector<std::string> pending;
  constexpr std::string_view kFolder = "logos/";
  for (const auto& [source, at] : current().files) {
    if (!at.starts_with(kFolder)) continue;
    std::string logo = at.substr(kFolder.size());
    if (!listed(saved_logos, logo)) pending.push_back(std::move(logo));
  }
  // The place in `pending` serves as the index into `edit.logos`, which holds source paths and not
  // kit names. With mark.png and word.png saved and new.png added, `pending` is {new.png}, so n is
  // 0 and `edit.logos[0]` goes. This relies on the draft listing added logos in the edit's order.
  const auto added = std::find(pending.begin(), pending.end(), name);
  const auto n = static_cast<std::size_t>(added - pending.begin());
  if (added != pending.end() && n < edit.logos.size()) {
    edit.logos.erase(edit.logos.begin() + static_cast<std::ptrdiff_t>(n));
  } else if (!listed(edit.remove_logos, name)) {
    edit.remove_logos.emplace_back(name);
  }
  // A main logo choice or colour proposal that names the removed logo goes with it, so neither
  // points at a logo that is gone.
  if (edit.main_logo == name) edit.main_logo.reset();
  if (proposal && proposal->logo == name) proposal.reset();
  error.reset();
}

// Choosing the saved main logo clears the choice only while the edit adds no logos; otherwise the
// name is kept explicitly.
void KitEditor::make_main(std::string_view name) {
  if (saved && saved->manifest.logo == name && edit.logos.empty()) {
    edit.main_logo.reset();
  } else {
    edit.main_logo = std::string(name);
  }
  error.reset();
}

// Each colour is tried on its own, so one refusal doesn't stop the others from being set.
void KitEditor::use_proposal() {
  if (!proposal) return;
  const ColourProposal taken = std::move(*proposal);
  // Moving the value out leaves the optional engaged; the reset is what empties it, so a second
  // call does nothing.
  proposal.reset();
  std::optional<std::string> refusal;
  for (const auto& [token, colour] : taken.colours.tokens()) {
    if (!set_token(token, colour)) refusal = error;
  }
  // A later token that took clears `error`; the last refusal is what the sheet shows.
  if (refusal) error = std::move(refusal);
}

void KitEditor::add_reference(const std::filesystem::path& path) {
  KitEdit changed = edit;
  changed.references.push_back(path);
  try_edit(std::move(changed));
}

// Saved stills are matched by kit name, added ones by the file name of their path. A name found in
// neither changes nothing, but the edit still goes through `try_edit`.
void KitEditor::remove_reference(std::string_view name) {
  KitEdit changed = edit;
  if (listed(saved_reference_names(), name)) {
    if (!listed(changed.remove_references, name)) changed.remove_references.emplace_back(name);
  } else {
    const auto added = std::find_if(changed.references.begin(), changed.references.end(),
                                    [&](const std::filesystem::path& path) { return file_name(path) == name; });
    if (added != changed.references.end()) changed.references.erase(added);
  }
  try_edit(std::move(changed));
}

// The edit holds the whole list, not a difference, so it is set even when the preset was already
// there.
void KitEditor::add_preset(const Json& preset) {
  std::vector<Json> list = presets();
  if (std::none_of(list.begin(), list.end(), [&](const Json& kept) { return same_id(kept, preset); }))
    list.push_back(preset);
  edit.export_presets = std::move(list);
  error.reset();
}

// An index past the end removes nothing, yet the list still becomes part of the edit.
void KitEditor::remove_preset(std::size_t index) {
  std::vector<Json> list = presets();
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  edit.export_presets = std::move(list);
  error.reset();
}

void KitEditor::set_direction(std::string_view heading, std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  // Stays empty for a new kit or one without a direction, which makes blank text no change there.
  // Blank text over a saved heading is a change and is stored as an empty string.
  std::string before;
  if (saved) {
    if (const std::optional<KitDirection> direction = saved->direction()) before = direction->get(heading);
  }
  KitEdit changed = edit;
  if (trimmed == before) {
    changed.headings.erase(std::string(heading));
  } else {
    changed.headings[std::string(heading)] = std::string(trimmed);
  }
  try_edit(std::move(changed));
}

void KitEditor::set_graphics(std::string_view name, const std::optional<ParamValue>& value) {
  const std::string key(name);
  std::optional<ParamValue> before;
  if (saved) {
    if (const auto it = saved->tokens.find(key); it != saved->tokens.end()) before = it->second;
  }
  // No value means the kit stops setting the token. A saved token needs an explicit empty entry
  // for that; one that isn't saved only loses its pending entry.
  if (!value) {
    if (before) {
      edit.tokens[key] = std::nullopt;
    } else {
      edit.tokens.erase(key);
    }
    error.reset();
    return;
  }
  // The checked value is in normal form ("Lifted" becomes "lifted", "16px" the number 16), and the
  // comparisons below need that form.
  auto checked = check_graphics(name, *value);
  if (!checked) {
    error = std::move(checked.error());
    return;
  }
  std::optional<ParamValue> fallback;
  if (const GraphicsToken* token = graphics_token(name); token && token->defaults) {
    // The default passes through the same check, so both sides of the comparison have the same
    // form.
    if (auto normal = check_graphics(name, ParamValue::string(std::string(*token->defaults)))) fallback = *normal;
  }
  // The default is no change only when the kit doesn't set the token. Over a saved value it must
  // be stored, or the saved one would stay.
  if ((!before && *checked == fallback) || *checked == before) {
    edit.tokens.erase(key);
  } else {
    edit.tokens[key] = std::move(*checked);
  }
  error.reset();
}

KitCaptionStyle KitEditor::caption_style() const { return captions().value_or(KitCaptionStyle{"caption", 1.0, 0.88}); }

void KitEditor::set_caption_style(KitCaptionStyle style) {
  edit.captions = std::move(style);
  error.reset();
}

// Turning captions on stores the full current style; turning them off stores a `ClearChoice`,
// after which edits start from the default style.
void KitEditor::set_captions_on(bool on) {
  if (on) {
    set_caption_style(caption_style());
  } else {
    edit.captions = ClearChoice{};
    error.reset();
  }
}

// The size is held between 0.4 and 3, so 5 becomes 3. A value that is no finite number is ignored
// and leaves `error` alone.
void KitEditor::set_caption_size(double scale) {
  const std::optional<double> held = held_number(scale, 100, 0.4, 3);
  if (!held) return;
  KitCaptionStyle style = caption_style();
  style.fontScale = *held;
  set_caption_style(std::move(style));
}

// The preset is stored as given, with no trimming and no check here.
void KitEditor::set_caption_preset(std::string_view preset) {
  KitCaptionStyle style = caption_style();
  style.preset = std::string(preset);
  set_caption_style(std::move(style));
}

// Held between 0.05 and 0.95, so 0.987 becomes 0.95.
void KitEditor::set_caption_position(double position) {
  const std::optional<double> held = held_number(position, 100, 0.05, 0.95);
  if (!held) return;
  KitCaptionStyle style = caption_style();
  style.verticalPosition = *held;
  set_caption_style(std::move(style));
}

}  // namespace corvelin::app::kit_editor

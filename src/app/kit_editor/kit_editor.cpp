/*
 * Turns the saved version and the pending edit into drafts and read-outs and, on save, into the
 * next kit version. `kits::draft_of` is the hub: reads such as `current` and `changes` use the
 * draft it builds, and `set_token` and `try_edit` require it to succeed before a changed edit
 * replaces `edit`. A refused change leaves `edit` alone and puts the reason in `error`; an
 * accepted one clears `error`. `save` sends the edit to the library, then calls `reload`, which
 * swaps in the version read back and empties the edit.
 */
#include "app/kit_editor/kit_editor.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>

#include "api/kits/kit_change_lines.h"
#include "api/kits/kit_edit_draft.h"
#include "api/kits/kit_edit_files.h"
#include "api/kits/kit_library.h"
#include "app/kit_editor/kit_rows.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {

namespace {

// Marks a font by its place in the kit; its length is also what `font_files` cuts off to get the
// bare file name.
constexpr std::string_view kFonts = "fonts/";

// The source paths of the draft's font files, in file-list order.
std::vector<std::filesystem::path> font_sources(const KitDraft& draft) {
  std::vector<std::filesystem::path> paths;
  for (const auto& [source, at] : draft.files)
    if (at.starts_with(kFonts)) paths.push_back(source);
  return paths;
}

}  // namespace

KitEditor KitEditor::create(const KitLibrary& library) {
  KitEditor editor;
  editor.edit.name = library.free_name("New kit");
  std::fputs("corvelin-app: kit editor: new kit\n", stderr);
  return editor;
}

Result<KitEditor, std::string> KitEditor::open(const KitLibrary& library, std::string_view kit,
                                               const Project* project) {
  auto latest = library.read(kit, std::nullopt);
  if (!latest) return unexpected(std::move(latest.error().message));
  KitEditor editor;
  editor.saved = std::move(*latest);
  if (project) {
    // The version noted is the one the project is on, which can be older than the latest one just
    // read.
    if (const std::optional<KitRef> followed = KitRef::of(project->metadata); followed && followed->id == kit)
      editor.notice = KitNotice{project->name, followed->version};
  }
  return editor;
}

Result<KitEditResult, std::string> KitEditor::save(const KitLibrary& library) {
  // Only a pending rename of a saved kit is checked here; a new kit's name goes straight to
  // `new_kit`.
  if (saved && edit.name) {
    if (auto free = library.check_name_free(*edit.name, saved->manifest.id); !free)
      return unexpected(std::move(free.error().message));
  }
  // The library applies the edit to the kit's latest version, which may be newer than `saved`.
  auto written = saved ? kits::edit_kit(library, saved->manifest.id, edit, false)
                       : kits::new_kit(library, edit.name.value_or(""), std::nullopt, edit, false);
  if (!written) {
    // Copied before the next statement moves the message out; the other way round `error` could
    // end up empty.
    error = written.error().message;
    return unexpected(std::move(written.error().message));
  }
  // A version written but not read back leaves the editor where it was: nothing the person asked for is lost.
  reload(library, written->kit);
  error.reset();
  return std::move(*written);
}

bool KitEditor::reload(const KitLibrary& library, std::string_view kit) {
  auto latest = library.read(kit, std::nullopt);
  if (!latest) return false;
  // Reached only after a successful read, so a failure can't lose the edit. The notice, the
  // proposal and the open section are left as they are.
  saved = std::move(*latest);
  edit = KitEdit{};
  return true;
}

KitDraft KitEditor::current() const {
  if (auto draft = kits::draft_of(base(), edit)) return std::move(*draft);
  // Setting the edit aside affects this read only; `edit` itself keeps its changes. For a new kit
  // this tries an empty edit on no base.
  if (auto draft = kits::draft_of(base(), KitEdit{})) return std::move(*draft);
  KitDraft fallback;
  // Even the last fallback shows the name being typed, or else the saved one.
  fallback.name = edit.name ? *edit.name : saved ? saved->manifest.name : std::string();
  fallback.tokens = default_tokens().values;
  fallback.settings = kits::new_kit_settings();
  return fallback;
}

std::string KitEditor::version_line() const {
  if (!saved) return "new kit · v1 when saved";
  const std::int64_t version = saved->manifest.version;
  if (edit.is_empty()) return fmt::format("v{} · saved", version);
  return fmt::format("v{} → v{} · not saved", version, version + 1);
}

std::vector<std::string> KitEditor::changes() const {
  auto draft = kits::draft_of(base(), edit);
  if (!draft) return {};
  if (!saved) return {fmt::format("a new kit, {}", draft->name)};
  return kits::changes(base(), *draft);
}

std::vector<std::string> KitEditor::font_files() const {
  std::vector<std::string> names;
  for (const auto& [source, at] : current().files)
    if (at.starts_with(kFonts)) names.push_back(at.substr(kFonts.size()));
  return names;
}

bool KitEditor::set_token(std::string_view name, std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  ParamValue value;
  if (name == "motion.speed") {
    const std::optional<double> number = typed_decimal_to_double(trimmed);
    if (!number || !std::isfinite(*number)) {
      error = fmt::format("{} isn't a number.", trimmed);
      return false;
    }
    value = ParamValue::number(*number);
  } else if (name.starts_with("brand.") && !trimmed.starts_with('#')) {
    value = ParamValue::string(fmt::format("#{}", trimmed));
  } else {
    value = ParamValue::string(std::string(trimmed));
  }
  // The change is tried on a copy, so a refused value leaves the pending edit exactly as it was.
  KitEdit changed = edit;
  changed.tokens[std::string(name)] = std::move(value);
  if (auto draft = kits::draft_of(base(), changed); !draft) {
    error = std::move(draft.error().message);
    return false;
  }
  edit = std::move(changed);
  // Has to follow the assignment, since it looks the entry up in `edit`. With #E34611 saved,
  // typing another accent and then #E34611 again removes the entry, and if nothing else is pending
  // the kit reads as saved once more.
  drop_token_if_unchanged(name);
  error.reset();
  return true;
}

void KitEditor::drop_token_if_unchanged(std::string_view name) {
  const auto pending = edit.tokens.find(std::string(name));
  if (pending == edit.tokens.end()) return;
  // The value to compare with: the saved version's token, or the default for a new kit. It stays
  // empty when neither has the token.
  std::optional<ParamValue> before;
  if (saved) {
    if (const auto it = saved->tokens.find(std::string(name)); it != saved->tokens.end()) before = it->second;
  } else {
    const Tokens defaults = default_tokens();
    if (const ParamValue* value = defaults.value(name)) before = *value;
  }
  auto draft = kits::draft_of(base(), edit);
  if (!draft) {
    // With no draft there is nothing to compare, so the entry goes only if the token had no
    // earlier value.
    if (!before) edit.tokens.erase(pending);
    return;
  }
  // Taken from the resulting draft and not from the pending entry, so the comparison is about what
  // a save would store. A token absent both before and after also counts as unchanged.
  std::optional<ParamValue> after;
  if (const auto it = draft->tokens.find(std::string(name)); it != draft->tokens.end()) after = it->second;
  // Equal cases with equal payloads: numbers, colours and points as doubles, flags and texts exactly.
  if (after == before) edit.tokens.erase(pending);
}

std::optional<double> KitEditor::text_contrast() const {
  const KitDraft draft = current();
  return kit_colours::contrast_hex(token_text(draft.tokens, "brand.text"),
                                   token_text(draft.tokens, "brand.background"));
}

std::vector<std::pair<std::string, std::string>> KitEditor::made_colours() const {
  // `from_kit` has to run first, as the two shades are looked up in its result and not in the
  // draft's own tokens.
  const Tokens tokens = Tokens::from_kit(Tokens{current().tokens});
  std::vector<std::pair<std::string, std::string>> made;
  for (const std::string_view name : {"brand.accentBright", "brand.accentDeep"}) {
    const std::optional<RGBA> colour = tokens.colour(name);
    made.emplace_back(std::string(name), colour ? colour->hex() : std::string());
  }
  return made;
}

void KitEditor::pick_colours(std::string_view logo) {
  const std::vector<LogoItem> items = logos();
  // The search covers the current draft's logos, so one added but not yet saved can be used too. A
  // failed pick keeps any earlier proposal.
  const auto item = std::find_if(items.begin(), items.end(), [&](const LogoItem& i) { return i.name == logo; });
  if (item == items.end()) {
    error = fmt::format("No logo {}.", logo);
    return;
  }
  auto proposed = kit_colours::propose_from_file(item->path);
  if (!proposed) {
    error = std::move(proposed.error());
    return;
  }
  proposal = ColourProposal{item->name, std::move(*proposed)};
  error.reset();
}

// Built from the same two inputs as `render_style`, the draft's tokens and its font sources.
// Anything new that affects the style must go in here as well, or old previews would pass as
// current.
std::string KitEditor::render_key() const {
  const KitDraft draft = current();
  std::string key = Tokens::from_kit(Tokens{draft.tokens}).css_custom_properties();
  for (const std::filesystem::path& font : font_sources(draft))
    key += fmt::format("font {}\n", project_folder::path_text(font));
  return key;
}

std::optional<kit_style::KitStyle> KitEditor::render_style() const {
  const KitDraft draft = current();
  return kit_style::KitStyle::for_kit(Tokens{draft.tokens}, font_sources(draft));
}

// The draft is built only as a test and then dropped; what is kept is the whole changed edit, so
// callers must start from a copy of `edit` to keep earlier changes.
bool KitEditor::try_edit(KitEdit changed) {
  if (auto draft = kits::draft_of(base(), changed); !draft) {
    error = std::move(draft.error().message);
    return false;
  }
  edit = std::move(changed);
  error.reset();
  return true;
}

void KitEditor::try_sound_edit(KitEdit changed) { try_edit(std::move(changed)); }

}  // namespace corvelin::app::kit_editor

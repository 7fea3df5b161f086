/*
 * Builds a complete kit draft from an existing version, or from the defaults when there is none,
 * with one edit laid over it. A single list of source files and their places in the kit runs
 * through every step: the version's files go in first, without the logos and reference frames
 * being removed, and then each step adds or replaces entries. New names are chosen against that
 * list, so the order of steps matters. The first refusal ends the work and no draft is returned;
 * the disk is only read, never written.
 */
#include "api/kits/kit_edit_draft.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "api/kits/kit_edit_files.h"
#include "api/kits/kits.h"
#include "core/colour/rgba.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_presets.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::kits {

namespace {

using Files = std::vector<std::pair<std::filesystem::path, std::string>>;

// These lists are both the text shown in messages and the data one_of splits, so entries must stay
// separated by a comma and one space.
constexpr std::string_view kFontKinds = "ttf, otf, ttc, woff, woff2";
constexpr std::string_view kLogoKinds = "png, jpg, jpeg, svg, webp";
constexpr std::string_view kSoundKinds = "m4a, mp3, wav, aif, aiff, caf";
constexpr std::string_view kReferenceKinds = "png, jpg, jpeg, webp";
constexpr std::size_t kMaxReferences = 3;

// Writes the form names_in looks for, folder then "/"; the two must agree.
std::string place(std::string_view folder, std::string_view name) { return fmt::format("{}/{}", folder, name); }

// The names of the files list's entries under the folder word, in list order.
std::vector<std::string> names_in(const Files& files, std::string_view folder) {
  // The slash belongs to the prefix so that a folder whose name merely begins with the same word
  // doesn't match.
  const std::string prefix = fmt::format("{}/", folder);
  std::vector<std::string> names;
  for (const auto& [source, at] : files)
    if (at.starts_with(prefix)) names.push_back(at.substr(prefix.size()));
  return names;
}

std::string shown(const std::filesystem::path& path) { return project_folder::path_string(path); }

Result<void, ServiceError> must_be_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload makes a path that can't be examined count as not a file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(path, error))
    return unexpected(bad(fmt::format("{} isn't a file.", shown(path))));
  return {};
}

// Compares whole entries, so "woff" is matched by "woff" and not by the start of "woff2". An empty
// extension matches nothing, because no entry is empty.
bool one_of(std::string_view ext, std::string_view kinds) {
  std::string_view rest = kinds;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    if (rest.substr(0, comma) == ext) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 2);
  }
  return false;
}

// The comparison is exact, including case.
bool has_file_named(const std::filesystem::path& folder, std::string_view name) {
  for (const auto& file : files_in(folder))
    if (file_name(file) == name) return true;
  return false;
}

double round_half_away(double value, double scale) { return std::round(value * scale) / scale; }

Result<std::string, ServiceError> draft_name(const KitVersion* version, const KitEdit& edit) {
  std::string name;
  // A name given in the edit wins even when it is blank, and is then refused; it doesn't fall back
  // to the version's name.
  if (edit.name) {
    name = std::string(trim_whitespace_and_newlines(*edit.name));
  } else if (version) {
    name = version->manifest.name;
  }
  if (name.empty()) return unexpected(bad("A kit needs a name."));
  // Counts code points, not bytes, so an accented letter stored as one code point uses one of the
  // 60.
  if (utf8::code_point_count(name) > 60) return unexpected(bad("A kit's name is at most 60 characters."));
  return name;
}

Result<void, ServiceError> apply_backdrop(const KitBackdrop& backdrop, KitLook& look, Files& files) {
  CanvasBackdrop made;
  if (const auto* solid = std::get_if<KitBackdrop::Solid>(&backdrop.value)) {
    const auto colour = RGBA::from_hex(trim_whitespace_and_newlines(solid->colour));
    if (!colour) return unexpected(bad(fmt::format("{} isn't a colour like #101014.", solid->colour)));
    made.value = CanvasBackdrop::Solid{*colour};
  } else if (const auto* gradient = std::get_if<KitBackdrop::Gradient>(&backdrop.value)) {
    const auto& presets = BackdropGradient::presets();
    if (std::none_of(presets.begin(), presets.end(), [&](const BackdropGradient& g) { return g.id == gradient->id; }))
      return unexpected(bad(fmt::format("There's no gradient {}.", quoted_form(gradient->id))));
    made.value = CanvasBackdrop::Gradient{gradient->id};
  } else if (const auto* picture = std::get_if<KitBackdrop::Picture>(&backdrop.value)) {
    TRY(must_be_file(picture->path));
    // The name is chosen against the images already listed, and the same name goes into both the
    // file entry and the backdrop, which keeps the two in step.
    const std::string name = unique_name(file_name(picture->path), names_in(files, "images"));
    files.emplace_back(picture->path, place("images", name));
    made.value = CanvasBackdrop::Image{place("images", name), 0};
  } else {
    made.value = CanvasBackdrop::None{};
  }
  // An existing canvas keeps its other settings and changes only its backdrop. With no canvas, a
  // None backdrop changes nothing, so no canvas is made just to say there is no backdrop.
  if (look.canvas) {
    look.canvas->backdrop = std::move(made);
  } else if (!std::holds_alternative<KitBackdrop::None>(backdrop.value)) {
    look.canvas = CanvasStyle::suggested();
    look.canvas->backdrop = std::move(made);
  }
  return {};
}

Result<void, ServiceError> apply_layout(const std::variant<std::string, ClearChoice>& layout, KitLook& look) {
  if (std::holds_alternative<ClearChoice>(layout)) {
    look.defaultLayout.reset();
    return {};
  }
  const std::string& id = std::get<std::string>(layout);
  const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(id);
  if (!entry) {
    std::vector<std::string> ids;
    for (const LayoutPresetEntry& e : LayoutPresetCatalog::built_in()) ids.push_back(e.id);
    return unexpected(bad(fmt::format("There's no layout {}; they are {}.", quoted_form(id), fmt::join(ids, ", "))));
  }
  // The layout is fitted around the look's camera bubble, so a bubble from the same edit must
  // already be in the look; draft_of applies it first.
  const LayoutBubble bubble = look.camera.value_or(LayoutBubble::defaults());
  look.defaultLayout = LayoutChoice{entry->id, entry->fitted_arrangement(bubble), std::nullopt};
  return {};
}

Result<void, ServiceError> apply_sounds(const KitEdit& edit, KitSettings& settings, Files& files) {
  // Changes go to a copy of the sounds, which is put into the settings once all roles have passed.
  // The files list is changed along the way, which does no harm because draft_of drops the whole
  // draft on an error.
  std::map<std::string, KitSound> sounds = settings.sounds.value_or(std::map<std::string, KitSound>{});
  for (const auto& [role, change] : edit.sounds) {
    if (!is_sound_role(role)) {
      return unexpected(
          bad(fmt::format("{} isn't a sound role: intro, outro, bed, whoosh, pop, tick, or a name of "
                          "your own in lower-case letters, digits and hyphens.",
                          quoted_form(role))));
    }
    const auto current = sounds.find(role);
    if (!change) {
      if (current == sounds.end())
        return unexpected(not_found(fmt::format("The kit has no {} sound to take out.", role)));
      // Only the role goes here; its file entry is left to the sweep after the loop, since another
      // role may use the same file.
      sounds.erase(current);
      continue;
    }
    // The level comes from the change, else from the role's present sound, else from the role's
    // default. A pop at -3 dB that gets only a new file stays at -3.
    const double level = change->level             ? *change->level
                         : current != sounds.end() ? current->second.level
                                                   : default_sound_level(role);
    // The negated range also refuses NaN.
    if (!(level >= -60 && level <= 12)) {
      return unexpected(bad(fmt::format("A sound's level is {} to {} dB, not {}.", message_number_text(-60),
                                        message_number_text(12), message_number_text(level))));
    }
    KitSound sound;
    // A change without a file adjusts the level of a sound the kit already has, so a role with no
    // sound can't be set this way.
    if (!change->file) {
      if (current == sounds.end()) {
        return unexpected(
            bad(fmt::format("The kit has no {} sound yet: give it a file (--sound {}=<file>).", role, role)));
      }
      sound.file = current->second.file;
    } else {
      TRY(must_be_file(*change->file));
      if (!one_of(extension(*change->file), kSoundKinds)) {
        return unexpected(
            bad(fmt::format("{} isn't a sound file the engine plays ({}).", shown(*change->file), kSoundKinds)));
      }
      // The old file leaves the list before the new name is chosen, so replacing pop.wav with
      // another pop.wav doesn't clash with the file being replaced. It stays if another role still
      // plays it.
      if (current != sounds.end()) {
        const std::string old = current->second.file;
        const bool shared = std::any_of(sounds.begin(), sounds.end(), [&](const auto& other) {
          return other.first != role && other.second.file == old;
        });
        if (!shared) std::erase_if(files, [&](const auto& entry) { return entry.second == old; });
      }
      const std::string name = unique_name(file_name(*change->file), names_in(files, "sounds"));
      files.emplace_back(*change->file, place("sounds", name));
      sound.file = place("sounds", name);
    }
    // Keeps one decimal: -3.25 becomes -32.5, then -33, then -3.3. The range check came before,
    // and rounding can't leave the range because both limits are whole numbers.
    sound.level = round_half_away(level, 10);
    sounds[role] = std::move(sound);
  }
  // Drops every file under sounds/ that no role points at, which covers the roles taken out above
  // as well as unused files the version already carried.
  std::erase_if(files, [&](const auto& entry) {
    if (!entry.second.starts_with("sounds/")) return false;
    return std::none_of(sounds.begin(), sounds.end(), [&](const auto& s) { return s.second.file == entry.second; });
  });
  // An empty map is stored as no value, so the settings don't keep a sounds part with nothing in
  // it.
  if (sounds.empty()) {
    settings.sounds.reset();
  } else {
    settings.sounds = std::move(sounds);
  }
  return {};
}

Result<std::optional<KitDirection>, ServiceError> draft_direction(const KitVersion* version, const KitEdit& edit,
                                                                  Files& files) {
  KitDirection direction;
  // A direction in the edit replaces the version's as a whole. The headings are then set on top of
  // whichever was taken, so one edit can do both.
  if (edit.direction) {
    direction = *edit.direction;
  } else if (version) {
    direction = version->direction().value_or(KitDirection{});
  }
  for (const auto& [heading, text] : edit.headings) {
    const auto standard = KitDirection::heading_named(heading);
    if (!standard) {
      std::vector<std::string_view> headings;
      for (const DirectionHeading& h : kDirectionHeadings) headings.push_back(h.heading);
      return unexpected(
          bad(fmt::format("A direction's headings are {}, not {}.", fmt::join(headings, ", "), quoted_form(heading))));
    }
    // The limit applies to the text as typed, before the trim below.
    if (utf8::code_point_count(text) > 2000)
      return unexpected(bad(fmt::format("{} is at most 2000 characters.", *standard)));
    direction.set(*standard, trim_whitespace_and_newlines(text));
  }
  // The frames were already left out when draft_of filled the list. This loop only makes sure each
  // name existed, so a mistyped one is reported and not passed over.
  for (const std::string& name : edit.remove_references) {
    if (!version || !has_file_named(version->folder / "references", name))
      return unexpected(not_found(fmt::format("The kit has no reference frame {}.", quoted_form(name))));
  }
  for (const auto& path : edit.references) {
    TRY(must_be_file(path));
    if (!one_of(extension(path), kReferenceKinds)) {
      return unexpected(
          bad(fmt::format("{} isn't a picture a reference frame takes ({}).", shown(path), kReferenceKinds)));
    }
    const std::string name = unique_name(file_name(path), names_in(files, "references"));
    files.emplace_back(path, place("references", name));
  }
  // Counted after removals and additions: with three frames, taking one out and adding one passes,
  // while adding one alone makes four and is refused.
  if (names_in(files, "references").size() > kMaxReferences) {
    return unexpected(
        bad(fmt::format("A direction holds up to {} reference frames; take one out first.", kMaxReferences)));
  }
  // A direction without content is returned as no direction, whether or not the files list holds
  // reference frames.
  if (direction.is_empty()) return std::optional<KitDirection>{};
  return std::optional<KitDirection>{std::move(direction)};
}

}  // namespace

// Pass a null version to start a new kit from the defaults. The steps share the draft's files list
// and look, so they can't be reordered freely: removals come before additions, logos are listed
// before the main one is picked, and the bubble is set before the layout.
Result<KitDraft, ServiceError> draft_of(const KitVersion* version, const KitEdit& edit) {
  KitDraft draft;
  draft.name = TRY(draft_name(version, edit));

  const std::map<std::string, ParamValue> defaults = default_tokens().values;
  // A version's tokens are taken as they are, without filling gaps from the defaults.
  draft.tokens = version ? version->tokens : defaults;
  for (const auto& [name, value] : edit.tokens) {
    if (!value) {
      if (const auto found = defaults.find(name); found != defaults.end()) {
        draft.tokens[name] = found->second;
      } else {
        // Erasing a token the kit doesn't have is no error, unlike taking out a logo, sound or
        // reference frame it doesn't have.
        draft.tokens.erase(name);
      }
      continue;
    }
    // Stores the value the check returns, which may be tidied, and not the one in the edit.
    draft.tokens[name] = TRY(check_token(name, *value));
  }

  draft.settings = version ? version->settings : new_kit_settings();

  Files& files = draft.files;
  if (version) {
    // The listed order of folders, and of files within each, becomes the draft's file order; the
    // fallback main logo below depends on it.
    for (const std::string_view folder : {"fonts", "logos", "images", "sounds", "references"}) {
      for (const auto& file : files_in(version->folder / folder)) {
        const std::string name = file_name(file);
        // Leaving a removed logo out from the start frees its name, so one edit can take out
        // logo.png and add a different logo.png.
        if (folder == "logos" && std::count(edit.remove_logos.begin(), edit.remove_logos.end(), name)) continue;
        if (folder == "references" && std::count(edit.remove_references.begin(), edit.remove_references.end(), name))
          continue;
        files.emplace_back(file, place(folder, name));
      }
    }
    for (auto& entry : version->template_files()) files.push_back(std::move(entry));
  }

  // Looks in the version's folder, because the removed names are already missing from the list.
  // Without a version there is nothing to remove, so any name is refused.
  for (const std::string& name : edit.remove_logos) {
    if (!version || !has_file_named(version->folder / "logos", name))
      return unexpected(not_found(fmt::format("The kit has no logo {}.", quoted_form(name))));
  }

  for (const auto& path : edit.font_files) {
    TRY(must_be_file(path));
    if (!one_of(extension(path), kFontKinds))
      return unexpected(bad(fmt::format("{} isn't a font file ({}).", shown(path), kFontKinds)));
    const std::string name = file_name(path);
    const std::vector<std::string> fonts = names_in(files, "fonts");
    // A font of the same name is replaced, where a logo would be given another name. Case is
    // ignored, so brand.ttf replaces Brand.TTF and keeps its own spelling; a second font of that
    // name in the same edit replaces the first.
    if (std::any_of(fonts.begin(), fonts.end(),
                    [&](const std::string& f) { return equals_ignoring_ascii_case(f, name); })) {
      draft.notes.push_back(fmt::format("The kit has a font file called {} already; it's replaced.", name));
      const std::string at = place("fonts", name);
      std::erase_if(files, [&](const auto& entry) { return equals_ignoring_ascii_case(entry.second, at); });
    }
    files.emplace_back(path, place("fonts", name));
  }

  // Keeps the name each logo got in the kit beside its source path, so the main logo can also be
  // asked for by its original file name.
  std::vector<std::pair<std::string, std::filesystem::path>> added_logos;
  for (const auto& path : edit.logos) {
    TRY(must_be_file(path));
    if (!one_of(extension(path), kLogoKinds))
      return unexpected(bad(fmt::format("{} isn't a logo the kit takes ({}).", shown(path), kLogoKinds)));
    const std::string name = unique_name(file_name(path), names_in(files, "logos"));
    files.emplace_back(path, place("logos", name));
    added_logos.emplace_back(name, path);
  }

  // Taken after removals and additions, so a logo on its way out can't become the main one.
  const std::vector<std::string> logo_names = names_in(files, "logos");
  auto is_logo = [&](const std::string& name) {
    return std::find(logo_names.begin(), logo_names.end(), name) != logo_names.end();
  };
  if (edit.main_logo) {
    // A name in the kit's list wins over an added file's original name. If the kit holds logo.png
    // and another logo.png is added, "logo.png" still means the first.
    if (is_logo(*edit.main_logo)) {
      draft.logo = *edit.main_logo;
    } else {
      const auto added = std::find_if(added_logos.begin(), added_logos.end(),
                                      [&](const auto& logo) { return file_name(logo.second) == *edit.main_logo; });
      if (added == added_logos.end()) {
        return unexpected(
            not_found(fmt::format("The kit has no logo {} to make the main one.", quoted_form(*edit.main_logo))));
      }
      draft.logo = added->first;
    }
  } else if (version && version->manifest.logo && is_logo(*version->manifest.logo)) {
    draft.logo = version->manifest.logo;
  } else if (!logo_names.empty()) {
    // Steps in when no main logo was set or the version's was taken out. With no logos at all,
    // draft.logo stays empty.
    draft.logo = logo_names.front();
  }

  KitLook look = draft.settings.look.value_or(KitLook{});
  if (edit.backdrop) TRY(apply_backdrop(*edit.backdrop, look, files));
  if (edit.bubble) {
    look.camera = *edit.bubble;
    // Out-of-range sizes are pulled to the nearest limit, not refused: 0.02 becomes 0.08.
    look.camera->relativeHeight = std::clamp(look.camera->relativeHeight, 0.08, 1.0);
  }
  if (edit.screen) {
    look.screen = *edit.screen;
    look.screen->scale = std::clamp(look.screen->scale, 0.25, 2.0);
  }
  // Has to follow the bubble step, since the layout is fitted around look.camera.
  if (edit.layout) TRY(apply_layout(*edit.layout, look));
  if (edit.aspect) {
    if (const auto* aspect = std::get_if<CanvasAspect>(&*edit.aspect)) {
      look.aspect = *aspect;
    } else {
      look.aspect.reset();
    }
  }
  draft.settings.look = std::move(look);

  if (edit.captions) {
    if (const auto* style = std::get_if<KitCaptionStyle>(&*edit.captions)) {
      // A blank preset is refused because there is no nearest valid one, while the two numbers
      // below are clamped: a fontScale of 5 becomes 3.
      if (trim_whitespace_and_newlines(style->preset).empty())
        return unexpected(bad("A caption style needs a preset."));
      KitCaptionStyle captions = *style;
      captions.fontScale = std::clamp(captions.fontScale, 0.4, 3.0);
      captions.verticalPosition = std::clamp(captions.verticalPosition, 0.05, 0.95);
      draft.settings.captions = std::move(captions);
    } else {
      draft.settings.captions.reset();
    }
  }

  // Replaces the whole list without merging by id; an empty list in the edit clears the presets.
  if (edit.export_presets) draft.settings.exportPresets = *edit.export_presets;

  if (edit.voice_chain) {
    if (const auto* chain = std::get_if<VoiceChain>(&*edit.voice_chain)) {
      draft.settings.voiceChain = std::optional<VoiceChain>(chain->normalized());
    } else if (std::holds_alternative<NoVoiceChain>(*edit.voice_chain)) {
      // The inner type is spelled out on purpose: this sets the outer optional around an empty
      // inner one, meaning "no chain". Assigning std::nullopt would clear the outer one and mean
      // "not set", as the reset below does.
      draft.settings.voiceChain = std::optional<VoiceChain>{};
    } else {
      draft.settings.voiceChain.reset();
    }
  }

  // Skipped when the edit names no sounds, so the sweep for unused sound files doesn't run either.
  if (!edit.sounds.empty()) TRY(apply_sounds(edit, draft.settings, files));

  draft.direction = TRY(draft_direction(version, edit, files));
  // Editing version 3 gives "v3, edited".
  draft.made_from = version ? fmt::format("v{}, edited", version->manifest.version) : std::string("the defaults");
  return draft;
}

}  // namespace corvelin::kits

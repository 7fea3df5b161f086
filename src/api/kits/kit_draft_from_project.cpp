/*
 * Builds a kit draft in memory from a project and, when there is one, the kit version pinned in
 * it. draft_from reads the pin once, takes the look, voice chain and fonts from the project, joins
 * the export presets of both, and adds the pinned kit's own files. Files are only listed as pairs
 * of source and destination, so the sources must still exist when the draft is written.
 * tokens_from comes last, because it lays the project's colours and fonts over the pinned
 * version's tokens.
 */
#include "api/kits/kit_draft_from_project.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_pin.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kits.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/kit/kit_tokens.h"
#include "core/kit/title_presets.h"
#include "core/text/unicode_text.h"
#include "media/text/project_fonts.h"

namespace corvelin::kits {

namespace fs = std::filesystem;

namespace {

bool is_font_file(const fs::path& path) {
  const std::string extension = to_lower(path.extension().string());
  return extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".woff" ||
         extension == ".woff2";
}

// Only the file's own name is kept, so two sources with the same name get the same destination,
// and then the earlier entry counts.
void add_files(KitDraft& draft, std::string_view folder, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) draft.files.emplace_back(file, fmt::format("{}/{}", folder, file_name(file)));
}

std::optional<std::string> preset_id(const Json& preset) {
  const Object* object = preset.as_object();
  if (object == nullptr) return std::nullopt;
  const Json* id = object->find("id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return *id->as_string();
}

// A title on a video track: a text clip that isn't a caption (captions carry timed words).
bool is_caption(const TextContent& text) { return text.words.has_value(); }

}  // namespace

// Three layers, each overwriting the one before: defaults, base, project. The order matters, since
// a token that the project says nothing about must keep its base value.
std::map<std::string, ParamValue> tokens_from(const Project& project, const std::map<std::string, ParamValue>& base) {
  std::map<std::string, ParamValue> tokens = default_tokens().values;
  for (const auto& [name, value] : base) tokens[name] = value;

  if (project.look && project.look->canvas) {
    const auto& backdrop = project.look->canvas->backdrop.value;
    // Stays empty for a picture, for no backdrop and for a gradient name that isn't known;
    // brand.background then keeps its value from the layers below. Gradients count by their start
    // colour.
    std::optional<RGBA> colour;
    if (const auto* solid = std::get_if<CanvasBackdrop::Solid>(&backdrop)) {
      colour = solid->color;
    } else if (const auto* gradient = std::get_if<CanvasBackdrop::Gradient>(&backdrop)) {
      if (const BackdropGradient* preset = BackdropGradient::preset(gradient->preset)) colour = preset->start;
    } else if (const auto* custom = std::get_if<CanvasBackdrop::GradientCustom>(&backdrop)) {
      colour = custom->start;
    }
    if (colour) tokens["brand.background"] = ParamValue::string(colour->hex());
  }

  for (const Track& track : project.videoTracks) {
    for (const Clip& clip : track.clips) {
      const auto* text = std::get_if<TextContent>(&clip.content.value);
      if (text == nullptr || is_caption(*text)) continue;
      // The first title in track and clip order decides alone. The function returns even if that
      // title's font is empty or "system", so a later title with a font of its own doesn't set
      // type.heading.
      const std::string family = text->style.resolved(title_presets::preset_style(text->preset)).font;
      if (!family.empty() && family != "system") tokens["type.heading"] = ParamValue::string(family);
      return tokens;
    }
  }
  return tokens;
}

std::string title_words(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    const std::string_view piece =
        text.substr(start, space == std::string_view::npos ? text.size() - start : space - start);
    // Two spaces in a row give an empty piece, which adds nothing but its space: "my  kit" becomes
    // "My  Kit".
    if (!piece.empty()) {
      std::size_t first = 1;
      const auto lead = static_cast<unsigned char>(piece.front());
      // A lead byte of 0x80 or more isn't ASCII, so the whole sequence has to go to to_upper. In
      // "élan" the first character is two bytes, and cutting after one would split it.
      if (lead >= 0x80) {
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
        first = utf8::detail::sequence_at(p, p + piece.size()).length;
      }
      out += to_upper(piece.substr(0, first));
      out += piece.substr(first);
    }
    if (space == std::string_view::npos) break;
    out += ' ';
    start = space + 1;
  }
  return out;
}

KitDraft draft_from(const Project& project, const fs::path& project_folder, std::string_view name,
                    const std::vector<Json>& own_presets) {
  KitDraft draft;
  draft.name = std::string(name);
  draft.made_from = project.name;
  const auto pin = pinned(project, project_folder);

  KitLook look = KitLook::of(project.look);
  if (look.canvas) {
    // The path is changed in the draft's own look, so the project keeps its path.
    if (auto* image = std::get_if<CanvasBackdrop::Image>(&look.canvas->backdrop.value)) {
      const fs::path source = project_folder::ProjectFolder::create(project_folder).url_for_path(image->path);
      std::error_code error;
      // The error_code form reports a missing or unreadable path as false instead of throwing.
      if (fs::is_regular_file(source, error)) {
        const std::string relative = "images/" + file_name(source);
        draft.files.emplace_back(source, relative);
        // The look must name the picture by its place in the kit, matching the file entry above.
        image->path = relative;
      } else {
        draft.notes.push_back(
            fmt::format("The backdrop picture {} isn't there, so the kit points at it where it was.", image->path));
      }
    }
  }
  draft.settings.look = look;

  const std::vector<const Track*> voices = voice_tracks(project);
  // The first voice track speaks for the whole project. Without one the setting stays unset, which
  // is not the same as being set to no chain.
  if (!voices.empty()) draft.settings.voiceChain = voices.front()->voiceChain;

  std::vector<Json> presets = own_presets;
  // The person's own presets win over pinned ones with the same id: own A, B and pinned B, C give
  // A, B, C. Own presets are all kept, even without an id, while a pinned one without an id is
  // dropped because it can't be compared.
  std::set<std::string> seen;
  for (const Json& preset : own_presets) {
    if (auto id = preset_id(preset)) seen.insert(*id);
  }
  if (pin && pin->second.settings.exportPresets) {
    for (const Json& preset : *pin->second.settings.exportPresets) {
      auto id = preset_id(preset);
      if (!id || seen.contains(*id)) continue;
      seen.insert(*id);
      presets.push_back(preset);
    }
  }
  // Set even when the list is empty, so the draft then says "no presets" instead of leaving them
  // open.
  draft.settings.exportPresets = std::move(presets);

  std::vector<fs::path> fonts = files_in(text::project_fonts::folder(project_folder));
  std::erase_if(fonts, [](const fs::path& font) { return !is_font_file(font); });
  add_files(draft, "fonts", fonts);

  // Stays empty without a pin, so the tokens then start from the defaults alone.
  std::map<std::string, ParamValue> base;
  if (pin) {
    const KitVersion& version = pin->second;
    draft.logo = version.manifest.logo;
    add_files(draft, "logos", version.logos());
    add_files(draft, "sounds", files_in(version.folder / "sounds"));
    draft.settings.sounds = version.settings.sounds;
    draft.direction = version.direction();
    add_files(draft, "references", version.references());
    base = version.tokens;
  }
  draft.tokens = tokens_from(project, base);
  return draft;
}

}  // namespace corvelin::kits

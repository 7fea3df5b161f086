/*
 * Turns kits, settings and values into plain lists and short phrases. show resolves a text to a
 * kit id, reads one version for the main part of its result, then reads the neighbouring versions
 * and the projects on the kit one by one, so a damaged neighbour costs only its own entry.
 * ProjectDirection starts from the project instead: it follows the project's kit link to the
 * pinned copy and takes the direction from there. The describe functions build on each other, from
 * a backdrop or a sound up to the lines for a whole settings block.
 */
#include "api/kits/kit_description.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "api/kits/kits.h"
#include "core/files/project_folder.h"
#include "core/files/twin_layout.h"
#include "core/json/number_text.h"
#include "core/json/obj_out.h"
#include "core/params/voice_chain_words.h"
#include "core/project_store/project_file.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_of(const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const fs::path& file : files) names.push_back(kits::file_name(file));
  return names;
}

}  // namespace

// The link's path is relative, so folder must be the one that holds the project file. The id, name
// and version are taken from the project's link and not from the pinned copy's manifest; only the
// direction and the references come from the copy.
std::optional<ProjectDirection> ProjectDirection::of(const Project& project, const fs::path& folder) {
  const auto link = KitRef::of(project.metadata);
  if (!link) return std::nullopt;
  auto pinned = KitVersion::read(folder / link->path);
  if (!pinned) return std::nullopt;
  auto direction = pinned->direction();
  if (!direction) return std::nullopt;
  ProjectDirection out;
  out.id = link->id;
  out.name = link->name;
  out.version = link->version;
  out.direction = std::move(*direction);
  // These are path texts, while KitShow::references holds bare file names.
  for (const fs::path& file : pinned->references()) out.references.push_back(project_folder::path_string(file));
  // Sorting makes the defaulted == independent of the order in which the files were listed.
  std::sort(out.references.begin(), out.references.end());
  return out;
}

// Sections keep the order the direction holds them in. A direction without sections gives an empty
// text, and no line break follows the last section.
std::string ProjectDirection::text() const {
  std::vector<std::string> parts;
  for (const KitDirectionSection& section : direction.sections()) {
    parts.push_back(fmt::format("## {}\n{}", section.heading, section.text));
  }
  return fmt::format("{}", fmt::join(parts, "\n\n"));
}

Json ProjectDirection::to_json() const {
  return Json::from(ObjOut()
                        .put("id", id)
                        .put("name", name)
                        .put("version", version)
                        .put("text", text())
                        .put("references", references));
}

namespace kits {

// The place has to pass both checks before it is changed: its text may name a package, and a
// package is found on its path. Otherwise the text comes back as it was given, not rebuilt from a
// path.
std::string twin_file(std::string_view place) {
  if (!TwinLayout::may_name_package(place)) return std::string(place);
  const fs::path path{std::string(place)};
  if (auto package = TwinLayout::package_containing(path)) {
    return project_folder::path_string(TwinLayout::project_url_in_package(*package));
  }
  return std::string(place);
}

// The result can be shorter than the input, so its indexes don't match those of presets. A preset
// whose name is an empty text still counts.
std::vector<std::string> export_preset_names(const std::vector<Json>& presets) {
  std::vector<std::string> names;
  for (const Json& preset : presets) {
    const auto* object = preset.as_object();
    if (!object) continue;
    const Json* name = object->find("name");
    if (name && name->is_string()) names.push_back(*name->as_string());
  }
  return names;
}

std::string describe_aspect(CanvasAspect aspect) { return std::string(word_of(aspect)); }

// There is no default case, so a compiler with switch warnings on can point at a kind that has no
// words yet; the empty return at the end covers a value outside the named kinds. Numbers and
// points use different writers: the number 2 becomes "2.0", while the point (1, 0.25) becomes "1,
// 0.25".
std::string describe_value(const ParamValue& value) {
  switch (value.kind()) {
    case ParamValue::Kind::Number: return message_number_text(*value.as_number());
    case ParamValue::Kind::Bool: return *value.as_bool() ? "true" : "false";
    case ParamValue::Kind::String: return *value.as_string();
    case ParamValue::Kind::Point:
      return fmt::format("{}, {}", display_double_text(value.as_point()->x), display_double_text(value.as_point()->y));
    case ParamValue::Kind::Color: return value.as_color()->hex();
  }
  return {};
}

std::string describe_backdrop(const CanvasBackdrop& backdrop) {
  // std::visit needs a matching overload for every alternative of the backdrop, so a new kind
  // won't compile until it is given words here.
  struct Words {
    std::string operator()(const CanvasBackdrop::None&) const { return "no backdrop"; }
    std::string operator()(const CanvasBackdrop::Solid& s) const { return "solid " + s.color.hex(); }
    std::string operator()(const CanvasBackdrop::Gradient& g) const { return "gradient " + g.preset; }
    std::string operator()(const CanvasBackdrop::GradientCustom& g) const {
      return fmt::format("gradient {} to {}", g.start.hex(), g.end.hex());
    }
    std::string operator()(const CanvasBackdrop::Image& i) const { return "picture " + i.path; }
  };
  return std::visit(Words{}, backdrop.value);
}

std::string describe_canvas(const std::optional<CanvasStyle>& canvas) {
  if (!canvas) return "none";
  return fmt::format("{}, padding {}", describe_backdrop(canvas->backdrop), message_number_text(canvas->padding));
}

std::string describe_sounds(const std::map<std::string, KitSound>& sounds) {
  std::vector<std::string> parts;
  // sounds_in_order sets the order, not the map's sorted keys: "bed" sorts before "intro" in the
  // map, yet the intro is described first.
  for (const auto& [role, sound] : sounds_in_order(sounds)) {
    parts.push_back(fmt::format("{} {} {}{}", role, sound.file_name(), level_words(sound.level),
                                role == "bed" ? " under speech" : ""));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

// A part that isn't set adds no line, so empty settings give an empty list. The order of the lines
// is fixed by the order of the blocks below.
std::vector<std::string> describe_settings(const KitSettings& settings) {
  std::vector<std::string> lines;
  const auto n = [](double v) { return message_number_text(v); };
  if (const auto& look = settings.look) {
    lines.push_back("canvas: " + describe_canvas(look->canvas));
    if (look->canvas) {
      lines.push_back(fmt::format("framing: screen corners {}, shadow {}; camera corners {}, shadow {}",
                                  n(look->canvas->screen.cornerRadius), n(look->canvas->screen.shadow),
                                  n(look->canvas->camera.cornerRadius), n(look->canvas->camera.shadow)));
    }
    // A look always gets a bubble line, even when it sets no bubble. The "(the default)" mark
    // depends on whether the bubble was set, not on its numbers, so a set bubble equal to the
    // defaults goes unmarked.
    const LayoutBubble bubble = look->camera.value_or(LayoutBubble::defaults());
    lines.push_back(fmt::format("camera bubble: at {}, {}, height {}{}{}", n(bubble.center.x), n(bubble.center.y),
                                n(bubble.relativeHeight), bubble.visible ? "" : ", hidden",
                                look->camera ? "" : " (the default)"));
    if (look->screen) {
      lines.push_back(fmt::format("screen: at {}, {}, scale {}", n(look->screen->center.x), n(look->screen->center.y),
                                  n(look->screen->scale)));
    }
    // Three outcomes: no default layout reads "the scene's", one with a preset gives the preset's
    // name, and one without a preset reads "(an arrangement)".
    std::string layout = "the scene's";
    if (look->defaultLayout) layout = look->defaultLayout->preset.value_or("(an arrangement)");
    lines.push_back("default layout: " + layout);
    if (look->aspect) lines.push_back("aspect: " + describe_aspect(*look->aspect));
  }
  if (const auto& captions = settings.captions) {
    lines.push_back(fmt::format("captions: {}, size {}, position {}", captions->preset, n(captions->fontScale),
                                n(captions->verticalPosition)));
  }
  if (settings.exportPresets) {
    // A list that is set but yields no names still gets a line, which tells it apart from a kit
    // that leaves export presets unset.
    const auto names = export_preset_names(*settings.exportPresets);
    lines.push_back(names.empty() ? std::string("export presets: none")
                                  : fmt::format("export presets: {}", fmt::join(names, ", ")));
  }
  // The voice chain is an optional inside an optional. The outer one says whether the kit sets it
  // at all; when the inner one is empty the line reads "voice chain: none".
  if (settings.voiceChain) lines.push_back("voice chain: " + voice_chain::describe(*settings.voiceChain));
  if (settings.sounds && !settings.sounds->empty()) lines.push_back("sounds: " + describe_sounds(*settings.sounds));
  return lines;
}

Result<KitShow, ServiceError> show(const KitLibrary& library, std::string_view text,
                                   std::optional<std::int64_t> version, const std::optional<fs::path>& project_file) {
  // TRY returns the error at once, and these two lines are the only ones that can fail the call.
  // From here on the resolved id is used and never the given text, which may be the kit's display
  // name.
  const std::string id = TRY(library.find(text));
  const KitVersion read = TRY(library.read(id, version));
  KitShow out;
  out.kit = id;
  out.name = read.manifest.name;
  out.version = read.manifest.version;
  out.folder = project_folder::path_string(read.folder);
  out.settings = read.settings;
  out.tokens = read.tokens;
  out.direction = read.direction();
  out.references = names_of(read.references());
  out.fonts = names_of(read.fonts());
  out.images = names_of(files_in(read.folder / "images"));
  std::vector<std::string> logos = names_of(read.logos());
  std::sort(logos.begin(), logos.end());
  // Rotating only the range up to the main logo moves it to the front and keeps the rest sorted:
  // a, b, c with main c becomes c, a, b. If the main logo isn't among the files, the list stays
  // sorted.
  if (read.manifest.logo) {
    const std::string main = file_name(fs::path(*read.manifest.logo));
    if (auto at = std::find(logos.begin(), logos.end(), main); at != logos.end())
      std::rotate(logos.begin(), at, at + 1);
  }
  out.logos = logos;
  // The manifest's logo is passed on as written there, while the fallback is the bare name of the
  // first file in the logos folder. With neither, logo stays empty.
  if (read.manifest.logo) {
    out.logo = read.manifest.logo;
  } else if (const auto files = files_in(read.folder / "logos"); !files.empty()) {
    out.logo = file_name(files.front());
  }
  for (const std::int64_t number : library.versions(id)) {
    if (auto other = KitVersion::read(library.version_folder(id, number))) out.versions.push_back(other->manifest);
  }
  // The version is the one recorded in the library's uses, and the last field is what the project
  // file pins now, so the two can differ. The recorded path may be a package, so twin_file finds
  // the file to read, while the result keeps the path as recorded.
  for (const KitUse& use : library.uses(id)) {
    out.uses.push_back(KitProjectUse{use.project, use.path, use.version, pins_in(fs::path(twin_file(use.path)), id)});
  }
  // for_project says only that a project was given; it stays true when that project pins nothing
  // or can't be loaded.
  if (project_file) {
    out.for_project = true;
    out.pinned_version = pins_in(*project_file, id);
    out.sounds = project_sounds(*project_file, id);
    if (auto loaded = ProjectFile::load(*project_file)) {
      auto direction = ProjectDirection::of(loaded->first, project_file->parent_path());
      // The project may be linked to another kit, and that kit's direction must not appear under
      // this one.
      if (direction && direction->id == id) out.project_direction = std::move(direction);
    }
  }
  return out;
}

}  // namespace kits
}  // namespace corvelin

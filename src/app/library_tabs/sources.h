#pragma once
// Where Library items come from: the project's takes and files, the built-in catalogues (title presets,
// caption styles, effects, lights, camera moves, transitions, overlays, the section card, brand blocks, graphic
// templates, sounds) and the project's brand kit (its templates and sounds). Each source only reads; they run
// whenever the panel is drawn, and only the kit sounds are remembered, once per kit folder and process.
//
// The kit folder is the folder the project's kit paths are resolved against (the project's own folder, which
// holds the pinned kit versions).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library_tabs/items.h"
#include "core/model/picture_words.h"
#include "core/params/effect_registry.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
namespace graphic_templates {
struct GraphicTemplate;
}
}  // namespace corvelin

namespace corvelin::app::library_tabs {

// The length a tile shows: from a minute on "{minutes}:{seconds:02}" of the whole seconds (125.7 s reads
// "2:05"), below it the seconds to one decimal ("4.3 s"; 59.96 s reads "60.0 s").
std::string length_text(Time length);
// The last component of a path split at "/" or "\".
std::string path_file_name(std::string_view path);
// "Normal", "Screen", "Add", "Multiply", "Overlay", "Soft light", "Lighten", "Darken".
std::string_view blend_label(BlendMode mode);

// What a take's files are: "camera", "screen" or "file" for each id the project has, sorted descending
// ("screen" before "file" before "camera"), repeats dropped, joined with " + ".
std::string what_files(const Project& project, const std::vector<std::string>& media_ids);

// "Takes": the production takes with media still in the project, then the loose camera and screen recordings
// (one item per take id).
Group takes(const Project& project);

// Which of the project's files a group lists.
enum class FileFilter { broll, image, other, sound_effects, music };
bool is_broll(const MediaItem& media);  // broll or graphic, not a still
bool is_image(const MediaItem& media);  // a still, a sticker or an image
bool is_other(const MediaItem& media);  // other, not a still
Group files(const std::vector<MediaItem>& media, FileFilter filter);

// "Titles": the title presets but the caption and the "sv-" ones.
Group titles();
// "Caption styles": the inspector's caption choices, the one the project uses marked.
Group caption_styles(const Project& project);
// "Picture" (video) or "Sound" (audio): the built-in effects of the domain but the colour tools.
Group effects(EffectDefinitionDomain domain);
// "Light": glow and spotlight.
Group lights();
// "Camera": the four camera moves.
Group camera_moves();
// "Transitions": one item per transition type.
Group transitions();
// A transition type's JSON name as words: "fadeToBlack" gives "Fade to black".
std::string transition_name(std::string_view json_name);
// "Light leaks" and "Film textures"; both empty without the overlays folder.
std::vector<Group> overlays();
// The same, told whether the overlays folder exists.
std::vector<Group> overlays(bool folder_exists);
// "Section cards": the one section card.
Group section_card();
// The three brand blocks, drawn in the project's kit or their own colours.
Group brand_blocks(const Project& project);
// The built-in packs' templates.
Group templates(const Project& project);
// "My templates", then with a kit folder the templates of the project's kit version; no groups when the
// template library can't be opened.
std::vector<Group> saved_templates(const Project& project, const std::optional<std::filesystem::path>& kit_folder);
// The same groups with the template each item shows, in item order. Loaded templates live for the process, so
// the pointers stay valid after the folder they came from changes.
struct SavedGroup {
  Group group;
  std::vector<const graphic_templates::GraphicTemplate*> graphics;
};
std::vector<SavedGroup> saved_template_groups(const Project& project,
                                              const std::optional<std::filesystem::path>& kit_folder);
// "Built in": the sounds beside the build; no items when their folder is missing.
Group built_in_sounds();
// The kit's sounds in the kit's order; a group without title or items when the project follows no kit. A kit
// version folder is read once per process: later changes to its files are not seen.
Group kit_sound_items(const Project& project, const std::filesystem::path& kit_folder);

}  // namespace corvelin::app::library_tabs

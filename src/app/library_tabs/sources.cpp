/*
 * Builds the lists of items that the library tabs show: the project's takes and files, the
 * built-in catalogues, and the saved and kit entries. Each source becomes a Group whose items
 * carry an id with a prefix for their sort, words to show, and an ItemKind that says what the item
 * stands for. Project sources go through an index of the media by id, while the catalogues share
 * built_in_item for the fields they have in common. The groups are made anew on each call; the one
 * thing kept between calls is the memo of kit sounds, which a mutex guards.
 */
#include "app/library_tabs/sources.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_sounds.h"
#include "api/kits/kit_version.h"
#include "api/ops/assets/asset_service.h"
#include "api/ops/graphics/template_library.h"
#include "app/inspector/read/caption_cards.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/enum_words.h"
#include "core/kit/kit.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "media/render/graphics/overlays.h"

namespace corvelin::app::library_tabs {

namespace fs = std::filesystem;

namespace {

// The project's media by id, the first of equal ids winning as Project::media_item's scan does.
class MediaById {
 public:
  explicit MediaById(const std::vector<MediaItem>& media) {
    by_id_.reserve(media.size());
    for (const MediaItem& item : media) by_id_.try_emplace(item.id, &item);
  }
  const MediaItem* find(std::string_view id) const {
    const auto found = by_id_.find(id);
    return found == by_id_.end() ? nullptr : found->second;
  }

 private:
  // Keys and values point into the project's media vector, so the index is good only while that
  // vector stays alive and unchanged.
  std::unordered_map<std::string_view, const MediaItem*> by_id_;
};

// A take recorded from a microphone alone is kept as the camera's source with no picture, so a camera file
// without video is the microphone.
std::string_view take_file_word(const MediaItem& item) {
  // The role decides first and the picture matters just for the camera role: a screen recording is
  // "screen" whether or not it has video.
  if (item.role == MediaRole::screen) return "screen";
  if (item.role != MediaRole::camera) return "file";
  return item.hasVideo ? "camera" : "mic";
}

// Names the sorts of file behind a list of ids, one word for each sort. Ids that the project no
// longer has are passed over, so a list of nothing but those gives an empty text.
std::string files_summary(const MediaById& media, const std::vector<std::string>& ids) {
  std::vector<std::string_view> words;
  words.reserve(ids.size());
  for (const std::string& id : ids) {
    const MediaItem* item = media.find(id);
    if (!item) continue;
    words.push_back(take_file_word(*item));
  }
  // Sorting backwards puts the screen first and brings equal words side by side, which unique
  // needs to drop repeats: camera, screen, camera becomes "screen + camera".
  std::stable_sort(words.begin(), words.end(), std::greater<>());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return fmt::format("{}", fmt::join(words, " + "));
}

// A length from a time; none for a negative one, which no file or take can last.
std::optional<double> seconds_of_length(std::optional<Time> length) {
  if (!length || length->flicks < 0) return std::nullopt;
  return length->seconds();
}

// The parts of a detail line that are there, joined with " · ".
std::string detail_of(std::initializer_list<std::optional<std::string>> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!part) continue;
    if (!out.empty()) out += " \u00b7 ";
    out += *part;
  }
  return out;
}

// Goes through seconds_of_length so that the words and the number agree on which lengths count: a
// missing or negative one gives neither.
std::optional<std::string> length_words(std::optional<Time> length) {
  if (!seconds_of_length(length)) return std::nullopt;
  return length_text(*length);
}

std::optional<std::string> kit_title(const Project& project) {
  const std::optional<KitRef> kit = KitRef::of(project.metadata);
  if (!kit) return std::nullopt;
  return kit->title();
}

Item template_item(const graphic_templates::GraphicTemplate& graphic, std::string_view from) {
  // The kind carries the template's full id, by which the template can be told apart from another
  // of the same name.
  return Item{.length = graphic.length,
              .id = template_item_id(graphic),
              .name = graphic.name,
              .detail = graphic.summary,
              .goes_on = "Graphics",
              .picture = std::nullopt,
              .kind = ItemKind{ItemKind::Template{graphic.full_id()}},
              .from = from,
              .in_use = false};
}

// A built-in catalogue entry: no picture, not in use.
Item built_in_item(std::optional<double> length, std::string id, std::string name, std::string detail,
                   std::string goes_on, ItemKind kind) {
  return Item{.length = length,
              .id = std::move(id),
              .name = std::move(name),
              .detail = std::move(detail),
              .goes_on = std::move(goes_on),
              .picture = std::nullopt,
              .kind = std::move(kind),
              .from = kBuiltIn,
              .in_use = false};
}

// The kit version folder's sounds by role, read on the first ask for the folder and kept for the run; a folder
// that can't be read has none.
std::map<std::string, KitSound> remembered_kit_sounds(const fs::path& folder) {
  static std::mutex mutex;
  static std::map<std::string, std::map<std::string, KitSound>> memo;
  // Held through the read as well, so two threads asking for one folder at once read it once. The
  // map is returned as a copy, which the caller can walk after the lock is gone.
  const std::lock_guard lock(mutex);
  const std::string key = project_folder::path_string(folder);
  auto found = memo.find(key);
  if (found == memo.end()) {
    auto version = KitVersion::read(folder);
    // A failed read is stored as an empty map like any other answer, so a folder that becomes
    // readable later still has no sounds until the program restarts.
    found = memo.emplace(key, version ? version->sounds() : std::map<std::string, KitSound>{}).first;
  }
  return found->second;
}

// A row of a catalogue table. The id ends up both in the item's id, after the group's word, and in
// its kind, so changing one changes what the item refers to.
struct FixedEntry {
  std::string_view id;
  std::string_view name;
  std::string_view detail;
  std::string_view goes_on;
};

constexpr std::array<FixedEntry, 2> kLights = {{
    {"glow", "Glow", "A soft glow round a title or a graphic, in the kit's accent", "The selected title or graphic"},
    {"spotlight", "Spotlight",
     "Darkens the room around you through the take's matte; a vignette until the matte is made",
     "The selected camera take"},
}};

constexpr std::array<FixedEntry, 4> kCameraMoves = {{
    {"push", "Push", "A slow push in, centred on you through the take's matte", "The selected camera take"},
    {"drift", "Drift", "A gentle float so a locked-off shot breathes", "The selected camera take"},
    {"whip", "Whip", "A fast, blurred snap into the cut at the take's start", "The selected camera take"},
    {"dollyZoom", "Dolly Zoom", "The room moves while you stay the same size, split through the take's matte",
     "The selected camera take"},
}};

// The items of a fixed table, built in, with no length of their own.
template <class KindOf>
Group fixed_group(std::string title, std::span<const FixedEntry> entries, std::string_view word, KindOf kind_of) {
  // The tables differ in their word and kind alone: "light" and the row "glow" give the item id
  // "light:glow", and kind_of wraps the bare "glow".
  Group group{std::move(title), {}};
  for (const FixedEntry& entry : entries) {
    group.items.push_back(built_in_item(std::nullopt, fmt::format("{}:{}", word, entry.id), std::string(entry.name),
                                        std::string(entry.detail), std::string(entry.goes_on),
                                        kind_of(std::string(entry.id))));
  }
  return group;
}

struct BrandBlock {
  std::string_view id;
  std::string_view name;
  std::string_view kit_part;  // in lower case, as the detail says it
};

// The ids have meaning beyond the list: brand_blocks turns "section" into a section card and uses
// the others as title preset ids.
constexpr std::array<BrandBlock, 3> kBrandBlocks = {{
    {"section", "Section card", "accent and its bands, background, heading font"},
    {"label", "Label", "heading font, text colour"},
    {"callout", "Pop callout", "heading font, text colour, box in the accent"},
}};

}  // namespace

// From a minute up the text is minutes and whole seconds, with the fraction cut off: 90.9 s reads
// "1:30". Below that it is seconds rounded to a tenth, so 42.34 s reads "42.3 s". The choice is
// made on the exact length, before rounding.
std::string length_text(Time length) {
  if (length.flicks >= 60 * Time::per_second) {
    const std::int64_t whole = length.flicks / Time::per_second;
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
  }
  return fmt::format("{:.1f} s", length.seconds());
}

std::string path_file_name(std::string_view path) {
  // Walks back from the end to the last separator of either style, so a path written on another
  // system splits too. A path without a separator comes back whole, and one ending in a separator
  // gives an empty name.
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
  return std::string(path.substr(start));
}

std::string_view blend_label(BlendMode mode) {
  switch (mode) {
    case BlendMode::normal: return "Normal";
    case BlendMode::screen: return "Screen";
    case BlendMode::add: return "Add";
    case BlendMode::multiply: return "Multiply";
    case BlendMode::overlay: return "Overlay";
    case BlendMode::softLight: return "Soft light";
    case BlendMode::lighten: return "Lighten";
    case BlendMode::darken: return "Darken";
  }
  // Reached just for a value outside the listed modes; the switch has no default, which lets a
  // compiler warn when a new mode is not handled.
  return "Normal";
}

std::string what_files(const Project& project, const std::vector<std::string>& media_ids) {
  return files_summary(MediaById(project.media), media_ids);
}

// Lists the production's takes first and then the recordings that none of them mentions. The first
// pass notes every id a take names in used, and the second leaves those out, so a recording is not
// listed twice.
Group takes(const Project& project) {
  Group group{"Takes", {}};
  const MediaById media(project.media);
  std::unordered_set<std::string_view> used;
  // Counts the recordings as if none belonged to a take. That makes the reservation an upper
  // limit, at the price of some spare room.
  const std::size_t recordings =
      static_cast<std::size_t>(std::count_if(project.media.begin(), project.media.end(), [](const MediaItem& item) {
        return item.role == MediaRole::camera || item.role == MediaRole::screen;
      }));
  group.items.reserve((project.production ? project.production->takes.size() : 0) + recordings);

  if (project.production) {
    for (const ProductionTake& take : project.production->takes) {
      std::vector<std::string> kept;
      for (const std::string& id : take.mediaIDs)
        if (media.find(id)) kept.push_back(id);
      // The whole list is claimed, missing ids included; those match no media item, so they change
      // nothing in the second pass.
      for (const std::string& id : take.mediaIDs) used.insert(id);
      // A take whose files have all left the project has nothing to place, so it is not listed.
      if (kept.empty()) continue;
      const bool rejected = take.status == ProductionTakeStatus::rejected;
      std::string summary = files_summary(media, kept);
      std::optional<std::string> recording;
      if (take.recording) recording = path_file_name(*take.recording);
      std::optional<std::string> picture;
      // The picture is the first file with video in the take's own order. The lookup can't come
      // back empty here, because kept holds just ids that were found above.
      for (const std::string& id : kept) {
        if (const MediaItem* item = media.find(id); item->hasVideo) {
          picture = item->path;
          break;
        }
      }
      // Fields are filled in the order written, so detail copies summary before goes_on moves it
      // away; swapping the two would leave the detail without its words. A take of 75 s from
      // "rec/a.mov" with camera and screen reads "1:15 · a.mov · screen + camera", and a rejected
      // one ends in "rejected" instead.
      group.items.push_back(
          Item{.length = seconds_of_length(take.duration),
               .id = fmt::format("take:{}", take.id),
               .name = fmt::format("Take {}", take.take),
               .detail = detail_of({length_words(take.duration), recording,
                                    rejected ? std::optional<std::string>("rejected") : std::optional(summary)}),
               .goes_on = std::move(summary),
               .picture = std::move(picture),
               .kind = ItemKind{ItemKind::Take{std::move(kept), rejected}},
               .from = kThisProject,
               .in_use = false});
    }
  }

  // Loose camera and screen recordings, the files of one take id gathered under the first of them.
  const auto loose = [&](const MediaItem& item) {
    return (item.role == MediaRole::camera || item.role == MediaRole::screen) && !used.contains(item.id);
  };
  // Gathered in a pass of its own, so that the first file of a take already knows the ids of those
  // that come after it in the media list.
  std::unordered_map<std::string_view, std::vector<std::string>> by_take;
  for (const MediaItem& item : project.media)
    if (loose(item) && item.takeID) by_take[*item.takeID].push_back(item.id);
  std::unordered_set<std::string_view> listed_takes;
  for (const MediaItem& item : project.media) {
    if (!loose(item)) continue;
    std::vector<std::string> ids;
    if (item.takeID) {
      // The insert fails for a take id seen before, which skips the later files of a take already
      // listed. A recording without a take id stands as an item by itself.
      if (!listed_takes.insert(*item.takeID).second) continue;
      ids = by_take[*item.takeID];
    } else {
      ids.push_back(item.id);
    }
    std::string summary = files_summary(media, ids);
    const std::optional<std::string> length = length_words(item.duration);
    // Length, name and picture come from the file that the loop is at, the first of its take,
    // while the summary and the kind cover the gathered ids. The detail reads summary before
    // goes_on moves it.
    group.items.push_back(Item{.length = seconds_of_length(item.duration),
                               .id = fmt::format("take:{}", item.takeID.value_or(item.id)),
                               .name = path_file_name(item.path),
                               .detail = length ? fmt::format("{} \u00b7 {}", *length, summary) : summary,
                               .goes_on = std::move(summary),
                               .picture = item.hasVideo ? std::optional(item.path) : std::nullopt,
                               .kind = ItemKind{ItemKind::Take{std::move(ids), false}},
                               .from = kThisProject,
                               .in_use = false});
  }
  return group;
}

// Being an image wins over the role: a still with the b-roll role fails here and passes is_image.
// With is_other the three tests don't overlap, so a file shows under one of them at most.
bool is_broll(const MediaItem& media) {
  return (media.role == MediaRole::broll || media.role == MediaRole::graphic) && media.kind != MediaKind::image;
}

bool is_image(const MediaItem& media) {
  // A sticker counts by its role alone, so a moving one is listed with the images as well.
  return media.kind == MediaKind::image || media.role == MediaRole::sticker || media.role == MediaRole::image;
}

bool is_other(const MediaItem& media) { return media.role == MediaRole::other && media.kind != MediaKind::image; }

Group files(const std::vector<MediaItem>& media, FileFilter filter) {
  // Indexed by the filter's number, so the order has to follow FileFilter's. The two sound filters
  // share a title.
  static constexpr std::array<std::string_view, 5> kTitles = {"B-roll", "Images", "Other", "This project",
                                                              "This project"};
  const auto passes = [filter](const MediaItem& item) {
    switch (filter) {
      case FileFilter::broll: return is_broll(item);
      case FileFilter::image: return is_image(item);
      case FileFilter::other: return is_other(item);
      case FileFilter::sound_effects: return item.role == MediaRole::sfx;
      case FileFilter::music: return item.role == MediaRole::music;
    }
    return false;
  };
  Group group{std::string(kTitles[static_cast<std::size_t>(filter)]), {}};
  // Counts with the same test that the loop uses, so the reservation fits exactly.
  group.items.reserve(static_cast<std::size_t>(std::count_if(media.begin(), media.end(), passes)));
  for (const MediaItem& item : media) {
    if (!passes(item)) continue;
    // B-roll is the answer unless the file has a sound role. The image filter appears in both
    // tests because it also lets through by kind, so an image file can carry the sfx or music
    // role.
    std::string_view goes_on = "B-roll";
    if (item.role == MediaRole::sfx && (filter == FileFilter::image || filter == FileFilter::sound_effects))
      goes_on = "SFX";
    if (item.role == MediaRole::music && (filter == FileFilter::image || filter == FileFilter::music))
      goes_on = "Music";
    // An image has no length even if a duration is stored for it. Where length is set the duration
    // is present too, which is what allows the detail below to dereference it.
    const std::optional<double> length =
        item.kind == MediaKind::image ? std::nullopt : seconds_of_length(item.duration);
    const bool pictured = item.hasVideo || item.kind == MediaKind::image;
    group.items.push_back(Item{.length = length,
                               .id = fmt::format("file:{}", item.id),
                               .name = path_file_name(item.path),
                               .detail = length ? length_text(*item.duration) : std::string("Image"),
                               .goes_on = std::string(goes_on),
                               .picture = pictured ? std::optional(item.path) : std::nullopt,
                               .kind = ItemKind{ItemKind::File{item.id, item.role}},
                               .from = kThisProject,
                               .in_use = false});
  }
  return group;
}

Group titles() {
  Group group{"Titles", {}};
  for (TitlePreset& preset : title_presets::all()) {
    // These presets are kept out of the list; the prefix test drops the whole "sv-" family.
    if (preset.id == "caption" || preset.id.starts_with("sv-")) continue;
    // Name and summary are moved out of the preset, but the id is copied, since both the item id
    // and the kind need it. Each title gets a length of four seconds.
    group.items.push_back(built_in_item(4.0, fmt::format("title:{}", preset.id), std::move(preset.name),
                                        std::move(preset.summary), "Text", ItemKind{ItemKind::Title{preset.id}}));
  }
  return group;
}

Group caption_styles(const Project& project) {
  Group group{"Caption styles", {}};
  const std::optional<std::string> in_use = inspector::read::caption_preset_in_use(project);
  for (inspector::Choice& choice : inspector::read::caption_presets()) {
    Item& item = group.items.emplace_back(built_in_item(std::nullopt, fmt::format("caption:{}", choice.key),
                                                        std::move(choice.label), "Applies to the captions",
                                                        "The captions", ItemKind{ItemKind::CaptionStyle{choice.key}}));
    // built_in_item sets the mark to false, so it is put right here. When no preset is in use the
    // empty optional equals no key, and no item is marked.
    item.in_use = in_use == choice.key;
  }
  return group;
}

// Takes the words from the built-in definitions but lists a type just when the standard registry
// knows it too.
Group effects(EffectDefinitionDomain domain) {
  static constexpr std::array<std::string_view, 4> kColourTools = {"hsl", "lut", "colorAdjust", "colorWheels"};
  Group group{domain == EffectDefinitionDomain::video ? "Picture" : "Sound", {}};
  const EffectRegistry& shared = EffectRegistry::standard();
  for (EffectDefinition& definition : EffectRegistry::built_in()) {
    if (definition.domain != domain) continue;
    // The colour tools are left out whichever domain is asked for.
    if (std::find(kColourTools.begin(), kColourTools.end(), definition.type) != kColourTools.end()) continue;
    if (!shared.definition(definition.type)) continue;
    group.items.push_back(built_in_item(std::nullopt, fmt::format("effect:{}", definition.type),
                                        std::move(definition.name), std::move(definition.summary), "What's selected",
                                        ItemKind{ItemKind::Effect{definition.type}}));
  }
  return group;
}

Group lights() {
  return fixed_group("Light", kLights, "light",
                     [](std::string id) { return ItemKind{ItemKind::Light{std::move(id)}}; });
}

Group camera_moves() {
  return fixed_group("Camera", kCameraMoves, "camera-move",
                     [](std::string id) { return ItemKind{ItemKind::CameraMove{std::move(id)}}; });
}

Group transitions() {
  Group group{"Transitions", {}};
  // Walks the table of enum words, so a transition added there shows up without a change here. The
  // word makes the id and the name, and the value goes into the kind.
  for (const auto& word : EnumWords<TransitionType>::words) {
    const double seconds = transition_type_standard_length(word.value).seconds();
    group.items.push_back(built_in_item(seconds, fmt::format("transition:{}", word.word), transition_name(word.word),
                                        fmt::format("{:.1f} s", seconds), "The cut nearest the playhead",
                                        ItemKind{ItemKind::Transition{word.value}}));
  }
  return group;
}

// Turns a camel-case word into a label with one capital: "dollyZoom" becomes "Dolly zoom". Each
// later capital starts a new word, so a run of capitals is split into single letters.
std::string transition_name(std::string_view json_name) {
  std::string out;
  // Room for four added spaces; more of them would just make the string grow.
  out.reserve(json_name.size() + 4);
  for (std::size_t i = 0; i < json_name.size(); ++i) {
    const char c = json_name[i];
    const bool upper = c >= 'A' && c <= 'Z';
    if (i == 0) {
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    } else if (upper) {
      out += ' ';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// The disk is asked here and the answer passed on, so the overload below can be called for either
// case without touching the folder.
std::vector<Group> overlays() { return overlays(overlays::folder().has_value()); }

std::vector<Group> overlays(bool folder_exists) {
  // Both groups come back even when the folder is missing, with no items, so a caller can count on
  // two groups in this order.
  std::vector<Group> groups{Group{"Light leaks", {}}, Group{"Film textures", {}}};
  if (!folder_exists) return groups;
  for (const overlays::Overlay& overlay : overlays::all()) {
    const std::string_view blend = blend_label(overlay.blend);
    // The index relies on the order above: light leaks are 0, and an overlay of another kind goes
    // to 1.
    Group& group = groups[overlay.kind == overlays::OverlayKind::lightLeak ? 0 : 1];
    group.items.push_back(built_in_item(
        overlay.length, fmt::format("overlay:{}", overlay.id), std::string(overlay.name),
        fmt::format("{} \u00b7 {}", overlay.description, blend), fmt::format("Overlays (loops, {})", blend),
        ItemKind{ItemKind::Overlay{std::string(overlay.id)}}));
  }
  return groups;
}

Group section_card() {
  return Group{"Section cards",
               {built_in_item(std::nullopt, "card:section", "Section card", "A section marker and its card", "Graphics",
                              ItemKind{ItemKind::SectionCard{}})}};
}

// The blocks are the same with or without a kit; the kit changes the title and the detail text
// alone.
Group brand_blocks(const Project& project) {
  const std::optional<std::string> kit = kit_title(project);
  Group group{fmt::format("Brand blocks \u00b7 {}", kit.value_or("no kit on this project")), {}};
  for (const BrandBlock& block : kBrandBlocks) {
    // The section block becomes a section card on Graphics with no length, the same kind that
    // section_card offers. The others become four-second titles on Text.
    const bool section = block.id == "section";
    group.items.push_back(
        Item{.length = section ? std::nullopt : std::optional(4.0),
             .id = fmt::format("block:{}", block.id),
             .name = std::string(block.name),
             .detail = kit ? fmt::format("Follows the kit: {}", block.kit_part)
                           : std::string("Draws in its own colours until a kit is applied"),
             .goes_on = section ? "Graphics" : "Text",
             .picture = std::nullopt,
             .kind = section ? ItemKind{ItemKind::SectionCard{}} : ItemKind{ItemKind::Title{std::string(block.id)}},
             .from = kBrandKit,
             .in_use = false});
  }
  return group;
}

Group templates(const Project& project) {
  // The kit appears in the title only; the templates listed are the built-in ones for every
  // project.
  Group group{fmt::format("Templates \u00b7 {}", kit_title(project).value_or("no kit on this project")), {}};
  const auto& built_in = packs::graphics();
  group.items.reserve(built_in.size());
  for (const graphic_templates::GraphicTemplate& graphic : built_in)
    group.items.push_back(template_item(graphic, kBuiltIn));
  return group;
}

// Gives the user's own templates first and then the linked kit's, if there is one. In each group
// graphics[n] is the template behind items[n], so neither may be sorted or filtered without the
// other.
std::vector<SavedGroup> saved_template_groups(const Project& project, const std::optional<fs::path>& kit_folder) {
  const auto library = TemplateLibrary::standard(asset_service::process_environment());
  // Without a library there is no group at all, whereas a library with nothing in it still gives
  // an empty "My templates".
  if (!library) return {};
  std::vector<SavedGroup> groups;
  const auto add = [&](std::string title, const std::vector<const graphic_templates::GraphicTemplate*>& graphics,
                       std::string_view from) {
    // The reference lasts until the next group is added, because growing the vector can move its
    // elements; it is used within this call alone.
    SavedGroup& saved = groups.emplace_back(SavedGroup{Group{std::move(title), {}}, graphics});
    saved.group.items.reserve(graphics.size());
    for (const graphic_templates::GraphicTemplate* graphic : graphics)
      saved.group.items.push_back(template_item(*graphic, from));
  };
  add("My templates", library->list(), kMyTemplates);
  if (kit_folder) {
    // Needs a kit folder and a kit that can be resolved from the project; otherwise the user's
    // group stands alone. A kit named Acme at version 2 gets the title "Kit templates · Acme v2".
    if (auto kit =
            templates::kit_templates_for(*library, project, project_folder::ProjectFolder::create(*kit_folder))) {
      add(fmt::format("{} \u00b7 {} v{}", "Kit templates", kit->version.manifest.name, kit->version.manifest.version),
          kit->templates, kKit);
    }
  }
  return groups;
}

std::vector<Group> saved_templates(const Project& project, const std::optional<fs::path>& kit_folder) {
  std::vector<Group> groups;
  // The loop keeps the returned vector alive to its end, so moving each group out is fine. The
  // template pointers are dropped here.
  for (SavedGroup& saved : saved_template_groups(project, kit_folder)) groups.push_back(std::move(saved.group));
  return groups;
}

Group built_in_sounds() {
  Group group{"Built in", {}};
  // Without the sounds folder the group keeps its title but has no items.
  if (!BuiltInSoundsProvider::folder()) return group;
  for (const BuiltInSoundsProviderSound& sound : BuiltInSoundsProvider::kSounds) {
    group.items.push_back(built_in_item(std::nullopt, fmt::format("sound:{}", sound.id), std::string(sound.name),
                                        std::string(sound.summary), "SFX",
                                        ItemKind{ItemKind::Sound{BuiltInSoundsProvider::asset_id(sound.id)}}));
  }
  return group;
}

// Lists the sounds of the linked kit version. Without a link the result is a group with an empty
// title as well as no items, unlike the groups above that keep their title.
Group kit_sound_items(const Project& project, const fs::path& kit_folder) {
  const std::optional<KitRef> kit = KitRef::of(project.metadata);
  if (!kit) return Group{};
  // The link stores a path relative to the kit folder. A new version in another folder makes a new
  // memo key and is read afresh, while changes within a folder already read are not seen during
  // the run.
  const fs::path version = kit_folder / project_folder::path_of_text(kit->path);
  const std::string version_text = project_folder::path_string(version);
  Group group{fmt::format("Kit sounds \u00b7 {}", kit->title()), {}};
  for (auto& [role, sound] : sounds_in_order(remembered_kit_sounds(version))) {
    // The role ties the parts together: it gives the id, the name, the track and the kind. Just
    // the "bed" role adds " under speech" after its level.
    group.items.push_back(
        Item{.length = std::nullopt,
             .id = fmt::format("kitsound:{}", role),
             .name = sound_role_words(role),
             .detail = fmt::format("From kit \u00b7 {} \u00b7 {}{}", sound.file_name(), level_words(sound.level),
                                   role == "bed" ? " under speech" : ""),
             .goes_on = kits::kit_sound_track_name(role),
             .picture = std::nullopt,
             .kind = ItemKind{ItemKind::KitSound{role, kits::kit_sound_path(version_text, sound), sound.level}},
             .from = kBrandKit,
             .in_use = false});
  }
  return group;
}

}  // namespace corvelin::app::library_tabs

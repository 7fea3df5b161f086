/*
 * Works out the caption look a project has now and builds the commands for another one.
 * caption_clips picks the clips, settings merges stored values with what the first of those clips
 * shows, and read adds the preset id. commands compares that with the target, gives each caption
 * clip the same patch and puts the project patch last.
 */
#include "api/captions/caption_style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/model/video_properties.h"
#include "format/sv/sv_captions.h"

namespace corvelin::caption_style {
namespace {

constexpr double kDefaultPosition = 0.88;
// The text size that settings reads back as font scale 1 when the canvas height is its smaller
// side.
constexpr double kPackPresetSize = 45.36;
// Stands in when a preset is unknown or names no size of its own.
constexpr double kBaseSize = 72;
// A scale or position this close to its default counts as the default, and commands then writes
// null for it.
constexpr double kTolerance = 1e-9;

const TextContent* text_of(const Clip& clip) { return std::get_if<TextContent>(&clip.content.value); }

// The pointer leads into the project's own tracks, so it holds only while those stay unchanged;
// null when no clip has the id.
const Clip* clip_with_id(const Project& project, const std::string& id) {
  for (const Track& track : project.videoTracks)
    for (const Clip& clip : track.clips)
      if (clip.id == id) return &clip;
  return nullptr;
}

// The style of one of the four pack presets named "sv-{style}".
std::optional<format::EditCaptionsStyle> pack_style(const std::optional<std::string>& preset) {
  if (!preset) return std::nullopt;
  for (const auto& word : EnumWords<format::EditCaptionsStyle>::words)
    if (*preset == format::sv_captions::preset_id(word.value)) return word.value;
  return std::nullopt;
}

// Goes by the prefix alone, so it also accepts an "sv-" id that pack_style does not match.
bool is_pack_preset(std::string_view id) { return id.starts_with("sv-"); }

JSONValue number_or_null(const std::optional<double>& value) { return value ? JSONValue(*value) : JSONValue(nullptr); }

JSONValue object(std::vector<std::pair<std::string, JSONValue>> members) {
  JSONObject o;
  for (auto& [key, value] : members) o.set(std::move(key), std::move(value));
  return JSONValue(std::move(o));
}

// Picture settings that put a caption at the vertical position, centred across.
JSONValue picture_at(double y) {
  // The patch carries whole picture settings, so rotation and scale go out at their defaults along
  // with the position.
  VideoProperties video;
  video.transform.position = Point{0.5, y};
  return JSONValue::from(video);
}

}  // namespace

std::vector<std::string> caption_clips(const Project& project) {
  std::vector<std::string> ids;
  for (const Track& track : project.videoTracks) {
    const bool by_name = track.name == "Captions";
    for (const Clip& clip : track.clips) {
      // A clip without text is passed over even on a "Captions" track or with the tag.
      if (!text_of(clip)) continue;
      if (by_name || std::find(clip.tags.begin(), clip.tags.end(), "captions") != clip.tags.end())
        ids.push_back(clip.id);
    }
  }
  return ids;
}

format::EditCaptions settings(const Project& project) {
  const std::optional<format::EditCaptions> stored = format::sv_captions::settings(project);
  format::EditCaptions out = stored.value_or(format::EditCaptions{});
  const std::vector<std::string> clips = caption_clips(project);
  // The clips decide this, whatever the stored settings say.
  out.enabled = !clips.empty();
  if (clips.empty()) return out;
  const Clip* first = clip_with_id(project, clips.front());
  if (!first) return out;
  const TextContent* text = text_of(*first);
  if (text) {
    // The first caption's own pack preset overrides the stored style word; any other preset leaves
    // it alone.
    if (const auto style = pack_style(text->preset)) out.style = *style;
  }
  // Stored position and scale win; only without them are both worked out from the first caption.
  if (!stored) {
    out.vertical_position = first->video ? first->video->transform.position.y : kDefaultPosition;
    out.font_scale = 1.0;
    const std::int64_t width = project.settings.width;
    const std::int64_t height = project.settings.height;
    if (text && text->style.size && height > 0) {
      const auto smaller = static_cast<double>(std::max<std::int64_t>(std::min(width, height), 1));
      // On 1920x1080, size 68.04 gives 68.04 / 45.36 * 1080 / 1080 = 1.5; on 1080x1920 the same
      // size gives 1.5 * 1080 / 1920 = 0.84375.
      out.font_scale = *text->style.size / kPackPresetSize * smaller / static_cast<double>(height);
    }
  }
  return out;
}

KitCaptionStyle read(const Project& project) {
  KitCaptionStyle style;
  if (const auto stored = project.metadata.find("captions.preset"); stored != project.metadata.end()) {
    style.preset = stored->second;
  } else {
    const std::vector<std::string> clips = caption_clips(project);
    const Clip* first = clips.empty() ? nullptr : clip_with_id(project, clips.front());
    const TextContent* text = first ? text_of(*first) : nullptr;
    style.preset = text && text->preset ? *text->preset : "caption";
  }
  const format::EditCaptions current = settings(project);
  style.fontScale = current.font_scale;
  style.verticalPosition = current.vertical_position;
  return style;
}

std::vector<EditCommand> commands(const Project& project, const KitCaptionStyle& target) {
  const KitCaptionStyle current = read(project);
  // Compared exactly, without the tolerance, so a style taken straight from read yields no
  // commands.
  if (current.preset == target.preset && current.fontScale == target.fontScale &&
      current.verticalPosition == target.verticalPosition) {
    return {};
  }
  // Starts from the current settings so that fields the target does not cover keep their values.
  format::EditCaptions restyled = settings(project);
  if (const auto style = pack_style(target.preset)) restyled.style = *style;
  restyled.vertical_position = target.verticalPosition;
  restyled.font_scale = target.fontScale;

  JSONValue size = nullptr;
  JSONValue stroke = nullptr;
  if (is_pack_preset(target.preset)) {
    const TextStyle style = format::sv_captions::text_style(restyled, project.settings.width, project.settings.height);
    size = number_or_null(style.size);
    stroke = number_or_null(style.strokeWidth);
  } else if (std::abs(target.fontScale - 1.0) > kTolerance) {
    const std::optional<TitlePreset> preset = title_presets::preset(target.preset);
    const double base = preset && preset->style.size ? *preset->style.size : kBaseSize;
    // Rounded to three decimals: scale 1.23456 on base 72 is 88.88832 and is written as 88.888.
    size = JSONValue(std::round(target.fontScale * base * 1000) / 1000);
  }
  const JSONValue video = std::abs(target.verticalPosition - kDefaultPosition) <= kTolerance
                              ? JSONValue(nullptr)
                              : picture_at(target.verticalPosition);

  std::vector<EditCommand> out;
  const std::vector<std::string> clips = caption_clips(project);
  for (const std::string& id : clips) {
    const JSONValue text =
        object({{"preset", JSONValue(target.preset)}, {"style", object({{"size", size}, {"strokeWidth", stroke}})}});
    out.emplace_back(UpdateClipArgs{id, object({{"content", object({{"text", text}})}, {"video", video}})});
  }
  std::map<std::string, JSONValue> metadata =
      format::sv_captions::metadata(restyled, static_cast<std::int64_t>(clips.size()));
  // For a pack preset the id already comes with the metadata built above.
  if (!is_pack_preset(target.preset)) metadata["captions.preset"] = JSONValue(target.preset);
  JSONObject entries;
  for (auto& [key, value] : metadata) entries.set(key, std::move(value));
  out.emplace_back(UpdateProjectArgs{object({{"metadata", JSONValue(std::move(entries))}})});
  return out;
}

}  // namespace corvelin::caption_style

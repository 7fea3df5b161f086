/*
 * Builds the inspector's caption edits as values: commands, JSON patches and one yes-or-no answer,
 * with nothing here changing the project. Removal goes from the track list to clip ids to a single
 * command. Styling goes from canvas size and settings to a TextStyle and then to a patch, and
 * caption_clips_patch can spread such a patch over many clips as update commands.
 */
#include "app/inspector/caption_edits.h"

#include <cmath>
#include <string_view>

#include "app/inspector/edit_blocks.h"
#include "app/transcript/captions.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/model/text_tags.h"
#include "core/model/video_properties.h"
#include "core/numeric/decimal_rounding.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::edit {
namespace {

// What a title preset that sets no size is drawn at.
constexpr double kUnsizedPreset = 72;

}  // namespace

Change remove_captions(const TrackList& tracks) {
  std::vector<std::string> ids = transcript::caption_clips(tracks);
  // Returning here keeps an edit with an empty id list from becoming an undo step that does
  // nothing.
  if (ids.empty()) return Change{Change::Unchanged{}};
  std::vector<EditCommand> commands;
  commands.push_back(EditCommand{RemoveClipsArgs{.clipIDs = std::move(ids), .ripple = false, .includeLinked = false}});
  return Change{Change::Apply{timeline::Edit{"Remove Captions", std::move(commands)}}};
}

std::vector<EditCommand> caption_clips_patch(const std::vector<std::string>& ids,
                                             const std::function<JSONValue(const std::string&)>& patch) {
  std::vector<EditCommand> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) out.push_back(update(id, patch(id)));
  return out;
}

JSONValue caption_video(double position) {
  VideoProperties video;
  // Only the position is set, but the object is written out whole, so crop, opacity, scale and
  // rotation go into the JSON at their defaults.
  video.transform.position = Point{0.5, position};
  return json(video);
}

TextStyle caption_text_style(std::int64_t width, std::int64_t height, const format::EditCaptions& settings,
                             const std::optional<std::string>& name) {
  TextStyle style;
  if (name && name->starts_with("sv-")) {
    // Only size and outline are taken over; whatever else the scaled style holds is dropped.
    const TextStyle scaled = format::sv_captions::text_style(settings, width, height);
    style.size = scaled.size;
    style.strokeWidth = scaled.strokeWidth;
  } else if (std::abs(settings.font_scale - 1) > 1e-9) {
    // A NaN scale never gets here, since a comparison with NaN is false, and the size stays unset.
    const std::optional<TitlePreset> preset = title_presets::preset(name);
    const double base = preset && preset->style.size ? *preset->style.size : kUnsizedPreset;
    // With a preset of size 64 and scale 1.5 this gives 96; with no known preset, 1.5 times 72
    // gives 108.
    style.size = rounded_to_decimals(settings.font_scale * base, 3);
  }
  // An infinite scale passes the test above and gives an infinite size, which JSON cannot hold as
  // a number.
  if (style.size && !std::isfinite(*style.size)) style.size.reset();
  if (style.strokeWidth && !std::isfinite(*style.strokeWidth)) style.strokeWidth.reset();
  return style;
}

JSONValue caption_style_patch(std::int64_t width, std::int64_t height, const format::EditCaptions& settings,
                              const std::optional<std::string>& name) {
  const TextStyle style = caption_text_style(width, height, settings, name);
  JSONObject patch;
  patch.set("size", style.size ? JSONValue(*style.size) : JSONValue(nullptr));
  patch.set("strokeWidth", style.strokeWidth ? JSONValue(*style.strokeWidth) : JSONValue(nullptr));
  return JSONValue(std::move(patch));
}

bool captions_are_timed(const Project& project) {
  for (const Track& track : project.videoTracks)
    for (const Clip& clip : track.clips) {
      if (!transcript::is_caption(track, clip)) continue;
      const TextContent* text = clip.content.as_text();
      // A caption without text content, without a word list or with an empty list settles the
      // answer, so the search stops at the first one.
      if (!text || !text->words || text->words->empty()) return false;
    }
  return true;
}

JSONValue text_follow_patch(const Clip& clip, const KitProp& prop) {
  std::string_view key;
  switch (prop.word) {
    case KitProp::TextColour: key = "color"; break;
    case KitProp::TextBox: key = "backgroundColor"; break;
    case KitProp::TextFont: key = "font"; break;
    default: return JSONValue(JSONObject{});
  }
  std::vector<std::string> tags = clip.tags;
  // Works on a copy of the tags, and the patch then carries the full list, so tags unrelated to
  // this key must stay in it.
  set_text_tag(tags, key, std::string(prop.token()));
  JSONArray tag_values(tags.begin(), tags.end());
  JSONObject patch;
  patch.set("content", nested({"text", "style", key}, JSONValue(nullptr)));
  patch.set("tags", JSONValue(std::move(tag_values)));
  return JSONValue(std::move(patch));
}

}  // namespace corvelin::app::inspector::edit

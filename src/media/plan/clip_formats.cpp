/*
 * Finds the override a clip carries for a format and applies it to the clip's resolved picture
 * settings. The three clip queries share override_of(), whose null covers no format, no video
 * settings and no entry alike, and which they read as nothing overridden. output_format_named()
 * searches the project's formats instead.
 */
#include "media/plan/clip_formats.h"

#include "core/clip_settings/clip_parameters.h"

namespace corvelin::clip_formats {

namespace {

// The pointer leads into the clip's own map, so it must not outlive the clip or a change to its
// overrides.
const FormatOverride* override_of(const Clip& clip, const std::optional<std::string>& format) {
  if (!format || !clip.video) return nullptr;
  const auto found = clip.video->formatOverrides.find(*format);
  return found == clip.video->formatOverrides.end() ? nullptr : &found->second;
}

}  // namespace

const OutputFormat* output_format_named(const ProjectSettings& settings, const std::optional<std::string>& format) {
  if (!format) return nullptr;
  for (const OutputFormat& f : settings.alternateFormats)
    if (f.name == *format) return &f;
  // A separate pass, so that a name late in the list still beats an earlier format's id.
  for (const OutputFormat& f : settings.alternateFormats)
    if (f.id == *format) return &f;
  return nullptr;
}

bool is_hidden_in_format(const Clip& clip, const std::optional<std::string>& format) {
  const FormatOverride* entry = override_of(clip, format);
  return entry != nullptr && entry->hidden;
}

bool is_framed_in_format(const Clip& clip, const std::optional<std::string>& format) {
  // Tested before the lookup, so it holds for the primary format too.
  if (clip.video && clip.video->ownFraming) return true;
  const FormatOverride* entry = override_of(clip, format);
  return entry != nullptr && entry->transform.has_value();
}

std::optional<VideoProperties> resolved_video_in_format(const Clip& clip, Time local_time,
                                                        const std::optional<std::string>& format) {
  VideoProperties v = clip_resolved_video(clip, local_time);
  const FormatOverride* entry = override_of(clip, format);
  if (entry == nullptr) return v;
  if (entry->hidden) return std::nullopt;
  if (entry->transform) v.transform = *entry->transform;
  if (entry->crop) v.crop = *entry->crop;
  if (entry->cutout && v.cutout) v.cutout->enabled = *entry->cutout;
  return v;
}

}  // namespace corvelin::clip_formats

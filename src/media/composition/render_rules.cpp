/*
 * Decides which render warnings to show for a stretch of the timeline and which paths a render
 * must not write. Warnings are plain text, so what they concern is found by searching them for the
 * project's clip ids and media paths. Both functions only read the project they are given.
 */
#include "media/composition/render_rules.h"

#include <set>

#include "core/files/project_folder.h"
#include "core/files/resolving_symlinks.h"
#include "core/model/project.h"
#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"

namespace corvelin::render {

namespace render_warnings {

std::vector<std::string> relevant(const std::vector<std::string>& warnings, const Project& project,
                                  const std::optional<TimeRange>& range) {
  std::vector<std::string> unique;
  // The views point into the caller's strings, which outlive the set.
  std::set<std::string_view> seen;
  for (const std::string& warning : warnings) {
    if (seen.insert(warning).second) unique.push_back(warning);
  }
  if (!range) return unique;

  std::set<std::string_view> clips_in_range, media_in_range;
  std::vector<std::string_view> all_clips;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      all_clips.push_back(clip.id);
      // Both comparisons are strict: a clip from 0 to 5 s fails against a range starting at 5 s,
      // since 5 < 5 is false.
      if (clip.start < range->end() && range->start < end_of(clip)) {
        clips_in_range.insert(clip.id);
        if (const MediaContent* media = clip.content.as_media()) media_in_range.insert(media->mediaID);
      }
    }
  }
  const auto names = [](const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  };
  std::vector<std::string> kept;
  for (std::string& warning : unique) {
    bool names_clip = false, names_media = false, keep = false;
    for (std::string_view id : all_clips) {
      if (!names(warning, id)) continue;
      names_clip = true;
      // One clip or media item inside the range is enough, whatever else the warning names.
      keep = keep || clips_in_range.contains(id);
    }
    for (const MediaItem& item : project.media) {
      if (!names(warning, item.path)) continue;
      names_media = true;
      keep = keep || media_in_range.contains(item.id);
    }
    if (keep || (!names_clip && !names_media)) kept.push_back(std::move(warning));
  }
  return kept;
}

}  // namespace render_warnings

namespace render_outputs {

std::optional<std::string> protected_reason(const std::filesystem::path& path, const Project& project,
                                            const project_folder::ProjectFolder& folder) {
  std::string name;
  if (path.has_filename()) {
    name = path.filename().string();
    // Only the wording loses the name; the path is still checked.
    if (script_chars::encode(script_chars::decode(name)) != name) name.clear();  // not valid UTF-8
  }
  std::string extension = to_lower(path.extension().string());
  if (!extension.empty()) extension.erase(0, 1);
  if (extension == "vantle" || extension == "json") return name + " is a project file";
  // Both sides are resolved, so a link is seen through whether the output or the media goes by it.
  const std::filesystem::path target = resolving_symlinks(path);
  for (const MediaItem& item : project.media) {
    if (resolving_symlinks(folder.url(item)) == target) return name + " is media in this project";
  }
  return std::nullopt;
}

}  // namespace render_outputs

}  // namespace corvelin::render

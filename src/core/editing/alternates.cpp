/*
 * Works out edits for clips that carry a list of alternate media files, without changing the
 * project: dropping, stepping, swapping and accepting each return a list of commands that takes
 * effect once the caller runs it. Stepping picks a neighbour in the list and hands over to
 * swapping, which does the real work. An empty command list is a success with nothing to do. The
 * last two functions only read, giving a position label and a description of what is wrong with a
 * clip.
 */
#include "core/editing/alternates.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "core/commands/edit_command.h"
#include "core/json/merge_patch.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"

namespace corvelin::alternates {

namespace {

// The clip with alternates the operations act on.
Result<const Clip*, EditError> clip_with_alternates(const Project& project, std::string_view clip_id) {
  // Past this check a clip has at least one alternate, which stepping relies on when it divides by
  // the size of the list.
  const Clip* clip = project.clip(clip_id);
  if (!clip) return unexpected(EditError::not_found(fmt::format("clip {}", clip_id)));
  if (clip->alternates.empty())
    return unexpected(EditError::invalid(fmt::format("{} has no alternates: it's an ordinary clip", clip_id)));
  return clip;
}

// Zero-based; if a file is listed twice, the first position counts.
std::optional<std::size_t> position_of(const std::vector<std::string>& alternates, std::string_view media_id) {
  auto it = std::find(alternates.begin(), alternates.end(), media_id);
  if (it == alternates.end()) return std::nullopt;
  return static_cast<std::size_t>(it - alternates.begin());
}

// The clip playing `to` (an item of the project) instead of its own file.
Clip playing(const Clip& clip, const MediaItem& to, const Project& project) {
  Clip c = clip;
  // Taken from the original clip, because the copy's content is replaced on the next line and the
  // old file is still needed for the name below.
  const MediaContent* old_media = clip.content.as_media();
  c.content = ClipContent::media(to.id);
  // A still has no running time, so source start, speed and freeze go back to neutral values; the
  // clip's length on the timeline stays.
  if (to.kind == MediaKind::image) {
    c.sourceStart = Time{0};
    c.speed = 1;
    c.freezeFrame = false;
  } else if (to.duration && *to.duration >= Time{1} && !flag_or(c.holdEdges, false)) {
    // Reached only with a known, non-zero duration and without held edges; otherwise the clip's
    // timing is kept as it is.
    const Time length = *to.duration;
    // A source start at or beyond the end of the new file would leave nothing to play, so it
    // restarts from the beginning.
    if (c.sourceStart >= length) c.sourceStart = Time{0};
    if (!c.freezeFrame) {
      // Timeline time left is media time divided by speed, rounded to whole 48 kHz samples. With a
      // 10 s file, a source start of 4 s and speed 2, 6 s of media fill 3 s, or 144,000 samples: a
      // 5 s clip shrinks to 3 s and a 2 s clip stays. A clip is never lengthened, and a speed of
      // zero or less counts as 1.
      const double per_speed = c.speed > 0 ? 1 / c.speed : 1;
      const double seconds_left = static_cast<double>((length - c.sourceStart).flicks) / Time::per_second;
      const Time rest{
          saturating_mul(round_half_away<std::int64_t>(per_speed * seconds_left * 48'000.0), Time::per_sample_48k)};
      if (rest < c.duration) c.duration = rest;
    }
  }
  // A name that merely repeats the old file's follows the new one: "take1" playing take1.mov
  // becomes "take2". A name such as "Opening" stays.
  if (c.name && old_media) {
    if (const MediaItem* old_item = project.media_item(old_media->mediaID);
        old_item && *c.name == file_stem(old_item->path))
      c.name = file_stem(to.path);
  }
  return c;
}

EditCommand update_clip(std::string clip_id, JSONValue patch) {
  return EditCommand{UpdateClipArgs{std::move(clip_id), std::move(patch)}};
}

}  // namespace

// Removes the clip itself, not just its list of alternates.
Result<Commands, EditError> drop(const Project& project, std::string_view clip_id) {
  const Clip* clip = TRY(clip_with_alternates(project, clip_id));
  return Commands{EditCommand{RemoveClipsArgs{{clip->id}, false, true}}};
}

Result<Commands, EditError> step(const Project& project, std::string_view clip_id, std::int64_t step) {
  const Clip* clip = TRY(clip_with_alternates(project, clip_id));
  const MediaContent* media = clip->content.as_media();
  const std::optional<std::size_t> i = media ? position_of(clip->alternates, media->mediaID) : std::nullopt;
  if (!i) return unexpected(EditError::invalid(fmt::format("{}'s own file isn't among its alternates", clip_id)));
  // Reduced first, so that no step, however large, overflows the sum.
  const auto n = static_cast<std::int64_t>(clip->alternates.size());
  // The remainder keeps the sign of the dividend, so a step back may come out negative: with three
  // alternates, from position 0 by -1 gives -1, then 2. A step by a multiple of the size lands on
  // the playing file, and the swap returns no commands.
  std::int64_t target = (static_cast<std::int64_t>(*i) + step % n) % n;
  if (target < 0) target += n;
  return swap(project, clip_id, clip->alternates[static_cast<std::size_t>(target)]);
}

Result<Commands, EditError> swap(const Project& project, std::string_view clip_id, std::string_view media_id) {
  const Clip* clip = TRY(clip_with_alternates(project, clip_id));
  if (!position_of(clip->alternates, media_id))
    return unexpected(EditError::invalid(
        fmt::format("{} isn't one of {}'s alternates ({})", media_id, clip_id, fmt::join(clip->alternates, ", "))));
  const MediaContent* media = clip->content.as_media();
  if (!media) return unexpected(EditError::invalid(fmt::format("{} doesn't play a file", clip_id)));
  // Tested before the project lookup, so choosing the file already playing succeeds even if its
  // media item is gone.
  if (media->mediaID == media_id) return Commands{};
  const MediaItem* to = project.media_item(media_id);
  if (!to) return unexpected(EditError::not_found(fmt::format("media {}", media_id)));

  // The clip, then its linked partners that play the same file (a sound cut from the same movie).
  const std::string playing_now = media->mediaID;
  std::vector<std::string> ids{clip->id};
  for (std::string& id : project.linked_clip_ids(clip->id)) {
    // Keeps a clip from being patched twice.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    const Clip* partner = project.clip(id);
    const MediaContent* partner_media = partner ? partner->content.as_media() : nullptr;
    if (partner_media && partner_media->mediaID == playing_now) ids.push_back(std::move(id));
  }

  Commands out;
  for (const std::string& id : ids) {
    const Clip* c = project.clip(id);
    if (!c) continue;
    // Each clip is refitted from its own source start, speed and length, so partners may end up
    // with different durations. The patch holds only the fields that differ, and a clip with no
    // difference gets no command.
    std::optional<JSONValue> patch = merge_patch_from(JSONValue::from(*c), JSONValue::from(playing(*c, *to, project)));
    if (patch) out.push_back(update_clip(id, std::move(*patch)));
  }
  return out;
}

// Keeps the file now playing and clears the list through a null in the patch, after which the clip
// is an ordinary one.
Result<Commands, EditError> accept(const Project& project, std::string_view clip_id) {
  const Clip* clip = TRY(clip_with_alternates(project, clip_id));
  JSONObject patch;
  patch.set("alternates", JSONValue(nullptr));
  return Commands{update_clip(clip->id, JSONValue(std::move(patch)))};
}

// Counts from one, as in "2 of 3"; there is no label when the playing file is not in the list.
std::optional<std::string> badge(const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  if (!media || clip.alternates.empty()) return std::nullopt;
  const std::optional<std::size_t> i = position_of(clip.alternates, media->mediaID);
  if (!i) return std::nullopt;
  return fmt::format("{} of {}", *i + 1, clip.alternates.size());
}

// Reports the first problem found, so a clip with several shows the next once this one is solved.
// No alternates means no problem.
std::optional<std::string> problem(const Project& project, const Clip& clip, bool on_video_track) {
  if (clip.alternates.empty()) return std::nullopt;
  const MediaContent* media = clip.content.as_media();
  if (!media) return fmt::format("Clip {} has alternates but doesn't play a file.", clip.id);
  if (!on_video_track) return fmt::format("Clip {} is sound; only a picture has alternates.", clip.id);
  // The views point into the project's own identifiers, which stay put during this call.
  std::set<std::string_view> media_ids;
  for (const auto& item : project.media) media_ids.insert(item.id);
  for (const auto& alternate : clip.alternates) {
    if (!media_ids.contains(alternate)) {
      return fmt::format("Clip {}'s alternate {} is missing media.", clip.id, alternate);
    }
  }
  if (std::find(clip.alternates.begin(), clip.alternates.end(), media->mediaID) == clip.alternates.end()) {
    return fmt::format("Clip {} plays {}, which isn't among its alternates.", clip.id, media->mediaID);
  }
  return std::nullopt;
}

}  // namespace corvelin::alternates

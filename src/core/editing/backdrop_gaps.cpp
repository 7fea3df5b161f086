/*
 * Finds the clips that span the whole timeline on unlocked video tracks, and later turns uncovered
 * time on their tracks into notes. `full_length_backdrops` picks the clips, while
 * `review_backdrops` asks `gap_warning` about each recorded one and adds, rewrites or withdraws
 * its note. `context.backdrop_notes` keeps the exact text last issued for each key, and that text
 * is how the note is found again in `context.notes`, so the two have to change together.
 */
#include "core/editing/backdrop_gaps.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/editing/clip_timing.h"
#include "core/editing/edit_operations.h"

namespace corvelin::editing {

namespace {

// Pictures, colours, graphics and adjustments can lie under everything; titles and regions can't, and
// a recording of the camera or the screen is the take itself, not a backdrop.
bool can_be_backdrop(const Clip& clip, const Project& project) {
  return std::visit(
      [&](const auto& content) {
        using C = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<C, MediaContent>) {
          const MediaItem* item = project.media_item(content.mediaID);
          if (!item || item->role == MediaRole::camera || item->role == MediaRole::screen) return false;
          // Sound without a picture fails here, being neither an image nor media with video.
          return item->kind == MediaKind::image || item->hasVideo;
        } else {
          return std::is_same_v<C, GraphicContent> || std::is_same_v<C, SolidContent> ||
                 std::is_same_v<C, AdjustmentContent>;
        }
      },
      clip.content.value);
}

}  // namespace

std::vector<Backdrop> full_length_backdrops(const Project& project) {
  std::vector<Backdrop> out;
  const Time frame = frame_length(project);
  const Time timeline_end = project.duration();
  // On a timeline of one frame or less the tolerance at each end would cover everything, so
  // nothing counts as a backdrop.
  if (timeline_end <= frame) return out;
  for (const Track& track : project.videoTracks) {
    if (track.locked) continue;
    for (const Clip& clip : track.clips) {
      // Both ends may be off by up to one frame: at 30 fps on a 10 s timeline, 0.03 to 9.97 passes
      // and a start at 0.04 doesn't.
      if (clip.enabled && clip.start <= frame && end_of(clip) >= timeline_end - frame && can_be_backdrop(clip, project))
        out.push_back(Backdrop{track.id, clip.id});
    }
  }
  return out;
}

std::optional<std::string> gap_warning(const Backdrop& backdrop, const Project& project) {
  const Time frame = frame_length(project);
  const Time timeline_end = project.duration();
  const Track* track = project.track(backdrop.track_id);
  // No warning also makes `review_backdrops` withdraw a note it raised earlier for this backdrop.
  if (!track || track->locked) return std::nullopt;

  std::vector<const Clip*> clips;
  // Every enabled clip on the track counts, not just the backdrop, so another clip can fill the
  // gap.
  for (const Clip& clip : track->clips)
    if (clip.enabled) clips.push_back(&clip);
  // The sweep below needs the clips by start time; sorting pointers leaves the project's own order
  // alone.
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });

  struct Gap {
    Time start;
    Time end;
  };
  std::vector<Gap> gaps;
  Time cursor{0};
  for (const Clip* clip : clips) {
    if (clip->start > cursor) gaps.push_back({cursor, clip->start});
    // A clip that ends inside a longer one must not pull the cursor back: after 0-10, a clip at
    // 2-4 leaves it at 10.
    cursor = std::max(cursor, end_of(*clip));
  }
  if (timeline_end > cursor) gaps.push_back({cursor, timeline_end});
  std::erase_if(gaps, [&](const Gap& g) { return g.end - g.start <= frame; });
  if (gaps.empty()) return std::nullopt;

  std::vector<std::string> fixes;
  for (const Gap& gap : gaps) {
    // A gap starts at a clip's end unless it opens the timeline, so extending that clip is tried
    // first. The ends are compared exactly, and the backward search takes the latest-starting
    // match.
    auto before = std::find_if(clips.rbegin(), clips.rend(), [&](const Clip* c) { return end_of(*c) == gap.start; });
    if (before != clips.rend()) {
      fixes.push_back(fmt::format(R"({{"trim": {{"clipID": "{}", "edge": "end", "to": {}}}}})", (*before)->id,
                                  editing::json_seconds(gap.end)));
      continue;
    }
    auto after = std::find_if(clips.begin(), clips.end(), [&](const Clip* c) { return c->start == gap.end; });
    if (after != clips.end())
      fixes.push_back(fmt::format(R"({{"trim": {{"clipID": "{}", "edge": "start", "to": {}}}}})", (*after)->id,
                                  editing::json_seconds(gap.start)));
  }

  // The backdrop may have been removed or have no name; its identifier then stands in.
  const Clip* clip = project.clip(backdrop.clip_id);
  const std::string name = clip && clip->name ? *clip->name : backdrop.clip_id;
  std::vector<std::string> spans;
  for (const Gap& gap : gaps) spans.push_back(fmt::format("{}-{}", display_text(gap.start), display_text(gap.end)));

  std::string note = fmt::format(
      "{} on \"{}\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: nothing on "
      "\"{}\" at {}.",
      name, track->name, track->name, fmt::join(spans, ", "));
  if (!fixes.empty())
    note += fmt::format(" Stretch it over the gap{}: {}.", gaps.size() > 1 ? "s" : "", fmt::join(fixes, ", "));
  return note;
}

void review_backdrops(const Project& project, EditContext& context) {
  for (const auto& [key, backdrop] : context.backdrops) {
    std::optional<std::string> warning = gap_warning(backdrop, project);
    auto previous = context.backdrop_notes.find(key);
    if (!warning) {
      if (previous != context.backdrop_notes.end()) {
        // The stored text is needed to find the note, so the list is cleaned before the map entry
        // goes.
        std::erase(context.notes, previous->second);
        context.backdrop_notes.erase(previous);
      }
      continue;
    }
    if (previous == context.backdrop_notes.end()) {
      // Only opened time raises a first note; a note already raised is kept up to date without it.
      if (!context.time_opened) continue;
      context.warn(*warning);
      context.backdrop_notes.emplace(key, std::move(*warning));
      continue;
    }
    auto standing = std::find(context.notes.begin(), context.notes.end(), previous->second);
    const bool elsewhere = *warning != previous->second &&
                           std::find(context.notes.begin(), context.notes.end(), *warning) != context.notes.end();
    if (standing == context.notes.end())
      context.warn(*warning);
    else if (elsewhere)  // notes stay unique: the note standing elsewhere says it already
      context.notes.erase(standing);
    else
      *standing = *warning;
    // Whichever branch ran, the stored text has to follow, or the next review couldn't find the
    // note.
    previous->second = std::move(*warning);
  }
}

}  // namespace corvelin::editing

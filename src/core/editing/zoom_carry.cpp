/*
 * Keeps zoom regions over the footage they were made for when clips move or change speed. For a
 * move, the shifts are first merged, then each unlocked Zoom track has the affected parts copied
 * out, their old places cleared and the copies put back shifted. For a speed change, both ends of
 * each region go through one time mapping, after which the regions are sorted again and overlaps
 * resolved in favour of the earlier one. Both edit the project in place and report through the
 * context.
 */
#include "core/editing/zoom_carry.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/editing/track_editing.h"

namespace corvelin::editing {

namespace {

void note_locked(const Track& track, EditContext& context) {
  context.warn(fmt::format("Locked track \"{}\" didn't move with the edit.", track.name));
}

// Moves sorted by start, without the ones that moved nothing, neighbours sharing a shift and
// touching or overlapping made one.
std::vector<MovedSpan> merged(const std::vector<MovedSpan>& moves) {
  std::vector<MovedSpan> sorted;
  sorted.reserve(moves.size());
  for (const MovedSpan& m : moves)
    if (m.shift != Time{0}) sorted.push_back(m);
  // Sorting by start lets the pass below compare each span with just the last one kept.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const MovedSpan& a, const MovedSpan& b) { return a.range.start < b.range.start; });
  std::vector<MovedSpan> out;
  for (const MovedSpan& m : sorted) {
    if (!out.empty()) {
      MovedSpan& last = out.back();
      const Time last_end = last.range.end();
      // Spans 0-4 and 4-8 that both move by 1 s become 0-8, so a region at 3-5 moves whole instead
      // of being split at 4 into two new regions.
      if (m.shift == last.shift && m.range.start <= last_end) {
        // The later span may end first: 0-10 followed by 2-5 has to stay 0-10.
        last.range.duration = std::max(last_end, m.range.end()) - last.range.start;
        continue;
      }
    }
    out.push_back(m);
  }
  return out;
}

// A region at 2-6 under a span 4-8 moving by 3 s gives a new piece at 7-9 and leaves 2-4 behind.
void carry_track_moving(Track& track, const std::vector<MovedSpan>& spans, EditContext& context) {
  // Every piece is cut from the track as it stood before the move.
  std::vector<Clip> pieces;
  for (const MovedSpan& span : spans) {
    const Time g = span.range.start;
    const Time h = span.range.end();
    for (const Clip& clip : track.clips) {
      const Time clip_end = end_of(clip);
      if (!(clip.start < h && g < clip_end)) continue;
      const Time from = std::max(clip.start, g);
      const Time to = std::min(clip_end, h);
      if (to <= from) continue;
      Clip piece = clip;
      piece.start = from + span.shift;
      piece.duration = to - from;
      // A partial piece needs its own identifier because the part left outside the span keeps the
      // original one.
      if (from != clip.start || to != clip_end) {
        piece.id = context.make_id("clip");
        context.created_ids.push_back(piece.id);
      }
      // A piece that lost its head no longer begins where the region did, so it can't continue the
      // one before.
      if (from > clip.start)
        if (auto* zoom = std::get_if<ZoomRegion>(&piece.content.value)) zoom->continues = false;
      pieces.push_back(std::move(piece));
    }
  }
  // All old places are cleared before any piece goes in. If 0-4 and 4-8 swap places, clearing 4-8
  // after placing the first piece there would erase it.
  for (const MovedSpan& span : spans) track_clear(track, span.range, context);
  for (Clip& piece : pieces) {
    if (piece.start < Time{0}) continue;
    track_clear(track, TimeRange{piece.start, piece.duration}, context);
    track_add(track, std::move(piece));
  }
  // A region chained onto the one before it stays chained only while one still ends where it starts.
  std::unordered_set<std::int64_t> ends;
  // Ends and starts are matched as exact integer flicks, so even a tiny gap breaks a chain.
  for (const Clip& c : track.clips) ends.insert(end_of(c).flicks);
  for (Clip& c : track.clips)
    if (auto* zoom = std::get_if<ZoomRegion>(&c.content.value); zoom && zoom->continues)
      zoom->continues = ends.contains(c.start.flicks);
  // Pieces were added in the order of their old places, which shifts can reverse.
  track_sort_clips(track);
}

}  // namespace

bool carries_zooms(const Clip& clip, const Project& project) {
  const MediaContent* media = clip.content.as_media();
  if (!media) return false;
  const MediaItem* item = project.media_item(media->mediaID);
  return item && (item->role == MediaRole::camera || item->role == MediaRole::screen);
}

// Locked and empty Zoom tracks are included.
IdSet zoom_tracks_carried(const Project& project) {
  IdSet out;
  for (const Track& t : project.lookTracks)
    if (t.kind == TrackKind::zoom) out.insert(t.id);
  return out;
}

void carry_zooms_moving(const std::vector<MovedSpan>& moves, Project& project, EditContext& context) {
  const std::vector<MovedSpan> spans = merged(moves);
  // Moves that all have a zero shift end here, before a locked track could be noted.
  if (spans.empty()) return;
  for (std::size_t i = 0; i < project.lookTracks.size(); ++i) {
    const Track& seen = std::as_const(project.lookTracks)[i];
    if (seen.kind != TrackKind::zoom || seen.clips.empty()) continue;
    if (seen.locked) {
      note_locked(seen, context);
      continue;
    }
    carry_track_moving(project.lookTracks[i], spans, context);
  }
}

void carry_zooms_speed_of(Time start, Time old_duration, Time new_duration, bool ripple, Project& project,
                          EditContext& context) {
  // The floor avoids dividing by zero; with a zero old length no time falls strictly inside the
  // clip, so the ratio goes unused.
  const double ratio = new_duration.seconds() / std::max(old_duration.seconds(), 1e-12);
  const Time shift = ripple ? new_duration - old_duration : Time{0};
  const Time old_end = start + old_duration;
  // A clip at 10 slowed from 4 s to 8 s has ratio 2, so 12 maps to 14. With ripple 15 maps to 19,
  // without it 15 stays, and a region at 13-15 would then run from 16 to 15 and is removed.
  auto map = [&](Time t) {
    if (t <= start) return t;
    if (t < old_end) return start + Time::from_seconds(ratio * (t - start).seconds());
    return t + shift;
  };
  for (std::size_t i = 0; i < project.lookTracks.size(); ++i) {
    const Track& seen = std::as_const(project.lookTracks)[i];
    if (seen.kind != TrackKind::zoom) continue;
    if (seen.locked) {
      // Times up to start don't change, so a locked track is noted only if a region reaches past
      // it.
      if (std::any_of(seen.clips.begin(), seen.clips.end(), [&](const Clip& c) { return end_of(c) > start; }))
        note_locked(seen, context);
      continue;
    }
    Track& track = project.lookTracks[i];
    std::vector<Clip> mapped;
    mapped.reserve(track.clips.size());
    for (Clip& clip : track.clips) {
      const Time from = map(clip.start);
      const Time to = map(end_of(clip));
      if (to <= from) {
        // Slowing the clip pushed the region's start past its end: what it zoomed into now plays
        // where the clip runs on.
        context.warn(fmt::format("Removed zoom {}: the slowed clip now covers it.", clip.id));
        continue;
      }
      clip.start = from;
      clip.duration = to - from;
      mapped.push_back(std::move(clip));
    }
    // Slowing without ripple can carry a region beyond a later one that stays put, so the order
    // may have changed.
    std::stable_sort(mapped.begin(), mapped.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
    std::vector<Clip> kept;
    kept.reserve(mapped.size());
    for (Clip& clip : mapped) {
      if (!kept.empty()) {
        const Time last_end = end_of(kept.back());
        // In the same example without ripple, a region 10-13 becomes 10-16, so one at 14-18 is cut
        // to 16-18.
        if (clip.start < last_end) {
          const Time clip_end = end_of(clip);
          if (last_end >= clip_end) {
            context.warn(fmt::format("Removed zoom {}: the slowed clip before it now covers it.", clip.id));
            continue;
          }
          clip.start = last_end;
          clip.duration = clip_end - last_end;
        }
      }
      kept.push_back(std::move(clip));
    }
    // The clips were moved out of the track while mapping, so it must take the kept list back.
    track.clips = std::move(kept);
  }
}

}  // namespace corvelin::editing

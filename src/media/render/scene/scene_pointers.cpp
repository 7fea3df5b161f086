/*
 * Turns the pointer logs of a project's clips into per-track lanes and per-clip styles. For each
 * video track, build walks the clips in start order, maps log events to timeline seconds, and
 * gathers samples and presses. Then pointer_track::build makes one list of frames from all the
 * samples. Clips and lanes are joined by the track's index, which a clip's entry carries even when
 * its track ends up without a lane.
 */
#include "media/render/scene/scene_pointers.h"

#include <algorithm>
#include <unordered_map>

#include "core/files/project_folder.h"
#include "core/look/project_look.h"
#include "core/model/project.h"
#include "core/time/frame_rate.h"
#include "media/render/pointer/pointer_clip_range.h"
#include "media/render/pointer/pointer_log_cache.h"

namespace corvelin {
namespace {

double seconds_of(Time time) { return time.seconds(); }

// The artworks a clip shows: all of them without a segment; else that segment's, or when it has none the last
// one of an earlier segment, or else the log's first.
std::vector<std::pair<double, PointerArtwork>> clip_artworks(const std::vector<PointerArtwork>& all,
                                                             const PointerSource& source) {
  // Artwork times are on the log's clock; adding the offset turns them into media time.
  const double offset = seconds_of(source.offset);
  std::vector<std::pair<double, PointerArtwork>> kept;
  for (const PointerArtwork& artwork : all) {
    // Entries stay in log order and aren't sorted by time.
    if (!source.segment || artwork.segment == *source.segment) kept.emplace_back(artwork.time + offset, artwork);
  }
  if (kept.empty() && source.segment && !all.empty()) {
    const PointerArtwork* fallback = &all.front();
    for (const PointerArtwork& artwork : all) {
      // No break: the last match in log order wins, even if a segment before it has a higher
      // number. With none earlier, the first picture stays.
      if (artwork.segment < *source.segment) fallback = &artwork;
    }
    kept.emplace_back(fallback->time + offset, *fallback);
  }
  return kept;
}

}  // namespace

double pointer_frame_rate(const FrameRate& rate) {
  const Time frame = rate.frame_duration();
  // A rate with a zero or negative part must not reach the division, or callers would get an
  // infinite or negative frame rate.
  return frame.flicks > 0 ? 1 / frame.seconds() : 30;
}

ScenePointers ScenePointers::build(const Project& project, const project_folder::ProjectFolder& folder) {
  // The keys view the ids inside the project, which must stay unchanged during the call. For a
  // repeated id emplace keeps the first item.
  std::unordered_map<std::string_view, const MediaItem*> items;
  for (const MediaItem& item : project.media) items.emplace(item.id, &item);
  const double rate = pointer_frame_rate(project.settings.frameRate);
  PointerLogCache& cache = PointerLogCache::shared();

  ScenePointers scene;
  for (std::size_t lane = 0; lane < project.videoTracks.size(); ++lane) {
    std::vector<const Clip*> clips;
    for (const Clip& clip : project.videoTracks[lane].clips) clips.push_back(&clip);
    // Samples and presses are appended clip by clip, so this order decides the order within the
    // lane.
    std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
    double end = 0;
    std::vector<PointerSample> samples;
    std::vector<ScenePointersPress> presses;
    for (const Clip* clip : clips) {
      const MediaContent* content = clip->content.as_media();
      if (!clip->enabled || clip->freezeFrame || content == nullptr) continue;
      const auto found = items.find(content->mediaID);
      if (found == items.end() || !found->second->pointer) continue;
      const PointerSource& source = *found->second->pointer;
      const ResolvedPointer style = pointer_style(project.look, clip->pointer);

      const PointerEvents events = cache.events(folder.url_for_path(source.cursor));
      std::vector<std::pair<double, PointerArtwork>> artworks;
      if (source.artwork) artworks = clip_artworks(*cache.artworks(folder.url_for_path(*source.artwork)), source);
      // Stored before any event is looked at, so a clip whose stretch holds no events still has
      // its style and pictures.
      scene.clips[clip->id] = ScenePointersClipPointer{style, std::move(artworks), lane, source.baked};

      const PointerClipRange range = PointerClipRange::of(*clip, source);
      bool first = true;
      for (const PointerEvent& event : *events) {
        if (source.segment && event.segment != *source.segment) continue;
        const std::optional<double> at = range.timeline_time(event.time);
        if (!at) continue;
        const double time = *at;
        samples.push_back(PointerSample{time, event.x, event.y, event.kind, first});
        // Cleared only after a sample is kept, so events outside the clip don't use up the mark.
        // The mark makes the pointer jump to a new clip's first position instead of gliding there.
        first = false;
        // Ripples that are off drop only the press; its sample still shapes the pointer's path.
        if (event.kind == PointerEventKind::down && style.ripples_on)
          presses.push_back(ScenePointersPress{time, event.x, event.y, style.ripple_color, style.ripple_style});
      }
      // The frames reach the end of the clip, not just its last event.
      end = std::max(end, seconds_of(end_of(*clip)));
    }
    if (!samples.empty())
      scene.lanes[lane] =
          ScenePointersLane{pointer_track::build(std::move(samples), end, rate), std::move(presses), rate};
  }
  return scene;
}

}  // namespace corvelin

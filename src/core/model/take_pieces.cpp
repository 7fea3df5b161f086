/*
 * Maps take time to the timeline in two stages. take_clips chooses one media id and copies out
 * what is needed from the clips that carry it; timeline_pieces then cuts the requested span
 * against each of those clips. The resolved clips hold values and no pointers, so they do not
 * depend on the project staying alive. Speed conversions go through whole 48 kHz samples with
 * saturating arithmetic.
 */
#include "core/model/take_pieces.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// round(factor * seconds(span) * 48,000), saturating: a tiny speed makes the factor huge.
std::int64_t samples(double factor, Time span) {
  // A factor of 2 over a span of one second gives 96,000 samples.
  return round_half_away<std::int64_t>(
      factor * (static_cast<double>(span.flicks) / static_cast<double>(Time::per_second)) * 48000.0);
}

Time flicks_of_samples(std::int64_t n) { return Time{saturating_mul(n, Time::per_sample_48k)}; }

// The pointers refer to clips inside the given tracks, so the tracks must outlive them.
std::vector<const Clip*> gather(const TrackList& tracks, const std::string& media_id) {
  std::vector<const Clip*> out;
  for (const Track& t : tracks)
    for (const Clip& c : t.clips) {
      const MediaContent* m = c.content.as_media();
      if (m && m->mediaID == media_id && c.enabled) out.push_back(&c);
    }
  return out;
}

}  // namespace

TakeClips take_clips(const ProductionTake& take, const Project& project) {
  const std::set<std::string> take_media(take.mediaIDs.begin(), take.mediaIDs.end());
  std::map<std::string, Time> offsets;
  // try_emplace keeps the first item when an id occurs twice.
  for (const MediaItem& m : project.media)
    if (take_media.contains(m.id)) offsets.try_emplace(m.id, m.takeOffset.value_or(Time{0}));

  std::vector<std::string> candidates;
  if (take.voiceMediaID) candidates.push_back(*take.voiceMediaID);
  candidates.insert(candidates.end(), take.mediaIDs.begin(), take.mediaIDs.end());

  std::vector<const Clip*> clips;
  for (const std::string& candidate : candidates) {
    clips = gather(project.videoTracks, candidate);
    if (clips.empty()) clips = gather(project.audioTracks, candidate);
    if (!clips.empty()) break;
  }
  // Clips with equal starts keep their track order, because the sort is stable.
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });

  TakeClips out;
  out.clips.reserve(clips.size());
  for (const Clip* c : clips) {
    const auto offset = offsets.find(c->content.as_media()->mediaID);
    // Voice media that is not among the take's media ids gets no offset here, and timeline_pieces
    // later skips its clips.
    out.clips.push_back(TakeClip{c->start, c->duration, c->sourceStart, c->speed, c->freezeFrame,
                                 offset == offsets.end() ? std::nullopt : std::optional<Time>(offset->second)});
  }
  return out;
}

std::vector<ProductionTakeTimelinePiece> timeline_pieces(const TakeClips& clips, Time start, Time duration) {
  const Time range_end = start + duration;
  std::vector<ProductionTakeTimelinePiece> pieces;
  for (const TakeClip& c : clips.clips) {
    const double speed = c.speed;
    // Written as a negated comparison so that NaN is rejected too; it also keeps 1.0 / speed below
    // from dividing by zero.
    if (!c.offset || !(speed > 0)) continue;
    // r and e bound the clip in take time. With offset and source start 0, a 5 s clip at speed 2
    // covers 0 to 10 s. A request for 2 to 4 s gives samples for 1 s and 2 s, so a clip starting
    // at 10 s yields timeline 11 to 12 s.
    const Time r = *c.offset + c.sourceStart;
    const Time e = r + flicks_of_samples(samples(speed, c.duration));
    const Time o = std::max(r, start);
    const Time s = std::min(e, range_end);
    if (s - o <= Time{0} || c.freezeFrame) continue;
    const std::int64_t a = samples(1.0 / speed, o - r);
    const std::int64_t b = samples(1.0 / speed, s - r);
    pieces.push_back(ProductionTakeTimelinePiece{
        TimeRange{o, s - o},
        TimeRange{c.start + flicks_of_samples(a), flicks_of_samples(saturating_sub(b, a))},
        TimeRange{c.start, c.duration},
    });
  }
  return pieces;
}

std::vector<ProductionTakeTimelinePiece> timeline_pieces(const ProductionTake& take, Time start, Time duration,
                                                         const Project& project) {
  return timeline_pieces(take_clips(take, project), start, duration);
}

}  // namespace corvelin

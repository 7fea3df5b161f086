/*
 * Translates a twin's project back into the edit document of the package it belongs to. Clips from
 * the camera and screen tracks become takes in timeline order, which then set the document's
 * clips, take order and enabled segments, and after that the segment layout. Later steps can map a
 * stretch of the twin's timeline to segment seconds through those takes. What the document cannot
 * hold is reported as warnings collected in the shared result, not as a failure.
 */
#include "format/sv/sv_twin_reader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/model/project.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_timeline.h"

namespace corvelin::format::sv_twin_reading {
namespace {

// A camera clip and a screen clip linked as one take are one candidate: the first of the group.
struct Candidate {
  // Points into the project's own track, so the track must not change while candidates are in use.
  const Clip* clip;
  SVSegmentSource source;
};

// A segment without an entry counts as recording 0.
std::int64_t recording_of(const RecordingIndexMap& recordings, std::int64_t segment) {
  const auto it = recordings.find(segment);
  return it == recordings.end() ? 0 : it->second;
}

}  // namespace

Reader::Reader(const Project& project, const SVPackage& package, const RecordingIndexMap& recordings,
               const EditDocument& template_document)
    : project_(project),
      package_(package),
      recordings_(recordings),
      template_(template_document),
      segment_media_(segment_media(project, package)) {
  // Stores pointers into the package's segment list, so the package must outlive the reader and
  // its list must not change.
  for (const RecordingSegment& s : package.manifest.segments) segments_.emplace(s.index, &s);
  // Starting from the template keeps the settings that no later step overwrites.
  read_.document = template_document;
}

// Collects candidates from both tracks, sorts them by start, then converts each from the clock of
// its media file to that of its segment.
void Reader::read_takes() {
  std::vector<Candidate> candidates;
  std::set<std::string> groups;
  // The camera track goes first, so a linked pair is represented by its camera clip, and the
  // stable sort keeps camera before screen at equal starts.
  for (const char* name : {"Camera", "Screen"}) {
    const Track* track = project_.track_named(name, TrackKind::video);
    if (track == nullptr) continue;
    for (const Clip& clip : track->clips) {
      const MediaContent* media = clip.content.as_media();
      if (media == nullptr) continue;
      const auto source = segment_media_.find(media->mediaID);
      if (source == segment_media_.end()) continue;
      // Checked after the media lookups, so a clip that plays no known segment media cannot claim
      // the group and hide its partner.
      if (clip.linkGroup && !groups.insert(*clip.linkGroup).second) continue;
      candidates.push_back(Candidate{&clip, source->second});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.clip->start < b.clip->start; });

  Time previous_end;
  for (const Candidate& candidate : candidates) {
    const Clip& clip = *candidate.clip;
    const auto found = segments_.find(candidate.source.segment);
    if (found == segments_.end()) {
      read_.warnings.push_back(fmt::format("Clip {} plays media the project's recordings don't list.", clip.id));
      continue;
    }
    const RecordingSegment& segment = *found->second;
    const double length = EditorTimelineBuilder::aligned_duration(segment);
    // Source time used is speed times duration: 5 s at double speed use 10 s. A frozen frame uses
    // none, so its start and end coincide.
    const Time consumed = clip.freezeFrame ? Time{} : Time::from_seconds(clip.speed * clip.duration.seconds());
    const double offset = EditorTimelineBuilder::start_offset(candidate.source.source, segment);
    double end = (consumed + clip.sourceStart).seconds() - offset;
    // Overshoots under a millisecond are taken as rounding: with a length of 10, an end of 10.0004
    // becomes 10, and a start of -0.0004 becomes 0. Larger ones are kept as they are.
    if (length < end && end < length + 0.001) end = length;
    double start = clip.sourceStart.seconds() - offset;
    if (-0.001 < start && start < 0) start = 0;
    const std::int64_t recording = recording_of(recordings_, segment.index);
    const std::string clip_id = uuid_for_engine_id(clip.id);

    // Tolerates a millisecond either way. The first take is exempt, so a gap before it is not
    // reported.
    if (!takes_.empty() && std::abs((clip.start - previous_end).seconds()) > 0.001) {
      read_.warnings.push_back(
          clip.start > previous_end
              ? fmt::format("There's a gap before {}: the document can't hold; it plays the takes back to back.",
                            display_text(clip.start))
              : fmt::format("Takes overlap at {}; the document plays them back to back.", display_text(clip.start)));
    }
    // A speed the earlier editor cannot play (NaN included) is kept, and said.
    if (!(clip.speed >= 1 && clip.speed <= 8)) {
      read_.warnings.push_back(fmt::format("Clip {} plays at {}x, which the document can't hold.", clip.id,
                                           message_number_text(clip.speed)));
    }

    EditorTimelineClip entry{
        .chapter = segment.chapter,
        .clip_id = clip_id,
        .segment_index = segment.index,
        .take = segment.take,
        .recording_index = recording,
        .start = start,
        .end = end,
        .segment_duration = length,
        .timeline_start = clip.start.seconds(),
        .speed = clip.speed,
    };
    read_.clips.push_back(entry);
    read_.clip_ids[clip_id] = clip.id;
    read_.linked_clips[clip.id] = project_.linked_clip_ids(clip.id);
    document_clips_.push_back(EditClip{.id = *Uuid::parse(clip_id),
                                       .segment_index = segment.index,
                                       .recording_index = recording,
                                       .start = start,
                                       .end = end,
                                       .speed = clip.speed});
    // The entry is moved from here, so this must stay after the copy into the result's clips.
    takes_.push_back(Take{segment, std::move(entry), clip, candidate.source.source});
    previous_end = end_of(clip);
  }
}

void Reader::place_takes() {
  std::map<std::int64_t, int> placements;
  std::vector<std::int64_t> used;
  std::optional<std::int64_t> previous;
  for (const Take& take : takes_) {
    const std::int64_t number = take.segment.take;
    // Neighbouring clips of one take count as a single placement. Takes played as 1, 1, 2, 1 give
    // take 1 two placements, hence the warning, and the used order 1, 2.
    if (previous == number) continue;
    previous = number;
    if (placements[number]++ == 0) used.push_back(number);
  }
  if (std::any_of(placements.begin(), placements.end(), [](const auto& p) { return p.second > 1; }))
    read_.warnings.push_back("A take plays in more than one place; the document keeps each take together.");

  // Takes the timeline does not play keep their place after the nearest used take before them.
  const std::vector<std::int64_t> base = sanitized_take_order(template_.take_order, package_.manifest);
  std::vector<std::int64_t> order = used;
  // With a base order of 1, 2, 3, 4 and used takes 3, 1, take 2 goes after 1 and take 4 after 3,
  // giving 3, 4, 1, 2. A take with none before it in the base order goes to the front.
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (std::find(order.begin(), order.end(), base[i]) != order.end()) continue;
    auto at = order.begin();
    for (std::size_t j = i; j-- > 0;) {
      const auto found = std::find(order.begin(), order.end(), base[j]);
      if (found != order.end()) {
        at = found + 1;
        break;
      }
    }
    order.insert(at, base[i]);
  }

  EditDocument document = read_.document;
  document.clips = document_clips_;
  set_take_order(document, order, package_.manifest);
  std::set<std::int64_t> played;
  // Segments absent from this set are switched off in the document.
  for (const Take& take : takes_) played.insert(take.segment.index);
  for (const RecordingSegment& segment : package_.manifest.segments)
    set_enabled(document, played.contains(segment.index), segment);
  read_.document = std::move(document);
}

// Needs place_takes() to have run, because segments are listed in the document's take order. A
// played segment gets the summed playing time of its clips and the start of its first one; an
// unplayed one gets its full aligned length and no start.
void Reader::lay_out_segments() {
  std::map<std::int64_t, double> played;
  std::map<std::int64_t, double> first_start;
  for (const EditorTimelineClip& clip : read_.clips) {
    played[clip.segment_index] += length_over_speed(clip.end - clip.start, clip.speed);
    // Keeps the first value, which is the earliest start because the clips are already sorted.
    first_start.try_emplace(clip.segment_index, clip.timeline_start);
  }
  for (const RecordingSegment& segment : ordered_segments(read_.document, package_.manifest)) {
    const auto sum = played.find(segment.index);
    const bool on = sum != played.end();
    read_.segments.push_back(EditorTimelineSegment{
        .chapter = segment.chapter,
        .timeline_start = on ? std::optional<double>(first_start.at(segment.index)) : std::nullopt,
        .segment_index = segment.index,
        .take = segment.take,
        .recording_index = recording_of(recordings_, segment.index),
        .duration = on ? sum->second : EditorTimelineBuilder::aligned_duration(segment),
        .is_on_timeline = on,
    });
  }
}

// Clips include their start but not their end, so a shared boundary belongs to the later one. The
// end of the last take is the exception and still belongs to it.
std::optional<std::size_t> Reader::take_at(Time at) const {
  for (std::size_t i = 0; i < takes_.size(); ++i)
    if (takes_[i].twin_clip.start <= at && at < end_of(takes_[i].twin_clip)) return i;
  if (!takes_.empty() && at == end_of(takes_.back().twin_clip)) return takes_.size() - 1;
  return std::nullopt;
}

// Converts a timeline range to seconds of the segment playing at its start, with the index of that
// take. It is empty when no take plays there, which is warned about, or when the range covers no
// source.
std::optional<SVTakeSpan> Reader::segment_span(Time start, Time duration, std::string_view label) {
  const auto nowhere = [&] {
    read_.warnings.push_back(
        fmt::format("{} at {} sits where no take plays; the document leaves it out.", label, display_text(start)));
    return std::nullopt;
  };
  const std::optional<std::size_t> holding = take_at(start);
  if (!holding) return nowhere();
  const std::size_t i = *holding;

  // Carried on across clips that continue the same segment where the previous one stopped.
  const Time b = start + duration;
  std::size_t k = i;
  Time f = end_of(takes_[k].twin_clip);
  // The slack of 73,500 ticks is about 0.1 ms, so a range that passes a clip's end by rounding
  // alone does not pull in the next clip.
  while (b > f + Time{73'500} && k + 1 < takes_.size()) {
    const Take& next = takes_[k + 1];
    // The next clip must play the same segment, follow within a millisecond and not step back in
    // the source by more than a microsecond. A forward jump is accepted, and the span then covers
    // the skipped source as well.
    if (next.segment.index != takes_[i].segment.index || std::abs((next.twin_clip.start - f).seconds()) > 0.001 ||
        next.clip.start < takes_[k].clip.end - 0.000001)
      break;
    ++k;
    f = end_of(takes_[k].twin_clip);
  }
  f = std::min(f, b);
  // 705,600 ticks are one millisecond; a smaller shortfall is cut without a warning.
  if (f < b - Time{705'600}) {
    read_.warnings.push_back(
        fmt::format("{} runs from {} to {}, across a take; the document stops it where its take does.", label,
                    display_text(start), display_text(b)));
  }
  const EditorTimelineClip& first = takes_[i].clip;
  const EditorTimelineClip& last = takes_[k].clip;
  // For a clip that starts at 4 s of its segment and at 10 s on the timeline with speed 2, the
  // time 11.5 maps to 4 + 1.5 * 2 = 7. The end uses the last clip's own speed, which may differ.
  const double from = first.start + (start.seconds() - first.timeline_start) * first.speed;
  const double to = last.start + (f.seconds() - last.timeline_start) * last.speed;
  // Written as a negation so that a NaN is refused too. Ranges on a frozen frame end here, as
  // speed 0 or an equal start and end leave no source to cover.
  if (!(to > from)) return std::nullopt;
  return SVTakeSpan{i, from, to};
}

// The first three steps must stay in this order: placing needs the takes, and the layout needs the
// take order that placing sets.
SVTwinRead Reader::run() {
  read_takes();
  place_takes();
  lay_out_segments();
  read_look();
  read_flags();
  read_zooms();
  read_layouts();
  read_markers();
  read_sound();
  read_captions();
  read_other_tracks();
  read_.camera_takes = camera_takes(project_, segment_media_);
  read_.duration = project_.duration().seconds();
  return read_;
}

SVTwinRead read(const Project& project, const SVPackage& package, const RecordingIndexMap& recordings,
                const EditDocument& template_document) {
  Reader reader(project, package, recordings, template_document);
  return reader.run();
}

}  // namespace corvelin::format::sv_twin_reading

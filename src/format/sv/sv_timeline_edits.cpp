/*
 * Turns a newly recorded segment into edit commands for an open twin. Missing media is registered
 * first and renamed against the ids in use; one segment's items then go to the enabling step,
 * which opens time and places the media on a copy of the project. The clips created there are read
 * back and issued as explicit insertions, so the caller's project stays as it was until the
 * commands are applied.
 */
#include "format/sv/sv_timeline_edits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/project.h"
#include "format/recording/edit_segments.h"
#include "format/sv/sv_media_registration.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_segment_media.h"
#include "format/sv/sv_timeline.h"
#include "format/sv/sv_twin_reader.h"

namespace corvelin::format::sv_timeline_edits {

namespace {

bool by_id(const MediaItem* a, const MediaItem* b) { return a->id < b->id; }

// The camera item, the screen item, then the other items by id; a second camera or screen item is left out.
std::vector<std::pair<std::string, const MediaItem*>> placement_order(const Project& project, const SVPackage& package,
                                                                      std::int64_t segment) {
  const std::map<std::string, SVSegmentSource> lookup = sv_twin_reading::segment_media(project, package);
  const MediaItem* camera = nullptr;
  const MediaItem* screen = nullptr;
  std::vector<const MediaItem*> others;
  // Both this map and the returned list hold pointers into the project's media, so that vector
  // must not change while the list is in use.
  std::map<const MediaItem*, std::string> sources;
  for (const MediaItem& item : project.media) {
    const auto found = lookup.find(item.id);
    if (found == lookup.end() || found->second.segment != segment) continue;
    const std::string& source = found->second.source;
    sources[&item] = source;
    if (source == "camera") {
      if (camera == nullptr) camera = &item;
    } else if (source == "screen") {
      if (screen == nullptr) screen = &item;
    } else {
      others.push_back(&item);
    }
  }
  // Sorting by id keeps the placement independent of the order in which the project lists its
  // media.
  std::stable_sort(others.begin(), others.end(), by_id);
  std::vector<std::pair<std::string, const MediaItem*>> order;
  if (camera != nullptr) order.emplace_back("camera", camera);
  if (screen != nullptr) order.emplace_back("screen", screen);
  for (const MediaItem* item : others) order.emplace_back(sources[item], item);
  return order;
}

// Where the segment's clip goes: the end of the twin's clip for the clip before it in the document's order.
Time placement_point(const std::vector<EditClip>& clips, std::size_t position, const SVTwinRead& reading) {
  // The first clip of the document, or any clip when the twin plays nothing, goes to zero.
  if (position == 0 || reading.clips.empty()) return Time{};
  const std::string previous = clips[position - 1].id.text();
  const auto found = std::find_if(reading.clips.begin(), reading.clips.end(),
                                  [&](const EditorTimelineClip& c) { return c.clip_id == previous; });
  // When the twin does not play the previous clip, the new one goes after the last clip the twin
  // lists.
  const EditorTimelineClip& before = found != reading.clips.end() ? *found : reading.clips.back();
  // The end is the clip's start plus its played length: a clip at 2 s that covers 3 s of source at
  // speed 1.5 ends at 4 s.
  return Time::from_seconds(before.timeline_start + length_over_speed(before.end - before.start, before.speed));
}

// The gain of the first clip with sound settings on the track of that id, when there is one.
std::optional<double> track_gain(const Project& project, const std::string& track_id) {
  // A track that the placement created exists in the trial copy alone, so it is not found here and
  // the new clip keeps the gain it was placed with.
  const Track* track = project.track(track_id);
  if (track == nullptr) return std::nullopt;
  for (const Clip& clip : track->clips) {
    if (clip.audio) return clip.audio->gainDB;
  }
  return std::nullopt;
}

}  // namespace

std::string unique(const std::string& base, std::set<std::string>& taken) {
  std::string candidate = base;
  // Counting starts at 2 and stops at the first free number, so gaps are filled: with "med" and
  // "med_3" taken, "med" becomes "med_2".
  for (std::int32_t counter = 2; taken.contains(candidate); ++counter) candidate = fmt::format("{}_{}", base, counter);
  // Recording the name here is what keeps later calls with the same set from returning it again.
  taken.insert(candidate);
  return candidate;
}

Result<SVImporterMedia, SVError> media_for_segments(const std::vector<std::int64_t>& segments, const SVPackage& package,
                                                    const Project& project, const project_folder::ProjectFolder& folder,
                                                    const SVMediaProbing& probe) {
  const std::map<std::string, SVSegmentSource> lookup = sv_twin_reading::segment_media(project, package);
  std::set<std::int64_t> present;
  // One file of any source is enough for a segment to count as present.
  for (const auto& [id, source] : lookup) present.insert(source.segment);
  // Being a set, this drops repeats: a request for 3, 1 and 3 with segment 1 present leaves just
  // 3.
  std::set<std::int64_t> missing;
  for (std::int64_t segment : segments) {
    if (!present.contains(segment)) missing.insert(segment);
  }
  // Returns before the registration, so nothing is probed when nothing is missing.
  if (missing.empty()) return SVImporterMedia{};

  std::map<std::string, MediaItem> existing;
  for (const MediaItem& item : project.media) {
    const auto found = lookup.find(item.id);
    // Keyed by the id that segment and source give, not by the item's own id, which may carry a
    // suffix from an earlier renaming.
    if (found != lookup.end()) existing[sv_importer::media_id(found->second.segment, found->second.source)] = item;
  }
  std::vector<std::string> warnings;
  auto registered = sv_importer::register_media(package, folder, warnings, existing, missing, probe);
  if (!registered) return unexpected(std::move(registered).error());

  // Ids are gathered from all of the twin's media, including items that belong to no segment,
  // since those can clash as well.
  std::set<std::string> media_ids;
  std::set<std::string> take_ids;
  for (const MediaItem& item : project.media) {
    media_ids.insert(item.id);
    if (item.takeID) take_ids.insert(*item.takeID);
  }

  SVImporterMedia result;
  for (std::int64_t segment : missing) {
    const auto entry = registered->by_segment.find(segment);
    if (entry == registered->by_segment.end() || entry->second.empty()) continue;
    const std::optional<std::string>& first_take = entry->second.begin()->second.takeID;
    // Worked out once per segment. Asking for a unique name per item would give the camera
    // "take_sv03" and the screen "take_sv03_2", and the two would no longer share a take.
    const std::optional<std::string> take = first_take ? std::optional(unique(*first_take, take_ids)) : std::nullopt;
    for (const auto& [source, item] : entry->second) {
      MediaItem copy = item;
      copy.id = unique(copy.id, media_ids);
      // An item without a take id stays without one.
      if (copy.takeID) copy.takeID = take;
      // The list takes its copy first, because the next statement moves the item into the map.
      result.media.push_back(copy);
      result.by_segment[segment][source] = std::move(copy);
    }
  }
  return result;
}

std::vector<MediaItem> media_for_segment(const SVImporterMedia& media, std::int64_t segment) {
  std::vector<MediaItem> items;
  const auto entry = media.by_segment.find(segment);
  if (entry == media.by_segment.end()) return items;
  for (const auto& [source, item] : entry->second) items.push_back(item);
  std::stable_sort(items.begin(), items.end(), [](const MediaItem& a, const MediaItem& b) { return a.id < b.id; });
  return items;
}

Result<std::vector<EditCommand>, SVError> enable(std::int64_t segment, const EditDocument& document,
                                                 const SVPackage& package, const Project& project,
                                                 const SVTwinRead& reading, const std::vector<MediaItem>& media) {
  const RecordingSegment* recorded = first_segment_with_index(package.manifest, segment);
  // A segment that the manifest does not hold yields no commands and no error, as do the other
  // cases below with nothing to place.
  if (recorded == nullptr) return std::vector<EditCommand>{};

  // Items the project already holds are filtered out, so they are not added a second time.
  std::vector<MediaItem> added;
  for (const MediaItem& item : media) {
    if (project.media_item(item.id) == nullptr) added.push_back(item);
  }
  const std::vector<EditClip> clips = materialized_clips(document, package.manifest, {});
  const auto clip =
      std::find_if(clips.begin(), clips.end(), [&](const EditClip& c) { return c.segment_index == segment; });
  if (clip == clips.end()) return std::vector<EditCommand>{};
  // The clip's index in the document's order decides where the time is opened.
  const Time at = placement_point(clips, static_cast<std::size_t>(clip - clips.begin()), reading);
  const Time duration = Time::from_seconds(length_over_speed(clip->end - clip->start, clip->speed));
  if (duration <= Time{}) return std::vector<EditCommand>{};

  // The twin with the segment's new items, on which the clip's commands are worked out.
  Project trial = project;
  // The new items must be in the copy before the placement order is worked out, since that looks
  // them up among the project's media.
  trial.media.insert(trial.media.end(), added.begin(), added.end());
  PlaceMediaArgs place;
  {
    // The pointers in this list refer to the trial's media, so it is confined to this block and
    // gone before the edits below change the trial.
    const auto order = placement_order(trial, package, segment);
    if (order.empty()) return std::vector<EditCommand>{};
    for (const auto& [source, item] : order) place.mediaIDs.push_back(item->id);
    place.sourceStart = Time::from_seconds(clip->start + sv_importer::reference_offset(order, *recorded));
  }

  EditContext context = EditContext::defaults();
  const InsertTimeArgs insert_time{.at = at, .duration = duration, .trackIDs = std::nullopt};
  // Time is opened before the media is placed, in the same order as the returned commands, so that
  // the trial shows what applying them will meet.
  if (auto opened = editing::apply(insert_time, trial, context); !opened) {
    return unexpected(SVError{std::move(opened).error()});
  }
  // Marks where the placement's ids begin; whatever the time insertion created lies before it and
  // is not issued as a new clip.
  const std::size_t created_before = context.created_ids.size();
  place.at = at;
  place.duration = duration;
  place.includeAudio = true;
  if (clip->speed != 1) place.speed = clip->speed;
  if (auto placed = editing::apply(place, trial, context); !placed) {
    return unexpected(SVError{std::move(placed).error()});
  }

  std::vector<EditCommand> commands;
  // Media comes first because the inserted clips refer to it, then the opened time, then the
  // clips, and last the link, which needs the clips to exist.
  for (const MediaItem& item : added) commands.emplace_back(AddMediaArgs{.item = item});
  commands.emplace_back(insert_time);
  std::vector<std::string> linked;
  for (std::size_t i = created_before; i < context.created_ids.size(); ++i) {
    const std::string& id = context.created_ids[i];
    // Created ids that name no clip in the trial are passed over.
    const std::optional<ItemLocation> location = trial.location_of_clip(id);
    if (!location) continue;
    const Track& track = *trial.at(location->track);
    Clip copy = track.clips[location->index];
    // The trial's link group is dropped; the link command at the end groups the clips by their ids
    // instead.
    copy.linkGroup.reset();
    if (track.kind == TrackKind::audio) {
      // The track's level as the twin had it, before the new clip went in.
      if (const std::optional<double> gain = track_gain(project, track.id)) {
        if (!copy.audio) copy.audio = AudioProperties{};
        copy.audio->gainDB = *gain;
      }
    }
    // The copy keeps the id it got in the trial, which the link command relies on.
    commands.emplace_back(InsertClipArgs{.trackID = track.id, .clip = std::move(copy), .mode = InsertMode::place});
    linked.push_back(id);
  }
  // A single clip has nothing to be linked with.
  if (linked.size() >= 2) commands.emplace_back(LinkArgs{.clipIDs = std::move(linked)});
  return commands;
}

}  // namespace corvelin::format::sv_timeline_edits

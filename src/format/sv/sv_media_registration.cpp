/*
 * Turns a package's recorded segments into media items and then into edit commands for the twin.
 * register_media resolves the files, derives ids and take offsets, and probes what is not already
 * known; placement joins its result to the timeline's spans by segment index and appends mutes and
 * markers. levels takes clip ids from the project it is given, so it has something to change only
 * once the tracks there hold clips. The batches are built here but not applied.
 */
#include "format/sv/sv_media_registration.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/commands/edit_batch.h"
#include "core/ids/ids.h"
#include "core/json/json_value.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/numeric/decimal_rounding.h"
#include "format/package/package_layout.h"
#include "format/recording/editor_timeline.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_production.h"
#include "format/sv/sv_system_batch.h"

namespace corvelin::format::sv_importer {
namespace {

namespace fs = std::filesystem;

// One file still to be turned into a media item. Jobs are collected for all selected segments
// before the first probe, so an unusable path in a late segment stops the work before any file is
// probed.
struct Job {
  std::string source;
  fs::path file;
  std::string media_id;
  std::optional<std::string> take_id;
  std::int64_t segment = 0;
  double delay = 0;  // seconds into the take at which the file starts
};

// Other source names, "mic" among them, get the role other; the name itself lives on in the media
// id and as the key in by_segment.
MediaRole role_of_source(std::string_view source) {
  if (source == "camera") return MediaRole::camera;
  if (source == "screen") return MediaRole::screen;
  return MediaRole::other;
}

// The pointers refer into `segments`, which must outlive the result and not be resized. The stable
// sort keeps manifest order among equal indices, so the later segment is handled last, in line
// with segment_map.
std::vector<const RecordingSegment*> by_index(const std::vector<RecordingSegment>& segments) {
  std::vector<const RecordingSegment*> sorted;
  sorted.reserve(segments.size());
  for (const RecordingSegment& s : segments) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RecordingSegment* a, const RecordingSegment* b) { return a->index < b->index; });
  return sorted;
}

// When two segments share an index the later one in the manifest counts.
std::map<std::int64_t, const RecordingSegment*> segment_map(const RecordingManifest& manifest) {
  std::map<std::int64_t, const RecordingSegment*> map;
  // Assignment replaces an earlier entry; insert would keep it.
  for (const RecordingSegment& s : manifest.segments) map[s.index] = &s;
  return map;
}

JSONValue object_of(std::string key, JSONValue value) {
  JSONObject object;
  object.set(std::move(key), std::move(value));
  return JSONValue(std::move(object));
}

// The first `count` characters of well-formed UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  // Counts code points, not bytes: 59 letters followed by two two-byte characters, cut at 60, give
  // 61 bytes. The step relies on p standing at the start of a character, which is why the text
  // must be well formed.
  for (std::size_t n = 0; n < count && p < end; ++n) {
    p += *p < 0x80 ? 1 : utf8::detail::sequence_at(p, end).length;
  }
  return std::string(text.substr(0, static_cast<std::size_t>(p - begin)));
}

void add_gain(std::vector<EditCommand>& commands, const Project& project, std::string_view track_name, double level) {
  // A level of 1 needs no gain, and 0 has no finite decibel value (log10 of 0 is minus infinity),
  // so neither yields a command. levels() passes its values through level_in_range first, so no
  // negative or NaN level arrives from there.
  if (level == 1.0 || level == 0.0) return;
  const double gain = level_gain_db(level);
  const Track* track = project.track_named(track_name, TrackKind::audio);
  if (track == nullptr) return;
  // The gain is set on each clip, not on the track, so a track without clips adds nothing.
  for (const Clip& clip : track->clips) {
    commands.push_back(EditCommand{UpdateClipArgs{clip.id, object_of("audio", object_of("gainDB", gain))}});
  }
}

void add_mute(std::vector<EditCommand>& commands, const Project& project, std::string_view track_name) {
  if (const Track* track = project.track_named(track_name, TrackKind::audio))
    commands.push_back(EditCommand{UpdateTrackArgs{track->id, object_of("muted", true)}});
}

}  // namespace

double level_in_range(double level) {
  // Tested before the clamp, which would let NaN through and turn infinity into 2. Finite levels
  // are held to the range: -1 becomes 0 and 3 becomes 2.
  if (!std::isfinite(level)) return 1.0;
  return std::clamp(level, 0.0, 2.0);
}

// The level is an amplitude factor: 0.5 gives -6.02 and 2 gives 6.02. It must be above 0 for a
// finite result.
double level_gain_db(double level) { return rounded_to_decimals(20.0 * std::log10(level), 2); }

// register_media looks items up in `existing` by this id, so a change to the format would make
// known files count as new and be probed again.
std::string media_id(std::int64_t segment, std::string_view source) {
  return fmt::format("med_sv{:02}{}", segment, source);
}

std::string take_id(std::int64_t segment) { return fmt::format("take_sv{:02}", segment); }

Result<SVImporterMedia, SVError> register_media(const SVPackage& package, const project_folder::ProjectFolder& folder,
                                                std::vector<std::string>& warnings,
                                                const std::map<std::string, MediaItem>& existing,
                                                const std::optional<std::set<std::int64_t>>& only,
                                                const SVMediaProbing& probe) {
  const PrompterProjectLayout layout{package.package_url};
  std::vector<Job> jobs;
  for (const RecordingSegment* segment : by_index(package.manifest.segments)) {
    if (only && !only->contains(segment->index)) continue;

    std::vector<std::pair<std::string, fs::path>> collected;
    for (const auto& [source, path] : segment->files) {
      if (path.empty()) continue;
      // Resolved before the existence check, so a path leading out of the package is refused
      // whether or not a file is there.
      auto resolved = layout.resolve_embedded_path(path);
      if (!resolved) return unexpected(SVError{std::move(resolved).error()});
      std::error_code ec;
      // The error code keeps exists from throwing; a file whose status cannot be read is treated
      // like an absent one.
      if (fs::exists(*resolved, ec) && !ec) {
        collected.emplace_back(source, std::move(resolved).value());
      } else if (segment->source_failures && segment->source_failures->contains(source)) {
        warnings.push_back(fmt::format("Segment {}'s {} recording failed, so the twin plays the segment without it.",
                                       segment->index, source));
      } else {
        return unexpected(SVError{SVImportError{SVImportError::MissingFile{path}}});
      }
    }
    // A segment left without files gets no entry in by_segment, and placement then skips its
    // spans.
    if (collected.empty()) continue;

    // Taken over the files found on disk, so the offset of a failed source does not shift the
    // others.
    const double reference = reference_offset(collected, *segment);
    for (auto& [source, file] : collected) {
      // The delay is the distance to the largest start offset: camera 0.25 and screen 1.0 give a
      // reference of 1.0 and delays of 0.75 and 0. `source` is copied because the id and the
      // offset below still need it; only the file is moved.
      Job job{.source = source,
              .file = std::move(file),
              .media_id = media_id(segment->index, source),
              .take_id = std::nullopt,
              .segment = segment->index,
              .delay = reference - EditorTimelineBuilder::start_offset(source, *segment)};
      // Counts files found, not files listed: a segment whose second source failed has a single
      // file and gets no take.
      if (collected.size() >= 2) job.take_id = take_id(segment->index);
      jobs.push_back(std::move(job));
    }
  }

  SVImporterMedia media;
  for (const Job& job : jobs) {
    MediaItem item;
    // A known item keeps its own take id, offset and encoding; these are set on freshly probed
    // items only.
    if (const auto found = existing.find(job.media_id); found != existing.end()) {
      item = found->second;
    } else {
      auto probed = probe.probe(job.file, folder, job.media_id, role_of_source(job.source));
      if (!probed) return unexpected(SVError{SVError::Media{std::move(probed).error()}});
      item = std::move(probed).value();
      if (job.take_id) {
        item.takeID = job.take_id;
        item.takeOffset = Time::from_seconds(job.delay);
      }
      // Replaces whatever encoding the probe reported; items of other roles keep theirs.
      if (item.role == MediaRole::screen) item.sourceEncoding = SourceEncoding::srgb;
    }
    // Copied into the map first, because the next line moves the item away.
    media.by_segment[job.segment].insert_or_assign(job.source, item);
    media.media.push_back(std::move(item));
  }
  return media;
}

EditBatch placement(const SVPackage& package, const SVTimeline& timeline, const SVImporterMedia& media,
                    const Project& project) {
  std::vector<EditCommand> commands;
  for (const MediaItem& item : media.media) commands.push_back(EditCommand{AddMediaArgs{item}});

  const auto segments = segment_map(package.manifest);
  for (const SVSpan& span : timeline.spans) {
    const auto segment = segments.find(span.segment);
    const auto files = media.by_segment.find(span.segment);
    // A span whose segment is unknown or has no media is left out without closing the gap: later
    // spans keep their own start times.
    if (segment == segments.end() || files == media.by_segment.end() || files->second.empty()) continue;

    PlaceMediaArgs place;
    for (const MediaItem* item : sv_production::ordered_files(files->second)) place.mediaIDs.push_back(item->id);
    place.at = span.start;
    // The span's source_start does not include the reference offset, so it is added here: an
    // offset of 1.0 and a span starting at 10 give 11.
    place.sourceStart = Time::from_seconds(reference_offset(files->second, *segment->second) + span.source_start);
    place.duration = span.duration;
    if (span.speed != 1.0) place.speed = span.speed;
    place.includeAudio = true;
    commands.push_back(EditCommand{std::move(place)});
  }

  // Track ids are looked up in `project`, so a mute takes effect only if the named track is
  // already there.
  if (const auto& audio = package.edit.audio) {
    if (audio->mic_muted) add_mute(commands, project, "Mic");
    if (audio->system_muted) add_mute(commands, project, "System audio");
  }

  for (EditCommand& marker : markers(package, timeline)) commands.push_back(std::move(marker));
  return system_batch("Import from Scrivala", std::move(commands));
}

std::optional<EditBatch> levels(const SVPackage& package, const Project& project) {
  const std::optional<EditAudio>& audio = package.edit.audio;
  std::vector<EditCommand> commands;
  add_gain(commands, project, "Mic", level_in_range(audio ? audio->mic_level : 1.0));
  add_gain(commands, project, "System audio", level_in_range(audio ? audio->system_level : 1.0));
  if (commands.empty()) return std::nullopt;
  return system_batch("Scrivala sound levels", std::move(commands));
}

std::vector<EditCommand> markers(const SVPackage& package, const SVTimeline& timeline) {
  const auto segments = segment_map(package.manifest);
  std::vector<EditCommand> commands;
  for (const RecordingMarker& marker : package.manifest.markers) {
    const double t = marker.time_in_segment;
    // Written as a negation so that NaN, which fails every comparison, is dropped along with
    // negative times.
    if (!(t >= 0)) continue;
    const auto segment = segments.find(marker.segment_index);
    if (segment == segments.end()) continue;
    const double length = EditorTimelineBuilder::aligned_duration(*segment->second);

    // A marker at the very end of the segment stays, on the span that ends there.
    const auto span = std::find_if(timeline.spans.begin(), timeline.spans.end(), [&](const SVSpan& s) {
      // Spans are half open, so a time shared by two spans belongs to the one that starts there.
      // With spans 0-5 and 15-20 of a 20-second segment, a marker at 5 is dropped and one at 20 is
      // kept.
      return s.segment == marker.segment_index && ((s.source_start <= t && t < s.source_end) ||
                                                   (t == s.source_end && std::abs(s.source_end - length) < 1e-9));
    });
    if (span == timeline.spans.end()) continue;
    // The distance into the span is divided by its speed: a marker at 16, in a span that starts at
    // 15, runs at speed 2 and is placed at 5, lands at 5 + 1/2 = 5.5.
    commands.push_back(
        add_marker(marker, span->start.seconds() + length_over_speed(t - span->source_start, span->speed)));
  }
  return commands;
}

EditCommand add_marker(const RecordingMarker& marker, double position) {
  std::string_view name = marker.name;
  // A full stop ends the sentence only when a space follows, so "v1.2" stays whole and a final
  // full stop is kept.
  if (const auto sentence_end = name.find(". "); sentence_end != std::string_view::npos)
    name = name.substr(0, sentence_end);

  Marker m;
  m.id = ids::make("mk");
  m.name = first_characters(name, 60);
  m.time = Time::from_seconds(position);
  m.duration = Time{};
  // A chapter keeps its note as it is. The other types all become comments, so the type's word is
  // put in the note to tell them apart: a cue with the note "now" reads "cue: now".
  if (marker.type == RecordingMarkerType::chapter) {
    m.kind = MarkerKind::section;
    m.note = marker.note;
  } else {
    m.kind = MarkerKind::comment;
    const std::string_view word = word_of(marker.type);
    m.note = marker.note ? fmt::format("{}: {}", word, *marker.note) : std::string(word);
  }
  return EditCommand{AddMarkerArgs{std::move(m)}};
}

}  // namespace corvelin::format::sv_importer

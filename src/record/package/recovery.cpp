/*
 * Finds sittings whose manifest has no end date and finishes them from the movies on disk.
 * recover_package walks the project's references and hands each unfinished sitting to
 * recover_sitting, which checks the listed segments, rebuilds unlisted ones with rebuild_segment,
 * and only then writes the manifest with an end date. A listed segment without its main movie
 * therefore stops the recovery before any file is changed. The project's metadata and combined
 * manifest follow last, since the combined one is built from the sitting manifests as they stand
 * on disk.
 */
#include "record/package/recovery.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/modification_date.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "format/package/package_layout.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/io/seal/seal.h"
#include "record/package/project_manifest.h"
#include "record/package/sitting_files.h"

namespace corvelin::record {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;

namespace {

// These serve both as folder names inside a sitting and as keys of the file maps, so movies in
// other folders are never looked at.
constexpr std::string_view kKinds[] = {"camera", "screen"};

// The kind a segment can't do without. It depends on the session's shape, and the other kind's
// movies are optional beside it.
std::string main_kind(const format::RecordingManifest& manifest) {
  return std::string(format::reference_source(manifest.session.shape));
}

// The result is for matching and messages; it may differ from the bytes on disk, so files are
// opened through their path instead.
std::string lossy_name(const fs::path& path) { return utf8::lossy(path.filename().native()); }

// The names a listed segment's files go by.
std::set<std::string> listed_files(const std::vector<format::RecordingSegment>& segments) {
  std::set<std::string> listed;
  for (const format::RecordingSegment& segment : segments)
    for (const auto& [kind, file] : segment.files) listed.insert(file);
  return listed;
}

// Whether the movie reads and none of its picture tracks holds a sample.
bool reads_without_pictures(const fs::path& path) {
  auto movie = av::quicktime::Movie::read(path);
  // An unreadable movie is not called pictureless; the callers find it out through probe_seconds.
  if (!movie) return false;
  return std::none_of(movie->tracks.begin(), movie->tracks.end(), [](const av::quicktime::Track& track) {
    return track.handler == av::quicktime::fourcc("vide") && !track.samples.times.empty();
  });
}

bool logs_pointer(const format::RecordingManifest& manifest) {
  return manifest.sidecars &&
         std::any_of(manifest.sidecars->begin(), manifest.sidecars->end(),
                     [](const format::RecordingSidecar& s) { return s.kind == format::RecordingSidecarKind::cursor; });
}

// A screen recording whose pictures never reached the disk while the pointer was logged: as good as cut off.
bool is_screen_with_no_pictures(const format::RecordingManifest& manifest, std::string_view kind,
                                const fs::path& path) {
  // Sound alone can give such a movie a good duration, so probe_seconds wouldn't catch it. Without
  // a pointer log the movie is kept, and the log is checked first to spare reading the file.
  return kind == "screen" && logs_pointer(manifest) && reads_without_pictures(path);
}

// The file's relative name in its kind folder, as the manifest lists it.
std::string relative_name(std::string_view kind, const fs::path& path) {
  return fmt::format("{}/{}", kind, lossy_name(path));
}

// Only looks and changes nothing. Gives none for a manifest that can't be read or decoded and for
// a finished sitting; the date goes along for sorting.
std::optional<std::pair<InterruptedSitting, Date>> interrupted_at(const fs::path& folder) {
  auto bytes = read_sitting_manifest(folder);
  if (!bytes) return std::nullopt;
  auto manifest = format::RecordingManifestCodec::decode(*bytes);
  if (!manifest || manifest->session.ended_at) return std::nullopt;
  // When the date can't be read a fixed one takes its place, so the sitting still appears in the
  // list.
  const Date modified =
      fingerprint::modification_date_of(PrompterProjectLayout::manifest(folder)).value_or(Date{-Date::unix_offset});

  const std::string kind = main_kind(*manifest);
  const SegmentFiles files = segment_files(folder);
  std::optional<double> unfinished;
  // Only main movies count, since a number without one can't become a segment.
  if (const auto own = files.find(kind); own != files.end())
    for (const std::int64_t n : unlisted_numbers(manifest->segments, files)) {
      const auto movie = own->second.find(n);
      if (movie == own->second.end()) continue;
      const std::optional<double> seconds = probe_seconds(movie->second);
      // Uses the same half-second minimum as rebuild_segment and keeps the longest: of 0.3, 4 and
      // 2.5 seconds it reports 4. If none reaches the minimum, the value stays empty.
      if (seconds && *seconds >= 0.5 && (!unfinished || *seconds > *unfinished)) unfinished = seconds;
    }
  InterruptedSitting sitting{folder, manifest->session.title, manifest->session.started_at,
                             static_cast<std::uint64_t>(manifest->segments.size()), unfinished};
  return std::pair(std::move(sitting), modified);
}

// "manifest.json" of the folder read and decoded, with the recovery's texts for what goes wrong.
Result<format::RecordingManifest, PackageError> read_for_recovery(const fs::path& folder) {
  const fs::path path = PrompterProjectLayout::manifest(folder);
  auto bytes = read_sitting_manifest(folder);
  if (!bytes)
    return unexpected(
        PackageError{fmt::format("{} couldn't be read: {}", path.string(), bytes.error().message()), bytes.error()});
  auto manifest = format::RecordingManifestCodec::decode(*bytes);
  if (!manifest)
    return unexpected(PackageError::text(fmt::format("{} doesn't decode: {}", path.string(), manifest.error())));
  return std::move(*manifest);
}

// Checks every listed segment's movies before anything is written: a missing main movie stops the recovery, a
// missing other one is dropped from its segment with a note.
Result<void, PackageError> check_listed(format::RecordingManifest& manifest, const fs::path& folder,
                                        const std::string& kind, std::vector<std::string>& notes) {
  for (format::RecordingSegment& segment : manifest.segments) {
    const auto main = segment.files.find(kind);
    if (main == segment.files.end() || main->second.empty())
      return unexpected(PackageError::text(
          fmt::format("Closed segment {} has no {} file. The checkpoint was left unchanged.", segment.index, kind)));
    // A path that leads out of the sitting counts as missing, and so does one whose check fails,
    // as the error code keeps exists from throwing.
    const auto exists = [&](const std::string& relative) {
      const std::optional<fs::path> path = resolve_inside(folder, relative);
      std::error_code error;
      return path && fs::exists(*path, error);
    };
    if (!exists(main->second))
      return unexpected(PackageError::text(fmt::format(
          "Closed segment {} is missing {}. The checkpoint was left unchanged.", segment.index, main->second)));
    // The kinds are collected first because erasing from the map while looping over it would
    // invalidate the loop's iterator.
    std::vector<std::string> lost;
    for (const auto& [other, file] : segment.files)
      if (other != kind && !file.empty() && !exists(file)) lost.push_back(other);
    for (const std::string& other : lost) {
      // The per-source maps have to lose the kind too, or they would describe a recording the
      // segment no longer has.
      segment.files.erase(other);
      if (segment.source_durations) segment.source_durations->erase(other);
      if (segment.source_start_offsets) segment.source_start_offsets->erase(other);
      if (segment.source_dropped_samples) segment.source_dropped_samples->erase(other);
      notes.push_back(
          fmt::format("Segment {} lost its {} recording, and was recovered without it.", segment.index, other));
    }
  }
  return {};
}

// Rebuilds the segment of an unlisted number from its movies, sealing them; none when its main movie gives
// nothing to keep.
void rebuild_segment(format::RecordingManifest& manifest, const SegmentFiles& files, std::int64_t n,
                     const std::string& kind, Recovered& recovered) {
  // Answers the path of this number's movie in one kind, or none if the folder or the number is
  // absent.
  const auto movie_of = [&](std::string_view k) -> std::optional<fs::path> {
    const auto in_kind = files.find(std::string(k));
    if (in_kind == files.end()) return std::nullopt;
    const auto movie = in_kind->second.find(n);
    if (movie == in_kind->second.end()) return std::nullopt;
    return movie->second;
  };
  const std::optional<fs::path> main = movie_of(kind);
  const std::optional<double> main_seconds = main ? probe_seconds(*main) : std::nullopt;
  // Without a usable main movie the whole number is given up: with a main movie of 0.4 seconds,
  // even a camera movie of 30 seconds goes to left_out. Reading *main is sound here because
  // main_seconds has a value only when main does.
  if (!main_seconds || *main_seconds < 0.5 || is_screen_with_no_pictures(manifest, kind, *main)) {
    for (const std::string_view k : kKinds)
      if (const auto movie = movie_of(k)) recovered.left_out.push_back(*movie);
    return;
  }

  // The main kind leads, and the others join only if they have a movie of this number, so the
  // lookup in the loop below always finds one.
  std::vector<std::string> order = {kind};
  for (const std::string_view k : kKinds)
    if (k != kind && movie_of(k)) order.emplace_back(k);
  std::map<std::string, std::string> segment_files_map;
  std::map<std::string, double> durations;
  std::map<std::string, std::string> failures;
  for (const std::string& k : order) {
    const fs::path movie = *movie_of(k);
    // The half-second minimum doesn't apply to other kinds; any positive duration will do. A kind
    // that fails is noted and skipped without costing the segment its main movie.
    if (!probe_seconds(movie) || is_screen_with_no_pictures(manifest, k, movie)) {
      recovered.notes.push_back(
          fmt::format("Segment {}'s {} recording was cut off before its first fragment and was left out.", n, k));
      failures[k] = "Cut off before its first fragment reached the disk.";
      recovered.left_out.push_back(movie);
      continue;
    }
    // A failed sealing isn't fatal: it leaves a note, and the movie can still be used as it is.
    // Only an outcome of type Sealed puts the movie on the sealed list.
    auto sealed = av::seal::seal(movie);
    if (!sealed)
      recovered.notes.push_back(fmt::format("Segment {}'s {} recording stays unsealed: {}", n, k, sealed.error()));
    else if (std::holds_alternative<av::seal::Sealed>(*sealed))
      recovered.sealed.push_back(movie);
    // Probed again because sealing may have changed the file; the duration stored must be that of
    // the movie as it now stands.
    if (const std::optional<double> seconds = probe_seconds(movie)) {
      segment_files_map[k] = relative_name(k, movie);
      durations[k] = *seconds;
    } else {
      failures[k] = "Unreadable after sealing.";
      recovered.left_out.push_back(movie);
    }
  }
  // The main movie can still drop out at the second probe, and then no segment is added. Past this
  // line durations holds at least the main kind, which the next steps need.
  if (!segment_files_map.contains(kind)) return;

  // Points into the vector, so it must not be used after the push_back below, which may move the
  // elements. A segment rebuilt just before counts as the previous one too.
  const format::RecordingSegment* previous = manifest.segments.empty() ? nullptr : &manifest.segments.back();
  double shortest = durations.begin()->second;
  for (const auto& [k, seconds] : durations) shortest = std::min(shortest, seconds);
  format::RecordingSegment segment;
  segment.index = n;
  segment.files = std::move(segment_files_map);
  // After a last take of 3, two rebuilt segments get takes 4 and 5; with nothing before it, the
  // first gets 1. Chapter and start timecode are carried over from the previous segment, as the
  // movies aren't asked for them.
  segment.take = previous ? saturating_add(previous->take, 1) : 1;
  segment.chapter = previous ? previous->chapter : std::nullopt;
  segment.start_timecode = previous ? previous->start_timecode : std::string("00:00:00:00");
  // The shortest movie sets the length, so that all kinds cover it: a screen of 10 seconds and a
  // camera of 9.4 make a segment of 9.4.
  segment.duration = shortest;
  // Separate durations are kept only for two or more kinds; with one, the segment's own duration
  // says the same.
  if (durations.size() >= 2) segment.source_durations = std::move(durations);
  if (!failures.empty()) segment.source_failures = std::move(failures);
  manifest.segments.push_back(std::move(segment));
  recovered.recovered_segments.push_back(n);
}

Result<void, PackageError> write_metadata(const fs::path& package, const format::PrompterProjectMetadata& metadata) {
  return write_package_file(format::PrompterProjectCodec::encode_metadata(metadata),
                            PrompterProjectLayout{package}.project());
}

}  // namespace

// Collects the movies on disk by kind and number without opening them. A missing kind folder adds
// nothing, and a failure halfway through one keeps what was found before it.
SegmentFiles segment_files(const fs::path& folder) {
  SegmentFiles files;
  for (const std::string_view kind : kKinds) {
    std::error_code error;
    fs::directory_iterator it(folder / kind, error);
    if (error) continue;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const std::string name = lossy_name(it->path());
      const std::optional<std::int64_t> number = segment_number(name);
      if (!number) continue;
      // A kind folder or a movie that leads out of the sitting is as good as missing.
      if (!resolve_inside(folder, fmt::format("{}/{}", kind, it->path().filename().native()))) continue;
      // Keeps the real path and not the lossy name, so the movie can still be opened where the two
      // differ.
      files[std::string(kind)][*number] = it->path();
    }
  }
  return files;
}

// The numbers of movies the manifest doesn't know, by index or by file name. With segment 1 listed
// and movies 1, 2 and 3 on disk, it gives 2 and 3. The set makes them ascending and free of
// repeats across kinds, and rebuild_segment depends on that order for its running takes.
std::vector<std::int64_t> unlisted_numbers(const std::vector<format::RecordingSegment>& segments,
                                           const SegmentFiles& files) {
  std::set<std::int64_t> indexes;
  for (const format::RecordingSegment& segment : segments) indexes.insert(segment.index);
  const std::set<std::string> listed = listed_files(segments);
  std::set<std::int64_t> unlisted;
  for (const auto& [kind, movies] : files)
    for (const auto& [n, path] : movies) {
      if (indexes.contains(n)) continue;
      // Named as the writer names it, or as it is actually named.
      if (listed.contains(fmt::format("{}/{}", kind, segment_file_name(n))) ||
          listed.contains(relative_name(kind, path)))
        continue;
      unlisted.insert(n);
    }
  return {unlisted.begin(), unlisted.end()};
}

// A value from here is always finite and above zero, which lets callers compare and take minimums
// without further checks. Everything else gives none.
std::optional<double> probe_seconds(const fs::path& path) {
  auto movie = av::quicktime::Movie::read(path);
  if (!movie) return std::nullopt;
  // Also true for a movie with no tracks at all, which is thereby rejected as well.
  if (std::all_of(movie->tracks.begin(), movie->tracks.end(),
                  [](const av::quicktime::Track& track) { return track.samples.times.empty(); }))
    return std::nullopt;
  const std::optional<double> seconds = movie->duration_seconds();
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
  return seconds;
}

void sweep_temporaries(const fs::path& folder) { remove_stale_temporaries_in(folder); }

// Goes by the folders on disk and not by the project's references, so a sitting the metadata
// doesn't mention is found too. A package without a recordings folder gives an empty list.
std::vector<InterruptedSitting> interrupted_sittings(const fs::path& package) {
  const fs::path root = format::standardized(package);
  std::vector<std::pair<InterruptedSitting, Date>> found;
  std::error_code error;
  fs::directory_iterator it(PrompterProjectLayout{root}.recordings_directory(), error);
  if (error) return {};
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string name = lossy_name(it->path());
    if (!name.starts_with("rec-")) continue;
    // A sitting folder that leads out of the package is not the package's.
    if (!resolve_inside(root, "recordings/" + it->path().filename().native())) continue;
    if (auto sitting = interrupted_at(it->path())) found.push_back(std::move(*sitting));
  }
  // Puts the most recently changed manifest first; sittings with equal dates stay in the order the
  // folder gave them. The dates are dropped afterwards.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<InterruptedSitting> sittings;
  sittings.reserve(found.size());
  for (auto& [sitting, modified] : found) sittings.push_back(std::move(sitting));
  return sittings;
}

// The steps depend on their order: refuse what can't be recovered, check the listed segments, drop
// stray markers, rebuild, then write. A sitting recovered once is refused the next time, because
// its manifest then has an end date.
Result<Recovered, PackageError> recover_sitting(const fs::path& folder, Date now) {
  format::RecordingManifest manifest = TRY(read_for_recovery(folder));
  if (manifest.session.ended_at)
    return unexpected(PackageError::text("The interrupted recording has already been finalized."));
  if (manifest.version > 1)
    return unexpected(PackageError::text(fmt::format(
        "This recording was made with a newer version of the app (manifest version {}). Update the app to finish it.",
        manifest.version)));

  const std::string kind = main_kind(manifest);
  Recovered recovered{manifest, {}, {}, {}, {}, 0};
  TRY(check_listed(manifest, folder, kind, recovered.notes));

  // Only segments listed at this point count. With 1 and 2 listed, a marker on 3 is dropped and
  // counted even if movie 3 is rebuilt below.
  std::set<std::int64_t> listed;
  for (const format::RecordingSegment& segment : manifest.segments) listed.insert(segment.index);
  const std::size_t markers_before = manifest.markers.size();
  std::erase_if(manifest.markers,
                [&](const format::RecordingMarker& marker) { return !listed.contains(marker.segment_index); });
  recovered.dropped_markers = markers_before - manifest.markers.size();

  // Scanned after the listed segments passed their check, so a refused recovery leaves every movie
  // unsealed.
  const SegmentFiles files = segment_files(folder);
  for (const std::int64_t n : unlisted_numbers(manifest.segments, files))
    rebuild_segment(manifest, files, n, kind, recovered);

  // The end date is what marks the sitting as finished. It reaches the disk only after rebuilding,
  // so an interruption before that leaves a sitting that can be recovered again.
  manifest.session.ended_at = now;
  TRY(write_package_file(format::RecordingManifestCodec::encode(manifest, true),
                         PrompterProjectLayout::manifest(folder)));
  sweep_temporaries(folder);

  // A sitting outside any package, or in one whose metadata doesn't load, is still recovered; only
  // the project's files are then left alone.
  if (const std::optional<fs::path> package = PrompterProjectLayout::package_root_for_recording_root(folder))
    if (std::optional<format::PrompterProjectMetadata> metadata =
            format::PrompterProjectStore::load_metadata(*package)) {
      metadata->title = manifest.session.title;
      metadata->modified_at = now;
      metadata->state = format::PrompterProjectMetadataState::recovered;
      TRY(write_metadata(*package, *metadata));
      // Has to follow the writing of the sitting's manifest, as it reads the sittings from disk
      // and would pass over this one while it had no end.
      TRY(write_project_manifest(*package, *metadata));
      sweep_temporaries(*package);
    }
  // Moved only now because the project's title was still taken from it above.
  recovered.manifest = std::move(manifest);
  return recovered;
}

// Unlike interrupted_sittings, this follows the project's references, in their order. An error
// ends the whole call, but sittings recovered before it stay recovered on disk.
Result<std::vector<std::pair<fs::path, Recovered>>, PackageError> recover_package(const fs::path& package, Date now) {
  const fs::path root = format::standardized(package);
  const std::string no_project = fmt::format("{} has no project.json this can read", root.string());
  std::optional<format::PrompterProjectMetadata> metadata = format::PrompterProjectStore::load_metadata(root);
  if (!metadata) return unexpected(PackageError::text(no_project));

  std::vector<std::pair<fs::path, Recovered>> results;
  std::set<std::string> unreadable;
  if (metadata->recordings)
    for (const format::PrompterProjectMetadataRecordingReference& reference : *metadata->recordings) {
      std::optional<fs::path> folder = resolve_inside(root, reference.dir);
      if (!folder) continue;
      auto bytes = read_sitting_manifest(*folder);
      // An unreadable manifest only marks its reference for removal, while one that reads but
      // doesn't decode stops the call and keeps its reference.
      if (!bytes) {
        unreadable.insert(reference.dir);
        continue;
      }
      auto manifest = format::RecordingManifestCodec::decode(*bytes);
      if (!manifest)
        return unexpected(PackageError::text(
            fmt::format("{} doesn't decode: {}", PrompterProjectLayout::manifest(*folder).string(), manifest.error())));
      if (manifest->session.ended_at) continue;
      Recovered recovered = TRY(recover_sitting(*folder, now));
      results.emplace_back(std::move(*folder), std::move(recovered));
    }

  // recover_sitting writes the project's metadata itself, so the copy loaded at the start may be
  // stale; writing that one back would undo the new title and state.
  metadata = format::PrompterProjectStore::load_metadata(root);
  if (!metadata) return unexpected(PackageError::text(no_project));
  using State = format::PrompterProjectMetadataState;
  // If no reference was unreadable and the state has already moved on from recording, for instance
  // to recovered, the metadata isn't written again.
  if (!unreadable.empty() || metadata->state == State::recording) {
    if (metadata->recordings) {
      std::erase_if(*metadata->recordings, [&](const format::PrompterProjectMetadataRecordingReference& reference) {
        return unreadable.contains(reference.dir);
      });
      // An emptied list becomes absent, and this has to come before the next step, which picks
      // finalized or draft by whether a list is left.
      if (metadata->recordings->empty()) metadata->recordings.reset();
    }
    if (metadata->state == State::recording) metadata->state = metadata->recordings ? State::finalized : State::draft;
    metadata->modified_at = now;
    TRY(write_metadata(root, *metadata));
  }
  // Runs even when nothing was recovered, since dropped references can change the outcome. Fewer
  // than two finished sittings is no error here; the answer false is simply ignored.
  TRY(write_project_manifest(root, *metadata));
  sweep_temporaries(root);
  return results;
}

}  // namespace corvelin::record

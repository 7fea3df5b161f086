/*
 * Creates the folders and files of a recording, opens the movies of each segment and keeps the
 * manifest that describes them. A writer comes from create_project or record_into, which both lead
 * to one shared start that lays out the sitting and returns the writer's first state. From there
 * begin_segment opens segments, retake_while_paused rejects the current take, and begin_resumed
 * opens the segment after a pause. The manifest is kept in memory and reaches the disk at a
 * checkpoint. Segment numbers count up from 1, and a rejected segment keeps its number. The free
 * functions at the end derive the names, titles and timecodes.
 */
#include "record/package/package_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/package_modes.h"
#include "core/host_clock.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project_script.h"

namespace corvelin::record {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;

namespace {

// Two seconds: a crash loses at most the fragment being written.
constexpr Time kFragmentInterval{1'411'200'000};

Result<void, PackageError> write_file(std::string_view bytes, const fs::path& target) {
  return write_package_file(bytes, target);
}

Result<void, PackageError> make_folder(const fs::path& folder) {
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(PackageError::from(error));
  return {};
}

// A marker's name as stored: trimmed, "Marker" when nothing is left.
std::string marker_name(std::string_view name) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  return trimmed.empty() ? std::string("Marker") : std::string(trimmed);
}

// Chapters are counted from 0 and shown from 1, so chapter 2 gives "Retake chapter 3". Segments
// are numbered from 1 already and are shown as they are.
std::string retake_name(std::optional<std::int64_t> chapter, std::int64_t segment) {
  return chapter ? fmt::format("Retake chapter {}", saturating_add(*chapter, 1))
                 : fmt::format("Retake segment {}", segment);
}

// Both ends of the range are included. Segments are matched by their index and not by their place
// in the list, and they stay in the manifest with a new status.
void reject_segments(format::RecordingManifest& manifest, std::int64_t from, std::int64_t to) {
  for (format::RecordingSegment& segment : manifest.segments)
    if (segment.index >= from && segment.index <= to) segment.status = format::RecordingSegmentStatus::rejected;
}

// Lets go of the movies of a segment that won't be handed out because its checkpoint failed.
void release(ActiveSegment& segment) { segment.movies.clear(); }

Result<PackageWriter, PackageError> start(const fs::path& package, const std::string& recording_name,
                                          format::PrompterProjectMetadata metadata, const std::string& package_title,
                                          const format::Uuid& recording_id, const RecordingPlan& plan,
                                          MovieWriterFactory make_writer) {
  // The absolute folder is used for writing, while project.json and the script path get the form
  // relative to the package, so the package can be moved.
  const fs::path root = format::standardized(package / "recordings" / recording_name);
  const std::string relative = "recordings/" + recording_name;

  TRY(make_folder(root));
  for (const format::RecordingSource& source : plan.sources) TRY(make_folder(root / source.directory));
  const PrompterProjectLayout layout{package};
  TRY(make_folder(layout.exports()));
  TRY(make_folder(layout.backdrops()));

  std::optional<std::string> script_path;
  if (plan.script) {
    const auto snapshot = format::PrompterProjectScriptSnapshot::create(*plan.script, plan.started);
    TRY(write_file(format::PrompterProjectCodec::encode_script(snapshot), PrompterProjectLayout::script(root)));
    script_path = relative + "/script.json";
  }

  // This runs for existing packages too: the state turns to recording and the artifacts are
  // replaced, but the new reference is appended, so earlier sittings stay listed.
  metadata.state = format::PrompterProjectMetadataState::recording;
  metadata.modified_at = plan.started;
  metadata.artifacts = format::PrompterProjectMetadataArtifacts{{}, script_path};
  if (!metadata.recordings) metadata.recordings.emplace();
  metadata.recordings->push_back(
      format::PrompterProjectMetadataRecordingReference{relative, recording_id, plan.started});
  // A step that fails returns its error and leaves what was made before it on the disk. At this
  // point the project already names the sitting, whose own manifest isn't written until the first
  // segment begins.
  TRY(write_file(format::PrompterProjectCodec::encode_metadata(metadata), layout.project()));

  format::RecordingManifest manifest{
      .version = 1,
      .session =
          format::RecordingSession{
              .id = recording_id,
              .title = package_title,
              .started_at = plan.started,
              .ended_at = std::nullopt,
              .frame_rate = plan.frame_rate,
              .resolution = plan.resolution,
              .codec = plan.codec,
              .app_version = plan.app_version,
              .shape = plan.shape,
          },
      .script = recording_script(plan.script),
      .sources = plan.sources,
      .segments = {},
      .markers = {},
      .sidecars = sidecar_declarations(plan.captures_cursor),
      .scene = plan.scene,
  };

  // An empty file for each sidecar the manifest declares. The cursor files hang on the same flag
  // as in sidecar_declarations, and the two have to stay in step, or the manifest would name files
  // that don't exist.
  TRY(write_file("", PrompterProjectLayout::prompter_log(root)));
  TRY(write_file("", PrompterProjectLayout::annotation_log(root)));
  if (plan.captures_cursor) {
    TRY(write_file("", PrompterProjectLayout::cursor_log(root)));
    TRY(make_folder(PrompterProjectLayout::cursor_artwork_directory(root)));
    TRY(write_file("", PrompterProjectLayout::cursor_artwork_log(root)));
  }

  return PackageWriter{
      .metadata = std::move(metadata),
      .manifest = std::move(manifest),
      .time_zone = plan.time_zone,
      .take_chapter = std::nullopt,
      .pending_retake = std::nullopt,
      .package = format::standardized(package),
      .recording_root = root,
      .recording_name = recording_name,
      .notes = {},
      .finish_limits = {},
      .make_writer = std::move(make_writer),
      .next_segment = 1,
      .take = 1,
      .take_start = 1,
      .retired = {},
      .first_segment_begun = false,
      .finishing = FinishingSeams::real(),
  };
}

}  // namespace

// The one place where a failed write of a package file turns into a PackageError. Discarding a
// sitting writes project.json through it as well.
Result<void, PackageError> write_package_file(std::string_view bytes, const fs::path& target) {
  auto written = write_atomically(bytes, target, 0666);
  if (!written) return unexpected(PackageError::from(written.error()));
  return {};
}

FinishingSeams FinishingSeams::real() {
  FinishingSeams seams;
  seams.now = [] { return host_seconds(); };
  seams.start_thread = [](std::function<void()> body) {
    try {
      // Detached, so nobody waits for the thread and `body` has to own whatever it uses. The catch
      // covers only a failure to start, reported as false; an exception leaving `body` on the new
      // thread would end the process.
      std::thread(std::move(body)).detach();
      return true;
    } catch (...) {
      return false;
    }
  };
  return seams;
}

// Makes a new package for its first recording. The plan's id serves both the project and the
// recording, and a title of nothing but blanks becomes "Untitled Recording", which also goes into
// the folder name.
Result<PackageWriter, PackageError> PackageWriter::create_project(const fs::path& folder, const RecordingPlan& plan,
                                                                  MovieWriterFactory make_writer) {
  const std::string_view trimmed = trim_whitespace_and_newlines(plan.title);
  const std::string title = trimmed.empty() ? std::string("Untitled Recording") : std::string(trimmed);
  const std::string name = format::RecordingSessionFolderName::make(plan.started, title, plan.id, plan.time_zone);
  const fs::path package = PrompterProjectLayout::package_url(folder, name);

  std::error_code error;
  // An early refusal, before the parent folder is created. A status that can't be read, for
  // instance because the parent doesn't exist yet, isn't a refusal; the mkdir below decides.
  if (fs::symlink_status(package, error).type() != fs::file_type::not_found && !error)
    return unexpected(PackageError::text(fmt::format("{} already exists", package.string())));
  TRY(make_folder(folder));
  // Made alone, so a package that appeared meanwhile is refused too rather than recorded into.
  if (has_nul_byte(package)) return unexpected(PackageError::from(std::make_error_code(std::errc::invalid_argument)));
  if (::mkdir(package.c_str(), package_folder_mode(package)) != 0) {
    // errno is read straight after mkdir, before another call can change it.
    if (errno == EEXIST) return unexpected(PackageError::text(fmt::format("{} already exists", package.string())));
    return unexpected(PackageError::from(last_os_error()));
  }

  format::PrompterProjectMetadata metadata{
      .version = 3,
      .id = plan.id,
      .title = title,
      .created_at = plan.started,
      .modified_at = plan.started,
      .created_with = plan.app_version,
      .state = format::PrompterProjectMetadataState::recording,
      .origin = format::PrompterProjectMetadataOrigin::recording,
      .artifacts = {},
      .script_ref = std::nullopt,
      .quick_capture = std::nullopt,
      .recordings = std::nullopt,
      .last_exported_at = std::nullopt,
  };
  // The metadata goes in without recordings; start creates the list and adds this first one.
  return start(package, PrompterProjectLayout::recording_directory_name(1), std::move(metadata), title, plan.id, plan,
               std::move(make_writer));
}

// Adds a sitting to an existing package. The package has to be named like one, have a readable
// project.json and not be marked as needing repair; these checks come before anything is written.
// The title is the package's own, so the plan's title isn't used here.
Result<PackageWriter, PackageError> PackageWriter::record_into(const fs::path& package, const RecordingPlan& plan,
                                                               MovieWriterFactory make_writer) {
  const fs::path standard = format::standardized(package);
  const std::string shown = package.string();
  if (!PrompterProjectLayout::is_project_package_url(standard))
    return unexpected(PackageError::text(fmt::format("{} isn't a project package", shown)));
  auto metadata = format::PrompterProjectStore::load_metadata(standard);
  if (!metadata) return unexpected(PackageError::text(fmt::format("{} has no project.json this can read", shown)));
  if (metadata->state == format::PrompterProjectMetadataState::needsRepair)
    return unexpected(PackageError::text(fmt::format("{} needs repair, so it can't be recorded into", shown)));

  const std::string name = format::PrompterProjectStore::next_recording_directory_name(standard);
  // A draft that never held a recording gives its first sitting its own id.
  const bool first_of_draft = metadata->state == format::PrompterProjectMetadataState::draft &&
                              (!metadata->recordings || metadata->recordings->empty());
  const format::Uuid id = first_of_draft ? metadata->id : plan.id;
  // Copied before the call, because the metadata is moved from among the same arguments and their
  // order of evaluation isn't fixed.
  const std::string title = metadata->title;
  return start(standard, name, std::move(*metadata), title, id, plan, std::move(make_writer));
}

std::string_view PackageWriter::lead_source() const { return format::reference_source(manifest.session.shape); }

// The sources still in use, the lead one first and the others in manifest order: a, b, c with lead
// b gives b, a, c. If the lead is retired, the order is simply the manifest's. The pointers lead
// into manifest.sources and hold as long as that list isn't changed.
std::vector<const format::RecordingSource*> PackageWriter::source_order() const {
  std::vector<const format::RecordingSource*> order;
  for (const format::RecordingSource& source : manifest.sources)
    if (!retired.contains(source.id)) order.push_back(&source);
  const std::string_view lead = lead_source();
  std::stable_partition(order.begin(), order.end(),
                        [&](const format::RecordingSource* source) { return source->id == lead; });
  return order;
}

// Opens one movie for each source in use, all or none. The segment number is used up only once the
// movies are open, so after a movie that couldn't be started a new attempt gets the same number
// and file name.
Result<ActiveSegment, PackageError> PackageWriter::begin_segment(std::optional<std::int64_t> chapter,
                                                                 std::int64_t take_number,
                                                                 std::optional<std::int64_t> retake_of,
                                                                 Date wall_clock) {
  const std::string file_name = segment_file_name(next_segment);
  ActiveSegment segment{chapter, retake_of, {}, {}, next_segment, take_number};
  for (const format::RecordingSource* source : source_order()) {
    const fs::path path = recording_root / source->directory / file_name;
    auto writer = make_writer(path);
    // The factory can fail in two ways, with an error or with an empty writer, and each gets its
    // own reason in the message. The movies opened before this one are cancelled, so no source is
    // left recording alone.
    if (!writer || !*writer) {
      for (SegmentMovie& opened : segment.movies) opened.writer->cancel_writing();
      const std::string why = writer ? std::string("the factory gave no writer") : writer.error();
      return unexpected(PackageError::text(
          fmt::format("segment {}'s {} movie couldn't be started: {}", next_segment, source->id, why)));
    }
    (*writer)->set_fragment_interval(kFragmentInterval);
    (*writer)->set_real_time(true);
    segment.movies.push_back(SegmentMovie{source->id, source->directory + "/" + file_name, path, std::move(*writer)});
  }
  // Taken once for the segment, so its movies share one start timecode.
  segment.start_timecode = wall_clock_timecode(wall_clock, manifest.session.frame_rate, time_zone);
  next_segment = saturating_add(next_segment, 1);

  // The first segment brings the sitting's manifest to the disk, since start leaves it in memory.
  // From here on a crash leaves a manifest that recovery can look for.
  if (!first_segment_begun) {
    take_chapter = chapter;
    first_segment_begun = true;
    if (auto written = checkpoint(); !written) {
      release(segment);
      return unexpected(std::move(written.error()));
    }
  }
  return segment;
}

Result<ActiveSegment, PackageError> PackageWriter::begin_resumed(std::optional<std::int64_t> chapter, Date wall_clock) {
  // Taken out at once, so a retake marks one resumed segment and not the ones after it.
  const std::optional<PendingRetake> pending = std::exchange(pending_retake, std::nullopt);
  // Read before begin_segment, which sets take_chapter itself when this is the first segment.
  const std::optional<std::int64_t> old_chapter = take_chapter;
  const std::optional<std::int64_t> segment_chapter = chapter ? chapter : take_chapter;
  const std::optional<std::int64_t> retake_of = pending ? pending->chapter : std::nullopt;
  ActiveSegment segment = TRY(begin_segment(segment_chapter, take, retake_of, wall_clock));

  // The range a later retake rejects starts anew when the chapter changed, when either chapter is
  // unknown, or when this is a retake. Say take_start is 1 and segment 3 resumes: in the same
  // chapter it stays 1 and a retake would reject 1 to 3; in another chapter it becomes 3 and the
  // earlier segments are kept.
  if (!(old_chapter && segment_chapter && *old_chapter == *segment_chapter) || pending) {
    take_start = segment.number;
    take_chapter = segment_chapter;
  }
  if (pending) {
    // The marker sits at time 0 of the new segment, not in the rejected ones, and is written out
    // at once so that the retake's name isn't left in memory alone.
    manifest.markers.push_back(format::RecordingMarker{segment.number, 0, format::RecordingMarkerType::retake,
                                                       marker_name(pending->name), std::nullopt});
    if (auto written = checkpoint(); !written) {
      release(segment);
      return unexpected(std::move(written.error()));
    }
  }
  return segment;
}

// Replaces the whole manifest file with the state in memory. Markers added by add_marker and
// add_chapter_marker don't write anything themselves, so they reach the disk with the next
// checkpoint.
Result<void, PackageError> PackageWriter::checkpoint() {
  return write_file(format::RecordingManifestCodec::encode(manifest, true),
                    PrompterProjectLayout::manifest(recording_root));
}

void PackageWriter::add_marker(std::int64_t segment_index, format::RecordingMarkerType kind, std::string_view name,
                               double time_in_segment) {
  manifest.markers.push_back(
      format::RecordingMarker{segment_index, time_in_segment, kind, marker_name(name), std::nullopt});
}

// The chapter index counts from 0. Without a script, or with an index outside it, the name is made
// from the number: index 4 in a script of three chapters gives "Chapter 5".
void PackageWriter::add_chapter_marker(std::int64_t segment_index, std::int64_t chapter_index,
                                       const std::optional<format::Script>& script) {
  const bool known =
      script && chapter_index >= 0 && static_cast<std::uint64_t>(chapter_index) < script->chapters.size();
  const std::string name = known
                               ? chapter_title(script->chapters[static_cast<std::size_t>(chapter_index)], chapter_index)
                               : fmt::format("Chapter {}", saturating_add(chapter_index, 1));
  manifest.markers.push_back(
      format::RecordingMarker{segment_index, 0, format::RecordingMarkerType::chapter, marker_name(name), std::nullopt});
}

// Rejects the segments of the current take and prepares the next one. With take_start 2 and
// next_segment 5, segments 2 to 4 are rejected and the take number goes up by one; without a
// chapter the marker will read "Retake segment 4". The marker itself waits for begin_resumed,
// because its segment doesn't exist yet. False means that no segment has been begun.
Result<bool, PackageError> PackageWriter::retake_while_paused() {
  if (next_segment <= 1) return false;
  reject_segments(manifest, take_start, next_segment - 1);
  take = saturating_add(take, 1);
  pending_retake = PendingRetake{take_chapter, retake_name(take_chapter, next_segment - 1)};
  TRY(checkpoint());
  return true;
}

// Takes effect at the next begin_segment, which leaves the source out; movies already open aren't
// touched, and the source stays in the manifest. A second call for the same id replaces the
// reason.
void PackageWriter::retire_source(const std::string& id, std::string reason) { retired[id] = std::move(reason); }

// The local time of day as hours, minutes, seconds and frames. The date is turned into Unix
// seconds, shifted by the zone's offset at that moment and reduced to seconds since midnight, then
// counted in frames.
std::string wall_clock_timecode(Date date, const format::RecordingFrameRate& frame_rate, const format::TimeZone& zone) {
  const double unix_seconds = date.seconds + Date::unix_offset;
  const auto whole = saturating_cast<std::int64_t>(std::floor(unix_seconds));
  double s = std::fmod(unix_seconds + static_cast<double>(zone.seconds_from_gmt(whole)), 86'400.0);
  // fmod keeps the sign, so times before 1970 come out negative: -1 becomes 86,399, which is
  // 23:59:59. A time that isn't finite counts as midnight.
  if (s < 0) s += 86'400.0;
  if (!std::isfinite(s)) s = 0;

  double fps = frame_rate.denominator == 0
                   ? 1.0
                   : static_cast<double>(frame_rate.numerator) / static_cast<double>(frame_rate.denominator);
  // Written as a negated comparison so that a NaN is caught along with rates below 1; n and the
  // divisions below therefore never reach zero.
  if (!(fps >= 1.0)) fps = 1.0;
  // `fps` is the true rate and `n` the whole number that timecode counts in: 30000/1001 gives
  // 29.97 and n = 30. The count is 128 bits wide because n can be as large as an int64 and is
  // multiplied by 86,400 below.
  __int128 frames = saturating_cast<std::int64_t>(std::floor(s * fps));
  const __int128 n = std::max<std::int64_t>(1, saturating_cast<std::int64_t>(std::round(fps)));

  if (frame_rate.drop_frame && (n == 30 || n == 60)) {
    // Drop-frame skips numbers, not pictures: d of them at the start of each minute except every
    // tenth. At n = 30 ten minutes hold 18,000 - 18 = 17,982 frames. For 10:00:00 at 30000/1001
    // the frame count is 1,078,921, so q = 60 and r = 1; adding 18 * 60 gives 1,080,001, shown as
    // 10:00:00;01.
    const __int128 d = n == 30 ? 2 : 4;
    const __int128 per = n * 600 - 9 * d;
    const __int128 q = frames / per;
    const __int128 r = frames % per;
    frames += 9 * d * q;
    // Within a block the first minute keeps its 1,800 numbers and the later ones have 1,798. r =
    // 1,799 adds nothing and reads 00:00:59;29, while r = 1,800 adds 2 and reads 00:01:00;02.
    if (r > d) frames += d * ((r - d) / (n * 60 - d));
  }
  // The number can pass midnight by a little: at 30000/1001 with drop-frame, the day's frame
  // 2,589,410 gets number 2,592,002, which wraps to 00:00:00;02 instead of showing hour 24.
  frames %= n * 86'400;
  const __int128 hours = frames / (n * 3'600);
  const __int128 minutes = (frames - hours * n * 3'600) / (n * 60);
  const __int128 seconds = (frames % (n * 60)) / n;
  const __int128 frame = frames % n;
  return fmt::format("{:02}:{:02}:{:02}{}{:02}", static_cast<std::int64_t>(hours), static_cast<std::int64_t>(minutes),
                     static_cast<std::int64_t>(seconds), frame_rate.drop_frame ? ';' : ':',
                     static_cast<std::int64_t>(frame));
}

// The title is the first line that isn't empty, trimmed: "\n\nIntro\nText" gives "Intro". A line
// of blanks isn't empty, so it ends the search and leaves nothing after trimming; "  \nIntro" at
// index 1 becomes "Chapter 2".
std::string chapter_title(std::string_view text, std::int64_t index) {
  std::size_t line_start = 0;
  std::size_t i = 0;
  const auto take_line = [&](std::size_t end) -> std::optional<std::string> {
    if (end == line_start) return std::nullopt;  // an empty line is passed over
    const std::string_view trimmed = trim_whitespace_and_newlines(text.substr(line_start, end - line_start));
    return std::string(trimmed);
  };
  std::optional<std::string> first;
  while (i < text.size() && !first) {
    // decode_next moves i past the character, so `at` marks the line's end without its break and i
    // the start of the next line.
    const std::size_t at = i;
    const char32_t c = utf8::decode_next(text, i);
    if (is_line_break(c)) {
      first = take_line(at);
      line_start = i;
    }
  }
  // Reached when no line with a break was taken; the text may still end in a last line without
  // one.
  if (!first) first = take_line(text.size());
  if (!first || first->empty()) return fmt::format("Chapter {}", saturating_add(index, 1));
  return *first;
}

// Keeps each chapter's title and its number of words, counted as the pieces between whitespace,
// but not the text. Without a script the result stays empty.
format::RecordingScript recording_script(const std::optional<format::Script>& script) {
  format::RecordingScript out;
  if (!script) return out;
  out.name = script->friendly_name;
  for (std::size_t i = 0; i < script->chapters.size(); ++i) {
    const std::string& text = script->chapters[i];
    out.chapters.push_back(format::RecordingScriptChapter{static_cast<std::int64_t>(i),
                                                          chapter_title(text, static_cast<std::int64_t>(i)),
                                                          static_cast<std::int64_t>(split_at_whitespace(text).size())});
  }
  return out;
}

// The log files each sitting declares in its manifest; the two for the cursor are named only when
// the cursor is captured.
std::vector<format::RecordingSidecar> sidecar_declarations(bool captures_cursor) {
  using Kind = format::RecordingSidecarKind;
  std::vector<format::RecordingSidecar> out = {{Kind::prompter, "prompter.jsonl", 1},
                                               {Kind::annotations, "annotations.jsonl", 1}};
  if (captures_cursor) {
    out.push_back({Kind::cursor, "cursor.jsonl", 1});
    out.push_back({Kind::cursorArtwork, "cursor-artwork.jsonl", 1});
  }
  return out;
}

// The reverse of segment_file_name: "seg-007.mov" gives 7 and "seg-1000.mov" gives 1000. Fewer
// than three digits, any other character between head and tail, or a number too large for an int64
// gives none, so foreign files aren't mistaken for segments.
std::optional<std::int64_t> segment_number(std::string_view file_name) {
  constexpr std::string_view head = "seg-";
  constexpr std::string_view tail = ".mov";
  if (!file_name.starts_with(head) || !file_name.ends_with(tail)) return std::nullopt;
  if (file_name.size() < head.size() + tail.size() + 3) return std::nullopt;
  const std::string_view digits = file_name.substr(head.size(), file_name.size() - head.size() - tail.size());
  std::int64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before multiplying, as overflowing a signed integer would be undefined behaviour.
    if (number > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Three digits at least, more when needed: 7 gives "seg-007.mov", 1000 gives "seg-1000.mov".
// Sorted by text, the names follow the recording order up to 999.
std::string segment_file_name(std::int64_t number) { return fmt::format("seg-{:03}.mov", number); }

}  // namespace corvelin::record

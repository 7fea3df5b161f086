#pragma once
// One sitting of a take inside a project package: the recording folder "recordings/rec-NNN" with a folder per
// source, the script the sitting was read from, the package's "project.json", the empty line files beside the
// movies, one movie per source for every segment, and the recording's manifest, kept in memory and written to
// "manifest.json" at checkpoints. A crash at any moment leaves what recovery reads: the manifest lists the
// segments finished so far, the movies of the open segment lie beside them under the next numbers.
//
// The writer belongs to the take's engine thread and takes no lock; only the finishing of movies (in
// segment_finishing) runs on other threads.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"
#include "format/edit/edit_scene.h"
#include "format/package/prompter_project.h"
#include "format/package/recording_session.h"
#include "format/recording/recording_manifest.h"
#include "format/script/script.h"
#include "format/values/uuid.h"
#include "media/io/mux/movie_writer.h"
#include "record/package/finish_limits.h"

namespace corvelin::record {

// A failure of the package's files, shown as its text. `code` is the system's error when one caused it, so a
// full disk (ENOSPC, EDQUOT, EFBIG) is told apart whatever the text says; it is empty for the writer's own
// refusals.
struct PackageError {
  std::string message;
  std::error_code code;

  static PackageError from(std::error_code code) { return PackageError{code.message(), code}; }
  static PackageError text(std::string message) { return PackageError{std::move(message), {}}; }

  friend bool operator==(const PackageError&, const PackageError&) = default;
};

// Replaces a package document whole through the atomic write (mode 0666 before the process's mask).
Result<void, PackageError> write_package_file(std::string_view bytes, const std::filesystem::path& target);

// What the session planner hands over for one sitting.
struct RecordingPlan {
  format::TimeZone time_zone;  // for folder names and timecodes
  std::optional<format::Script> script;
  std::string title;  // may be empty or blank
  std::string app_version;
  std::vector<format::RecordingSource> sources;  // in plan order
  format::Uuid id;
  std::optional<format::EditScene> scene;
  format::RecordingFrameRate frame_rate;
  format::RecordingResolution resolution;
  Date started;
  format::RecordingSessionShape shape = format::RecordingSessionShape::camera;
  bool captures_cursor = false;
  format::RecordingCodec codec = format::RecordingCodec::h264;
};

// Opens the movie writer of one segment file at an absolute path, or says why it could not.
using MovieWriterFactory =
    std::function<Result<std::shared_ptr<av::MovieWriter>, std::string>(const std::filesystem::path& path)>;

// One movie of a segment being recorded.
struct SegmentMovie {
  std::string source;          // the source's id
  std::string file;            // relative to the recording folder: "{directory}/seg-NNN.mov"
  std::filesystem::path path;  // absolute
  std::shared_ptr<av::MovieWriter> writer;
};

// A segment whose movies are open.
struct ActiveSegment {
  std::optional<std::int64_t> chapter;
  std::optional<std::int64_t> retake_of;  // the chapter this segment records again
  std::string start_timecode;
  std::vector<SegmentMovie> movies;  // lead source first
  std::int64_t number = 0;
  std::int64_t take = 0;
};

// A retake asked for while paused, marked when recording resumes.
struct PendingRetake {
  std::optional<std::int64_t> chapter;
  std::string name;
};

// How segment finishing reaches time and threads, so tests can drive it without waiting.
struct FinishingSeams {
  // Monotonic seconds.
  std::function<double()> now;
  // Runs the body on a thread of its own that nobody joins; false when no thread could be started.
  std::function<bool(std::function<void()> body)> start_thread;
  // How long finishing waits for the copy that takes a movie away from a writer stuck on it.
  std::chrono::milliseconds step_away_wait{5'000};

  // The host clock and detached threads.
  static FinishingSeams real();
};

struct PackageWriter {
  format::PrompterProjectMetadata metadata;  // "project.json" as last written
  format::RecordingManifest manifest;        // as it stands in memory
  format::TimeZone time_zone;
  std::optional<std::int64_t> take_chapter;  // the chapter the current take began in
  std::optional<PendingRetake> pending_retake;
  std::filesystem::path package;         // standard form
  std::filesystem::path recording_root;  // {package}/recordings/{recording_name}, standard form
  std::string recording_name;            // "rec-NNN"
  // One sentence per segment that had to be dropped; the engine adds them to the take's warnings.
  std::vector<std::string> notes;
  FinishLimits finish_limits;  // set by the engine before the first segment begins
  MovieWriterFactory make_writer;
  std::int64_t next_segment = 1;
  std::int64_t take = 1;
  std::int64_t take_start = 1;                 // the first segment of the current take
  std::map<std::string, std::string> retired;  // source id -> why it stopped delivering
  bool first_segment_begun = false;
  FinishingSeams finishing = FinishingSeams::real();

  // A new package in `folder`, named from the plan's start, title and id, with the sitting rec-001 in it.
  // Refuses "{} already exists" when anything stands at the package's path.
  static Result<PackageWriter, PackageError> create_project(const std::filesystem::path& folder,
                                                            const RecordingPlan& plan, MovieWriterFactory make_writer);
  // A new sitting in an existing package, after its highest-numbered one. Refuses "{} isn't a project
  // package", "{} has no project.json this can read" and "{} needs repair, so it can't be recorded into".
  static Result<PackageWriter, PackageError> record_into(const std::filesystem::path& package,
                                                         const RecordingPlan& plan, MovieWriterFactory make_writer);

  // Opens the next segment's movies, lead source first, each fragmented every 2 s and in real time. When a
  // writer cannot be opened, the ones already opened are cancelled and the number is used again next time.
  // The first segment of the sitting writes the first manifest.
  Result<ActiveSegment, PackageError> begin_segment(std::optional<std::int64_t> chapter, std::int64_t take,
                                                    std::optional<std::int64_t> retake_of, Date wall_clock);
  // The segment after a pause, in `chapter` when given, else the take's; places a pending retake.
  Result<ActiveSegment, PackageError> begin_resumed(std::optional<std::int64_t> chapter, Date wall_clock);
  // Writes the manifest; a failure leaves the previous "manifest.json" in place and the memory as it is.
  Result<void, PackageError> checkpoint();
  void add_marker(std::int64_t segment_index, format::RecordingMarkerType kind, std::string_view name,
                  double time_in_segment);
  void add_chapter_marker(std::int64_t segment_index, std::int64_t chapter_index,
                          const std::optional<format::Script>& script);
  // Rejects the current take's segments and arranges a retake for the resume; false before any segment.
  Result<bool, PackageError> retake_while_paused();
  // The source stopped delivering; a later call for the same id replaces the reason.
  void retire_source(const std::string& id, std::string reason);

  // The lead source and the order of a segment's movies: "screen" leads a screen-only sitting, "camera" any
  // other; retired sources are left out.
  std::string_view lead_source() const;
  std::vector<const format::RecordingSource*> source_order() const;
};

// The segment's wall-clock timecode "HH:MM:SS:FF" (";" before the frames with drop-frame counting) of the moment
// `date` in `zone` at the frame rate.
std::string wall_clock_timecode(Date date, const format::RecordingFrameRate& frame_rate, const format::TimeZone& zone);

// The title of a script chapter: its first line that is not empty, trimmed; "Chapter {index + 1}" when that
// line holds only white space or the text has no line.
std::string chapter_title(std::string_view text, std::int64_t index);

// The manifest's record of the script: its name and each chapter's title, index and word count.
format::RecordingScript recording_script(const std::optional<format::Script>& script);

// The line files a sitting declares: prompter and annotations, and with pointer capture the pointer's two.
std::vector<format::RecordingSidecar> sidecar_declarations(bool captures_cursor);

// The number of a segment file "seg-NNN.mov" (at least three ASCII digits), or none.
std::optional<std::int64_t> segment_number(std::string_view file_name);

// "seg-NNN.mov": the number with at least three digits.
std::string segment_file_name(std::int64_t number);

}  // namespace corvelin::record

#pragma once
// Closing a segment: every movie is finished on a thread of its own while the engine keeps being served, no
// stuck movie writer can hold the take longer than the limits, what could not close is sealed, each file is read
// back for what it really holds, and the segment goes into the manifest (in memory) or is dropped with a note.
// Finishing the sitting stamps the manifest's end, finalises "project.json" and writes the combined manifest.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "core/time/date.h"
#include "media/io/mux/movie_writer.h"
#include "record/package/package_writer.h"

namespace corvelin::record {

// What the engine knows of one source when a segment ends; a source missing from the map has nothing known.
struct SourceEnd {
  std::optional<double> first_sample;  // seconds on the take clock
  std::optional<format::RecordingDroppedSamples> dropped;
  std::optional<std::int64_t> pictures;  // handed to the movie's writer
  std::optional<std::string> failure;    // why the source or its writer failed during the segment
  friend bool operator==(const SourceEnd&, const SourceEnd&) = default;
};

// How a movie's finishing ended: the writer's final status, or why it was given up.
using FinishOutcome = std::variant<av::WriterStatus, std::string>;

// What finishing one movie left.
struct Finished {
  std::optional<double> duration;  // seconds; only when the file reads back with samples and lasts
  std::string source;
  std::string file;  // relative to the recording folder
  std::optional<std::string> failure;
  std::int64_t pictures = 0;  // samples in its video tracks
  friend bool operator==(const Finished&, const Finished&) = default;
};

// A segment that was kept.
struct ClosedSegment {
  std::int64_t index = 0;
  double duration = 0;  // seconds
  friend bool operator==(const ClosedSegment&, const ClosedSegment&) = default;
};

// A file's length and modification time, to tell whether it is still being written.
struct FileMark {
  std::uint64_t length = 0;
  std::optional<std::int64_t> modified_ns;  // since 1970
  friend bool operator==(const FileMark&, const FileMark&) = default;
};

// None when the file cannot be examined.
std::optional<FileMark> file_mark(const std::filesystem::path& path);

// Finishes the segment's movies together and adds the kept segment to the writer's manifest (the caller
// checkpoints). `keep_without_lead` keeps a segment whose lead movie is empty when another movie lasts (the end
// of a sitting). `on_wait` is called once per 2 ms round while movies are pending. A dropped segment leaves a
// sentence in the writer's notes and gives none.
std::optional<ClosedSegment> finish_segment(PackageWriter& writer, ActiveSegment segment,
                                            const std::map<std::string, SourceEnd>& ends, bool keep_without_lead,
                                            const std::function<void()>& on_wait);

// A retake during recording, after the engine has begun `opened` at the retake's boundary: finishes the
// interrupted segment, rejects the take it belonged to, marks the retake and checkpoints.
Result<void, PackageError> finish_retake_while(PackageWriter& writer, ActiveSegment closing,
                                               const std::map<std::string, SourceEnd>& ends,
                                               const ActiveSegment& opened, const std::function<void()>& on_wait);

// Finishing the sitting after its last segment: "endedAt", "project.json" finalised, the combined manifest. The
// trace, when given, hears "ended-at" and "project-finalized" after each durable step. Gives the package.
Result<std::filesystem::path, PackageError> try_finish(PackageWriter& writer, Date ended_at,
                                                       const std::function<void(std::string_view)>& trace = {});

// What a movie's file holds after its finishing ended with `outcome`: sealed and read back unless it completed.
Finished what_finishing_left(const SegmentMovie& movie, const FinishOutcome& outcome, const FinishingSeams& seams);

// Each source's offset from the latest start: latest minus its own start, at least 0.
std::map<std::string, double> source_start_offsets(const std::map<std::string, double>& starts, double latest);

}  // namespace corvelin::record

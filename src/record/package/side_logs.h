#pragma once
// The two line files a take writes beside its movies: "prompter.jsonl" samples the teleprompter (how far it has
// scrolled, whether it plays, how fast) at most ten times a second of take time, "annotations.jsonl" keeps every
// pen annotation event, both naming the segment and the time in it. They are only ever appended to, owned by the
// engine thread, and a failing log never stops the take: its sentence becomes a warning.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/files/file_descriptor.h"
#include "core/json/json.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::record {

// The teleprompter's latest report.
struct PrompterReading {
  double progress = 0;  // how far the script has scrolled
  double wpm = 0;       // words per minute
  bool is_playing = false;
  friend bool operator==(const PrompterReading&, const PrompterReading&) = default;
};

// One prompter line without its line feed: "chapter" (when the segment has one), "isPlaying", "progress", "seg",
// "t" and "wpm" (whole words per minute, as a double), compact.
std::string prompter_line(std::int64_t segment, std::optional<std::int64_t> chapter, const PrompterReading& reading,
                          double seconds_into_segment);

// A file opened for appending, and where.
struct OpenLog {
  std::filesystem::path path;
  FileDescriptor file;
};

class PrompterLog {
 public:
  // No line is written before this take time.
  std::optional<Time> next_due;
  // Once set, no more lines in this take.
  bool stopped = false;

  // Appends the line to the folder's "prompter.jsonl" (opened at the first line of a sitting) and sets the next
  // due time 0.1 s on. A failure stops the log: "The prompter log stopped ({}); the take goes on without it.".
  Result<void, std::string> write(const std::filesystem::path& folder, std::string_view line, Time now);
  // Flushes the file to the disk and closes it.
  void close();

 private:
  std::optional<OpenLog> open_;
};

// One event of an annotation session as the recording room hands it to the take. A snapshot and a delta come
// as the JSON of the drawing device's message, which the log stores as it is.
namespace annotation_event {
struct SessionStarted {
  friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
};
struct Snapshot {
  Json snapshot;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
struct Delta {
  Json delta;
  friend bool operator==(const Delta&, const Delta&) = default;
};
struct SessionStopped {
  friend bool operator==(const SessionStopped&, const SessionStopped&) = default;
};
}  // namespace annotation_event

struct AnnotationEvent {
  std::optional<std::string> session_id;
  std::variant<annotation_event::SessionStarted, annotation_event::Snapshot, annotation_event::Delta,
               annotation_event::SessionStopped>
      what;
  friend bool operator==(const AnnotationEvent&, const AnnotationEvent&) = default;
};

// The event's line as JSON: "version" 1, "segmentIndex", "timeInSegment" (0 for a negative or not-a-number
// time), "kind", "annotationSessionID" when there is one, and "snapshot" or "delta".
Json annotation_event_json(std::int64_t segment, const AnnotationEvent& event, double seconds_into_segment);
// The same, compact, every "/" written as "\/".
std::string annotation_line(std::int64_t segment, const AnnotationEvent& event, double seconds_into_segment);

class AnnotationLog {
 public:
  // The buffer must be written by then.
  std::optional<Time> flush_due;
  std::uint64_t lines = 0;  // pushed so far

  // Buffers the line for the folder's "annotations.jsonl", at most 0.5 s; lines of another folder are written
  // first (and dropped if that fails, with its sentence).
  Result<void, std::string> push(const std::filesystem::path& folder, std::string_view line, Time now);
  // Writes the buffer in one go. A failure keeps it for the next flush: "Annotation timeline flush failed; the
  // camera and screen masters are still recording: {}".
  Result<void, std::string> flush();
  void close();

  const std::string& buffer() const { return buffer_; }

 private:
  std::string buffer_;
  std::optional<std::filesystem::path> folder_;
  std::optional<OpenLog> open_;
};

}  // namespace corvelin::record

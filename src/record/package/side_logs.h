#pragma once
// The two line files a take writes beside its movies: "prompter.jsonl" samples the teleprompter (how far it has
// scrolled, whether it plays, how fast) at most ten times a second of take time, "annotations.jsonl" keeps every
// pen annotation event, both naming the segment and the time in it. They are only ever appended to, owned by the
// engine thread, and a failing log never stops the take: its sentence becomes a warning.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// The teleprompter's latest report, shared between the thread that receives the reports and the engine; absent
// until the first report.
class PrompterSlot {
 public:
  void set(const PrompterReading& reading);
  std::optional<PrompterReading> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<PrompterReading> reading_;
};

// What the engine knows at one round of its loop, for the prompter log.
struct PrompterRound {
  Time now;                      // take clock
  bool recording = false;        // neither paused nor stopping
  std::optional<Time> boundary;  // the active segment's starting boundary, once published; none without one
  std::int64_t segment = 0;      // the active segment's number
  std::optional<std::int64_t> chapter;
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

  // The line due at this round, if any: lines come at most every 0.1 s of take time, the first 0.1 s after the
  // first boundary, only while recording in a segment whose boundary has passed. Without a report the reading
  // is all zero.
  std::optional<std::string> line_due(const PrompterRound& round, const std::optional<PrompterReading>& reading);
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

// Where an annotation event at take time `at` belongs: the newest of the current sitting's segments (in opening
// order, with their published boundaries) that began at or before it, and the seconds into that segment; none
// before the first boundary.
struct SegmentStart {
  std::int64_t index = 0;
  Time boundary;
};
struct AnnotationPlace {
  std::int64_t segment = 0;
  double seconds = 0;
  friend bool operator==(const AnnotationPlace&, const AnnotationPlace&) = default;
};
std::optional<AnnotationPlace> annotation_place(const std::vector<SegmentStart>& segments, Time at);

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

/*
 * Formats prompter samples and annotation events as JSON lines and appends them to one file per
 * sitting folder. For the prompter, line_due() decides whether a round yields a line and write()
 * appends it at once and sets the next due time. Annotation lines are gathered by push() and
 * written together by flush(). Both logs keep one file open and change it when the folder changes.
 * They differ on failure: the prompter log stops for good, while the annotation log keeps its
 * buffer for another try.
 */
#include "record/package/side_logs.h"

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/json/obj_out.h"
#include "core/json/writer.h"
#include "core/overloaded.h"
#include "format/package/package_layout.h"

namespace corvelin::record {

namespace fs = std::filesystem;

namespace {

// Time counts 705'600'000 units a second, so a tenth and a half of a second are both whole
// numbers.
constexpr Time kPrompterEvery{70'560'000};      // 0.1 s
constexpr Time kAnnotationWithin{352'800'000};  // 0.5 s

Result<OpenLog, std::error_code> open_for_appending(const fs::path& path) {
  // c_str() ends at the first NUL, so without this check a shorter path than the one asked for
  // would be opened.
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  // O_CREAT makes the file but not its folder, so a missing sitting folder comes back as an error.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return unexpected(last_os_error());
  return OpenLog{path, FileDescriptor(fd)};
}

// Lines are not synced one by one; the file is, when it closes.
void close_log(std::optional<OpenLog>& open) {
  // Nothing open is fine, so closing twice or after a failure does no harm.
  if (!open) return;
  ::fsync(open->file.get());
  // Dropping the log gives up its descriptor, so the sync has to come before this.
  open.reset();
}

std::string prompter_stopped(const std::error_code& error) {
  return fmt::format("The prompter log stopped ({}); the take goes on without it.", error.message());
}

std::string annotations_failed(const std::error_code& error) {
  return fmt::format("Annotation timeline flush failed; the camera and screen masters are still recording: {}",
                     error.message());
}

}  // namespace

// An absent chapter leaves its key out, while chapter 0 is written. The speed is cut towards zero:
// 147.9 gives 147 and -12.7 gives -12.
std::string prompter_line(std::int64_t segment, std::optional<std::int64_t> chapter, const PrompterReading& reading,
                          double seconds_into_segment) {
  return to_compact(Json::from(ObjOut()
                                   .put("seg", segment)
                                   .put("t", seconds_into_segment)
                                   .put_opt("chapter", chapter)
                                   .put("progress", reading.progress)
                                   .put("isPlaying", reading.is_playing)
                                   .put("wpm", std::trunc(reading.wpm))));
}

void PrompterSlot::set(const PrompterReading& reading) {
  const std::lock_guard lock(mutex_);
  reading_ = reading;
}

std::optional<PrompterReading> PrompterSlot::get() const {
  // The reading is copied out under the lock, so the caller never sees one that is half replaced.
  const std::lock_guard lock(mutex_);
  return reading_;
}

// Doesn't move an existing due time on; write() does that. A line that is returned but not written
// is therefore due again next round.
std::optional<std::string> PrompterLog::line_due(const PrompterRound& round,
                                                 const std::optional<PrompterReading>& reading) {
  if (!round.recording || stopped || !round.boundary || *round.boundary > round.now) return std::nullopt;
  // Set once and then carried across segments, so a new segment doesn't start the interval afresh.
  if (!next_due) next_due = *round.boundary + kPrompterEvery;
  if (round.now < *next_due) return std::nullopt;
  return prompter_line(round.segment, round.chapter, reading.value_or(PrompterReading{}),
                       (round.now - *round.boundary).seconds());
}

Result<void, std::string> PrompterLog::write(const fs::path& folder, std::string_view line, Time now) {
  // Counted from this round and not from the missed due time: a line due at 10.2 but written at
  // 10.25 makes the next one due at 10.35, with no burst to catch up.
  next_due = now + kPrompterEvery;
  const fs::path path = format::PrompterProjectLayout::prompter_log(folder);
  if (!open_ || open_->path != path) {
    // The old sitting's file is synced and closed first, even if the new one then fails to open.
    close();
    auto opened = open_for_appending(path);
    if (!opened) {
      stopped = true;
      return unexpected(prompter_stopped(opened.error()));
    }
    open_ = std::move(*opened);
  }
  std::string bytes(line);
  bytes += '\n';
  if (auto written = write_all(open_->file.get(), bytes); !written) {
    close();
    // This is what silences line_due() from now on; write() itself doesn't look at it.
    stopped = true;
    return unexpected(prompter_stopped(written.error()));
  }
  return {};
}

void PrompterLog::close() { close_log(open_); }

Json annotation_event_json(std::int64_t segment, const AnnotationEvent& event, double seconds_into_segment) {
  ObjOut out;
  // Testing for >= 0 also catches not-a-number, which fails the comparison and becomes 0 like a
  // negative time.
  out.put("version", std::int64_t{1})
      .put("segmentIndex", segment)
      .put("timeInSegment", seconds_into_segment >= 0 ? seconds_into_segment : 0.0)
      .put_opt("annotationSessionID", event.session_id);
  // There is no catch-all handler, so a new kind of event won't compile until it is given one
  // here.
  std::visit(
      Overloaded{
          [&](const annotation_event::SessionStarted&) { out.put("kind", "session_started"); },
          [&](const annotation_event::Snapshot& s) { out.put("kind", "snapshot").put_json("snapshot", s.snapshot); },
          [&](const annotation_event::Delta& d) { out.put("kind", "delta").put_json("delta", d.delta); },
          [&](const annotation_event::SessionStopped&) { out.put("kind", "session_stopped"); },
      },
      event.what);
  return Json::from(std::move(out));
}

std::string annotation_line(std::int64_t segment, const AnnotationEvent& event, double seconds_into_segment) {
  return to_string_escaping_slashes(annotation_event_json(segment, event, seconds_into_segment), false);
}

std::optional<AnnotationPlace> annotation_place(const std::vector<SegmentStart>& segments, Time at) {
  // Walks from the newest segment back, so the list must be in opening order. With boundaries at
  // 10 and 20, time 20 gives segment 2 at 0 s and 19.99 gives segment 1.
  for (auto it = segments.rbegin(); it != segments.rend(); ++it)
    if (it->boundary <= at) return AnnotationPlace{it->index, (at - it->boundary).seconds()};
  return std::nullopt;
}

Result<void, std::string> AnnotationLog::push(const fs::path& folder, std::string_view line, Time now) {
  Result<void, std::string> outcome;
  // The lines of a sitting go to its own file before a new sitting's are buffered.
  if (folder_ && !buffer_.empty() && *folder_ != folder) {
    outcome = flush();
    // Lines that couldn't be written are dropped here, or they would end up in the new folder's
    // file. The new line is still buffered below, even when an error is returned.
    if (!outcome) buffer_.clear();
  }
  folder_ = folder;
  buffer_.append(line);
  buffer_ += '\n';
  ++lines;
  // Only the first line after a flush sets the time, so later lines can't push it back.
  if (!flush_due) flush_due = now + kAnnotationWithin;
  return outcome;
}

Result<void, std::string> AnnotationLog::flush() {
  // Cleared even if the write then fails, so kept lines have no due time until the next push sets
  // one.
  flush_due.reset();
  if (buffer_.empty() || !folder_) return {};
  const fs::path path = format::PrompterProjectLayout::annotation_log(*folder_);
  if (!open_ || open_->path != path) {
    close();
    auto opened = open_for_appending(path);
    if (!opened) return unexpected(annotations_failed(opened.error()));
    open_ = std::move(*opened);
  }
  if (auto written = write_all(open_->file.get(), buffer_); !written) {
    close();
    return unexpected(annotations_failed(written.error()));
  }
  buffer_.clear();
  return {};
}

// Buffered lines are not written here, so flush() has to come first if they are to reach the file.
void AnnotationLog::close() { close_log(open_); }

}  // namespace corvelin::record

/*
 * Closes a recorded segment's movies and turns what they left on disk into a manifest entry.
 * finish_segment hands the movies to finish_together, which runs one thread per writer and polls
 * them against two limits; what_finishing_left then takes each outcome, seals a movie that did not
 * complete and reads its file back. Those results decide whether the segment is kept, how long it
 * lasts and which failures and losses it records. The PackageWriter is the shared state:
 * finish_retake_while also moves its take fields on and checkpoints, and try_finish writes the
 * closing documents once the last segment is in.
 */
#include "record/package/segment_finishing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/sync_to_disk.h"
#include "core/numeric/saturating.h"
#include "core/unbounded_channel.h"
#include "format/package/package_layout.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/io/seal/seal.h"
#include "record/package/project_manifest.h"

namespace corvelin::record {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPanicked = "the movie's writer panicked as it finished";
constexpr std::string_view kNotStarted = "the movie's finishing couldn't be started, so it was kept as it stood";
constexpr auto kRound = std::chrono::milliseconds(2);

// Keeps the fraction: 1500 ms gives 1.5 s, which integer division would cut to 1.
double seconds_of(std::chrono::milliseconds limit) { return static_cast<double>(limit.count()) / 1000.0; }

// One movie being finished on its own thread.
struct FinishJob {
  ChannelReceiver<av::WriterStatus> reply;
  // Unset while the movie is pending; once set, the polling loop skips this job.
  std::optional<FinishOutcome> outcome;
  double since = 0;  // when the file was last seen to change
  // None when the file could not be examined, so a file that appears or vanishes between rounds
  // also counts as a change.
  std::optional<FileMark> mark;
};

// Finishes the writer (if it is still writing) and answers its final status; a thread that fails on the way
// closes the channel without an answer.
std::function<void()> finishing_body(std::shared_ptr<av::MovieWriter> writer,
                                     std::shared_ptr<ChannelSender<av::WriterStatus>> reply) {
  return [writer = std::move(writer), reply = std::move(reply)] {
    try {
      // A writer that has already left the writing state is not finished again; its present status
      // goes out as the answer.
      if (writer->status() == av::WriterStatus::writing) {
        writer->mark_as_finished(av::TrackKind::video);
        writer->mark_as_finished(av::TrackKind::audio);
        writer->finish_writing();
      }
      // Sent before the close below, so the receiver can tell an answer from a thread that threw
      // and closed the channel empty.
      reply->send(writer->status());
    } catch (...) {
    }
    reply->close();
  };
}

std::vector<FinishOutcome> finish_together(const std::vector<SegmentMovie>& movies, const FinishLimits& limits,
                                           const FinishingSeams& seams, const std::function<void()>& on_wait) {
  // One start time is shared by all the movies, so the overall limit bounds the whole group and
  // not each movie in turn.
  const double started = seams.now();
  std::vector<FinishJob> jobs;
  jobs.reserve(movies.size());
  for (const SegmentMovie& movie : movies) {
    auto [sender, receiver] = make_unbounded_channel<av::WriterStatus>();
    // The stall clock starts now with the file's present mark, so a file that never changes at all
    // still runs into the stall limit.
    FinishJob job{std::move(receiver), std::nullopt, seams.now(), file_mark(movie.path)};
    // Shared because a std::function needs a copyable closure, and the sender has to live as long
    // as the thread that answers through it.
    auto reply = std::make_shared<ChannelSender<av::WriterStatus>>(std::move(sender));
    // A thread that cannot be started leaves the writer as it stands, like one that never finished.
    if (!seams.start_thread(finishing_body(movie.writer, reply))) job.outcome = std::string(kNotStarted);
    jobs.push_back(std::move(job));
  }

  const double stall = seconds_of(limits.stall);
  const double overall = seconds_of(limits.overall);
  for (;;) {
    bool pending = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      FinishJob& job = jobs[i];
      if (job.outcome) continue;
      // A zero wait makes this a poll, so one slow movie does not delay the look at the others.
      auto got = job.reply.receive_for(0);
      // The value is looked at before the closed flag: a thread closes right after answering, and
      // the answer must win over the panic text.
      if (got.value) {
        job.outcome = *got.value;
        continue;
      }
      if (got.closed) {
        job.outcome = std::string(kPanicked);
        continue;
      }
      const double now = seams.now();
      std::optional<FileMark> mark = file_mark(movies[i].path);
      // Any difference in length or modification time counts as progress and restarts this movie's
      // stall clock.
      if (mark != job.mark) {
        job.mark = mark;
        job.since = now;
      }
      // Stall is tested before the overall limit and so names the reason when both have passed.
      // With a stall limit of 10 s, a file last seen to change at 100 s is given up in the first
      // round at or after 110 s, while one that keeps growing is bound only by the overall limit.
      if (now - job.since >= stall)
        job.outcome =
            fmt::format("the movie's file stood still for {:.0f} s as it finished, so it was kept as it stood", stall);
      else if (now - started >= overall)
        job.outcome = fmt::format("the movie hadn't finished after {:.0f} s, so it was kept as it stood", overall);
      else
        pending = true;
    }
    if (!pending) break;
    // Runs on the calling thread between rounds, so a slow callback lengthens the round and delays
    // the limit checks.
    if (on_wait) on_wait();
    std::this_thread::sleep_for(kRound);
  }

  std::vector<FinishOutcome> outcomes;
  outcomes.reserve(jobs.size());
  // The loop above ends only when no job is pending, so every outcome is set here. The order
  // matches the movies passed in, and finish_segment pairs the two lists by index.
  for (FinishJob& job : jobs) outcomes.push_back(std::move(*job.outcome));
  // A finishing thread still inside its writer keeps running alone: it holds its own handle on the writer and
  // ends whenever the writer returns; nobody listens to it any more.
  return outcomes;
}

// Copies the file whole, by copy_file_range where the file system allows it.
Result<void, std::error_code> copy_whole_file(const fs::path& from, const fs::path& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return unexpected(last_os_error());
  ::unlink(to.c_str());
  // O_EXCL insists on a new file, which is why any leftover of that name is unlinked first.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (out.get() < 0) return unexpected(last_os_error());
  bool by_range = true;
  for (;;) {
    if (by_range) {
      // Null offsets make the kernel advance both descriptors' own positions, so each pass of up
      // to 16 MiB goes on where the last one ended, and so does the read and write fallback.
      const ssize_t got = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 24, 0);
      if (got > 0) continue;
      if (got == 0) break;
      if (errno == EINTR) continue;
      // These errors mean that range copying isn't available for this pair of files; any other
      // error is a real failure and ends the copy.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return unexpected(last_os_error());
      by_range = false;  // plain reads and writes from where the range copy stopped
      continue;
    }
    char buffer[1 << 16];
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    if (got == 0) break;
    TRY(write_all(out.get(), std::string_view(buffer, static_cast<std::size_t>(got))));
  }
  // The data is flushed before the caller renames the copy over the movie, so the rename does not
  // put a name on contents that are still unwritten.
  while (::fsync(out.get()) != 0)
    if (errno != EINTR) return unexpected(last_os_error());
  if (out.close() != 0) return unexpected(last_os_error());
  return {};
}

// The movie's file is still held by a writer that neither finished nor let go and may still write into it: a
// copy renamed over it is a new file that the writer no longer reaches. True only when that happened in time.
bool step_away_from_a_stuck_writer(const fs::path& movie, const FinishingSeams& seams) {
  const fs::path temporary = atomic_temporary_path(movie);
  // The flag and the channel are shared with the thread because it can outlast this call when the
  // copy takes longer than the wait.
  auto given_up = std::make_shared<std::atomic<bool>>(false);
  auto [sender, receiver] = make_unbounded_channel<bool>();
  auto answer = std::make_shared<ChannelSender<bool>>(std::move(sender));
  // Everything is captured by value, since references into this call's frame would dangle once the
  // wait has run out.
  const bool started = seams.start_thread([movie, temporary, given_up, answer] {
    const bool copied = copy_whole_file(movie, temporary).has_value();
    if (copied && !given_up->load(std::memory_order_acquire) && ::rename(temporary.c_str(), movie.c_str()) == 0) {
      sync_to_disk(movie.parent_path());
      answer->send(true);
    } else {
      ::unlink(temporary.c_str());
      answer->send(false);
    }
    answer->close();
  });
  if (!started) return false;
  const auto got = receiver.receive_for(seconds_of(seams.step_away_wait));
  // Tells a copy still under way that nobody waits for it: when it finds the flag set, it removes
  // its temporary and leaves the movie's name alone.
  given_up->store(true, std::memory_order_release);
  receiver.close();
  // No answer within the wait reads as false, so the caller then leaves the file unsealed.
  return got.value.value_or(false);
}

bool has_pointer_sidecar(const format::RecordingManifest& manifest) {
  return manifest.sidecars &&
         std::any_of(manifest.sidecars->begin(), manifest.sidecars->end(),
                     [](const format::RecordingSidecar& s) { return s.kind == format::RecordingSidecarKind::cursor; });
}

// Takes the first operand by value and returns it, so it works as a running sum; the counts stop
// at the type's limit instead of wrapping.
format::RecordingDroppedSamples plus(format::RecordingDroppedSamples a, const format::RecordingDroppedSamples& b) {
  a.video = saturating_add(a.video, b.video);
  a.audio = saturating_add(a.audio, b.audio);
  return a;
}

}  // namespace

std::optional<FileMark> file_mark(const fs::path& path) {
  struct stat info {};
  if (has_nul_byte(path) || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Whole seconds and the remainder become one number: 2 s and 5 ns give 2000000005. Saturating
  // steps keep an extreme timestamp from overflowing.
  const std::int64_t ns = saturating_add(saturating_mul(static_cast<std::int64_t>(info.st_mtim.tv_sec), 1'000'000'000),
                                         static_cast<std::int64_t>(info.st_mtim.tv_nsec));
  return FileMark{static_cast<std::uint64_t>(info.st_size), ns};
}

Finished what_finishing_left(const SegmentMovie& movie, const FinishOutcome& outcome, const FinishingSeams& seams) {
  Finished finished;
  finished.source = movie.source;
  finished.file = movie.file;
  // Null when the outcome holds a text, meaning that the writer never reported a status.
  const auto* status = std::get_if<av::WriterStatus>(&outcome);
  if (!status || *status != av::WriterStatus::completed) {
    std::string failure;
    if (status) {
      // The writer's own error is preferred; a missing or empty one falls back to a general
      // sentence, so a failure always has some text.
      const std::optional<std::string> error = movie.writer->error();
      failure = error && !error->empty() ? *error : std::string("the movie wouldn't finish");
    } else {
      failure = std::get<std::string>(outcome);
    }
    // Lets go only when that needs no waiting: a writer stuck inside a call answers no.
    const bool let_go = movie.writer->abandon();
    // Sealing changes the file, so no writer may still hold it. A reported status or a successful
    // abandon is enough; otherwise the file is sealed only if a copy took its place in time.
    bool seal_it = true;
    if (!status && !let_go) seal_it = step_away_from_a_stuck_writer(movie.path, seams);
    if (seal_it)
      if (auto sealed = av::seal::seal(movie.path); !sealed) failure = fmt::format("{}; {}", failure, sealed.error());
    finished.failure = std::move(failure);
  }

  // Read back for completed movies too, because duration and picture count come from the file and
  // not from the writer's word. An unreadable file leaves the duration unset, which later counts
  // as an empty movie.
  auto read = av::quicktime::Movie::read(movie.path);
  if (read) {
    bool any_sample = false;
    for (const av::quicktime::Track& track : read->tracks) {
      // Tracks without samples prove nothing about the movie; if all are like that, the duration
      // stays unset whatever the header says.
      if (track.samples.times.empty()) continue;
      any_sample = true;
      if (track.handler == av::quicktime::fourcc("vide"))
        finished.pictures = saturating_add(finished.pictures, static_cast<std::int64_t>(track.samples.times.size()));
    }
    if (any_sample) {
      const std::optional<double> seconds = read->duration_seconds();
      // Zero, negative and non-finite lengths are refused, so a set duration is always a usable
      // positive number.
      if (seconds && std::isfinite(*seconds) && *seconds > 0) finished.duration = *seconds;
    } else {
      finished.pictures = 0;
    }
  }
  return finished;
}

std::map<std::string, double> source_start_offsets(const std::map<std::string, double>& starts, double latest) {
  std::map<std::string, double> offsets;
  // With starts of 10.0 and 10.25 and a latest of 10.25, the offsets are 0.25 and 0. The floor
  // covers a caller whose latest is earlier than some start.
  for (const auto& [source, start] : starts) offsets[source] = std::max(0.0, latest - start);
  return offsets;
}

std::optional<ClosedSegment> finish_segment(PackageWriter& writer, ActiveSegment segment,
                                            const std::map<std::string, SourceEnd>& ends, bool keep_without_lead,
                                            const std::function<void()>& on_wait) {
  const std::vector<FinishOutcome> outcomes =
      finish_together(segment.movies, writer.finish_limits, writer.finishing, on_wait);
  std::vector<Finished> finished;
  finished.reserve(outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    finished.push_back(what_finishing_left(segment.movies[i], outcomes[i], writer.finishing));
  segment.movies.clear();  // the writers go; a thread still finishing one keeps its own handle

  // A pointer-logging sitting whose screen movie holds no picture has nothing to show the pointer over.
  if (has_pointer_sidecar(writer.manifest))
    for (Finished& f : finished)
      if (f.source == "screen" && f.duration && f.pictures == 0) {
        // Without a duration the movie is treated as empty below: it gets no file entry and cannot
        // carry the segment as its lead.
        f.duration.reset();
        if (!f.failure) f.failure = "The screen's movie has no pictures in it.";
      }

  const std::string lead(writer.lead_source());
  const auto lead_movie =
      std::find_if(finished.begin(), finished.end(), [&](const Finished& f) { return f.source == lead; });
  std::optional<double> duration;
  // A lead movie with a duration sets the segment's length, even when another movie runs longer.
  if (lead_movie != finished.end() && lead_movie->duration) {
    duration = lead_movie->duration;
  } else if (keep_without_lead) {
    // Without the lead, the longest remaining movie sets the length: 4.0 s and 6.5 s give 6.5 s.
    for (const Finished& f : finished)
      if (f.duration && (!duration || *f.duration > *duration)) duration = f.duration;
  }
  if (!duration) {
    const std::string reason = lead_movie != finished.end() && lead_movie->failure
                                   ? *lead_movie->failure
                                   : fmt::format("the {} movie has nothing in it", lead);
    writer.notes.push_back(
        fmt::format("Segment {} was dropped and the rest of the recording kept: {}.", segment.number, reason));
    // Leaves before the manifest is touched, so a dropped segment shows up only as the note.
    return std::nullopt;
  }

  format::RecordingSegment entry;
  entry.index = segment.number;
  entry.take = segment.take;
  entry.chapter = segment.chapter;
  if (segment.retake_of) entry.retake_of = format::RecordingRetakeReference{*segment.retake_of};
  entry.start_timecode = segment.start_timecode;
  entry.duration = *duration;
  std::map<std::string, double> durations;
  std::map<std::string, format::RecordingDroppedSamples> dropped;
  std::map<std::string, std::string> failures;
  std::map<std::string, double> starts;
  // Stands in for a source absent from the map, so the loop needs no separate branch for it.
  const SourceEnd nothing_known;
  for (auto f = finished.begin(); f != finished.end(); ++f) {
    const auto found = ends.find(f->source);
    const SourceEnd& end = found == ends.end() ? nothing_known : found->second;
    // The source's own failure says more than the finishing failure of its movie.
    if (const std::optional<std::string>& failure = end.failure ? end.failure : f->failure)
      failures[f->source] = *failure;
    // Comes after the failure is recorded: an empty movie is left out of the files but still
    // explains why.
    if (!f->duration) continue;
    entry.files[f->source] = f->file;
    durations[f->source] = *f->duration;
    // Starts from the losses the engine counted. If it handed 100 pictures to a failed writer and
    // the file holds 90, 10 more are added; a file with more than were handed over adds none.
    format::RecordingDroppedSamples counts = end.dropped.value_or(format::RecordingDroppedSamples{});
    // Pictures handed to a writer that failed but never reached its file are lost too.
    if (f->failure)
      counts.video = saturating_add(counts.video,
                                    std::max<std::int64_t>(0, saturating_sub(end.pictures.value_or(0), f->pictures)));
    dropped[f->source] = counts;
    if (f == lead_movie) entry.dropped_samples = counts;
    if (end.first_sample) starts[f->source] = *end.first_sample;
  }
  // Retired sources are named only when they have neither a file nor a failure of their own in
  // this segment, so the more specific reason is kept.
  for (const auto& [id, reason] : writer.retired)
    if (!entry.files.contains(id) && !failures.contains(id)) failures[id] = reason;
  // With no lead file to take the segment's own count from, the losses of the kept movies are
  // summed.
  if (!entry.files.contains(lead)) {
    format::RecordingDroppedSamples sum;
    for (const auto& [source, counts] : dropped) sum = plus(sum, counts);
    entry.dropped_samples = sum;
  }
  // A single file is already described by the segment's own fields, so the per-source maps are
  // left out.
  if (entry.files.size() > 1) {
    entry.source_durations = durations;
    entry.source_dropped_samples = dropped;
    // Offsets are relative to the latest start, so they are written only when every kept file has
    // a known first sample; one unknown start could be the latest.
    if (starts.size() == entry.files.size()) {
      double latest = starts.begin()->second;
      for (const auto& [source, start] : starts) latest = std::max(latest, start);
      entry.source_start_offsets = source_start_offsets(starts, latest);
    }
  }
  if (!failures.empty()) entry.source_failures = std::move(failures);

  writer.manifest.segments.push_back(std::move(entry));
  return ClosedSegment{segment.number, *duration};
}

Result<void, PackageError> finish_retake_while(PackageWriter& writer, ActiveSegment closing,
                                               const std::map<std::string, SourceEnd>& ends,
                                               const ActiveSegment& opened, const std::function<void()>& on_wait) {
  // Read before the take fields are overwritten below, since it marks where the rejected take
  // began.
  const std::int64_t rejected_from = writer.take_start;
  writer.take = opened.take;
  writer.take_start = opened.number;
  writer.take_chapter = opened.chapter;
  // Saved because the segment is moved away in the next call.
  const std::int64_t closing_number = closing.number;
  (void)finish_segment(writer, std::move(closing), ends, false, on_wait);
  // Rejects the whole interrupted take, not just its last segment. With a take begun at segment 3
  // and a closing segment 5, entries 3 to 5 are rejected and the new take starts at the opened
  // number. If segment 5 was dropped it has no entry, and the earlier ones are still rejected.
  for (format::RecordingSegment& segment : writer.manifest.segments)
    if (segment.index >= rejected_from && segment.index <= closing_number)
      segment.status = format::RecordingSegmentStatus::rejected;
  // Chapters count from 0 in the data and from 1 in the name, so chapter 0 becomes "Retake chapter
  // 1".
  const std::string name = opened.chapter ? fmt::format("Retake chapter {}", saturating_add(*opened.chapter, 1))
                                          : fmt::format("Retake segment {}", closing_number);
  writer.add_marker(opened.number, format::RecordingMarkerType::retake, name, 0);
  return writer.checkpoint();
}

Result<fs::path, PackageError> try_finish(PackageWriter& writer, Date ended_at,
                                          const std::function<void(std::string_view)>& trace) {
  writer.manifest.session.ended_at = ended_at;
  // The end time is checkpointed first; a failure here returns before the project is marked
  // finalized.
  TRY(writer.checkpoint());
  if (trace) trace("ended-at");

  // The title is taken from the manifest's session, replacing whatever the project metadata held.
  writer.metadata.title = writer.manifest.session.title;
  writer.metadata.modified_at = ended_at;
  writer.metadata.state = format::PrompterProjectMetadataState::finalized;
  const fs::path project = format::PrompterProjectLayout{writer.package}.project();
  TRY(write_package_file(format::PrompterProjectCodec::encode_metadata(writer.metadata), project));
  if (trace) trace("project-finalized");

  // Written last, from the metadata that has just been finalized; an error in any step returns at
  // once and skips the later ones.
  TRY(write_project_manifest(writer.package, writer.metadata));
  return writer.package;
}

}  // namespace corvelin::record

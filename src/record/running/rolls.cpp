// Segment rolls: every movie is cut at one boundary, the leader's first key frame at or after the roll time
// when it comes in time, the roll time otherwise.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "record/running/engine.h"
#include "record/take/disk_reserve.h"

namespace corvelin::record {

namespace {

// How long a wait goes on once a later press holds back what it waits for: the writer thread has been handed
// everything from before that press, so all it can still do is report what it took last.
constexpr auto kHeldBackGrace = std::chrono::milliseconds(5);

// There is no catch-all case, so a cause added to RollCause without a reason here doesn't compile.
SegmentWhy why_of(const RollCause& cause) {
  return std::visit(Overloaded{
                        [](const roll_cause::SourceDied&) { return SegmentWhy::source_died; },
                        [](const roll_cause::SourceBack&) { return SegmentWhy::source_back; },
                        [](const roll_cause::WriterRestart&) { return SegmentWhy::writer_restart; },
                        [](const roll_cause::Chapter&) { return SegmentWhy::chapter; },
                        [](const roll_cause::Retake&) { return SegmentWhy::retake; },
                    },
                    cause);
}

}  // namespace

// This gives a movie's name, not a promise that such a movie exists or still lives; leader()
// checks that.
std::string_view Engine::plan_leader() const {
  return plan_.shape == format::RecordingSessionShape::screenOnly ? "screen" : "camera";
}

// The first pass looks for the plan's own leader, the second takes the first living movie with a
// picture. With a dead camera the screen leads. Without a living picture there is no leader, and
// the boundary is the roll time itself.
std::optional<std::size_t> Engine::leader() const {
  const auto preferred = plan_leader();
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    if (movies_[i].name == preferred && movies_[i].has_picture && movies_[i].alive) return i;
  }
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    if (movies_[i].has_picture && movies_[i].alive) return i;
  }
  return std::nullopt;
}

bool Engine::segment_has(const ActiveSegment& segment, std::string_view source) const {
  return std::any_of(segment.movies.begin(), segment.movies.end(),
                     [&](const SegmentMovie& m) { return m.source == source; });
}

// What next_stats held belongs to the file now being closed, so it moves to closing_stats. A movie
// without it has no file to close and counts as closed from the start, or wait_for_closing() would
// wait for it in vain. All movies are reset before the first Roll is queued, so nothing that
// answers a Roll is wiped here.
void Engine::begin_roll_everywhere(Time at, std::optional<std::size_t> lead, bool resume) {
  const std::uint64_t generation = ++roll_generation_;
  for (auto& movie : movies_) {
    movie.first_picture.reset();
    movie.first_sound.reset();
    movie.closing_stats = std::move(movie.next_stats);
    movie.next_stats.reset();
    movie.closed = movie.closing_stats == nullptr;
  }
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    movies_[i].queue->command(writer_command::Roll{generation, at, lead && *lead == i, resume});
  }
}

// Has to follow begin_roll_everywhere(), which would otherwise take the new file's stats for the
// old one's. A movie without a file in the segment is told NoNext and keeps next_stats empty, so
// the next roll finds nothing to close for it. With alive_only, dead movies get neither command.
void Engine::send_opens(const ActiveSegment& segment, bool alive_only) {
  for (auto& movie : movies_) {
    if (alive_only && !movie.alive) continue;
    auto stats = std::make_shared<SlotStats>();
    const auto file = std::find_if(segment.movies.begin(), segment.movies.end(),
                                   [&](const SegmentMovie& m) { return m.source == movie.name; });
    if (file == segment.movies.end()) {
      movie.queue->command(writer_command::NoNext{});
      continue;
    }
    movie.next_stats = stats;
    movie.queue->command(writer_command::Open{file->writer, movie.channels, stats, movie.has_picture, movie.has_sound});
  }
}

Time Engine::wait_for_boundary(std::optional<std::size_t> lead, Time at) {
  if (!lead) return at;
  if (auto& source = movies_[*lead].picture_source) source->request_key_frame_from(at);
  const auto started = std::chrono::steady_clock::now();
  // std::max would let a NaN through, and then no comparison below could end the wait. As it is,
  // NaN and negative waits count as 0. The limit runs on the steady clock in case the take clock
  // stands still: a boundary wait of 0.5 s gives up after 2.5 s at the latest.
  const double take_wait = std::isnan(settings_.boundary_wait) ? 0.0 : std::max(settings_.boundary_wait, 0.0);
  const auto limit = std::chrono::duration<double>(take_wait + 2.0);
  std::optional<std::chrono::steady_clock::time_point> held_since;
  for (;;) {
    const Movie& movie = movies_[*lead];
    // Looked at before the time limits, so a picture that has already been reported wins even when
    // the wait is over.
    if (movie.first_picture) return *movie.first_picture;
    // The leader can lose its picture during the wait, and then no key frame will come from it.
    if (!movie.has_picture) return at;
    if ((clock_->now() - at).seconds() >= settings_.boundary_wait) return at;
    const auto now = std::chrono::steady_clock::now();
    if (now - started >= limit) return at;
    if (pending_end_ || verb_stop_waits()) return at;
    // A later press holds the leader's pictures back from its moment on: a key frame after that moment can't
    // come before the press is carried out, and waiting for it would only hold everything back longer.
    if (movie.queue->holds_back(ItemKind::picture)) {
      if (!held_since) held_since = now;
      if (now - *held_since >= kHeldBackGrace) return at;
    }
    pump(std::chrono::milliseconds(1));
  }
}

void Engine::publish_boundary(Time boundary, std::optional<std::size_t> lead) {
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    Movie& movie = movies_[i];
    movie.queue->command(writer_command::Boundary{boundary});
    // The leader was already asked for its key frame in wait_for_boundary(). Another movie is
    // spared the request only if its first picture lies exactly on the boundary.
    if ((!lead || *lead != i) && movie.has_picture && movie.picture_source &&
        (!movie.first_picture || *movie.first_picture != boundary)) {
      movie.picture_source->request_key_frame_from(boundary);
    }
  }
  // The newest entry is at the back. The one meant here was added by the roll with an empty
  // boundary, and an entry of another recording is passed over.
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->recording == recording_ && !it->boundary) {
      it->boundary = boundary;
      break;
    }
  }
}

// A stream the movie doesn't have counts as held, so it can't block the answer. At least one
// steady stream is needed: a movie with nothing but sound that has gaps is not called held back,
// since its silence proves nothing.
bool Engine::held_back(const Movie& movie) const {
  const bool pictures = !movie.has_picture || movie.queue->holds_back(ItemKind::picture);
  // A source that delivers only while there is something to hear may never deliver again before the release:
  // its sound is held back once the writer thread has taken what it queued before the press.
  const bool gaps = movie.sound_source && movie.sound_source->gaps();
  const bool sound =
      !movie.has_sound || movie.queue->holds_back(ItemKind::sound) || (gaps && !movie.queue->holds_sound());
  return (movie.has_picture || (movie.has_sound && !gaps)) && pictures && sound;
}

// Gives up in two steps. With a close_wait of 2 s and a stuck_after of 3 s, movies still open are
// told to close at 2 s, and at 5 s the roll goes on without them. told_early keeps a movie from
// being told twice.
void Engine::wait_for_closing() {
  const auto started = std::chrono::steady_clock::now();
  bool told = false;
  std::vector<bool> told_early(movies_.size(), false);
  for (;;) {
    if (std::all_of(movies_.begin(), movies_.end(), [](const Movie& m) { return m.closed; })) return;
    const auto waited = std::chrono::steady_clock::now() - started;
    if (waited >= settings_.close_wait + settings_.stuck_after) return;
    if (!told && waited >= settings_.close_wait) {
      told = true;
      for (std::size_t i = 0; i < movies_.size(); ++i) {
        if (!movies_[i].closed && !told_early[i]) movies_[i].queue->command(writer_command::CloseNow{});
      }
    }
    // A later press holds back everything a movie still delivers: its writer thread has been handed all there
    // is from before that press, and what it needs to see its old file end comes only once the press is carried
    // out. The file closes at once with what it has.
    for (std::size_t i = 0; !told && i < movies_.size(); ++i) {
      if (!movies_[i].closed && !told_early[i] && held_back(movies_[i])) {
        told_early[i] = true;
        movies_[i].queue->command(writer_command::CloseNow{});
      }
    }
    pump(std::chrono::milliseconds(1));
  }
}

std::map<std::string, SourceEnd> Engine::ends_of(const ActiveSegment& segment) {
  std::map<std::string, SourceEnd> ends;
  for (auto& movie : movies_) {
    if (!segment_has(segment, movie.name)) continue;
    SourceEnd end;
    // During a roll next_stats already belongs to the new file, so closing_stats comes first;
    // next_stats serves when no roll has moved it.
    const auto& stats = movie.closing_stats ? movie.closing_stats : movie.next_stats;
    if (stats) {
      stats->stopped.store(true);
      // A start of 0 means that no sample has come, and first_sample then stays empty.
      if (stats->start.load() != 0) end.first_sample = stats->start_time().seconds();
      end.dropped = format::RecordingDroppedSamples{static_cast<std::int64_t>(stats->pictures_dropped.load()),
                                                    static_cast<std::int64_t>(stats->sound_frames_dropped.load())};
      end.pictures = static_cast<std::int64_t>(stats->pictures_written.load());
    } else {
      end.dropped = format::RecordingDroppedSamples{0, 0};
    }
    if (movie.picture_death && movie.sound_death) {
      end.failure = *movie.picture_death + " " + *movie.sound_death;
    } else if (movie.picture_death) {
      end.failure = movie.picture_death;
    } else if (movie.sound_death) {
      end.failure = movie.sound_death;
    }
    ends[movie.name] = std::move(end);
  }
  return ends;
}

// The caller has put the old segment back, so recording goes on in the old movies. Failures are
// counted in a row: the first two only warn, the third ends the take. Too little free space ends
// it at once as a full disk, but an unknown amount doesn't count as too little.
void Engine::roll_failed(const PackageError& error) {
  ++roll_failures_;
  const auto bytes = available();
  if (bytes && *bytes < std::max<std::uint64_t>(settings_.disk_floor, 2'000'000)) {
    drop_disk_reserve(reserve_);
    pending_end_ = TakeEnding::disk_full;
    return;
  }
  if (roll_failures_ <= 2) {
    warn(fmt::format("New movies couldn't be started: {}.", error.message));
  } else {
    warn(fmt::format("New movies couldn't be started, so the take stopped: {}.", error.message));
    pending_end_ = TakeEnding::stopped;
  }
}

void Engine::close_cursor_span(std::int64_t index, Time end) {
  if (pointer_) pointer_->close(recording_, static_cast<std::uint64_t>(index), end);
}

// segment_ is empty from here to the last lines, so a call in between returns at once. It is
// filled again with the old segment if the new one can't begin, and with the new one when the old
// is finished.
void Engine::roll_pressed(const RollCause& cause, std::optional<Pressed> pressed) {
  if (!segment_) return;
  ActiveSegment old = std::move(*segment_);
  segment_.reset();

  Time at = clock_->now();
  if (pressed) {
    std::optional<Time> lower;
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
      if (it->recording == recording_ && it->index == static_cast<std::uint64_t>(old.number)) {
        lower = it->boundary;
        break;
      }
    }
    // The roll can't begin before the segment it ends. Pressed at 12.0 s and handled at 12.3 s,
    // with the old segment's boundary at 12.1 s, it begins at 12.1 s. Without a known boundary the
    // moment of the press stands.
    at = std::max(lower.value_or(pressed->at), std::min(clock_->now(), pressed->at));
  }
  const Date date = Date::now();
  stage("roll-begin");

  Result<ActiveSegment, PackageError> begun = unexpected(PackageError::text(""));
  if (const auto* chapter = std::get_if<roll_cause::Chapter>(&cause)) {
    begun = package_->begin_segment(chapter->index, package_->take, std::nullopt, date);
    // The package's chapter and start move on only if the segment began; a failed roll leaves them
    // as they were.
    if (begun) {
      package_->take_chapter = chapter->index;
      package_->take_start = begun->number;
    }
  } else if (std::holds_alternative<roll_cause::Retake>(cause)) {
    const auto chapter = package_->take_chapter ? package_->take_chapter : old.chapter;
    // The take number goes up by one, and the chapter is passed a second time as the one being
    // retaken. The remaining causes below carry over all three values from the old segment.
    begun = package_->begin_segment(chapter, package_->take + 1, chapter, date);
  } else {
    begun = package_->begin_segment(old.chapter, old.take, old.retake_of, date);
  }
  if (!begun) {
    segment_ = std::move(old);
    roll_failed(begun.error());
    return;
  }
  roll_failures_ = 0;
  ActiveSegment next = std::move(*begun);
  segments_.push_back(
      SegmentFacts{std::nullopt, std::nullopt, recording_, static_cast<std::uint64_t>(next.number), why_of(cause)});

  const auto lead = leader();
  begin_roll_everywhere(at, lead, false);
  send_opens(next, false);
  // Released only when the queues have their Roll and Open, so the writers know of the new files
  // before the held samples come. It can't wait longer either: the boundary may need a picture
  // that is being held.
  if (pressed) release_holds(pressed->hold);

  stage("roll-opened");
  const Time boundary = wait_for_boundary(lead, at);
  publish_boundary(boundary, lead);
  // One span ends and the next begins at the same boundary, so the pointer's track has no gap.
  close_cursor_span(old.number, boundary);
  cursor_open(next.number, boundary, segment_has(next, "screen"));

  stage("roll-boundary");
  wait_for_closing();
  stage("roll-crossed");
  say(take_event::SegmentOpened{recording_, static_cast<std::uint64_t>(next.number), why_of(cause), boundary});

  const auto ends = ends_of(old);
  // Taken now because old is moved away below and script_ may be another one by the time the old
  // files are finished.
  const auto script = script_;
  const auto old_number = old.number;
  if (std::holds_alternative<roll_cause::Retake>(cause)) {
    if (auto finished = finish_retake_while(*package_, std::move(old), ends, next, while_movies_finish()); !finished) {
      manifest_failed(finished.error());
    } else {
      note_closed(old_number, std::nullopt);
    }
  } else {
    // The old segment counts as closed only once the checkpoint is written. If finishing gave no
    // segment, it is noted without a duration.
    const auto closed = finish_segment(*package_, std::move(old), ends, false, while_movies_finish());
    if (auto written = package_->checkpoint(); !written) {
      manifest_failed(written.error());
    } else {
      note_closed(old_number, closed ? std::optional<double>(closed->duration) : std::nullopt);
    }
  }
  if (const auto* chapter = std::get_if<roll_cause::Chapter>(&cause)) {
    // The marker belongs to the new segment and comes after the checkpoint above, so it needs one
    // of its own.
    package_->add_chapter_marker(next.number, chapter->index, script);
    if (auto written = package_->checkpoint(); !written) manifest_failed(written.error());
  }
  for (auto& movie : movies_) movie.closing_stats.reset();
  segment_ = std::move(next);
  stage("roll-closed");
}

}  // namespace corvelin::record

/*
 * Finds the picture showing at a given time in a track, keeping readers open so nearby requests
 * cost less. frame_within clamps the time into the track, then repeats a session's picture, reads
 * that session on, or has open_session try new windows until one is accepted. Sessions are found
 * by their source's key, and a newly accepted one replaces the old one under that key. sessions_
 * is kept in eviction order, front first; read_forward and open_session rely on frame_within
 * holding mutex_.
 */
#include "media/io/decode/frame_recovery.h"

#include <algorithm>
#include <iterator>

namespace corvelin::av::frame_recovery {
namespace {

constexpr std::int64_t kLeadSeconds[] = {0, 1, 4, 16, 64};
constexpr Time kWindowLength{2 * Time::per_second};
constexpr Time kOneMillisecond{Time::per_millisecond};

void close(Session& session) {
  if (session.reader) session.reader->cancel();
}

// Reads on to `limit`: pictures at or before it become current, the first sample past it waits as pending.
void read_to(Session& session, Time limit) {
  while (true) {
    // The waiting sample goes first, since the reader has already moved past it. After a read to 1
    // s at 30 fps the frame at 1.033 s waits; a request for 1.01 s takes it out, finds it too late
    // and puts it back without reading.
    std::optional<Sample> sample = std::exchange(session.pending, std::nullopt);
    if (!sample) sample = session.reader->next_sample();
    if (!sample) return;
    if (sample->presentation > limit) {
      session.pending = std::move(sample);
      return;
    }
    if (sample->buffer) {
      session.current = std::move(sample->buffer);
      session.current_time = sample->seconds;
    }
  }
}

}  // namespace

FrameRecovery::FrameRecovery(RecoverySettings settings, MonotonicClock clock)
    : settings_(settings), clock_(std::move(clock)) {}

std::optional<Recovered> FrameRecovery::frame_within(const RecoverySource& source, Time time, Time tolerance) {
  const Time start = source.start();
  const Time duration = source.duration();
  if (duration <= Time{} || !settings_.enabled) return std::nullopt;
  std::lock_guard lock(mutex_);

  // A track shorter than a millisecond answers at its start rather than inverting the bounds.
  const Time last = std::max(start, start + duration - kOneMillisecond);
  // A 10 s track asked for 50 s gives 9.999 s, because the end itself lies outside the half-open
  // window.
  const Time target = std::clamp(time, start, last);

  const std::string key = source.key();
  const auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.key == key; });
  if (found != sessions_.end() && found->tolerance == tolerance) {
    if (target == found->target) {
      found->last_used = clock_();
      return Recovered{found->current, found->current_time};
    }
    // Readers run forwards, so an earlier target needs a new one, and window_end is excluded from
    // what the reader covers.
    if (target > found->target && target < found->window_end) {
      return read_forward(*found, static_cast<std::size_t>(found - sessions_.begin()), target);
    }
  }
  return open_session(source, target, tolerance);
}

std::optional<Recovered> FrameRecovery::read_forward(Session& session, std::size_t index, Time target) {
  read_to(session, target + session.tolerance);
  session.target = target;
  session.last_used = clock_();
  // Moved out before the erase, which would destroy or overwrite the element that `session` refers
  // to; after that the result is read from the back.
  Session moved = std::move(session);
  sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(index));
  sessions_.push_back(std::move(moved));
  return Recovered{sessions_.back().current, sessions_.back().current_time};
}

std::optional<Recovered> FrameRecovery::open_session(const RecoverySource& source, Time target, Time tolerance) {
  const Time start = source.start();
  const Time window_end = std::min(target + kWindowLength, start + source.duration());
  const Time limit = target + tolerance;
  for (std::int64_t lead : kLeadSeconds) {
    if (lead == 0 && !settings_.exact_first) continue;
    const Time want = target - Time{lead * Time::per_second};
    // For a target of 10 s in a track from 0 s, the windows begin at 10, 9, 6 and 0 s; the 16 s
    // lead is cut to the start and is the last tried.
    const Time from = std::max(want, start);
    const bool reaches_start = want <= start;

    std::unique_ptr<TrackReader> reader = source.open(from, window_end);
    std::optional<Sample> first = reader ? reader->next_sample() : std::nullopt;
    if (first && first->presentation <= limit) {
      Session session;
      session.key = source.key();
      session.reader = std::move(reader);
      session.current = first->buffer;
      session.current_time = first->seconds;
      read_to(session, limit);
      // A first frame over a millisecond later than asked may mean an earlier picture was missed,
      // unless the window already begins at the track's start.
      if (session.current && (reaches_start || first->presentation <= from + kOneMillisecond)) {
        session.window_end = window_end;
        session.target = target;
        session.tolerance = tolerance;
        session.last_used = clock_();
        // The old session is closed once the new one has been accepted, so a failed attempt leaves
        // it in place.
        const auto old =
            std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.key == session.key; });
        if (old != sessions_.end()) {
          close(*old);
          sessions_.erase(old);
        }
        sessions_.push_back(std::move(session));
        while (sessions_.size() > settings_.max_sessions) {
          close(sessions_.front());
          sessions_.erase(sessions_.begin());
        }
        return Recovered{sessions_.back().current, sessions_.back().current_time};
      }
      session.reader->cancel();
      // A window that began late, but not at the track's start, is retried with a wider lead.
      if (session.current) continue;
    } else if (reader) {
      reader->cancel();
    }
    if (reaches_start) break;
  }
  return std::nullopt;
}

std::size_t FrameRecovery::close_idle(std::chrono::steady_clock::duration idle) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // Stable, so the sessions that stay keep their eviction order; one idle for exactly `idle` is
  // closed.
  const auto kept = std::stable_partition(sessions_.begin(), sessions_.end(),
                                          [&](const Session& s) { return now - s.last_used < idle; });
  const auto closed = static_cast<std::size_t>(std::distance(kept, sessions_.end()));
  std::for_each(kept, sessions_.end(), close);
  sessions_.erase(kept, sessions_.end());
  return closed;
}

std::size_t FrameRecovery::close_all() {
  std::lock_guard lock(mutex_);
  std::for_each(sessions_.begin(), sessions_.end(), close);
  const std::size_t closed = sessions_.size();
  sessions_.clear();
  return closed;
}

std::size_t FrameRecovery::open_readers() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace corvelin::av::frame_recovery

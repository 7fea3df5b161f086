/*
 * Runs the thread that writes one movie: each turn takes a command or a queue item, hands pictures
 * and sound to the open file, then settles what has become complete. At a roll the current file
 * becomes the closing one, and a boundary goes from requested to published while later material
 * waits in a backlog, to be replayed once the next file is known. State that a replacement worker
 * needs lives in WorkerShared. Its generation number tells a worker it has been replaced, so it is
 * checked again after waits and appends, before results are recorded.
 */
#include "record/take/worker.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "core/thread_name.h"
#include "record/take/drift_watch.h"
#include "record/take/saturating_count.h"

namespace corvelin::record {

std::optional<Time> WorkerShared::last_picture() const {
  // One atomic holds both the time and, through kNone, its absence, so a reader on another thread
  // can't see one without the other.
  const std::int64_t flicks = last_picture_.load();
  if (flicks == kNone) return std::nullopt;
  return Time{flicks};
}

void WorkerShared::set_last_picture(std::optional<Time> time) { last_picture_.store(time ? time->flicks : kNone); }

namespace {

namespace msg = worker_message;

// Serves twice: as the shortest time between two quiet checks and as the distance the quiet fill
// keeps behind the clock.
constexpr std::int64_t kQuarterSecond = Time::per_second / 4;
// Sound goes to the writer in pieces of at most 0.1 s; silence comes from one zero buffer of that size.
constexpr std::uint64_t kPieceFrames = 4'800;
// A file that wants pictures but got no sound before its sound input ended still gets this much silence, so
// its sound track exists.
constexpr std::uint64_t kEndSilenceFrames = 600;
constexpr auto kPoll = std::chrono::microseconds(500);

// Two values per frame, as sound is interleaved stereo. write_silence asks for at most
// kPieceFrames at a time, so a larger piece size there would need a larger buffer here.
const std::vector<float>& zeros() {
  static const std::vector<float> silence(kPieceFrames * 2, 0.0f);
  return silence;
}

std::int64_t as_signed(std::uint64_t n) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Caps a huge count instead of letting it turn negative in the cast.
  return static_cast<std::int64_t>(std::min(n, kMost));
}

std::uint64_t as_count(std::int64_t n) { return n < 0 ? 0 : static_cast<std::uint64_t>(n); }

// The frames of a chunk, clamped to 0..frames.
std::uint64_t clamp_frames(std::int64_t n, std::uint64_t frames) {
  // Splits a chunk at a boundary. For 4,800 frames, a boundary 1,200 frames in gives 1,200, one
  // before the chunk gives 0 and one after it gives 4,800.
  return n <= 0 ? 0 : std::min(static_cast<std::uint64_t>(n), frames);
}

std::span<const float> frames_from(std::span<const float> samples, std::uint64_t first) {
  const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(first * 2, samples.size()));
  return samples.subspan(skip);
}

// The copy owns its samples, so the tail of a split chunk can wait in the backlog after the chunk
// itself is gone.
std::vector<float> frames_copy(std::span<const float> samples, std::uint64_t first, std::uint64_t count) {
  const auto from = frames_from(samples, first);
  const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count * 2, from.size()));
  return std::vector<float>(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(take));
}

}  // namespace

// One movie file the worker writes.
struct OpenFile {
  std::optional<Time> start;  // the writer's session start; unknown until the boundary is
  std::optional<Time> last_picture;
  std::optional<Time> last_decode;
  std::deque<std::pair<std::vector<float>, Time>> pending_sound;  // arrived before the file started
  std::uint64_t pending_sound_frames = 0;
  std::shared_ptr<av::MovieWriter> writer;
  std::uint64_t channels = 2;
  std::shared_ptr<SlotStats> stats;
  bool wants_video = false;
  bool wants_audio = false;
  std::uint64_t sound_written = 0;
  std::uint64_t silence_ahead = 0;  // silence written ahead of real sound by the quiet fill
  std::int64_t shift = 0;           // frames by which later chunks are moved
  bool started = false;
  bool failed = false;
  // The wants flags say which tracks the file is made with; the open flags say which still take
  // material. A track closes when its input ends or its material passes the boundary, while the
  // file itself may stay.
  bool video_open = false;
  bool audio_open = false;
  bool has_picture = false;

  // The flag sits in the shared statistics, so code outside the worker can stop the writing to
  // this file.
  bool stopped() const { return stats && stats->stopped.load(); }
};

struct Worker::State {
  struct Requested {
    std::uint64_t roll = 0;
    Time from;
    bool leads = false;
  };
  struct Published {
    std::uint64_t roll = 0;
    Time at;
  };

  WorkerConfig config;
  std::uint64_t generation = 0;

  // During a roll both files can exist: material before the boundary goes to the closing one and
  // material after it to the current one.
  std::unique_ptr<OpenFile> current;
  std::unique_ptr<OpenFile> closing;
  // Empty means no roll is under way. Requested has only the earliest possible time; Published has
  // the exact one, and only then can waiting material be split.
  std::variant<std::monostate, Requested, Published> boundary;
  bool key_reported = false;
  bool sound_reported = false;
  // Set once the question of the next file is settled, either by an open file or by the news that
  // there is none.
  bool new_open = false;
  bool pictures_crossed = false;
  bool sound_crossed = false;
  bool close_now = false;

  std::deque<QueueItem> backlog;  // pictures and sound that belong after the boundary
  std::uint64_t backlog_pictures_held = 0;
  std::uint64_t backlog_frames_held = 0;
  bool backlog_awaits_key = false;

  std::optional<Time> last_picture;
  std::uint64_t pending_picture_drops = 0;
  std::uint64_t pending_sound_drops = 0;
  bool accept_pictures = false;
  bool accept_sound = false;
  bool arrival_reported_pictures = false;
  bool arrival_reported_sound = false;
  bool sound_begun = false;
  Time last_delay;
  // The latest change of delay, used for the next chunk placed and then cleared. Negative means
  // the delay shrank.
  std::int64_t delay_correction = 0;  // frames
  bool sitting_out = false;
  bool finishing = false;
  // True while an item is handled inside another track's wait for the writer, so that a wait
  // within it doesn't take further items.
  bool in_wait = false;
  bool stop = false;
  std::optional<Time> last_quiet_check;
  DriftWatch picture_drift;
  DriftWatch sound_drift{DriftWatch::Kind::spans};
  int busy_depth = 0;

  State(WorkerConfig c, WorkerStart start)
      : config(std::move(c)),
        picture_drift(config.timing == PictureTiming::steady ? DriftWatch::Kind::spans : DriftWatch::Kind::latencies) {
    WorkerShared& shared = *config.shared;
    // Taken once, at construction. When the shared number moves on, alive() turns false and this
    // worker has to stop without touching shared results.
    generation = shared.generation.load();
    last_picture = shared.last_picture();
    sound_begun = shared.sound_begun.load();
    last_delay = Time{shared.delay.load()};
    // The flag is raised while a picture is being handed to the writer. Finding it set means an
    // earlier worker never finished that hand-over, so one picture counts as lost.
    if (shared.picture_pending.exchange(false)) pending_picture_drops = 1;
    accept_pictures = start.accept_pictures;
    accept_sound = start.accept_sound;
  }

  // ---- basics

  bool alive() const { return config.shared->generation.load() == generation; }

  void report(WorkerMessage message) {
    if (config.events) config.events(FromWorker{config.movie, std::move(message)});
  }

  // Brackets writer calls and waits: `busy_since` is set on the way in and cleared when the outermost call
  // returns.
  struct Busy {
    explicit Busy(State& s) : state(s) {
      // Nested calls keep the outermost start time, so a wait that handles other items doesn't
      // look shorter than it is.
      if (state.busy_depth++ > 0) return;
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 state.config.shared->started);
      // Zero stands for not busy, so a call begun within the first millisecond is stored as 1.
      state.config.shared->busy_since.store(std::max<std::uint64_t>(1, as_count(elapsed.count())));
    }
    ~Busy() {
      if (--state.busy_depth == 0) state.config.shared->busy_since.store(0);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    State& state;
  };

  bool boundary_pending() const { return !std::holds_alternative<std::monostate>(boundary); }
  const Published* published() const { return std::get_if<Published>(&boundary); }
  const Requested* requested() const { return std::get_if<Requested>(&boundary); }
  // The published boundary, else the roll's `from`.
  std::optional<Time> boundary_time() const {
    // With a requested boundary this is the earliest time it can have, which is why the item
    // handlers hold back material from that time on.
    if (const auto* p = published()) return p->at;
    if (const auto* r = requested()) return r->from;
    return std::nullopt;
  }
  std::uint64_t roll() const {
    if (const auto* p = published()) return p->roll;
    if (const auto* r = requested()) return r->roll;
    return 0;
  }

  // ---- the loop

  bool turn() {
    if (stop || !alive()) return false;
    Taken taken = config.queue->take_next();
    if (auto* command = std::get_if<WriterCommand>(&taken)) {
      handle(std::move(*command));
      if (stop) return false;
    } else if (auto* item = std::get_if<QueueItem>(&taken)) {
      if (config.pace) std::this_thread::sleep_for(*config.pace);
      handle_item(std::move(*item));
    } else {
      quiet();
    }
    // A replaced worker leaves here, before it could fill silence, close files or report.
    if (!alive()) return false;
    quiet();
    // The boundary comes first because finishing waits until none is pending; a roll that
    // completes in this turn can then let the finish through in the same turn.
    settle_boundary();
    settle_finishing();
    return !stop && alive();
  }

  // ---- commands

  void handle(WriterCommand command) {
    std::visit(Overloaded{
                   [&](writer_command::Roll& c) { on_roll(c); },
                   [&](writer_command::Open& c) { on_open(std::move(c)); },
                   [&](writer_command::NoNext&) { on_no_next(); },
                   [&](writer_command::Boundary& c) { on_boundary(c.at); },
                   [&](writer_command::CloseNow&) {
                     // Outside a roll the request has no meaning, and a roll clears it, so an old
                     // request can't cut a later closing short.
                     if (boundary_pending()) close_now = true;
                   },
                   [&](writer_command::InputEnded& c) { input_ended(c.picture, c.reason.value_or(""), false); },
                   [&](writer_command::Accept& c) { on_accept(c.picture); },
                   [&](writer_command::Finish&) { finishing = true; },
                   [&](writer_command::Stop&) { stop = true; },
               },
               command);
  }

  void on_roll(const writer_command::Roll& c) {
    closing = std::move(current);
    // With no file to close, the closing is reported at once, since settle_boundary reports it
    // only for a file it releases.
    if (!closing) report(msg::Closed{c.roll});
    // After a resume the timeline has a break. Forgetting the last picture and the begun sound
    // keeps the pause from being counted as dropped material when the next items arrive.
    if (c.resume) {
      last_picture.reset();
      sound_begun = false;
      config.shared->set_last_picture(std::nullopt);
      config.shared->sound_begun.store(false);
    }
    boundary = Requested{c.roll, c.from, c.leads};
    key_reported = sound_reported = new_open = pictures_crossed = sound_crossed = close_now = false;
  }

  void on_open(writer_command::Open c) {
    if (!c.writer) {
      // Nothing to write into: the same as having no file.
      on_no_next();
      return;
    }
    sitting_out = false;
    auto file = std::make_unique<OpenFile>();
    file->writer = std::move(c.writer);
    file->channels = c.channels;
    file->stats = c.stats ? std::move(c.stats) : std::make_shared<SlotStats>();
    file->wants_video = file->video_open = c.wants_video;
    file->wants_audio = file->audio_open = c.wants_audio;
    current = std::move(file);
    // Only a roll needs this; a first file has no backlog waiting for it.
    if (boundary_pending()) new_open = true;
    // The boundary may be published before or after the file opens. Here it came first, so the
    // file gets its start and is started before the backlog is replayed into it; otherwise
    // on_boundary does this.
    if (const auto* p = published()) {
      current->start = p->at;
      try_start(current.get());
      replay_backlog();
    }
  }

  void on_no_next() {
    // Without a file by intention, material after the boundary is let go without counting as lost.
    sitting_out = true;
    current.reset();
    if (boundary_pending()) new_open = true;
    if (published()) replay_backlog();
  }

  void on_boundary(Time at) {
    // Without a requested roll the command merely gives a waiting first file its start time. The
    // boundary must be published before the replay, which does nothing otherwise.
    if (const auto* r = requested()) boundary = Published{r->roll, at};
    if (current && !current->started) current->start = at;
    try_start(current.get());
    if (published()) replay_backlog();
  }

  void on_accept(bool picture) {
    if (picture) {
      accept_pictures = true;
      arrival_reported_pictures = false;
      // The count of skipped intervals starts afresh, so the time the input was away isn't
      // reported as dropped pictures.
      last_picture.reset();
    } else {
      accept_sound = true;
      arrival_reported_sound = false;
      sound_begun = false;
    }
  }

  // ---- items

  void handle_item(QueueItem item) {
    std::visit(Overloaded{
                   [&](queue_item::Picture& p) { picture_item(std::move(p)); },
                   [&](queue_item::Sound& s) { sound_item(std::move(s)); },
                   [&](queue_item::Still& s) {
                     // Moves the reference for skipped intervals without a picture. After a
                     // picture at 4 s and a still at 10 s, the next picture is measured from 10 s,
                     // so the six seconds don't count as a loss.
                     if (accept_pictures && config.timing == PictureTiming::stills) last_picture = s.time;
                   },
                   [&](queue_item::Ended& e) {
                     const Input input = e.picture ? config.picture_input : config.sound_input;
                     std::string reason = e.reason ? std::move(*e.reason) : fmt::format("The {} stopped.", noun(input));
                     input_ended(e.picture, std::move(reason), true);
                   },
               },
               item);
  }

  // Material of an input not accepted yet is dropped; its arrival is told once until the next `Accept`.
  void arrived(bool& reported, Input input, Time at) {
    if (reported) return;
    reported = true;
    report(msg::Arrived{input, at});
  }

  void lose_backlog_picture() {
    pending_picture_drops = saturating_add_count(pending_picture_drops, 1);
    config.queue->note_shed();
  }

  void picture_item(queue_item::Picture p) {
    if (!accept_pictures) {
      arrived(arrival_reported_pictures, config.picture_input, p.time);
      return;
    }
    pending_picture_drops = saturating_add_count(pending_picture_drops, p.shed_before);
    if (auto ppm = picture_drift.see(p.time, p.arrival)) report(msg::ClockDrift{config.picture_input, *ppm});
    if (backlog_awaits_key) {
      // A picture of the backlog was lost; what depends on it cannot be decoded.
      if (!p.key) {
        lose_backlog_picture();
        return;
      }
      backlog_awaits_key = false;
    }
    if (const auto* b = published()) {
      // While the next file is unknown, pictures past the boundary wait from the first key frame
      // on, because a file can't begin with a picture that depends on an earlier one.
      if (p.time >= b->at && (p.key || pictures_crossed) && !new_open) {
        pictures_crossed = true;
        picture_to_backlog(std::move(p));
        return;
      }
    } else if (const auto* r = requested()) {
      if (p.time >= r->from) {
        // Only the leading movie reports its key frame, and once per roll: the first one at or
        // after the requested time.
        if (p.key && r->leads && !key_reported) {
          key_reported = true;
          report(msg::KeyAtBoundary{r->roll, p.time});
        }
        picture_to_backlog(std::move(p));
        return;
      }
    }
    deliver_picture(std::move(p.sample), p.time, p.key);
  }

  void picture_to_backlog(queue_item::Picture p) {
    // Losing one picture makes the following ones useless up to the next key frame, so the flag
    // makes picture_item drop and count those too.
    if (backlog_pictures_held >= config.backlog_pictures) {
      lose_backlog_picture();
      backlog_awaits_key = true;
      return;
    }
    // The count was already added to the pending drops when the item came in.
    p.shed_before = 0;
    p.arrival = p.time;
    backlog.push_back(std::move(p));
    ++backlog_pictures_held;
  }

  void sound_item(queue_item::Sound s) {
    if (!accept_sound) {
      arrived(arrival_reported_sound, config.sound_input, s.time);
      return;
    }
    pending_sound_drops = saturating_add_count(pending_sound_drops, s.shed_before);
    if (auto ppm = sound_drift.see(s.time - s.delay, s.arrival)) report(msg::ClockDrift{config.sound_input, *ppm});
    const Time end = s.end();
    // Material after a requested boundary waits in the backlog whether or not the next file is open yet: its
    // start is only known once the boundary is published.
    bool deliver = true;
    if (const auto* b = published()) {
      deliver = b->at >= end || new_open;
      if (!deliver) sound_crossed = true;
    } else if (const auto* r = requested()) {
      // A chunk must end by the requested time to go through. With a request for 10 s, one from
      // 9.95 s to 10.05 s waits whole and is reported as the first sound at the boundary.
      deliver = r->from >= end;
      if (!deliver && !sound_reported) {
        sound_reported = true;
        report(msg::SoundAtBoundary{r->roll, s.time});
      }
    }
    if (deliver) {
      deliver_sound(s.samples, s.time, s.delay);
      return;
    }
    const std::uint64_t frames = s.frames();
    // A chunk that would pass the limit is dropped whole and its frames are counted, so the
    // backlog's memory stays bounded.
    if (saturating_add_count(backlog_frames_held, frames) > config.backlog_sound_frames) {
      pending_sound_drops = saturating_add_count(pending_sound_drops, frames);
      return;
    }
    s.shed_before = 0;
    s.arrival = s.time;
    backlog.push_back(std::move(s));
    backlog_frames_held += frames;
  }

  void replay_backlog() {
    const auto* b = published();
    if (!b) return;
    const Time at = b->at;
    // Taken out of the member first: delivering an item can wait for the writer, and that wait can
    // handle new items that add to the backlog while this loop runs.
    std::deque<QueueItem> items = std::move(backlog);
    backlog.clear();
    // Items taken while a replayed one waits for the writer land in `backlog`; the returned ones go before them.
    std::deque<QueueItem> kept;
    for (QueueItem& item : items) {
      if (auto* s = std::get_if<queue_item::Sound>(&item)) {
        note_delay(s->delay, s->time);
        const std::uint64_t frames = s->frames();
        if (s->end() > at && !new_open) {
          // The next file isn't open yet, so the chunk is split. One of 4,800 frames starting 0.05
          // s before the boundary gives 2,400 frames to the closing file and keeps 2,400 that
          // start at the boundary.
          const std::uint64_t before = clamp_frames(nearest_frames(at - s->time), frames);
          sound_to_closing(s->samples, before, s->time);
          sound_crossed = true;
          if (before < frames)
            kept.push_back(queue_item::Sound{frames_copy(s->samples, before, frames - before), std::max(at, s->time), 0,
                                             std::max(at, s->time), s->delay});
        } else {
          deliver_sound(s->samples, s->time, s->delay);
        }
      } else if (auto* p = std::get_if<queue_item::Picture>(&item)) {
        if (!new_open && p->time >= at && (p->key || pictures_crossed)) {
          pictures_crossed = true;
          kept.push_back(std::move(*p));
        } else {
          deliver_picture(std::move(p->sample), p->time, p->key);
        }
      }
      if (!alive()) return;
    }
    // Newer items go behind the returned ones, which keeps the backlog in the order of arrival.
    for (QueueItem& item : backlog) kept.push_back(std::move(item));
    backlog = std::move(kept);
    // Recounted from what is really held, since the loop used some items, split others and may
    // have let new ones in.
    backlog_pictures_held = backlog_frames_held = 0;
    for (const QueueItem& item : backlog) {
      if (std::holds_alternative<queue_item::Picture>(item)) ++backlog_pictures_held;
      if (const auto* s = std::get_if<queue_item::Sound>(&item)) backlog_frames_held += s->frames();
    }
  }

  // ---- sound

  void note_delay(Time delay, Time at) {
    if (delay == last_delay) return;
    const Time old = last_delay;
    last_delay = delay;
    config.shared->delay.store(delay.flicks);
    // Before any sound has been placed there is nothing to line up with, so a change of delay
    // needs no correction.
    if (sound_begun) delay_correction = nearest_frames(delay - old);
    report(msg::DelayChanged{config.sound_input, delay, at});
  }

  void deliver_sound(std::span<const float> samples, Time time, Time delay) {
    note_delay(delay, time);
    const std::uint64_t frames = samples.size() / 2;
    const auto b = boundary_time();
    if (!b) {
      if (!current && !sitting_out && sound_begun)
        pending_sound_drops = saturating_add_count(pending_sound_drops, frames);
      place_sound(current.get(), samples, time);
      return;
    }
    // The part before the boundary goes to the closing file first. That file's sound is then
    // closed before the rest is placed, so the two files meet at the boundary without overlap.
    const std::uint64_t before = clamp_frames(nearest_frames(*b - time), frames);
    sound_to_closing(samples, before, time);
    if (before < frames) {
      sound_crossed = true;
      close_sound_of_closing(*b);
      // A chunk across the boundary continues at the boundary itself; one wholly after it keeps
      // its own time.
      place_sound(current.get(), frames_from(samples, before), std::max(*b, time));
    }
  }

  // The first frames of a chunk, those before the boundary, belong to the closing file; without its sound track
  // they are lost.
  void sound_to_closing(std::span<const float> samples, std::uint64_t before, Time time) {
    if (before == 0) return;
    if (closing && closing->audio_open)
      place_sound(closing.get(), samples.first(static_cast<std::size_t>(before * 2)), time);
    else if (sound_begun)
      pending_sound_drops = saturating_add_count(pending_sound_drops, before);
  }

  void place_sound(OpenFile* file, std::span<const float> samples, Time time) {
    if (!file || file->failed || !file->wants_audio || !file->audio_open) return;
    const std::uint64_t frames = samples.size() / 2;
    if (!file->started) {
      // Kept until the file starts, within the same bound as the backlog; what does not fit leaves a gap that
      // counts as dropped sound.
      if (saturating_add_count(file->pending_sound_frames, frames) > config.backlog_sound_frames) {
        pending_sound_drops = saturating_add_count(pending_sound_drops, frames);
        return;
      }
      file->pending_sound.emplace_back(std::vector<float>(samples.begin(), samples.end()), time);
      file->pending_sound_frames += frames;
      return;
    }
    const std::int64_t tolerance = as_signed(config.tolerance);
    const std::int64_t pos = nearest_frames(time - *file->start);
    // The distance from the end of the written track to where the chunk belongs: positive is a
    // hole, negative an overlap. With 48,000 frames written, a chunk due at 48,600 gives 600.
    const std::int64_t gap = saturating_sub(pos, as_signed(file->sound_written));
    std::uint64_t cut = 0;
    if (pos >= 0 || sound_begun) {
      // Earlier moves still apply. A chunk whose moved gap stays within the tolerance either way
      // is appended as it is, so small jitter causes neither silence nor cuts.
      std::int64_t moved = saturating_add(gap, file->shift);
      std::int64_t late = 0;
      // If the delay shrinks by 960 frames and the chunk overlaps by 960, the shift grows by 960
      // and the gap becomes 0, so no sound is lost.
      if (delay_correction < 0 && moved < -tolerance) {
        // The device's delay shrank: chunks overlap by up to the correction, and are moved rather than cut.
        late = std::min(saturating_sub(0, delay_correction), saturating_sub(0, moved));
        file->shift = saturating_add(file->shift, late);
        moved = saturating_add(moved, late);
      }
      if (moved < -tolerance && file->silence_ahead > 0) {
        // Late sound over the quiet fill's silence goes after it.
        const std::int64_t d = std::min(as_signed(file->silence_ahead), saturating_sub(0, moved));
        // With 2,400 frames of silence ahead and an overlap of 1,000, the file's shift grows by
        // 1,000 and the chunk is written whole after the silence.
        file->shift = saturating_add(file->shift, d);
        moved = saturating_add(moved, d);
        late = saturating_add(late, d);
      }
      // At the start of a track even a hole within the tolerance is filled, so that the first
      // sound isn't heard too early.
      if (file->sound_written == 0 && moved >= 1 && moved <= tolerance) {
        write_silence(file, as_count(moved));
      } else if (moved > tolerance && gap <= tolerance) {
        // The hole comes from the shift and not from missing sound, so the shift shrinks. With a
        // shift of 960 and a gap of -300 the sum is 660; at a tolerance of 480 the shift becomes
        // 300, which cancels the overlap exactly.
        file->shift = std::max<std::int64_t>(saturating_sub(0, gap), 0);
      } else if (moved > tolerance) {
        // The hole is real even without the shift, so the chunk returns to its own time and
        // silence fills the whole gap.
        file->shift = 0;
        if (sound_begun) {
          // Where gaps are normal, only known drops count: a gap of 5,000 with 1,200 pending gives
          // 1,200. Elsewhere the gap counts, less a growth of the delay: 5,000 with a growth of
          // 960 gives 4,040.
          const std::uint64_t lost = config.gaps
                                         ? std::min(as_count(gap), pending_sound_drops)
                                         : as_count(saturating_sub(gap, std::max<std::int64_t>(delay_correction, 0)));
          if (lost > 0 && config.count_drops) {
            file->stats->sound_frames_dropped += lost;
            report(msg::Dropped{config.sound_input, lost, time});
          }
        }
        report(msg::SoundCorrected{config.sound_input, gap, time});
        // The silence now stands for the missing sound, so leaving the pending count would report
        // it again later.
        pending_sound_drops = 0;
        write_silence(file, as_count(gap));
      } else if (moved < -tolerance) {
        // What overlaps sound already written is cut from the chunk's front. An overlap of 1,000
        // takes 1,000 frames, or the whole chunk if it is shorter.
        cut = std::min(frames, as_count(saturating_sub(0, moved)));
        if (config.count_drops) {
          file->stats->sound_frames_dropped += cut;
          report(msg::Dropped{config.sound_input, cut, time});
        }
        report(msg::SoundCorrected{config.sound_input, moved, time});
      }
      if (late > 0) report(msg::SoundLate{config.sound_input, as_count(late), time});
    } else {
      // Before the file's start, and no sound placed yet: the part before the start is cut.
      if (as_count(saturating_sub(0, pos)) >= frames) return;
      // A chunk of 4,800 frames that begins 1,000 before the start loses those 1,000 and lands on
      // the first frame.
      cut = as_count(saturating_sub(0, pos));
    }
    // Writing silence above can wait for the writer, and the worker may have been replaced
    // meanwhile.
    if (!alive()) return;
    sound_begun = true;
    config.shared->sound_begun.store(true);
    delay_correction = 0;
    write_sound(file, frames_from(samples, cut));
    // Real sound now follows the silence, so a later overlap is no longer with silence and must
    // not be moved on its account.
    file->silence_ahead = 0;
  }

  // Whether the file can take another append of that kind now.
  bool usable(const OpenFile* file, bool video) const {
    return file && !file->failed && file->started && !file->stopped() && (video ? file->video_open : file->audio_open);
  }

  // The frames actually written.
  std::uint64_t write_sound(OpenFile* file, std::span<const float> samples) {
    std::uint64_t written = 0;
    while (!samples.empty() && usable(file, false)) {
      const auto piece = samples.first(std::min<std::size_t>(samples.size(), kPieceFrames * 2));
      const std::uint64_t frames = piece.size() / 2;
      // A single leftover value makes no frame; without this the loop would never get shorter
      // samples.
      if (frames == 0) break;
      const bool ready = wait_ready(file, av::TrackKind::audio);
      if (!alive()) return written;
      if (!ready) {
        writer_failed(file);
        return written;
      }
      // Waiting can handle pictures in between, and those may have failed or closed this file.
      if (!usable(file, false)) return written;
      bool taken = false;
      {
        Busy busy(*this);
        // The time comes from the count of frames written and not from the chunk, so the track has
        // no seams; place_sound has already dealt with holes and overlaps.
        taken = file->writer->append_audio(piece, *file->start + frames_span(file->sound_written));
      }
      if (!alive()) return written;
      if (!taken) {
        writer_failed(file);
        return written;
      }
      file->stats->sound_frames_written += frames;
      file->sound_written += frames;
      written += frames;
      samples = samples.subspan(piece.size());
    }
    return written;
  }

  std::uint64_t write_silence(OpenFile* file, std::uint64_t frames) {
    std::uint64_t written = 0;
    while (frames > 0 && alive() && file && !file->failed) {
      const std::uint64_t piece = std::min(frames, kPieceFrames);
      const std::uint64_t done = write_sound(file, std::span<const float>(zeros()).first(piece * 2));
      written += done;
      // A short write means the file failed, closed or was stopped, or the worker was replaced, so
      // more pieces would not get in either.
      if (done < piece) break;
      frames -= piece;
    }
    return written;
  }

  void close_sound_of_closing(Time at) {
    // The closed track makes a second call harmless, which matters because both the first sound
    // after the boundary and settle_boundary come here.
    if (!closing || !closing->audio_open) return;
    OpenFile* file = closing.get();
    if (config.gaps && file->started && !file->failed && file->start) {
      const std::int64_t missing = saturating_sub(nearest_frames(at - *file->start), as_signed(file->sound_written));
      // A source with gaps may have gone quiet before the boundary; the silence makes the sound
      // track last until it.
      if (missing >= 1) file->silence_ahead += write_silence(file, as_count(missing));
    }
    file->audio_open = false;
    if (file->started && !file->failed) {
      Busy busy(*this);
      file->writer->mark_as_finished(av::TrackKind::audio);
    }
  }

  void quiet() {
    if (!config.gaps || !accept_sound || boundary_pending()) return;
    // Waiting sound may belong where the silence would go, so nothing is filled while the backlog
    // or the queue holds any.
    if (std::any_of(backlog.begin(), backlog.end(),
                    [](const QueueItem& item) { return std::holds_alternative<queue_item::Sound>(item); }))
      return;
    if (config.queue->holds_sound()) return;
    const Time now = config.clock->now();
    if (last_quiet_check && now - *last_quiet_check < Time{kQuarterSecond}) return;
    last_quiet_check = now;
    OpenFile* file = current.get();
    if (!file || !file->started || file->failed || !file->audio_open || !file->start) return;
    // Fills up to a quarter second behind the clock, leaving room for sound still on its way. At 2
    // s into the file with 1 s written, that is 84,000 less 48,000, or 36,000 frames.
    const std::int64_t n =
        saturating_sub(nearest_frames(now - *file->start - Time{kQuarterSecond}), as_signed(file->sound_written));
    if (n >= 1) file->silence_ahead += write_silence(file, as_count(n));
  }

  // ---- pictures

  Time fill_threshold() const {
    // 1.5 frame intervals, on whole sound frames.
    return frames_span(as_count(nearest_frames(Time{saturating_mul(config.frame_interval.flicks, 3) / 2})));
  }

  // A picture after a long pause of a source that does not deliver steadily is also written to the closing
  // file, so that file's last picture lasts until the boundary.
  bool fills_closing(Time time, bool key) const {
    // With a frame interval of 1/30 s the threshold is 50 ms; a shorter pause since the closing
    // file's last picture needs no extra picture.
    return key && config.timing != PictureTiming::steady && closing && closing->video_open && closing->has_picture &&
           closing->last_picture && time - *closing->last_picture > fill_threshold();
  }

  void lose_picture(bool counted) {
    if (counted) pending_picture_drops = saturating_add_count(pending_picture_drops, 1);
  }

  void deliver_picture(av::EncodedSample sample, Time time, bool key) {
    const bool written_before = last_picture.has_value();
    const auto b = boundary_time();
    // A picture before the boundary belongs to the closing file. It counts as lost without one
    // only if a picture was written earlier, so the pictures before the movie's beginning aren't
    // drops.
    if (b && time < *b) {
      if (closing && closing->video_open)
        write_picture(closing.get(), std::move(sample), time, true);
      else
        lose_picture(written_before);
      return;
    }
    if (!current) {
      lose_picture(!sitting_out && written_before);
      if (b) pictures_crossed = true;
      if (fills_closing(time, key)) write_picture(closing.get(), std::move(sample), time, false);
      return;
    }
    OpenFile* file = current.get();
    // After its first picture a file needs none of the checks below, which are about finding a key
    // frame to begin with.
    if (file->has_picture) {
      write_picture(file, std::move(sample), time, true);
      return;
    }
    if (!file->video_open) return;
    if (file->start && time < *file->start) {
      lose_picture(written_before);
      return;
    }
    if (!key) {
      // Until a key frame comes, the closing file takes the pictures that can't begin the new one,
      // so it can run slightly past the boundary.
      if (closing && closing->video_open)
        write_picture(closing.get(), std::move(sample), time, true);
      else
        lose_picture(true);
      return;
    }
    // The copy has to be written before the closing file's picture track is closed just below, or
    // it would be refused.
    if (fills_closing(time, key)) write_picture(closing.get(), sample.duplicate(), time, false);
    if (b) pictures_crossed = true;
    if (closing && closing->video_open) {
      closing->video_open = false;
      if (closing->started && closing->has_picture && !closing->failed) {
        Busy busy(*this);
        closing->writer->mark_as_finished(av::TrackKind::video);
      }
    }
    // The picture format may have been unknown when the boundary was published; with the first key
    // frame here the start is tried again.
    try_start(file);
    if (!file->started) {
      // No start yet, or the writer refused to start: the picture has nowhere to go.
      lose_picture(written_before);
      return;
    }
    // For a start at 10 s and a first key frame at 10.2 s, the picture is written at 10 s lasting
    // 0.2 s and again at 10.2 s. The first copy isn't counted, so it doesn't affect the last
    // picture or the drops.
    if (file->start && file->start->flicks < time.flicks) {
      // The first picture is stretched back to the file's start, so the movie has a picture from its first frame.
      write_picture(file, sample.retimed(*file->start, time - *file->start), *file->start, false);
    }
    write_picture(file, std::move(sample), time, true);
  }

  void write_picture(OpenFile* file, av::EncodedSample sample, Time at, bool counted) {
    if (!file) return;
    if (!usable(file, true)) {
      lose_picture(counted);
      return;
    }
    // Decode times must rise within a track. A picture that doesn't advance them is passed over
    // and not counted as lost.
    if (file->last_decode && sample.decode_time() <= *file->last_decode) return;
    // Read now because the sample is moved into the writer before these times are stored.
    const Time presentation = sample.presentation_time();
    const Time decode = sample.decode_time();
    // Stays set if this worker is replaced during the wait or the append, which is how its
    // successor learns of the lost picture.
    config.shared->picture_pending.store(true);
    const bool ready = wait_ready(file, av::TrackKind::video);
    if (!alive()) return;
    if (!ready || !usable(file, true)) {
      config.shared->picture_pending.store(false);
      if (!ready) writer_failed(file);
      lose_picture(counted);
      return;
    }
    bool taken = false;
    av::WriterStatus status = av::WriterStatus::unknown;
    {
      Busy busy(*this);
      taken = file->writer->append_video(std::move(sample));
      // A writer can take the sample and still have failed, so the status is asked even after
      // success.
      if (taken) status = file->writer->status();
    }
    if (!alive()) return;
    config.shared->picture_pending.store(false);
    if (!taken || status == av::WriterStatus::failed) {
      writer_failed(file);
      lose_picture(counted);
      return;
    }
    file->stats->pictures_written += 1;
    file->last_picture = presentation;
    file->last_decode = decode;
    file->has_picture = true;
    if (counted) {
      // Must come before last_picture moves to this picture, as the skipped intervals are measured
      // from the previous one.
      count_picture_drops(file, at);
      last_picture = at;
      config.shared->set_last_picture(at);
    }
  }

  void count_picture_drops(OpenFile* file, Time at) {
    std::uint64_t n = std::exchange(pending_picture_drops, 0);
    if (!config.count_drops) return;
    if (config.timing != PictureTiming::changes && last_picture && *last_picture < at &&
        config.frame_interval.flicks > 0) {
      // A steady source that skipped intervals lost the pictures between, even if nobody reported them.
      const double intervals =
          static_cast<double>((at - *last_picture).flicks) / static_cast<double>(config.frame_interval.flicks);
      // A distance of 4 intervals gives 3.5, so 3 pictures are missing; 1.4 intervals gives 0.9,
      // so none. The larger of this and the reported count is used, because both may describe the
      // same loss.
      n = std::max(n, std::max<std::uint64_t>(saturating_floor<std::uint64_t>(intervals - 0.5), 0));
    }
    if (n == 0) return;
    file->stats->pictures_dropped += n;
    report(msg::Dropped{config.picture_input, n, at});
  }

  // ---- the writer

  bool wait_ready(OpenFile* file, av::TrackKind kind) {
    // False means either a writer that no longer writes or a replaced worker, so callers check
    // alive() before they treat it as a failure.
    Busy busy(*this);
    while (alive()) {
      if (file->writer->is_ready_for_more_media_data(kind)) return true;
      if (file->writer->status() != av::WriterStatus::writing) return false;
      // Inside a nested wait the thread just polls; taking more items here could nest waits
      // without end.
      if (in_wait) {
        std::this_thread::sleep_for(kPoll);
        continue;
      }
      // Keep the other track moving while this one waits.
      auto other = config.queue->take_kind(kind == av::TrackKind::video ? ItemKind::sound : ItemKind::picture);
      if (!other) {
        std::this_thread::sleep_for(kPoll);
        continue;
      }
      in_wait = true;
      handle_item(std::move(*other));
      in_wait = false;
    }
    return false;
  }

  void try_start(OpenFile* file) {
    if (!file || file->started || file->failed || !file->start) return;
    if (!file->wants_video && !file->wants_audio) return;
    std::optional<av::EncodedFormat> format;
    if (file->wants_video) {
      // Without a known picture format the file stays unstarted and its sound is kept; the start
      // is tried again at the first key frame or when an input ends.
      format = config.queue->format();
      if (!format) return;
    }
    bool ok = true;
    {
      Busy busy(*this);
      if (file->wants_video) ok = file->writer->add_video(*format, std::nullopt, std::nullopt);
      if (ok && file->wants_audio)
        ok = file->writer->add_audio(av::AudioTrackSettings{false, 192'000, 48'000, as_signed(file->channels)});
      // Tracks have to be added before writing starts, and the session begins after that. One
      // refusal skips the remaining steps.
      if (ok) ok = file->writer->start_writing();
      if (ok) file->writer->start_session(*file->start);
    }
    if (!alive()) return;
    if (!ok) {
      writer_failed(file);
      return;
    }
    file->stats->start.store(file->start->flicks);
    // Set before the kept sound is placed, because place_sound would otherwise put it back into
    // the pending list.
    file->started = true;
    auto pending = std::move(file->pending_sound);
    file->pending_sound.clear();
    file->pending_sound_frames = 0;
    for (auto& [samples, time] : pending) place_sound(file, samples, time);
  }

  void writer_failed(OpenFile* file) {
    // A file's failure is reported once. The file object stays, and its failed flag turns away
    // later material.
    if (!file || file->failed) return;
    file->failed = true;
    std::optional<std::string> error;
    {
      Busy busy(*this);
      error = file->writer->error();
    }
    report(msg::WriterFailed{error && !error->empty() ? *error : "the movie writer stopped taking samples"});
  }

  // ---- input ends

  void input_ended(bool picture, std::string reason, bool report_it) {
    if (!config.ends_tracks) return;
    // An input that has already ended, or was never accepted, is ignored, so its end isn't
    // reported twice.
    if (picture ? !accept_pictures : !accept_sound) return;
    if (picture) {
      accept_pictures = false;
      // The screen's sound is the system sound of that screen: it ends with the pictures.
      if (config.is_screen && accept_sound) {
        accept_sound = false;
        end_input(current.get(), false);
        end_input(closing.get(), false);
      }
      end_input(current.get(), true);
      end_input(closing.get(), true);
    } else {
      accept_sound = false;
      end_input(current.get(), false);
      end_input(closing.get(), false);
    }
    if (report_it)
      report(msg::SourceEnded{picture ? config.picture_input : config.sound_input, std::move(reason), last_picture});
  }

  void end_input(OpenFile* file, bool picture) {
    if (!file) return;
    // A file not yet started gives up the ended track and may start with the other one. A file
    // that was waiting for a picture format can then begin with sound alone.
    if (!file->started) {
      if (picture)
        file->wants_video = file->video_open = false;
      else
        file->wants_audio = file->audio_open = false;
      try_start(file);
      return;
    }
    if (picture) {
      if (!file->video_open) return;
      file->video_open = false;
      if (file->has_picture && !file->failed) {
        Busy busy(*this);
        file->writer->mark_as_finished(av::TrackKind::video);
      }
      return;
    }
    if (!file->audio_open) return;
    // The 600 frames last 12.5 ms and must be written while the track is still open.
    if (!file->failed && file->wants_video && file->sound_written == 0) write_silence(file, kEndSilenceFrames);
    file->audio_open = false;
    if (!file->failed) {
      Busy busy(*this);
      file->writer->mark_as_finished(av::TrackKind::audio);
    }
  }

  // ---- settling

  void account_tail() {
    const ShedRuns runs = config.queue->take_shed_runs();
    pending_picture_drops = saturating_add_count(pending_picture_drops, runs.pictures);
    pending_sound_drops = saturating_add_count(pending_sound_drops, runs.sound_frames);
    // During a roll the losses stay pending, to be counted with material written later; at the
    // finish nothing follows, so they are reported now.
    if (!config.count_drops || !current || (!finishing && boundary_pending())) return;
    const Time at = last_picture.value_or(Time{0});
    if (const std::uint64_t n = std::exchange(pending_picture_drops, 0)) {
      current->stats->pictures_dropped += n;
      report(msg::Dropped{config.picture_input, n, at});
    }
    if (const std::uint64_t n = std::exchange(pending_sound_drops, 0)) {
      current->stats->sound_frames_dropped += n;
      report(msg::Dropped{config.sound_input, n, at});
    }
  }

  void settle_boundary() {
    const auto* b = published();
    if (!b) return;
    if (closing) {
      const OpenFile& file = *closing;
      // A track is done when it has closed, its input has ended or its material has passed the
      // boundary. The file waits for both tracks unless it failed, never started or was told to
      // close now.
      const bool pictures_done = !file.video_open || !accept_pictures || pictures_crossed;
      const bool sound_done = !accept_sound || !file.audio_open || sound_crossed;
      if (!(file.failed || !file.started || close_now || (pictures_done && sound_done))) return;
      const Time at = b->at;
      const std::uint64_t rolled = b->roll;
      if (config.gaps) close_sound_of_closing(at);
      if (!alive()) return;
      // The worker lets go of the file before it reports the closing, so whoever hears the report
      // finds the worker's hold on the writer gone.
      closing.reset();
      account_tail();
      report(msg::Closed{rolled});
    }
    // The roll ends only when the next file is settled and the backlog is empty; ending it sooner
    // would let new items overtake waiting ones.
    if (new_open && backlog.empty()) boundary = std::monostate{};
  }

  void settle_finishing() {
    // Waits for the queue to run dry and for a pending roll to settle, so that the last material
    // reaches its file before the files are released.
    if (!finishing || !config.queue->drained() || boundary_pending()) return;
    finishing = false;
    account_tail();
    current.reset();
    closing.reset();
    report(msg::Finished{});
  }
};

Worker::Worker(WorkerConfig config, WorkerStart start) : state_(std::make_unique<State>(std::move(config), start)) {}

Worker::~Worker() = default;

void Worker::run() {
  while (state_->turn()) {
  }
}

bool Worker::turn() { return state_->turn(); }

std::thread start_worker(WorkerConfig config, WorkerStart start) {
  return std::thread([config = std::move(config), start]() mutable {
    // The name uses config.movie, so it has to be set before the configuration is moved into the
    // worker.
    name_this_thread(fmt::format("take-{}", config.movie));
    Worker worker(std::move(config), start);
    worker.run();
  });
}

}  // namespace corvelin::record

// The engine thread's loop: the first segment, the start gate, one pass after another over messages, verbs,
// writers, sources, the pointer and the side logs, and the stop in stages until the package is finished.

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "record/running/engine.h"
#include "record/take/disk_full.h"
#include "record/take/disk_reserve.h"

namespace corvelin::record {

// Gives the length of one frame as a Time. Both parts of the rate are raised to at least 1, so a
// zero or negative rate can neither divide by zero nor give a negative length: 0/1 becomes 1/1,
// one second a frame. Multiplying before dividing keeps precision for rates such as 30000/1001,
// where each frame lasts 1001 * per_second / 30000.
Time frame_duration_of(const format::RecordingFrameRate& rate) {
  const std::int64_t numerator = std::max<std::int64_t>(rate.numerator, 1);
  const std::int64_t denominator = std::max<std::int64_t>(rate.denominator, 1);
  return Time{denominator * Time::per_second / numerator};
}

// Builds one movie with its own queue and worker state, or returns nothing when there is neither
// picture nor sound, or when the name isn't among the listed sources. Callers must handle the
// empty result.
std::optional<Movie> make_movie(const std::string& name, std::shared_ptr<PictureSource> picture,
                                std::shared_ptr<SoundSource> sound, const std::shared_ptr<TakeClock>& clock,
                                std::uint64_t queue_pictures, std::uint64_t queue_sound_frames, std::uint64_t channels,
                                const std::vector<format::RecordingSource>& sources) {
  if (!picture && !sound) return std::nullopt;
  if (std::none_of(sources.begin(), sources.end(), [&](const auto& s) { return s.id == name; })) return std::nullopt;
  Movie movie;
  movie.name = name;
  movie.channels = channels;
  movie.queue = std::make_shared<MovieQueue>(clock, queue_pictures, queue_sound_frames);
  movie.shared = std::make_shared<WorkerShared>();
  // The flags have to be read before the moves below, because a moved-from shared_ptr is null and
  // both would come out false.
  movie.has_picture = picture != nullptr;
  movie.has_sound = sound != nullptr;
  movie.picture_source = std::move(picture);
  movie.sound_source = std::move(sound);
  return movie;
}

// The initialisers for script_, frame_duration_ and started_ read plan_ and clock_, not parts,
// whose members have been moved out by then. Members are initialised in the order the class
// declares them, so plan_ and clock_ must stay declared ahead of those that read them. The package
// must not be null, since the body dereferences it.
Engine::Engine(Parts parts)
    : plan_(std::move(parts.plan)),
      chapter_(parts.chapter),
      settings_(parts.settings),
      package_(std::move(parts.package)),
      inbox_(std::move(parts.inbox)),
      inbox_sender_(std::move(parts.inbox_sender)),
      events_(std::move(parts.events)),
      script_(plan_.script),
      pointer_(std::move(parts.pointer)),
      movies_(std::move(parts.movies)),
      warnings_(std::move(parts.warnings)),
      reserve_(std::move(parts.reserve)),
      writer_factory_(std::move(parts.writer_factory)),
      clock_(std::move(parts.clock)),
      capacity_(std::move(parts.capacity)),
      prompter_(std::move(parts.prompter)),
      stage_hook_(std::move(parts.stage_hook)),
      last_disk_check_(std::chrono::steady_clock::now()),
      frame_duration_(frame_duration_of(plan_.frame_rate)),
      started_(clock_->now()) {
  folder_ = package_->package;
  recording_ = package_->recording_name;
}

// Handles what each movie has reported about its writer since the last call. Returns true when a
// disk is full; sets restart_wanted when a movie needs a new segment, and otherwise leaves it
// alone, so the caller must start it at false.
bool Engine::writer_watch(bool& restart_wanted) {
  bool full = false;
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    Movie& movie = movies_[i];
    // The exchange clears the report whether or not it is acted on, so it is handled once. A stuck
    // report counts only while busy_since is still non-zero; a worker that has got free in the
    // meantime is left alone.
    const bool stuck = std::exchange(movie.stuck, false) && movie.shared->busy_since.load() != 0;
    const bool crashed = std::exchange(movie.crashed, false);
    auto failure = std::exchange(movie.writer_failure, std::nullopt);
    if (!stuck && !crashed && !failure) continue;
    // A full disk ends the take, so it uses up none of this movie's restarts. The loop goes on,
    // because the other movies' reports still need handling.
    if (disk_is_full(failure, {})) {
      full = true;
      continue;
    }
    // Only a stuck or crashed worker is replaced; after a plain failure the same one stays. The
    // busy mark is cleared before the spawn, or the new worker would inherit the old one's start
    // time and look stuck itself.
    if (stuck || crashed) {
      movie.shared->generation.fetch_add(1);
      movie.shared->busy_since.store(0);
      spawn_worker(i);
    }
    const Time now = clock_->now();
    // The window is measured from the previous failure, not the first of the run, so failures that
    // keep coming closer together than restart_window add up. With max_restarts at 3, the first
    // three ask for a new segment and the fourth falls through to the inputs being given up.
    if (movie.last_restart && (now - *movie.last_restart).seconds() >= settings_.restart_window) movie.restarts = 0;
    movie.last_restart = now;
    ++movie.restarts;
    if (movie.restarts <= settings_.max_restarts) {
      restart_wanted = true;
      continue;
    }
    const std::string reason = failure.value_or("The movie writer stuck.");
    const bool had_picture = movie.has_picture;
    const bool had_sound = movie.has_sound;
    if (had_picture) say(take_event::InputDied{movie.picture_input(), reason, std::nullopt});
    if (had_sound) say(take_event::InputDied{movie.sound_input(), reason, std::nullopt});
    movie.has_picture = false;
    movie.has_sound = false;
    // A death reason noted earlier is kept, so the first cause is the one that stays.
    if (!movie.picture_death) movie.picture_death = reason;
    if (!movie.sound_death) movie.sound_death = reason;
    if (had_picture) movie.queue->command(writer_command::InputEnded{true, reason});
    if (had_sound) movie.queue->command(writer_command::InputEnded{false, reason});
    movie.picture_lost = true;
  }
  if (full) {
    drop_disk_reserve(reserve_);
    pending_end_ = TakeEnding::disk_full;
  }
  return full;
}

// Gives the pointer, prompter and annotation logs their turn. The clock is read again before each,
// since the one before may have taken time. A log that fails costs a warning and doesn't end the
// take.
void Engine::write_side_logs() {
  Time t = clock_->now();
  if (pointer_) {
    const auto drained = pointer_->drain(t);
    if (drained.delay_changed) say(take_event::PointerDrawnAfter{drained.delay, t});
    // This is an optional inside an optional: the outer one says the log has ended, the inner one
    // holds the reason if there is one.
    if (drained.end) {
      warn(*drained.end ? fmt::format("The pointer log stopped ({}); the take goes on without it.", **drained.end)
                        : std::string("The pointer log stopped; the take goes on without it."));
    }
  }
  t = clock_->now();
  if (segment_ && package_ && !prompter_log_.stopped) {
    std::optional<Time> boundary;
    // Searched from the newest entry back, matching both recording and number. With no match the
    // round goes out without a boundary.
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
      if (it->recording == recording_ && it->index == static_cast<std::uint64_t>(segment_->number)) {
        boundary = it->boundary;
        break;
      }
    }
    const PrompterRound round{t, !paused_ && !stopping_, boundary, segment_->number, segment_->chapter};
    if (auto line = prompter_log_.line_due(round, prompter_->get())) {
      if (auto written = prompter_log_.write(package_->recording_root, *line, t); !written) warn(written.error());
    }
  }
  t = clock_->now();
  if (annotation_log_.flush_due && *annotation_log_.flush_due <= t) {
    if (auto flushed = annotation_log_.flush(); !flushed) warn(flushed.error());
  }
}

// Runs the whole take and returns only through stop_stages. If the first segment can't begin, no
// source is started and the pending ending makes the main loop stop on its first pass.
TakeEnd Engine::run() {
  for (std::size_t i = 0; i < movies_.size(); ++i) spawn_worker(i);
  started_ = clock_->now();
  package_->finish_limits = settings_.finish_limits;
  auto first = package_->begin_segment(chapter_, 1, std::nullopt, Date::now());
  if (!first) {
    warn(fmt::format("The take couldn't start: {}.", first.error().message));
    pending_end_ = TakeEnding::stopped;
  } else {
    stage("first-manifest");
    const Time t1 = clock_->now();
    ActiveSegment segment = std::move(*first);
    // The roll and the opens are queued before any source starts, so they are in each queue ahead
    // of the first sample.
    for (auto& movie : movies_) movie.queue->command(writer_command::Roll{0, t1, true, true});
    send_opens(segment, false);
    segments_.push_back(SegmentFacts{std::nullopt, std::nullopt, recording_, static_cast<std::uint64_t>(segment.number),
                                     SegmentWhy::start});
    segment_ = std::move(segment);

    // Failures are gathered and dealt with after every source has been tried, so one that can't
    // start doesn't keep the rest from starting.
    std::vector<std::pair<Input, std::string>> failures;
    for (auto& movie : movies_) {
      if (movie.picture_source) {
        if (auto started = movie.picture_source->start(movie.queue); !started) {
          failures.emplace_back(movie.picture_input(), started.error());
        }
      }
      if (movie.sound_source) {
        if (auto started = movie.sound_source->start(SoundSink::direct(movie.queue)); !started) {
          failures.emplace_back(movie.sound_input(), started.error());
        }
      }
    }
    if (pointer_) {
      if (auto started = pointer_->source().start(pointer_->queue()); !started) {
        warn(fmt::format("The pointer log couldn't start ({}); the take goes on without it.", started.error()));
      } else {
        pointer_started_ = true;
      }
    }
    for (auto& [input, text] : failures) {
      if (Movie* movie = movie_mut(input == Input::camera_picture || input == Input::mic ? "camera" : "screen")) {
        movie->queue->command(writer_command::InputEnded{is_picture(input), text});
      }
      note_death(input, text, std::nullopt);
    }
    // Taken again once the sources have started, so the time they needed isn't counted against
    // first_picture_wait.
    started_ = clock_->now();
    const Time gate_start = started_;

    // The start gate: the first boundary is where every picture movie has its first picture, or where one has
    // it once the wait is over; a take of sound alone starts with its first sound.
    std::optional<Time> boundary;
    while (!boundary) {
      pump(std::chrono::milliseconds(1));
      // A stop while waiting still needs a boundary, as the segment is already open. It is the
      // latest first arrival, with sound standing in for a movie without a picture: a camera
      // picture at 1.2 s and screen sound at 0.9 s give 1.2 s. With nothing received it is the
      // gate's start.
      if (pending_end_ || verb_stop_waits()) {
        std::optional<Time> latest;
        for (const auto& movie : movies_) {
          if (auto first_at = movie.first_picture ? movie.first_picture : movie.first_sound) {
            latest = latest ? std::max(*latest, *first_at) : *first_at;
          }
        }
        boundary = latest.value_or(gate_start);
        break;
      }
      // Worked out afresh each round, so a picture input lost during the wait no longer holds the
      // gate.
      const bool pictures = std::any_of(movies_.begin(), movies_.end(), [](const Movie& m) { return m.has_picture; });
      std::optional<Time> latest_picture;
      bool every = true;
      for (const auto& movie : movies_) {
        if (movie.first_picture)
          latest_picture = latest_picture ? std::max(*latest_picture, *movie.first_picture) : *movie.first_picture;
        if (movie.has_picture && !movie.first_picture) every = false;
      }
      if (pictures) {
        const bool waited = (clock_->now() - gate_start).seconds() >= settings_.first_picture_wait;
        // With first pictures at 0.4 s and 0.9 s the boundary is 0.9 s, where both movies have
        // one. If the second never comes, it is 0.4 s once the wait is over. With no picture at
        // all the gate stays shut even after the wait, until one arrives, the picture inputs are
        // lost or a stop comes.
        if (latest_picture && (every || waited)) boundary = latest_picture;
        continue;
      }
      // No picture input is left, but one delivered before it was lost, so its first picture still
      // sets the boundary.
      if (latest_picture) {
        boundary = latest_picture;
        continue;
      }
      std::optional<Time> earliest_sound;
      for (const auto& movie : movies_) {
        if (movie.first_sound)
          earliest_sound = earliest_sound ? std::min(*earliest_sound, *movie.first_sound) : *movie.first_sound;
      }
      if (earliest_sound) {
        boundary = earliest_sound;
      } else if (std::none_of(movies_.begin(), movies_.end(),
                              [](const Movie& m) { return m.has_picture || m.has_sound; })) {
        pending_end_ = TakeEnding::all_sources_died;
        boundary = gate_start;
      }
    }
    publish_boundary(*boundary, std::nullopt);
    cursor_open(segment_->number, *boundary, segment_has(*segment_, "screen"));
    say(take_event::Rolling{*boundary});
    say(take_event::SegmentOpened{recording_, static_cast<std::uint64_t>(segment_->number), SegmentWhy::start,
                                  *boundary});
    stage("rolling");
  }

  TakeEnd end;
  for (;;) {
    // The only way out of the loop. An ending set anywhere during a pass is picked up here at the
    // start of the next one, after that pass has written its side logs.
    if (auto ending = std::exchange(pending_end_, std::nullopt)) {
      stop_stages(*ending, end);
      return end;
    }
    pump(std::chrono::milliseconds(2));
    bool restart_wanted = false;
    if (!pending_end_ && !writer_watch(restart_wanted)) {
      if (!settle()) {
        // A writer restart is carried out as a roll into a new segment, which needs an open
        // segment and a take that isn't paused.
        if (restart_wanted && !paused_ && segment_) {
          roll_pressed(roll_cause::WriterRestart{}, std::nullopt);
        } else {
          take_back();
        }
      }
      // At most one verb is taken per pass, so messages and writers are looked at between verbs.
      // The ending is tested again because the steps above may have set it.
      if (!pending_end_ && !verbs_.empty()) {
        AppCommand command = std::move(verbs_.front());
        verbs_.pop_front();
        // The hold is copied out before the command is moved into verb(), and released only after
        // the verb has been carried out. Verbs other than these four carry none.
        const std::optional<std::uint64_t> hold =
            std::visit(Overloaded{
                           [](const app_command::Chapter& c) -> std::optional<std::uint64_t> { return c.hold; },
                           [](const app_command::Retake& c) -> std::optional<std::uint64_t> { return c.hold; },
                           [](const app_command::Pause& c) -> std::optional<std::uint64_t> { return c.hold; },
                           [](const app_command::Resume& c) -> std::optional<std::uint64_t> { return c.hold; },
                           [](const auto&) -> std::optional<std::uint64_t> { return std::nullopt; },
                       },
                       command);
        verb(std::move(command));
        if (hold) release_holds(*hold);
      }
    }
    write_side_logs();
  }
}

// Ends the take and fills in the result. The order matters: last pictures are collected while
// sources still run, then sources stop, queues close and the writers drain; only then is the last
// segment closed, and the package is finished after that.
void Engine::stop_stages(TakeEnding ending, TakeEnd& end) {
  stage("stop-begin");
  prompter_log_.close();
  if (auto flushed = annotation_log_.flush(); !flushed) warn(flushed.error());
  annotation_log_.close();
  for (auto& movie : movies_) movie.queue->release_all();
  const Time t = clock_->now();
  if (pointer_) {
    if (segment_) close_cursor_span(segment_->number, t);
    pointer_->queue()->release_all();
  }
  if (segment_) {
    std::vector<std::uint64_t> offered;
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < movies_.size(); ++i) {
      Movie& movie = movies_[i];
      // Pushed for every movie, including those not waited for, so that offered[i] lines up with
      // movies_[i]. The count is read before the key frame is asked for, so a picture that answers
      // at once is noticed: from 240, the wait ends at 241.
      offered.push_back(movie.queue->counts().pictures_offered);
      if (movie.has_picture && movie.picture_source && movie.picture_source->timing() != PictureTiming::steady) {
        movie.picture_source->request_key_frame();
        waiting.push_back(i);
      }
    }
    const auto limit = std::chrono::steady_clock::now() + settings_.close_wait;
    // Ends when each asked source has offered one more picture, or at close_wait, so a source that
    // sends nothing can't hold up the stop.
    while (std::chrono::steady_clock::now() < limit && std::any_of(waiting.begin(), waiting.end(), [&](std::size_t i) {
             return movies_[i].queue->counts().pictures_offered <= offered[i];
           })) {
      pump(std::chrono::milliseconds(2));
    }
  }
  stop_sources();
  for (auto& movie : movies_) movie.queue->close();
  if (ending == TakeEnding::disk_full) drop_disk_reserve(reserve_);
  for (auto& movie : movies_) {
    // Cleared before Finish is queued, so a mark left from earlier can't pass for the answer to
    // this command.
    movie.finished = false;
    movie.queue->command(writer_command::Finish{});
  }
  const auto drain_until = std::chrono::steady_clock::now() + settings_.drain_limit;
  // An idle worker that hasn't finished is still waited for, since its Finish may be queued. One
  // inside a single call for longer than stuck_after is given up. Busy_since is in milliseconds
  // from shared->started: with a limit of 5000, busy since 12000 is waited for until 17000 and
  // dropped at 17001.
  const auto still_draining = [&] {
    return std::any_of(movies_.begin(), movies_.end(), [&](const Movie& m) {
      if (m.finished) return false;
      const std::uint64_t busy = m.shared->busy_since.load();
      if (busy == 0) return true;
      const auto since =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m.shared->started)
              .count();
      return since - static_cast<std::int64_t>(busy) <= settings_.stuck_after.count();
    });
  };
  while (std::chrono::steady_clock::now() < drain_until && still_draining()) {
    auto received = inbox_.receive_for(0.002);
    // App messages are taken from the inbox and dropped here, so no new verb starts during the
    // drain; the others are handled as usual.
    if (received.value && !std::holds_alternative<take_message::App>(*received.value)) {
      message(std::move(*received.value));
    }
  }
  stage("stop-drained");
  if (segment_) {
    // The segment is moved out and segment_ emptied before closing, and its ends and number are
    // read before the second move hands it to finish_segment.
    ActiveSegment last = std::move(*segment_);
    segment_.reset();
    const auto ends = ends_of(last);
    stopping_ = true;
    const auto number = last.number;
    const auto closed = finish_segment(*package_, std::move(last), ends, true, while_movies_finish());
    note_closed(number, closed ? std::optional<double>(closed->duration) : std::nullopt);
  }
  // Set again for a take that never had an open segment and so skipped the block above.
  stopping_ = true;
  if (package_) {
    const auto lead = package_->lead_source();
    const auto& listed = package_->manifest.segments;
    const bool every_has_lead =
        std::all_of(listed.begin(), listed.end(), [&](const auto& s) { return s.files.contains(std::string(lead)); });
    // The checkpoint is written only if no segment is listed or each one has a file from the lead
    // source; otherwise the manifest on the disk is left as it was.
    if (listed.empty() || every_has_lead) {
      if (auto written = package_->checkpoint(); !written) manifest_failed(written.error());
    }
  }
  stage("stop-closed");
  if (pointer_) {
    // The counts are read after this wait of up to two seconds, so they include what was written
    // during it.
    const bool in_time = pointer_->finish(std::chrono::seconds(2));
    PointerSummary summary{pointer_->counts(), pointer_->queue()->shed()};
    for (auto& failure : pointer_->failures()) warnings_.push_back(std::move(failure));
    if (!in_time) warnings_.push_back("The pointer log didn't finish writing in time; what's on the disk is kept.");
    end.pointer = summary;
  }
  stage("stop-logs");
  drop_disk_reserve(reserve_);
  for (auto& movie : movies_) movie.queue->command(writer_command::Stop{});
  bool finished = false;
  if (package_) {
    auto done = try_finish(*package_, Date::now(), [this](std::string_view label) { stage(label); });
    if (!done) {
      // One more try after a short pause. It goes without the stage hook, so the stages aren't
      // announced twice.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      done = try_finish(*package_, Date::now());
    }
    for (auto& note : package_->notes) warnings_.push_back(note);
    if (!done) {
      warnings_.push_back(fmt::format("The take couldn't be finished on the disk ({}); recovery will finish it.",
                                      done.error().message));
    } else {
      finished = true;
    }
  }
  stage("finished");
  // Said whether or not finishing worked; end.finished tells the two apart. The warnings are moved
  // out just below, so anything to be reported has to be added before that.
  say(take_event::Ended{ending});
  end.folder = folder_;
  end.segments = segments_;
  end.warnings = std::move(warnings_);
  for (const auto& movie : movies_) end.counts[movie.name] = movie.queue->counts();
  end.finished = finished;
  end.ending = ending;
}

}  // namespace corvelin::record

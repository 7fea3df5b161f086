// The engine's reaction to what is not the steady flow of pictures and sound: the user's verbs, the writer
// threads' reports, silent and dead sources, inputs that come back, and new sittings when the leading movie is
// gone.

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "core/thread_name.h"
#include "record/running/engine.h"
#include "record/take/disk_full.h"
#include "record/take/disk_reserve.h"

namespace corvelin::record {

namespace {

constexpr double kComeBackFresh = 0.5;  // seconds: a returning input's last sample must be this recent
constexpr double kStopLook = 0.01;      // seconds between looks at what the stopping sources delivered

Input picture_or_sound(const Movie& movie, bool picture) {
  return picture ? movie.picture_input() : movie.sound_input();
}

// The camera's movie holds the camera's picture and the microphone; the other inputs fall to the
// screen's movie.
std::string_view movie_of(Input input) {
  return input == Input::camera_picture || input == Input::mic ? "camera" : "screen";
}

}  // namespace

// The result of the send is dropped on purpose: an event that can't be delivered must not disturb
// the recording.
void Engine::say(TakeEvent event) { (void)events_.send(std::move(event)); }

// A warning goes out at once as an event and is also kept for the end of the take. The event gets
// a copy first, because the move on the next line empties the sentence.
void Engine::warn(std::string sentence) {
  say(take_event::Warning{sentence});
  warnings_.push_back(std::move(sentence));
}

void Engine::stage(std::string_view label) {
  if (stage_hook_ && *stage_hook_) (*stage_hook_)(label);
}

// The pointer leads into `movies_`, or is null for an unknown name, so callers must check it and
// not keep it across a change to that list.
Movie* Engine::movie_mut(std::string_view name) {
  for (auto& movie : movies_) {
    if (movie.name == name) return &movie;
  }
  return nullptr;
}

// No value means the free space is unknown; the checks that use this take that as no evidence of a
// full disk.
std::optional<std::uint64_t> Engine::available() const {
  if (!capacity_) return std::nullopt;
  return capacity_(folder_);
}

// Looks through the whole queue of verbs, so a stop can be noticed before the verbs ahead of it
// have had their turn.
bool Engine::verb_stop_waits() const {
  return std::any_of(verbs_.begin(), verbs_.end(),
                     [](const AppCommand& c) { return std::holds_alternative<app_command::Stop>(c); });
}

// Lets go of one hold, known by its number, in each movie's queue and in the pointer's. Pause and
// resume call it once the queues have their commands for the roll, so held samples meet those
// commands.
void Engine::release_holds(std::uint64_t hold) {
  for (auto& movie : movies_) movie.queue->release(hold);
  if (pointer_) pointer_->queue()->release(hold);
}

void Engine::cursor_open(std::int64_t number, Time boundary, bool has_screen) {
  if (!pointer_ || !package_) return;
  pointer_->open(package_->recording_root, recording_, static_cast<std::uint64_t>(number), boundary, has_screen);
}

// Passed to finish_segment so that the inbox and the source watch keep running while movies are
// finished. That is safe in the middle of a verb because message() only queues incoming verbs and
// doesn't carry them out.
std::function<void()> Engine::while_movies_finish() {
  return [this] { pump(std::chrono::milliseconds(2)); };
}

// Finds the segment a moment belongs to and the seconds into it, newest first. With boundaries at
// 0 s and 10 s, 12 s gives the second segment at 2.0 and 9.5 s the first at 9.5. Segments of
// earlier sittings, or whose boundary isn't known yet, are passed over; a moment before the first
// boundary gives nothing.
std::optional<std::pair<std::int64_t, double>> Engine::segment_for(Time at) const {
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->recording == recording_ && it->boundary && *it->boundary <= at) {
      return std::pair{static_cast<std::int64_t>(it->index), (at - *it->boundary).seconds()};
    }
  }
  return std::nullopt;
}

// Carries out one verb taken from the queue. What can't be done is answered with a Refused event
// or a warning, and a stop is only noted in `pending_end_`.
void Engine::verb(AppCommand command) {
  std::visit(Overloaded{
                 [&](const app_command::Chapter& chapter) {
                   if (paused_) {
                     // While paused there is no segment to roll, so the chapter waits for
                     // resume(); a later choice replaces an earlier one.
                     pending_chapter_ = chapter.index;
                   } else if (segment_ && segment_->chapter != chapter.index) {
                     roll_pressed(roll_cause::Chapter{chapter.index}, Pressed{chapter.at, chapter.hold});
                   }
                 },
                 [&](const app_command::Retake& retake) {
                   if (paused_) {
                     // Three outcomes: an error becomes a warning, false means there was nothing
                     // to retake and is refused, and true needs no answer.
                     auto placed = package_->retake_while_paused();
                     if (!placed) {
                       warn(fmt::format("The retake couldn't be written down: {}.", placed.error().message));
                     } else if (!*placed) {
                       say(take_event::Refused{"retake: there's nothing to retake yet"});
                     }
                   } else if (!segment_) {
                     say(take_event::Refused{"retake"});
                   } else {
                     roll_pressed(roll_cause::Retake{}, Pressed{retake.at, retake.hold});
                   }
                 },
                 [&](const app_command::Pause& p) {
                   // pause() moves out of `segment_` without checking it, so this test is what
                   // guarantees that there is one.
                   if (paused_ || !segment_) {
                     say(take_event::Refused{"pause"});
                   } else {
                     pause(p);
                   }
                 },
                 [&](const app_command::Resume& r) {
                   if (paused_) {
                     resume(r);
                   } else {
                     say(take_event::Refused{"resume"});
                   }
                 },
                 [&](const app_command::Marker& marker) {
                   // Placed by the moment the marker carries, not by when the verb is reached:
                   // with a boundary at 10 s, a marker for 9.8 s handled at 10.1 s still lands in
                   // the segment before.
                   if (const auto place = segment_for(marker.at)) {
                     package_->add_marker(place->first, marker.kind, marker.name, place->second);
                   } else {
                     say(take_event::Refused{"marker"});
                   }
                 },
                 [&](const app_command::Script& script) { script_ = script.script; },
                 [&](const app_command::Annotation& annotation) {
                   // Annotations are dropped without a refusal when there is nowhere to put them;
                   // only a failed write is reported.
                   if (paused_ || stopping_ || !package_) return;
                   const auto place = segment_for(annotation.at);
                   if (!place) return;
                   const auto line = annotation_line(place->first, annotation.event, place->second);
                   if (auto pushed = annotation_log_.push(package_->recording_root, line, clock_->now()); !pushed) {
                     warn(pushed.error());
                   }
                 },
                 [&](const app_command::Stop&) { pending_end_ = TakeEnding::stopped; },
             },
             command);
}

// Closes the open segment with no successor: it fixes the boundary, sends it to every queue, waits
// for the writers to close, finishes the files and writes the manifest. `segment_` must hold a
// segment.
void Engine::pause(const app_command::Pause& p) {
  ActiveSegment old = std::move(*segment_);
  // Moving out of an optional leaves it engaged with an emptied value, and the engine tells by
  // `segment_` whether a segment is open, so it is cleared explicitly.
  segment_.reset();
  std::optional<Time> lower;
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->recording == recording_ && it->index == static_cast<std::uint64_t>(old.number)) {
      lower = it->boundary;
      break;
    }
  }
  // Kept between the segment's own start and now, so it can't have a negative length or end in the
  // future. With a start at 10.0 s, a press at 9.9 s becomes 10.0 s, and one at 12.0 s handled at
  // 12.05 s stays 12.0 s. Without a known start the press time is used as it is.
  const Time at = std::max(lower.value_or(p.at), std::min(clock_->now(), p.at));
  begin_roll_everywhere(at, std::nullopt, false);
  // All queues learn that no movie follows before any of them gets the boundary that ends the
  // current one.
  for (auto& movie : movies_) movie.queue->command(writer_command::NoNext{});
  for (auto& movie : movies_) movie.queue->command(writer_command::Boundary{at});
  close_cursor_span(old.number, at);
  release_holds(p.hold);
  for (auto& movie : movies_) {
    // A source without a steady pace may have no picture on the way, so it is asked for one before
    // the wait for the writers to close.
    if (movie.has_picture && movie.picture_source && movie.picture_source->timing() != PictureTiming::steady) {
      movie.picture_source->request_key_frame();
    }
  }
  wait_for_closing();
  const auto ends = ends_of(old);
  // Copied because the next line moves `old` away.
  const auto number = old.number;
  const auto closed = finish_segment(*package_, std::move(old), ends, false, while_movies_finish());
  // The segment is reported as closed only once the manifest is written; a failure goes to
  // manifest_failed, which may end the take.
  if (auto written = package_->checkpoint(); !written) {
    manifest_failed(written.error());
  } else {
    note_closed(number, closed ? std::optional<double>(closed->duration) : std::nullopt);
  }
  // These describe the segment just closed and must not be read as the next one's.
  for (auto& movie : movies_) movie.closing_stats.reset();
  // Set last, so Paused is reported only after the files are finished and the manifest has been
  // attempted.
  paused_ = true;
  say(take_event::Paused{});
}

// Opens the next segment after a pause, or a new sitting if the leading movie lost all its inputs
// in the meantime. Resumed is said last, once the segment is open or the sitting has been tried.
void Engine::resume(const app_command::Resume& r) {
  paused_ = false;
  const Movie* lead = movie_mut(plan_leader());
  if (lead == nullptr || (!lead->has_picture && !lead->has_sound)) {
    release_holds(r.hold);
    for (auto& movie : movies_) {
      // A movie that isn't alive stays out for good: if its input delivers again, the report is
      // InputStaysOut and take_back skips it.
      if (!movie.has_picture && !movie.has_sound) movie.alive = false;
    }
    start_next_sitting(false, clock_->now());
    say(take_event::Resumed{});
    return;
  }
  // The press may be stamped slightly ahead of the engine's clock; a boundary must not lie in the
  // future.
  const Time at = std::min(clock_->now(), r.at);
  const auto chapter = pending_chapter_;
  pending_chapter_.reset();
  auto begun = package_->begin_resumed(chapter, Date::now());
  if (!begun) {
    // The room already shows the take as running; it hears why it is not, and the take stays paused.
    paused_ = true;
    roll_failed(begun.error());
    return;
  }
  roll_failures_ = 0;
  ActiveSegment next = std::move(*begun);
  // Boundary and duration aren't known yet. Until the boundary is filled in, segment_for skips
  // this entry, so nothing can be placed in a segment whose start is still open.
  segments_.push_back(SegmentFacts{std::nullopt, std::nullopt, recording_, static_cast<std::uint64_t>(next.number),
                                   SegmentWhy::resume});
  const auto roll_leader = leader();
  // The roll begins and the new movies are handed out before the holds are released, so that
  // samples held since the press find somewhere to go. Only then can the wait for the first sample
  // that sets the boundary make progress.
  begin_roll_everywhere(at, roll_leader, true);
  send_opens(next, false);
  release_holds(r.hold);
  const Time boundary = wait_for_boundary(roll_leader, at);
  publish_boundary(boundary, roll_leader);
  cursor_open(next.number, boundary, segment_has(next, "screen"));
  say(take_event::SegmentOpened{recording_, static_cast<std::uint64_t>(next.number), SegmentWhy::resume, boundary});
  segment_ = std::move(next);
  say(take_event::Resumed{});
}

// Sorts one inbox message. It is also reached from inside pause, resume and sitting changes,
// through pump(), so verbs are put in line here and not run; once the take is stopping they are
// dropped.
void Engine::message(Msg message) {
  std::visit(Overloaded{
                 [&](take_message::App& app) {
                   if (!stopping_) verbs_.push_back(std::move(app.command));
                 },
                 [&](take_message::WriterCrashed& crash) {
                   Movie* movie = movie_mut(crash.movie);
                   // A report from a thread that has since been replaced carries an old generation
                   // and must not bring down its successor.
                   if (movie == nullptr || crash.generation != movie->shared->generation.load()) return;
                   movie->crashed = true;
                   // The dead thread can't send its Closed or Finished reports any more, so both
                   // are marked here for whatever waits on them.
                   movie->closed = true;
                   movie->finished = true;
                   say(take_event::WriterFailed{movie->name, "The thread writing this movie panicked."});
                 },
                 [&](FromWorker& report) { worker_message(std::move(report)); },
             },
             message);
}

// Files one writer thread's report under its movie, or passes it on as an event. Failures and
// returns are only noted here, as this can run in the middle of a roll.
void Engine::worker_message(FromWorker report) {
  Movie* movie = movie_mut(report.movie);
  if (movie == nullptr) return;
  std::visit(Overloaded{
                 [&](const worker_message::KeyAtBoundary& key) {
                   // A report left over from an earlier roll has another number and is ignored;
                   // within the current roll the first key picture counts.
                   if (key.roll == roll_generation_ && !movie->first_picture) movie->first_picture = key.at;
                 },
                 [&](const worker_message::SoundAtBoundary& sound) {
                   if (sound.roll == roll_generation_ && !movie->first_sound) movie->first_sound = sound.at;
                 },
                 [&](const worker_message::Closed& closed) {
                   if (closed.roll == roll_generation_) movie->closed = true;
                 },
                 [&](const worker_message::Finished&) { movie->finished = true; },
                 [&](const worker_message::SourceEnded& ended) { note_death(ended.input, ended.reason, ended.last); },
                 [&](const worker_message::Arrived& arrived) {
                   say(take_event::InputBack{arrived.input, arrived.at});
                   // A returning input isn't accepted at once. Its time is noted, and take_back
                   // lets it in after it has kept delivering for a while.
                   if (!movie->alive) {
                     say(take_event::InputStaysOut{arrived.input});
                   } else if (is_picture(arrived.input)) {
                     movie->picture_back = arrived.at;
                     movie->picture_returning = true;
                   } else {
                     movie->sound_back = arrived.at;
                     movie->sound_returning = true;
                   }
                 },
                 [&](const worker_message::WriterFailed& failed) {
                   say(take_event::WriterFailed{movie->name, failed.reason});
                   movie->writer_failure = failed.reason;
                 },
                 [&](const worker_message::DelayChanged& delay) {
                   if (delay.input == Input::mic) {
                     // The sign is turned round: a delay of -20 ms is reported as a latency of 20
                     // ms. Other inputs' delays are passed on unchanged.
                     say(take_event::InputLatency{Input::mic, Time{0} - delay.delay, delay.at});
                   } else {
                     say(delay);
                   }
                 },
                 [&](const auto& passed_on) { say(passed_on); },
             },
             report.message);
}

// Handles at most one message, waiting up to `wait` for it, then looks at the sources even if none
// came. During a stop the sources are meant to fall silent, so they aren't watched.
void Engine::pump(std::chrono::milliseconds wait) {
  auto received = inbox_.receive_for(std::chrono::duration<double>(wait).count());
  if (received.value) message(std::move(*received.value));
  if (stopping_) return;
  watch_sources();
}

// Looks for silent sources, stuck writers and a nearly full disk. Findings are collected first and
// acted on after the loop, so every movie is judged before the first death changes any state.
void Engine::watch_sources() {
  const Time now = clock_->now();
  const double age = (now - started_).seconds();
  struct Notice {
    std::size_t movie;
    bool picture;
    std::string text;
  };
  std::vector<Notice> notices;
  std::vector<Input> quiet;
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    Movie& movie = movies_[i];
    const auto last_picture = movie.queue->last_picture_arrival();
    const auto last_sound = movie.queue->last_sound_arrival();
    // Once pictures have been shed, later ones may depend on those lost; a fresh key frame gives
    // the movie a clean place to go on from.
    if (movie.queue->take_shed_since_look() && movie.picture_source) movie.picture_source->request_key_frame();
    if (movie.picture_source && movie.has_picture) {
      if (movie.picture_source->timing() == PictureTiming::steady) {
        if (last_picture) {
          const double p = (now - *last_picture).seconds();
          // With stopped_after at 4 s, 2.5 s of silence says quiet once, 4.1 s counts as dead, and
          // 2 s or less clears the flag so that a later silence is reported again.
          if (p > settings_.stopped_after) {
            notices.push_back({i, true, fmt::format("The {} stopped delivering pictures.", movie.name)});
          } else if (p > settings_.stopped_after / 2 && !movie.quiet_picture) {
            movie.quiet_picture = true;
            quiet.push_back(movie.picture_input());
          } else if (p <= settings_.stopped_after / 2) {
            movie.quiet_picture = false;
          }
        } else if (age > settings_.never_delivered_after) {
          notices.push_back({i, true, fmt::format("The {} never delivered a picture.", movie.name)});
        }
      } else if (last_picture) {
        const double p = (now - *last_picture).seconds();
        // A source that isn't steady may rightly send nothing for a long time, so after its first
        // picture it isn't declared dead for being idle. It is asked for a key frame instead, at
        // most once a second, as this runs on every pump.
        if (p >= settings_.idle_key_frame_every && (now - movie.last_key_request).seconds() >= 1.0) {
          movie.last_key_request = now;
          movie.picture_source->request_key_frame();
        }
      } else if (age > settings_.never_delivered_after) {
        notices.push_back({i, true, fmt::format("The {} never delivered a picture.", movie.name)});
      }
    }
    if (movie.sound_source && movie.has_sound && !movie.sound_source->gaps()) {
      // The camera's movie carries the microphone and the other movie the system sound; the
      // sentences name the sound, not the movie.
      const std::string_view noun = movie.name == "camera" ? "microphone" : "system sound";
      if (last_sound) {
        const double q = (now - *last_sound).seconds();
        if (q > settings_.stopped_after) {
          notices.push_back({i, false, fmt::format("The {} stopped delivering sound.", noun)});
        } else if (q > settings_.stopped_after / 2 && !movie.quiet_sound) {
          movie.quiet_sound = true;
          quiet.push_back(movie.sound_input());
        } else if (q <= settings_.stopped_after / 2) {
          movie.quiet_sound = false;
        }
      } else if (age > settings_.never_delivered_after) {
        notices.push_back({i, false, fmt::format("The {} never delivered any sound.", noun)});
      }
    }
    if (!movie.stuck) {
      // Zero means the writer isn't busy; otherwise it is when the current work began, in
      // milliseconds after `started`. With 5000 stored and 12000 elapsed, the writer has been busy
      // for 7000 ms, which is compared with stuck_after. It is reported once per movie.
      const std::uint64_t busy = movie.shared->busy_since.load();
      if (busy != 0) {
        const auto since_start = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - movie.shared->started)
                                     .count();
        if (since_start - static_cast<std::int64_t>(busy) > settings_.stuck_after.count()) {
          movie.stuck = true;
          say(take_event::WriterStuck{movie.name});
        }
      }
    }
  }
  for (const Input input : quiet) say(take_event::InputQuiet{input});
  // With this setting off, quiet inputs are still reported but no source is declared dead for its
  // silence.
  if (settings_.act_on_source_deaths) {
    for (auto& notice : notices) {
      Movie& movie = movies_[notice.movie];
      const auto last = notice.picture ? movie.queue->last_picture_arrival() : movie.queue->last_sound_arrival();
      // The queue is told that the input has ended before the engine notes the death, so the
      // writer stops expecting it too.
      movie.queue->command(writer_command::InputEnded{notice.picture, notice.text});
      note_death(picture_or_sound(movie, notice.picture), notice.text, last);
    }
  }
  const auto now_steady = std::chrono::steady_clock::now();
  // Free space is asked for at intervals, not on every pump, and not once an ending has been
  // chosen, which a low disk must not replace.
  if (now_steady - last_disk_check_ >= settings_.disk_check_every) {
    last_disk_check_ = now_steady;
    if (!pending_end_) {
      if (const auto bytes = available(); bytes && *bytes < settings_.disk_floor) {
        say(take_event::DiskLow{*bytes});
        pending_end_ = TakeEnding::disk_low;
      }
    }
  }
}

// Records that an input is gone and reports it. Nothing is rolled here: the lost flags wait for
// settle(), so several deaths in one pass lead to one roll.
void Engine::note_death(Input input, std::string reason, std::optional<Time> last) {
  Movie* movie = movie_mut(movie_of(input));
  if (movie == nullptr) return;
  const bool picture = is_picture(input);
  if (picture ? !movie->has_picture : !movie->has_sound) return;  // a death is reported once
  say(take_event::InputDied{input, reason, last});
  stage("input-died");
  if (picture) {
    movie->has_picture = false;
    movie->picture_death = reason;
    movie->picture_lost = true;
  } else {
    movie->has_sound = false;
    movie->sound_death = reason;
    movie->sound_lost = true;
  }
  // Losing the screen's picture takes the system sound with it. The inner call goes no deeper,
  // because its input is no longer the screen's picture.
  if (input == Input::screen_picture && settings_.act_on_source_deaths && movie->has_sound) {
    std::string sentence = "The screen's picture has gone, and a screen movie can't be only sound.";
    movie->queue->command(writer_command::InputEnded{false, sentence});
    note_death(Input::system_sound, std::move(sentence), std::nullopt);
  }
}

// Turns the deaths noted so far into one action: ending the take, a new sitting or an ordinary
// roll. It returns false when there was nothing to settle.
bool Engine::settle() {
  bool roll = false;
  for (auto& movie : movies_) {
    // Read and cleared in one go, so each loss counts once.
    const bool lost_picture = std::exchange(movie.picture_lost, false);
    const bool lost_sound = std::exchange(movie.sound_lost, false);
    // Losing the picture calls for a roll only if the queue has a format. Losing only the sound
    // doesn't, as long as the movie still has its picture.
    if (lost_picture && movie.queue->format()) roll = true;
    if ((lost_picture || lost_sound) && !movie.has_picture && !movie.has_sound && !movie.retired) roll = true;
  }
  const bool all_fine = std::all_of(movies_.begin(), movies_.end(),
                                    [](const Movie& m) { return m.has_picture || m.has_sound || m.retired; });
  if (!roll && all_fine) return false;
  // Checked before any source is retired: with no live movie left there is nothing to roll into,
  // and the take ends.
  if (std::none_of(movies_.begin(), movies_.end(),
                   [](const Movie& m) { return m.alive && (m.has_picture || m.has_sound); })) {
    pending_end_ = TakeEnding::all_sources_died;
    return true;
  }
  for (auto& movie : movies_) {
    if (movie.has_picture || movie.has_sound || movie.retired) continue;
    std::string reason = movie.picture_death.value_or("");
    // With both dead the reasons are joined by a space, as in "The camera stopped delivering
    // pictures. The microphone stopped delivering sound."
    if (movie.sound_death) reason += (reason.empty() ? "" : " ") + *movie.sound_death;
    package_->retire_source(movie.name, reason);
    movie.retired = true;
  }
  const Movie* lead = movie_mut(plan_leader());
  // Without an open segment the leader's loss has to wait; resume() makes the same check on the
  // leader's inputs.
  if (lead != nullptr && !lead->has_picture && !lead->has_sound && lead->alive && segment_) {
    leader_gone();
  } else if (!paused_ && segment_) {
    roll_pressed(roll_cause::SourceDied{}, std::nullopt);
  }
  return true;
}

// Closes the segment and its recording when the leading movie has lost everything, then goes on in
// a new recording. The roll begun here is carried into start_next_sitting, so the old segment ends
// and the new one begins at the same boundary.
void Engine::leader_gone() {
  ActiveSegment old = std::move(*segment_);
  segment_.reset();
  const Time now = clock_->now();
  stage("sitting-begin");
  warn(fmt::format("The {} has gone, so the recording goes on without it.", plan_leader()));
  std::optional<std::size_t> roll_leader;
  for (std::size_t i = 0; i < movies_.size(); ++i) {
    // The first movie that still has a picture sets the boundary; if none has, the roll goes on
    // without a leader.
    if (movies_[i].has_picture) {
      roll_leader = i;
      break;
    }
  }
  begin_roll_everywhere(now, roll_leader, false);
  for (auto& movie : movies_) {
    // Movies with nothing left are told that no file follows, so they only close.
    if (!movie.has_picture && !movie.has_sound) movie.queue->command(writer_command::NoNext{});
  }
  const Time boundary = wait_for_boundary(roll_leader, now);
  for (auto& movie : movies_) movie.queue->command(writer_command::Boundary{boundary});
  close_cursor_span(old.number, boundary);
  wait_for_closing();
  const auto ends = ends_of(old);
  const auto number = old.number;
  const auto closed = finish_segment(*package_, std::move(old), ends, true, while_movies_finish());
  // Has to come before the new sitting starts: note_closed looks the segment up under
  // `recording_`, which changes there.
  note_closed(number, closed ? std::optional<double>(closed->duration) : std::nullopt);
  for (auto& movie : movies_) {
    movie.closing_stats.reset();
    if (!movie.has_picture && !movie.has_sound) movie.alive = false;
  }
  start_next_sitting(true, boundary);
}

// Lets inputs back in that have delivered again for take_back_after and are still doing so, then
// rolls once for all of them.
void Engine::take_back() {
  const Time now = clock_->now();
  bool taken = false;
  for (auto& movie : movies_) {
    if (!movie.alive) continue;
    const auto last_picture = movie.queue->last_picture_arrival();
    const auto last_sound = movie.queue->last_sound_arrival();
    const auto ready = [&](bool returning, const std::optional<Time>& back, const std::optional<Time>& last) {
      // With take_back_after at 2 s, an input back for 2.1 s whose last sample is 0.1 s old is
      // ready, and one whose last sample is 0.6 s old isn't. Its flag stays set, so it is looked
      // at again on the next pass.
      return returning && back && (now - *back).seconds() >= settings_.take_back_after && last &&
             (now - *last).seconds() < kComeBackFresh;
    };
    if (ready(movie.picture_returning, movie.picture_back, last_picture)) {
      movie.picture_returning = false;
      movie.has_picture = true;
      movie.picture_death.reset();
      // True stands for the picture and false for the sound. The picture is handled first, so a
      // screen's sound can return in the same pass.
      movie.queue->command(writer_command::Accept{true});
      say(take_event::InputBackIn{movie.picture_input()});
      taken = true;
    }
    // A screen movie is never kept as sound alone; the camera's microphone comes back whatever its picture does.
    if (ready(movie.sound_returning, movie.sound_back, last_sound) && (movie.name != "screen" || movie.has_picture)) {
      movie.sound_returning = false;
      movie.has_sound = true;
      movie.sound_death.reset();
      movie.queue->command(writer_command::Accept{false});
      say(take_event::InputBackIn{movie.sound_input()});
      taken = true;
    }
  }
  if (!taken) return;
  for (auto& movie : movies_) {
    if (movie.retired && (movie.has_picture || movie.has_sound)) {
      // The movie was written down as retired when it lost its inputs; now that it has one again,
      // that entry must go.
      package_->retired.erase(movie.name);
      movie.retired = false;
    }
  }
  // While paused only the flags change, as there is no segment to roll.
  if (!paused_ && segment_) roll_pressed(roll_cause::SourceBack{}, std::nullopt);
}

// Finishes the current recording and opens another for the screen alone. With `rolled` true the
// caller has already begun the roll and `boundary` is final; otherwise the roll begins here and
// `boundary` is replaced.
void Engine::start_next_sitting(bool rolled, Time boundary) {
  RecordingPlan next = plan_;
  next.sources.clear();
  for (const auto& source : plan_.sources) {
    if (source.directory == "screen") next.sources.push_back(source);
  }
  next.started = Date::now();
  next.id = format::Uuid::new_v4();
  // The take's own plan is narrowed as well, so later decisions about the leader and the sources
  // no longer count on the camera.
  plan_.shape = format::RecordingSessionShape::screenOnly;
  plan_.sources = next.sources;
  next.shape = format::RecordingSessionShape::screenOnly;

  // Read now because the package is moved away below; the new recording starts in the same
  // chapter.
  const auto chapter = package_ ? package_->take_chapter : std::nullopt;
  // The logs and the pointer's track belong to the old recording, so they are flushed and closed
  // before it is finished. The wait for the pointer is limited to two seconds, so it can't hold up
  // the new sitting for long.
  prompter_log_.close();
  if (auto flushed = annotation_log_.flush(); !flushed) warn(flushed.error());
  annotation_log_.close();
  if (pointer_) (void)pointer_->sync(clock_->now(), std::chrono::seconds(2));
  if (!package_) return;
  PackageWriter previous = std::move(*package_);
  package_.reset();
  // A failure here is only a warning: the old files stay for recovery, and the new sitting matters
  // more.
  if (auto finished = try_finish(previous, Date::now()); !finished) {
    warn(fmt::format("The first recording couldn't be finished: {}. Recovery will.", finished.error().message));
  }
  auto opened = PackageWriter::record_into(folder_, next, writer_factory_);
  if (!opened) {
    warn(fmt::format("The recording couldn't go on: {}.", opened.error().message));
    pending_end_ = TakeEnding::all_sources_died;
    return;
  }
  package_ = std::move(*opened);
  package_->finish_limits = settings_.finish_limits;
  // From here on, lookups by `recording_` find only segments of the new sitting.
  recording_ = package_->recording_name;
  say(take_event::NewSitting{recording_});
  stage("new-sitting");
  auto begun = package_->begin_segment(chapter, 1, std::nullopt, Date::now());
  if (!begun) {
    roll_failed(begun.error());
    // Without a segment the take can't go on; an ending already chosen, such as a full disk, is
    // kept.
    if (!pending_end_) pending_end_ = TakeEnding::stopped;
    return;
  }
  ActiveSegment segment = std::move(*begun);
  segments_.push_back(SegmentFacts{std::nullopt, std::nullopt, recording_, static_cast<std::uint64_t>(segment.number),
                                   SegmentWhy::new_sitting});
  const Time now = clock_->now();
  std::optional<std::size_t> roll_leader;
  if (!rolled) {
    roll_leader = leader();
    begin_roll_everywhere(now, roll_leader, true);
  }
  send_opens(segment, true);
  // When the caller did the roll, it has already sent the boundary to every queue, so it isn't
  // sent again.
  if (!rolled) {
    boundary = wait_for_boundary(roll_leader, now);
    for (auto& movie : movies_) movie.queue->command(writer_command::Boundary{boundary});
  }
  // The newest entry of this recording is the one pushed above; from now on segment_for can place
  // markers and annotations in it.
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->recording == recording_) {
      it->boundary = boundary;
      break;
    }
  }
  cursor_open(segment.number, boundary, segment_has(segment, "screen"));
  say(take_event::SegmentOpened{recording_, static_cast<std::uint64_t>(segment.number), SegmentWhy::new_sitting,
                                boundary});
  segment_ = std::move(segment);
}

// Matches on recording and number together, because a take may span several recordings. An unknown
// duration stays empty in the facts but is sent as 0 in the event.
void Engine::note_closed(std::int64_t number, std::optional<double> duration) {
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->recording == recording_ && it->index == static_cast<std::uint64_t>(number)) {
      it->duration = duration;
      break;
    }
  }
  say(take_event::SegmentClosed{recording_, static_cast<std::uint64_t>(number), duration.value_or(0)});
}

// Any one sign is enough: little free space, a message that speaks of a full disk, or an error
// code for it. The limit is at least 2'000'000 bytes, so with a floor of 0 and 1'500'000 bytes
// free the disk counts as full.
bool Engine::disk_is_full(const std::optional<std::string>& text, std::error_code code) {
  if (const auto bytes = available(); bytes && *bytes < std::max<std::uint64_t>(settings_.disk_floor, 2'000'000)) {
    return true;
  }
  return (text && says_disk_full(*text)) || is_disk_full(code);
}

void Engine::manifest_failed(const PackageError& error) {
  warn(fmt::format("The manifest couldn't be written: {}.", error.message));
  if (disk_is_full(error.message, error.code)) {
    // Dropped before the take ends, so the space it held is there for the files that ending still
    // has to write. The disk_full ending replaces one chosen earlier.
    drop_disk_reserve(reserve_);
    pending_end_ = TakeEnding::disk_full;
  }
}

// Starts a detached writer thread for one movie. The thread gets its own copy of the settings and
// shared handles to the queue, the state and the inbox, so it doesn't reach into the engine
// itself.
void Engine::spawn_worker(std::size_t index) {
  Movie& movie = movies_[index];
  WorkerConfig config;
  auto inbox = inbox_sender_;
  config.events = [inbox](FromWorker report) { (void)inbox->send(std::move(report)); };
  config.movie = movie.name;
  config.queue = movie.queue;
  config.shared = movie.shared;
  config.clock = clock_;
  config.frame_interval = frame_duration_;
  config.tolerance = settings_.tolerance;
  config.backlog_pictures = settings_.queue_pictures;
  config.backlog_sound_frames = settings_.queue_sound_frames;
  config.pace = settings_.pace;
  config.count_drops = settings_.count_drops;
  config.ends_tracks = settings_.act_on_source_deaths;
  // A movie may lack either source; without sound it counts as having no gaps, and without a
  // picture as steady.
  config.gaps = movie.sound_source ? movie.sound_source->gaps() : false;
  config.is_screen = movie.name == "screen";
  config.timing = movie.picture_source ? movie.picture_source->timing() : PictureTiming::steady;
  config.picture_input = movie.picture_input();
  config.sound_input = movie.sound_input();
  const WorkerStart start{movie.has_picture, movie.has_sound};
  // Read here and not in the thread, so that a crash is reported under the generation the thread
  // was started for, even if it has been replaced by then.
  const std::uint64_t generation = movie.shared->generation.load();
  try {
    std::thread([config = std::move(config), start, inbox, generation]() mutable {
      name_this_thread("take-" + config.movie);
      // Kept apart from `config`, which is moved into the worker, because the crash report still
      // needs the name.
      const std::string name = config.movie;
      // An exception that left the thread function would terminate the whole program; caught here,
      // it costs one movie's writer and becomes a message to the engine.
      try {
        Worker worker(std::move(config), start);
        worker.run();
      } catch (...) {
        (void)inbox->send(take_message::WriterCrashed{name, generation});
      }
    }).detach();
  } catch (const std::system_error&) {
    // Nothing is reported: the source watch finds the movie's writer silent and the writer watch restarts it.
  }
}

// Stops every source on a thread of its own, so that one that hangs doesn't hold up the rest, and
// waits until all are done, deliveries dry up or the flush limit is reached.
void Engine::stop_sources() {
  auto [done_send, done_receive] = make_unbounded_channel<int>();
  auto signals = std::make_shared<ChannelSender<int>>(std::move(done_send));
  // All stopping threads share one sender, so their signals are sent one at a time.
  auto signals_mutex = std::make_shared<std::mutex>();
  int expected = 0;
  // Each stop that gets a thread adds one to `expected`, the number of signals the wait below
  // looks for.
  const auto stop_on_thread = [&](std::function<void()> stop) {
    ++expected;
    try {
      std::thread([stop = std::move(stop), signals, signals_mutex] {
        stop();
        const std::lock_guard lock(*signals_mutex);
        (void)signals->send(1);
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: stopped here instead, and the take goes on.
      stop();
      --expected;
    }
  };
  for (auto& movie : movies_) {
    // The thread holds its own reference, so a source whose stop is given up on stays alive until
    // that call returns.
    if (auto source = movie.picture_source) stop_on_thread([source] { source->stop(); });
    if (auto source = movie.sound_source) stop_on_thread([source] { source->stop(); });
  }
  if (pointer_ && pointer_started_) {
    auto source = pointer_->shared_source();
    stop_on_thread([source] { source->stop(); });
  }
  // A source's stop returns once its encoder has handed over every picture it still held, and an encoder that
  // fell behind may hold seconds of them: its queue stays open while they come, or they would be lost with the
  // take's end. Only a source that delivers nothing for the stop limit is given up on, timed on the take clock
  // that stamps the queues' arrivals; the flush limit, in real time, ends the wait whatever the sources do.
  const auto delivered = [&] {
    // A snapshot of what each queue has counted; any difference between two snapshots means that
    // something was still delivered.
    std::vector<QueueCounts> counts;
    for (const auto& movie : movies_) counts.push_back(movie.queue->counts());
    return counts;
  };
  const Time quiet = take_time_of_seconds(std::chrono::duration<double>(settings_.source_stop_limit).count());
  const auto flush_until = std::chrono::steady_clock::now() + settings_.source_flush_limit;
  auto seen = delivered();
  Time quiet_until = clock_->now() + quiet;
  for (int got = 0; got < expected && std::chrono::steady_clock::now() < flush_until;) {
    // Looked at before the time, so a delivery just before the deadline still counts.
    if (auto now_seen = delivered(); now_seen != seen) {
      seen = std::move(now_seen);
      // Each delivery starts the quiet period again: with a limit of 3 s, a picture 2.9 s into the
      // wait moves the deadline to 5.9 s. A stop that returns doesn't move it.
      quiet_until = clock_->now() + quiet;
    }
    const Time left = quiet_until - clock_->now();
    if (left <= Time{0}) break;
    // Waits 10 ms at most, so the counts are looked at about a hundred times a second even when no
    // stop returns.
    if (done_receive.receive_for(std::min(left.seconds(), kStopLook)).value) ++got;
  }
}

}  // namespace corvelin::record

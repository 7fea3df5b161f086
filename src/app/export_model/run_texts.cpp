/*
 * Turns the state of the export queue and of the checks into the words, tones, steps and numbers
 * that are shown for them. The free functions keep no state: each computes its result afresh from
 * the view, job or checks it is given, and the current time is passed in where it matters. Small
 * helpers decide what counts as unfinished, saved or failed, so the chip, title, foot and note
 * agree with each other. CheckReveal is the part with memory: observe has to be called as time
 * passes for rows to appear, and summary, describe and animating read what it has let through.
 */
#include "app/export_model/run_texts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/export_model/number_texts.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin::app::exporting::run {
namespace {

using Seconds = std::chrono::duration<double>;

// The least a render must have gained, and for how long, before its pace is worth telling.
constexpr double kLeastGain = 0.01;
constexpr double kLeastSeconds = 0.5;

double seconds_between(Instant from, Instant to) { return Seconds(to - from).count(); }

bool cancelled(const QueuedJob& job) { return job.phase.is<Phase::Cancelled>(); }
// Waiting or active.
bool still_to_finish(const QueuedJob& job) { return !job.phase.finished(); }

bool any_still_to_finish(const QueueView& view) {
  return std::any_of(view.jobs.begin(), view.jobs.end(), still_to_finish);
}

// Rounds down, so 0.999 reads 99 and a render does not show 100 before its fraction reaches 1.
std::int64_t percent_of(double fraction) { return saturating_floor<std::int64_t>(fraction * 100); }

// Paths in queue order. A Done phase whose finished pointer is null contributes nothing, so the
// result can be shorter than the number of done jobs.
std::vector<std::filesystem::path> saved_files(const QueueView& view) {
  std::vector<std::filesystem::path> out;
  for (const QueuedJob& job : view.jobs) {
    if (const auto* done = std::get_if<Phase::Done>(&job.phase.value); done && done->finished)
      out.push_back(done->finished->path);
  }
  return out;
}

std::size_t failures(const QueueView& view) {
  return static_cast<std::size_t>(std::count_if(view.jobs.begin(), view.jobs.end(),
                                                [](const QueuedJob& j) { return j.phase.is<Phase::Failed>(); }));
}

// Null for a job in another phase and for a done one without a result, so callers must test it.
// The pointer is borrowed from the job's phase and must not be kept beyond it.
const Finished* finished_of(const QueuedJob& job) {
  const auto* done = std::get_if<Phase::Done>(&job.phase.value);
  return done ? done->finished.get() : nullptr;
}

// Known keys get 0 to 4. Any other key gets 5, so a new kind of check lands after these until it
// is given a place here.
int display_rank(std::string_view key) {
  if (key == checks::kMedia) return 0;
  if (key == checks::kFonts) return 1;
  if (key == checks::kReview) return 2;
  if (key == checks::kCaptions) return 3;
  if (key == checks::kLoudness) return 4;
  return 5;
}

}  // namespace

const std::string& Chip::text() const {
  // The explicit reference return type is needed: without it the lambda would return a copy of the
  // string, and the caller's reference would dangle. Each alternative of the chip must have a text
  // member. The reference lives as long as the chip.
  return std::visit([](const auto& state) -> const std::string& { return state.text; }, value);
}

// The switch has no default, so a compiler can warn when an enumerator is added without a word.
// The return after it covers a value outside the enumerators. The other word_of overloads work the
// same way.
std::string_view word_of(Body body) {
  switch (body) {
    case Body::setup: return "setup";
    case Body::running: return "running";
    case Body::batch: return "batch";
    case Body::done: return "done";
    case Body::failed: return "failed";
  }
  return "setup";
}

std::string_view word_of(Step step) {
  switch (step) {
    case Step::starting: return "starting";
    case Step::reading: return "reading";
    case Step::rendering: return "rendering";
    case Step::checking: return "checking";
  }
  return "starting";
}

std::string_view word_of(StepState state) {
  switch (state) {
    case StepState::past: return "past";
    case StepState::now: return "now";
    case StepState::later: return "later";
  }
  return "later";
}

std::string_view word_of(Tone tone) {
  switch (tone) {
    case Tone::quiet: return "quiet";
    case Tone::ink: return "ink";
    case Tone::ok: return "ok";
    case Tone::warn: return "warn";
    case Tone::bad: return "bad";
  }
  return "quiet";
}

// Rendering gives its own fraction, and checking or done counts as whole. The remaining phases
// count as 0, including failed, so a job that fails at 80% drops back to nothing in the mean.
double job_fraction(const QueuedJob& job) {
  if (const auto* r = std::get_if<Phase::Rendering>(&job.phase.value)) return r->fraction;
  return job.phase.is<Phase::Checking>() || job.phase.is<Phase::Done>() ? 1.0 : 0.0;
}

std::string percent_text(double fraction) { return fmt::format("{}%", percent_of(fraction)); }

// Cancelled jobs leave both the sum and the count, so cancelling one does not hold the mean down.
// One done, one rendering at 0.5, one waiting and one cancelled give (1 + 0.5 + 0) / 3 = 0.5. With
// no jobs left to count the result is 0, which avoids dividing by zero.
double mean_progress(const QueueView& view) {
  double sum = 0;
  std::size_t n = 0;
  for (const QueuedJob& job : view.jobs) {
    if (cancelled(job)) continue;
    ++n;
    sum += job_fraction(job);
  }
  return n == 0 ? 0.0 : sum / static_cast<double>(n);
}

// The order of the tests sets the priority: hide silences everything, an unfinished job beats any
// result, and hide_finished matters once nothing is left to run.
std::optional<Chip> chip(const QueueView& view, bool hide, bool hide_finished) {
  if (hide) return std::nullopt;
  if (any_still_to_finish(view)) {
    const double mean = mean_progress(view);
    const auto [at, total] = view.position();
    std::string text = total > 1 ? fmt::format("Exporting {} of {} \u00b7 {}%", at, total, percent_of(mean))
                                 : fmt::format("Exporting \u00b7 {}%", percent_of(mean));
    return Chip{Chip::Running{std::move(text), mean}};
  }
  if (view.jobs.empty() || hide_finished) return std::nullopt;
  std::vector<std::filesystem::path> saved = saved_files(view);
  const std::size_t failed = failures(view);
  if (!saved.empty() && failed > 0) return Chip{Chip::Failed{fmt::format("{} saved, {} failed", saved.size(), failed)}};
  // The paths travel with the chip so that it can reveal the files without going back to the
  // queue.
  if (!saved.empty()) return Chip{Chip::Done{"Exported \u00b7 Reveal", std::move(saved)}};
  if (failed > 0) return Chip{Chip::Failed{"Export failed"}};
  // Reached when nothing was saved and nothing failed, as when all jobs were cancelled.
  return std::nullopt;
}

std::string batch_title(const QueueView& view) {
  if (any_still_to_finish(view)) {
    const auto [at, total] = view.position();
    return total >= 2 ? fmt::format("Exporting {} of {}", at, total) : std::string("Exporting");
  }
  const std::optional<Ending> ending = view.jobs.empty() ? std::nullopt : view.ending();
  if (!ending) return {};
  // The ending is worded as a sentence; as a title it loses its closing full stops.
  std::string words = ending->words();
  while (words.ends_with('.')) words.pop_back();
  return words;
}

// Setup and failed answer whatever the queue is doing. Running and batch have their own foot while
// a job is unfinished and otherwise fall to the shared ending below, as done does. The label and
// detail are used by the setup foot alone.
Foot foot(Body body, const QueueView& view, std::string label, std::size_t files, std::string detail) {
  const bool going = any_still_to_finish(view);
  switch (body) {
    case Body::setup:
      return Foot{files < 2 ? std::string("You can close this and keep editing while it runs.")
                            : fmt::format("{} files: they run one after another.", files),
                  Primary{Primary::Export{std::move(label), std::move(detail)}}, "Close", std::nullopt};
    case Body::failed:
      return Foot{"Free some space or pick another folder, then try again.", Primary{Primary::TryAgain{}}, "Close",
                  std::nullopt};
    case Body::running:
      if (going)
        return Foot{"The file is the project as it was when you pressed Export.", Primary{Primary::None{}},
                    "Close, keep exporting", "Cancel export"};
      break;
    case Body::batch:
      if (going)
        return Foot{"Each file is the project as it is when its turn comes.", Primary{Primary::None{}},
                    "Close, keep exporting", "Cancel the rest"};
      break;
    case Body::done: break;
  }
  // The test of going still matters here: the done body can be shown while other jobs are
  // unfinished, and Reveal is held back until they end.
  if (!going && !saved_files(view).empty())
    return Foot{"Description for YouTube is ready to copy.", Primary{Primary::Reveal{}}, "Close", std::nullopt};
  return Foot{"", Primary{Primary::None{}}, "Close", std::nullopt};
}

std::string top_note(Body body, const QueueView& view, bool in_default_folder) {
  // Tested before the done body, so a finished export with others still queued says that work goes
  // on rather than where it was saved. Setup stays silent because nothing on it is running.
  if (any_still_to_finish(view))
    return body == Body::setup ? std::string() : std::string("Keeps going if you close this");
  if (body == Body::done) return in_default_folder ? "Saved to this project's exports folder" : "Saved";
  return {};
}

std::pair<std::string, Tone> job_state(const QueuedJob& job) {
  // Comes before the phase, because a job being stopped may still sit in the rendering phase and
  // would otherwise go on showing a percentage.
  if (job.cancelling) return {"stopping", Tone::quiet};
  return std::visit(
      [](const auto& p) -> std::pair<std::string, Tone> {
        using P = std::decay_t<decltype(p)>;
        // Each branch is compiled for its own phase type alone. A type added to the phase needs a
        // branch here, as no return follows the last one; run_line is built the same way.
        if constexpr (std::is_same_v<P, Phase::Waiting>) return {"waiting", Tone::quiet};
        if constexpr (std::is_same_v<P, Phase::Starting>) return {"starting", Tone::ink};
        if constexpr (std::is_same_v<P, Phase::LayingOut> || std::is_same_v<P, Phase::LaidOut>)
          return {"reading", Tone::ink};
        if constexpr (std::is_same_v<P, Phase::Rendering>)
          return {fmt::format("{}%", percent_of(p.fraction)), Tone::ink};
        if constexpr (std::is_same_v<P, Phase::Checking>) return {"checking", Tone::ink};
        if constexpr (std::is_same_v<P, Phase::Done>) return {"saved", Tone::ok};
        if constexpr (std::is_same_v<P, Phase::Failed>) return {"failed", Tone::bad};
        if constexpr (std::is_same_v<P, Phase::Cancelled>) return {"cancelled", Tone::quiet};
      },
      job.phase.value);
}

std::string job_sub(const QueuedJob& job) {
  const std::string s = job.options.summary();
  if (job.phase.is<Phase::Waiting>()) return fmt::format("{} \u00b7 reads the project when its turn comes", s);
  // The byte count is unsigned, so it is capped at INT64_MAX before the cast; a larger value would
  // otherwise turn negative. A done job without a result falls through to the plain summary.
  if (const Finished* f = finished_of(job))
    return fmt::format("{} \u00b7 {}", s,
                       byte_text(static_cast<std::int64_t>(std::min<std::uint64_t>(f->bytes, INT64_MAX))));
  if (const auto* failed = std::get_if<Phase::Failed>(&job.phase.value)) return failed->sentence;
  return s;
}

// None before the job starts. A finished job has its elapsed time fixed at the end and gets
// neither time left nor speed; a job whose render has not begun has elapsed time alone.
std::optional<Timing> timing(const QueuedJob& job, Instant now, double fraction, double length) {
  if (!job.started) return std::nullopt;
  Timing t;
  if (job.finished) {
    t.elapsed = seconds_between(*job.started, *job.finished);
    return t;
  }
  t.elapsed = seconds_between(*job.started, now);
  if (!job.render_started) return t;
  // Progress is counted from the fraction at which this render began, so a head start does not
  // inflate the pace.
  const double gained = fraction - job.render_base;
  const double since = seconds_between(*job.render_started, now);
  // Both thresholds keep early noise out and also make the divisions below valid, since time and
  // rate are then above zero. From a base of 0, reaching 0.25 in 10 s is a rate of 0.025, so 0.75
  // / 0.025 = 30 s are left; with a length of 120 s the speed is 120 * 0.25 / 10 = 3.
  if (gained >= kLeastGain && since >= kLeastSeconds) {
    const double rate = gained / since;
    // A fraction above 1 gives no time left instead of a negative one.
    t.left = std::max(1 - fraction, 0.0) / rate;
    if (length > 0) t.speed = length * gained / since;
  }
  return t;
}

std::string run_line(const QueuedJob& job, Instant now, double length) {
  if (job.cancelling) return "Stopping\u2026";
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Phase::Waiting>) return "Waiting for its turn\u2026";
        if constexpr (std::is_same_v<P, Phase::Starting>) return "Starting\u2026";
        if constexpr (std::is_same_v<P, Phase::LayingOut> || std::is_same_v<P, Phase::LaidOut>)
          return "Laying out the 9:16 short first\u2026";
        if constexpr (std::is_same_v<P, Phase::Rendering>) {
          // Written as a negation so that NaN also takes this branch. steps draws the same line: a
          // render still at 0 counts as reading.
          if (!(p.fraction > 0)) return "Reading the project\u2026";
          std::vector<std::string> parts{fmt::format("{} of {}", clock_text(std::max(length * p.fraction, 0.0)),
                                                     clock_text(std::max(length, 0.0)))};
          // The estimates are added one by one, so early in a render the line holds the position
          // alone, with no stray separator.
          if (const auto t = timing(job, now, p.fraction, length)) {
            if (t->left) parts.push_back(fmt::format("about {} left", span_words(*t->left)));
            if (t->speed) parts.push_back(fmt::format("{} real time", speed_words(*t->speed)));
          }
          return fmt::format("{}", fmt::join(parts, " \u00b7 "));
        }
        if constexpr (std::is_same_v<P, Phase::Checking>)
          return "Reading the codec back off the disk before it moves into place";
        if constexpr (std::is_same_v<P, Phase::Done>) return "Saved.";
        if constexpr (std::is_same_v<P, Phase::Failed>) return p.sentence;
        if constexpr (std::is_same_v<P, Phase::Cancelled>) return "Cancelled. Nothing was saved.";
      },
      job.phase.value);
}

// Reduces the phase to a count of past steps plus a flag. Rendering at 0.4 gives 2 and true:
// starting and reading are past, rendering is now, checking is later. Done gives 4, so all are
// past. Waiting, failed and cancelled keep 0 and false, which leaves every step later.
std::vector<std::pair<Step, StepState>> steps(const Phase& phase) {
  // How many steps are past, and whether the next one is under way.
  std::size_t past = 0;
  bool now = false;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Phase::Starting>) {
          now = true;
        } else if constexpr (std::is_same_v<P, Phase::LayingOut> || std::is_same_v<P, Phase::LaidOut>) {
          past = 1;
          now = true;
        } else if constexpr (std::is_same_v<P, Phase::Rendering>) {
          past = p.fraction > 0 ? 2 : 1;
          now = true;
        } else if constexpr (std::is_same_v<P, Phase::Checking>) {
          past = 3;
          now = true;
        } else if constexpr (std::is_same_v<P, Phase::Done>) {
          past = 4;
        }
      },
      phase.value);
  std::vector<std::pair<Step, StepState>> out;
  for (const Step step : {Step::starting, Step::reading, Step::rendering, Step::checking}) {
    // The enumerator's value serves as its position, so Step must count from 0 in the order of
    // this list.
    const auto i = static_cast<std::size_t>(step);
    out.emplace_back(step, i < past ? StepState::past : (i == past && now ? StepState::now : StepState::later));
  }
  return out;
}

std::string done_title(const QueuedJob& job) {
  if (!job.started || !job.finished) return "Exported";
  return fmt::format("Exported in {}", span_words(seconds_between(*job.started, *job.finished)));
}

std::vector<std::pair<std::string, std::string>> done_facts(const Finished& f) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("Size", byte_text(static_cast<std::int64_t>(std::min<std::uint64_t>(f.bytes, INT64_MAX))));
  // Loudness and peaks are optional measurements; a missing one leaves out its row instead of
  // showing an empty value.
  if (f.integrated_lufs) out.emplace_back("Loudness", with_minus_signs(fmt::format("{:.1f} LUFS", *f.integrated_lufs)));
  if (f.true_peak) out.emplace_back("Peaks", with_minus_signs(fmt::format("{:.1f} dBTP", *f.true_peak)));
  out.emplace_back("Read back", fmt::format("{} \u00b7 {} \u00d7 {}", f.codec_label, f.width, f.height));
  return out;
}

std::string failed_title(double progress) {
  const std::int64_t n = percent_of(progress);
  // Tests the rounded-down percentage, not the progress: 0.004 becomes 0 and takes the sentence
  // without a number, so "stopped at 0%" is not shown.
  if (n > 0) return fmt::format("The export stopped at {}%. Nothing was saved.", n);
  return "The export didn't finish. Nothing was saved.";
}

std::string span_words(double seconds) {
  // Rounds before choosing the form, so 59.6 becomes 60 and reads "1:00" rather than "60 s". Below
  // a minute the least is "1 s", even for 0.2. Minutes are not split into hours: 3725 reads
  // "62:05".
  const auto s = round_half_away<std::int64_t>(seconds);
  if (s >= 60) return fmt::format("{}:{:02}", s / 60, s % 60);
  return fmt::format("{} s", std::max<std::int64_t>(s, 1));
}

std::string speed_words(double speed) {
  // A decimal is kept where it tells something: 2.54 reads 2.5, while 12.4 reads 12.
  return speed < 10 ? fmt::format("{:.1f}\u00d7", speed) : fmt::format("{:.0f}\u00d7", speed);
}

std::pair<std::string, Tone> summary(std::span<const Check> checks, const CheckReveal& reveal) {
  if (checks.empty()) return {"all clear", Tone::ok};
  const auto appeared = static_cast<std::size_t>(
      std::count_if(checks.begin(), checks.end(), [&](const Check& c) { return reveal.shown(c.key); }));
  // Warnings are not counted aloud until each row has appeared, so the verdict does not run ahead
  // of the list. With two of three rows shown it says "checking 2 of 3".
  if (appeared < checks.size()) return {fmt::format("checking {} of {}", appeared, checks.size()), Tone::quiet};
  // Relies on the order of CheckLevel: warn and whatever ranks above it count as worrying.
  const auto worrying =
      std::count_if(checks.begin(), checks.end(), [](const Check& c) { return c.level >= CheckLevel::warn; });
  if (worrying == 0) return {"all clear", Tone::ok};
  return {fmt::format("{} to look at", worrying), Tone::warn};
}

std::vector<Check> in_order(std::vector<Check> checks) {
  // Must be a stable sort: keys without a place of their own share one rank and would otherwise be
  // free to swap.
  std::stable_sort(checks.begin(), checks.end(),
                   [](const Check& a, const Check& b) { return display_rank(a.key) < display_rank(b.key); });
  return checks;
}

// Offers are made at the warn level alone. Hidden captions can be shown again or turned off, and
// visible ones can just be turned off. Once the person has chosen to export anyway, the review
// check offers nothing more.
std::vector<Fix> fixes(const Check& check, bool captions_hidden, bool anyway) {
  if (check.level != CheckLevel::warn) return {};
  if (check.key == checks::kCaptions) {
    if (captions_hidden) return {Fix::show_track, Fix::set_none};
    return {Fix::set_none};
  }
  if (check.key == checks::kReview && check.count >= 1 && !anyway) return {Fix::review, Fix::export_anyway};
  return {};
}

// Gathers the commands for each hidden track named exactly "Captions" into one batch, so several
// tracks are shown by a single edit. None means there was nothing to change. The revision is the
// caller's and is not compared with the project here.
std::optional<EditBatch> show_captions(const Project& project, std::int64_t revision) {
  std::vector<EditCommand> commands;
  for (const Track& track : project.videoTracks) {
    if (track.name != "Captions" || !track.hidden) continue;
    for (EditCommand& c : timeline::update_track(track.id, "Show Track", "hidden", JSONValue(false)).commands)
      commands.push_back(std::move(c));
  }
  if (commands.empty()) return std::nullopt;
  EditBatch batch = EditBatch::create("Show Captions Track", std::move(commands));
  batch.expectedRevision = revision;
  return batch;
}

// Packs the visible state into one line. The steps come from the first active job, and the
// brackets stay empty when none is active. One job rendering at 0.5 gives
// "starting:past,reading:past,rendering:now,checking:later" and fraction 0.50. Pass the checks in
// display order, since their keys are listed as given.
std::string describe(Body body, const QueueView& view, const std::optional<Chip>& chip_shown,
                     std::span<const Check> ordered, const CheckReveal& reveal) {
  std::vector<std::string> step_words;
  const auto active =
      std::find_if(view.jobs.begin(), view.jobs.end(), [](const QueuedJob& j) { return j.phase.active(); });
  if (active != view.jobs.end()) {
    for (const auto& [step, state] : steps(active->phase))
      step_words.push_back(fmt::format("{}:{}", word_of(step), word_of(state)));
  }
  std::vector<std::string_view> keys;
  for (const Check& c : ordered) keys.push_back(c.key);
  const auto [said, tone] = summary(ordered, reveal);
  return fmt::format("body {} steps [{}] fraction {:.2f} chip \"{}\" checks \"{}\" {} order {}", word_of(body),
                     fmt::join(step_words, ","), mean_progress(view), chip_shown ? chip_shown->text() : std::string(),
                     said, word_of(tone), fmt::join(keys, ","));
}

std::optional<Instant> CheckReveal::appeared(std::string_view key) const {
  const auto found = shown_.find(key);
  if (found == shown_.end()) return std::nullopt;
  return found->second;
}

// Lets rows appear from the top down, spaced by kStep. The first call starts the clock, so the
// first row is due kStep after it; a later row is due kStep after the one before it appeared. A
// late call does not release a backlog, because each new row resets the reference to now. The
// result says whether the set of shown rows changed.
bool CheckReveal::observe(std::span<const Check> ordered, Instant now) {
  if (!start_) start_ = now;
  Instant reference = *start_;
  bool blocked = false;
  bool changed = false;
  for (const Check& check : ordered) {
    if (check.level == CheckLevel::checking) {
      if (const auto found = shown_.find(check.key); found != shown_.end()) {
        // A check that is running again loses its row and must earn it anew. It also holds back
        // unseen rows below it, while those already shown stay.
        shown_.erase(found);
        changed = true;
      }
      blocked = true;
    } else if (const auto found = shown_.find(check.key); found != shown_.end()) {
      // Spacing is measured from when the row above actually appeared, not from when it was due.
      reference = found->second;
    } else if (!blocked && now >= reference + kStep) {
      shown_.emplace(std::string(check.key), now);
      reference = now;
      changed = true;
    } else {
      blocked = true;
    }
  }
  return changed;
}

bool CheckReveal::animating(std::span<const Check> ordered, Instant now) const {
  const bool any_shown = std::any_of(ordered.begin(), ordered.end(), [&](const Check& c) { return shown(c.key); });
  // Ready rows still to appear count as movement when nothing has been shown yet or when one of
  // these checks is showing. If the remembered rows all belong to other checks, the recent
  // appearances below decide alone.
  if (shown_.empty() || any_shown) {
    for (const Check& c : ordered) {
      if (c.level != CheckLevel::checking && !shown(c.key)) return true;
    }
  }
  // A row goes on counting as moving for kSettling after it appears, so a caller that redraws
  // while this is true also covers the end of its entrance.
  return std::any_of(shown_.begin(), shown_.end(), [&](const auto& row) { return now - row.second < kSettling; });
}

}  // namespace corvelin::app::exporting::run

#pragma once
// What the Export sheet shows while exports run and after they end, and what the top bar's export chip says:
// the card's title and steps, each job's state word and lines, a finished file's facts, the footer, the
// checks' summary and order, the quick fixes a check offers, and the staggered reveal of the check rows. All of
// it reads copies (of the queue, a job, a finished record, the checks) on the UI thread; only CheckReveal keeps
// state.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/export_model/checks.h"
#include "app/export_model/export_queue.h"
#include "core/commands/edit_batch.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::exporting::run {

// The top bar's chip.
struct Chip {
  struct Running {
    std::string text;
    double fraction = 0;  // 0..1
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Done {
    std::string text;
    std::vector<std::filesystem::path> files;  // saved, in queue order
    friend bool operator==(const Done&, const Done&) = default;
  };
  struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Running, Done, Failed> value;

  const std::string& text() const;

  friend bool operator==(const Chip&, const Chip&) = default;
};

// The footer's main button.
struct Primary {
  struct Export {
    std::string label;
    std::string detail;
    friend bool operator==(const Export&, const Export&) = default;
  };
  // Show the saved files.
  struct Reveal {
    friend bool operator==(const Reveal&, const Reveal&) = default;
  };
  struct TryAgain {
    friend bool operator==(const TryAgain&, const TryAgain&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  std::variant<Export, Reveal, TryAgain, None> value;

  friend bool operator==(const Primary&, const Primary&) = default;
};

struct Foot {
  std::string note;  // may be empty
  Primary primary;
  std::string close;                  // the close button's label
  std::optional<std::string> cancel;  // the cancel button's label

  friend bool operator==(const Foot&, const Foot&) = default;
};

// What the card shows, chosen by the caller.
enum class Body : std::uint8_t { setup, running, batch, done, failed };
enum class Step : std::uint8_t { starting, reading, rendering, checking };
enum class StepState : std::uint8_t { past, now, later };
// The colour class of a state word or a summary.
enum class Tone : std::uint8_t { quiet, ink, ok, warn, bad };
// A quick fix a check row offers.
enum class Fix : std::uint8_t { review, export_anyway, show_track, set_none };

std::string_view word_of(Body body);
std::string_view word_of(Step step);
std::string_view word_of(StepState state);
std::string_view word_of(Tone tone);

// A running job's pace.
struct Timing {
  std::optional<double> speed;  // video seconds rendered a second
  double elapsed = 0;           // seconds
  std::optional<double> left;   // seconds

  friend bool operator==(const Timing&, const Timing&) = default;
};

// How far one job has come: rendering its own fraction, checking and done 1, everything else 0.
double job_fraction(const QueuedJob& job);
// The mean of the jobs' progress, cancelled jobs left out.
double mean_progress(const QueueView& view);
// "37%": a fraction as a whole percentage, rounded down.
std::string percent_text(double fraction);

// None when hidden, or (with `hide_finished`) once nothing is left to do.
std::optional<Chip> chip(const QueueView& view, bool hide, bool hide_finished);
std::string batch_title(const QueueView& view);
Foot foot(Body body, const QueueView& view, std::string label, std::size_t files, std::string detail);
// `in_default_folder`: the saved files went to the project's exports folder.
std::string top_note(Body body, const QueueView& view, bool in_default_folder);

std::pair<std::string, Tone> job_state(const QueuedJob& job);
std::string job_sub(const QueuedJob& job);
// The line under a job; `length` is the export's length in seconds.
std::string run_line(const QueuedJob& job, Instant now, double length);
std::optional<Timing> timing(const QueuedJob& job, Instant now, double fraction, double length);
std::vector<std::pair<Step, StepState>> steps(const Phase& phase);

std::string done_title(const QueuedJob& job);
std::vector<std::pair<std::string, std::string>> done_facts(const Finished& finished);
std::string failed_title(double progress);
// "42 s", "1:05" (minutes are not split into hours).
std::string span_words(double seconds);
// "1.9×", "12×".
std::string speed_words(double speed);

class CheckReveal;

std::pair<std::string, Tone> summary(std::span<const Check> checks, const CheckReveal& reveal);
// Media, fonts, review, captions, loudness, then any other key; a stable sort.
std::vector<Check> in_order(std::vector<Check> checks);
// `captions_hidden`: the Captions track is hidden; `anyway`: the person chose to export the agent edits as
// they are.
std::vector<Fix> fixes(const Check& check, bool captions_hidden, bool anyway);
// One batch that shows every hidden "Captions" video track; none when no such track is hidden.
std::optional<EditBatch> show_captions(const Project& project, std::int64_t revision);

// "body running steps [starting:past,...] fraction 0.40 chip "Exporting · 40%" checks "all clear" ok order
// media,fonts,...": the scripted driver's dump line.
std::string describe(Body body, const QueueView& view, const std::optional<Chip>& chip, std::span<const Check> ordered,
                     const CheckReveal& reveal);

// Which check rows have appeared: one at a time in display order, at least 90 ms apart, and never past a row
// still being checked.
class CheckReveal {
 public:
  static constexpr std::chrono::milliseconds kStep{90};
  static constexpr std::chrono::milliseconds kSettling{400};

  // Lets the next row appear when its time has come, and takes away rows being checked again: true when a
  // row appeared or vanished.
  bool observe(std::span<const Check> ordered, Instant now);
  // Whether another frame is wanted: a row still to appear, or one that appeared less than 400 ms ago.
  bool animating(std::span<const Check> ordered, Instant now) const;
  // Forgets every row shown and starts the reveal again from `now`, so the rows appear one by one anew.
  void restart(Instant now) {
    shown_.clear();
    start_ = now;
  }

  bool shown(std::string_view key) const { return shown_.contains(key); }
  std::size_t shown_count() const { return shown_.size(); }
  // When the row appeared; none while it hasn't.
  std::optional<Instant> appeared(std::string_view key) const;

 private:
  std::map<std::string, Instant, std::less<>> shown_;
  std::optional<Instant> start_;
};

}  // namespace corvelin::app::exporting::run

/*
 * Checks the words, fractions, buttons and reveal timing of the export sheet against literal
 * values. Small builders wrap a phase in a job, jobs in a queue view and a key in a check, and
 * tables of such inputs then go through the functions under test. Time is passed in as offsets
 * from one fixed instant, with no clock read and no sleeping, so limits can be tested to the
 * millisecond. The timing and reveal tests change one job or one CheckReveal step by step, so
 * their statements depend on the ones before and can't be reordered.
 */
#include "app/export_model/run_texts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/timeline/edits.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::exporting::run {
namespace {

using namespace std::chrono_literals;

// Starts well after the clock's epoch, so tests can subtract from it (the largest step back is 65
// s) and still have a positive instant.
const Instant t0 = Instant{} + 1000s;

// `f` is the fraction from 0 to 1. Exactly 0 is a case of its own: the job then still counts as
// reading the project.
Phase rendering(double f) { return Phase{Phase::Rendering{f}}; }
Phase waiting() { return Phase{Phase::Waiting{}}; }
Phase cancelled() { return Phase{Phase::Cancelled{}}; }
Phase failed(std::string why = "Export failed: the disk is full.") { return Phase::failed(std::move(why)); }
Phase done(std::string path, std::uint64_t bytes = 0) {
  Finished f;
  f.path = std::move(path);
  f.bytes = bytes;
  return Phase::done(std::move(f));
}

// Leaves the start, finish and render times unset, so a job built here has no elapsed time, time
// left or speed until a test fills them in.
QueuedJob job(Phase phase) {
  QueuedJob j;
  j.phase = std::move(phase);
  j.label = "YouTube 1080p";
  return j;
}

QueueView queue(std::vector<Phase> phases) {
  QueueView view;
  for (Phase& p : phases) view.jobs.push_back(job(std::move(p)));
  return view;
}

Check check(std::string_view key, CheckLevel level, std::uint64_t count = 0) {
  return Check{"Title", "Detail", key, count, level};
}

// Already in display order, so the result can go straight to CheckReveal without in_order.
std::vector<Check> five(CheckLevel level = CheckLevel::ok) {
  return {check(checks::kMedia, level), check(checks::kFonts, level), check(checks::kReview, level),
          check(checks::kCaptions, level), check(checks::kLoudness, level)};
}

TEST(ExportRunTexts, ChipAndBatchTitle) {
  struct Case {
    const char* what;
    std::vector<Phase> phases;
    const char* chip;  // "" for none
    const char* title;
    double fraction;
  };
  // In the first case the saved job gives 1, the rendering one 0.4 and the waiting one 0: 1.4 / 3
  // = 0.4667, which the chip rounds down to 46%. The position counts ended jobs plus the current
  // one, so a failed job moves it on to "2 of 2" while adding nothing to the fraction. A job being
  // checked adds 1 but is still the current one, hence "1 of 2". Cancelled jobs leave both the
  // count and the mean, and a single remaining job drops the "of".
  const Case cases[] = {
      {"three, the second rendering",
       {done("/out/a.mp4"), rendering(0.4), waiting()},
       "Exporting 2 of 3 \u00b7 46%",
       "Exporting 2 of 3",
       1.4 / 3},
      {"one", {rendering(0.4)}, "Exporting \u00b7 40%", "Exporting", 0.4},
      {"a cancelled job counts nowhere",
       {cancelled(), rendering(0.5), cancelled()},
       "Exporting \u00b7 50%",
       "Exporting",
       0.5},
      {"checking counts as done",
       {Phase{Phase::Checking{}}, Phase{Phase::Starting{}}},
       "Exporting 1 of 2 \u00b7 50%",
       "Exporting 1 of 2",
       0.5},
      {"failures count as nothing done", {failed(), waiting()}, "Exporting 2 of 2 \u00b7 0%", "Exporting 2 of 2", 0},
      {"two saved", {done("/out/a.mp4"), done("/out/b.mp4")}, "Exported \u00b7 Reveal", "All 2 files saved", 1},
      {"one saved, one failed", {done("/out/a.mp4"), failed()}, "1 saved, 1 failed", "1 file saved, 1 failed", 0.5},
      {"failed", {failed()}, "Export failed", "The export failed. Nothing was saved", 0},
      {"all cancelled", {cancelled(), cancelled()}, "", "Cancelled. Nothing was saved", 0},
      {"nothing", {}, "", "", 0},
  };
  for (const Case& c : cases) {
    const QueueView view = queue(c.phases);
    const std::optional<Chip> shown = chip(view, false, false);
    EXPECT_EQ(shown ? shown->text() : "", c.chip) << c.what;
    EXPECT_EQ(batch_title(view), c.title) << c.what;
    // Compares within a few units of floating-point precision, because sums such as 1 + 0.4
    // divided by 3 need not match bit for bit.
    EXPECT_DOUBLE_EQ(mean_progress(view), c.fraction) << c.what;
  }

  // The cancelled job between the two saved ones must leave no gap in the chip's file list, and
  // the files keep queue order.
  const QueueView saved = queue({done("/out/a.mp4"), cancelled(), done("/out/b.mp4")});
  EXPECT_EQ(chip(saved, false, false), (Chip{Chip::Done{"Exported \u00b7 Reveal", {"/out/a.mp4", "/out/b.mp4"}}}));
  // `hide_finished` removes the chip only when no work is left; `hide` removes it even during a
  // render. The last line shows that `hide_finished` alone leaves a running chip in place.
  EXPECT_FALSE(chip(saved, false, true));
  EXPECT_FALSE(chip(queue({rendering(0.4)}), true, false));
  EXPECT_EQ(chip(queue({rendering(0.4)}), false, true), (Chip{Chip::Running{"Exporting \u00b7 40%", 0.4}}));
}

TEST(ExportRunTexts, FootAndTopNote) {
  const QueueView none;
  const QueueView going = queue({done("/out/a.mp4"), rendering(0.2)});
  const QueueView saved = queue({done("/out/a.mp4")});
  const QueueView lost = queue({cancelled()});
  const Primary export_button{Primary::Export{"Export 3", "3 files, 180 MB"}};
  const Primary none_button{Primary::None{}};
  struct Case {
    Body body;
    // A reference, so the queue views above must outlive the table of cases.
    const QueueView& view;
    std::size_t files;
    Foot foot;
  };
  // The body and the queue decide together. The same batch body offers "Cancel the rest" while a
  // job is rendering and the reveal button once all is saved. A done body over a queue still going
  // gets no main button, and a running body over a queue with nothing left gets no cancel button.
  // In setup the note follows the `files` argument: it says 3 although the queue there holds two
  // jobs.
  const Case cases[] = {
      {Body::setup,
       none,
       1,
       {"You can close this and keep editing while it runs.", export_button, "Close", std::nullopt}},
      {Body::setup, going, 3, {"3 files: they run one after another.", export_button, "Close", std::nullopt}},
      {Body::running,
       going,
       1,
       {"The file is the project as it was when you pressed Export.", none_button, "Close, keep exporting",
        "Cancel export"}},
      {Body::batch,
       going,
       1,
       {"Each file is the project as it is when its turn comes.", none_button, "Close, keep exporting",
        "Cancel the rest"}},
      {Body::batch,
       saved,
       1,
       {"Description for YouTube is ready to copy.", Primary{Primary::Reveal{}}, "Close", std::nullopt}},
      {Body::done,
       saved,
       1,
       {"Description for YouTube is ready to copy.", Primary{Primary::Reveal{}}, "Close", std::nullopt}},
      {Body::done, going, 1, {"", none_button, "Close", std::nullopt}},
      {Body::running, lost, 1, {"", none_button, "Close", std::nullopt}},
      {Body::failed,
       lost,
       1,
       {"Free some space or pick another folder, then try again.", Primary{Primary::TryAgain{}}, "Close",
        std::nullopt}},
  };
  // The label and detail are the same for each case, yet they may appear only in the setup rows,
  // whose main button is the export button.
  for (const Case& c : cases)
    EXPECT_EQ(foot(c.body, c.view, "Export 3", c.files, "3 files, 180 MB"), c.foot) << word_of(c.body);

  EXPECT_EQ(top_note(Body::running, going, true), "Keeps going if you close this");
  EXPECT_EQ(top_note(Body::setup, going, true), "");
  EXPECT_EQ(top_note(Body::done, saved, true), "Saved to this project's exports folder");
  EXPECT_EQ(top_note(Body::done, saved, false), "Saved");
  EXPECT_EQ(top_note(Body::failed, lost, true), "");
}

TEST(ExportRunTexts, EachJobsWordsAndLines) {
  QueuedJob stopping = job(rendering(0.5));
  // The phase stays at rendering 0.5, so this shows that a pending cancel takes priority over the
  // percentage in both the state word and the line.
  stopping.cancelling = true;
  QueuedJob starting_render = job(rendering(0));
  struct Case {
    QueuedJob job;
    const char* state;
    Tone tone;
    const char* sub;
    const char* line;
  };
  const std::string s = ExportOptions{}.summary();
  // Two roundings meet in the 0.379 row: the percentage is cut down to 37%, while the position,
  // 0.379 × 60 = 22.74 s, is rounded to the nearest second, 0:23. A render at 0 shows "0%" as its
  // state but still says it is reading the project. Sizes are decimal, so 152,400,000 bytes read
  // as 152 MB. A failed job shows its error in place of the options.
  const Case cases[] = {
      {stopping, "stopping", Tone::quiet, "H.264 \u00b7 1080p \u00b7 Mastered", "Stopping\u2026"},
      {job(waiting()), "waiting", Tone::quiet,
       "H.264 \u00b7 1080p \u00b7 Mastered \u00b7 reads the project when its turn comes", "Waiting for its turn\u2026"},
      {job(Phase{Phase::Starting{}}), "starting", Tone::ink, "H.264 \u00b7 1080p \u00b7 Mastered", "Starting\u2026"},
      {job(Phase{Phase::LaidOut{4}}), "reading", Tone::ink, "H.264 \u00b7 1080p \u00b7 Mastered",
       "Laying out the 9:16 short first\u2026"},
      {starting_render, "0%", Tone::ink, "H.264 \u00b7 1080p \u00b7 Mastered", "Reading the project\u2026"},
      {job(rendering(0.379)), "37%", Tone::ink, "H.264 \u00b7 1080p \u00b7 Mastered", "0:23 of 1:00"},
      {job(Phase{Phase::Checking{}}), "checking", Tone::ink, "H.264 \u00b7 1080p \u00b7 Mastered",
       "Reading the codec back off the disk before it moves into place"},
      {job(done("/out/a.mp4", 152'400'000)), "saved", Tone::ok, "H.264 \u00b7 1080p \u00b7 Mastered \u00b7 152 MB",
       "Saved."},
      {job(failed()), "failed", Tone::bad, "Export failed: the disk is full.", "Export failed: the disk is full."},
      {job(cancelled()), "cancelled", Tone::quiet, "H.264 \u00b7 1080p \u00b7 Mastered",
       "Cancelled. Nothing was saved."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(job_state(c.job), std::make_pair(std::string(c.state), c.tone)) << c.state;
    EXPECT_EQ(job_sub(c.job), c.sub) << c.state;
    EXPECT_EQ(run_line(c.job, t0, 60), c.line) << c.state;
  }
}

TEST(ExportRunTexts, TimeLeftAndSpeed) {
  // A 4-minute export whose first rendering report was 2%, at 50% a minute later.
  QueuedJob j = job(rendering(0.5));
  // The job starts 5 s before its rendering does. Elapsed time counts from the first instant, pace
  // from the second, so that preparation doesn't make the render look slower.
  j.started = t0 - 65s;
  j.render_started = t0 - 60s;
  // The pace counts only what was gained since this first report: (0.5 - 0.02) / 60 = 0.008 of the
  // export a second. The remaining 0.5 then takes 0.5 / 0.008 = 62.5 s, shown as 1:03, and the
  // speed is 0.008 × 240 = 1.92 video seconds a second, shown as 1.9×.
  j.render_base = 0.02;
  EXPECT_EQ(run_line(j, t0, 240), "2:00 of 4:00 \u00b7 about 1:03 left \u00b7 1.9\u00d7 real time");
  const std::optional<Timing> t = timing(j, t0, 0.5, 240);
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->elapsed, 65);
  EXPECT_DOUBLE_EQ(*t->left, 62.5);
  EXPECT_DOUBLE_EQ(*t->speed, 1.92);

  // Less than 1% gained, or less than half a second in: no estimate yet.
  EXPECT_EQ(run_line(j, t0, 240).find("left") != std::string::npos, true);
  // The gain is now 0.5 - 0.491 = 0.009, just under the 1% needed for an estimate.
  j.render_base = 0.491;
  EXPECT_EQ(run_line(j, t0, 240), "2:00 of 4:00");
  // Restores the earlier base, so that only the 400 ms since rendering began holds the estimate
  // back.
  j.render_base = 0.02;
  j.render_started = t0 - 400ms;
  EXPECT_EQ(run_line(j, t0, 240), "2:00 of 4:00");
  EXPECT_EQ(timing(j, t0, 0.5, 240), (Timing{std::nullopt, 65, std::nullopt}));

  // An unknown length gives time left but no speed; an ended job only its time.
  j.render_started = t0 - 10s;
  // Timing compares its doubles exactly, so the expected time left is written as the same
  // calculation, (0.48 gained in 10 s, about 10.4 s to go), and not as a rounded number.
  EXPECT_EQ(timing(j, t0, 0.5, 0), (Timing{std::nullopt, 65, 0.5 / ((0.5 - 0.02) / 10)}));
  // Elapsed time now stops at the finish: 65 - 5 = 60 s. The finish time alone ends the estimates,
  // as the phase passed in still says rendering.
  j.finished = t0 - 5s;
  EXPECT_EQ(timing(j, t0, 0.5, 240), (Timing{std::nullopt, 60, std::nullopt}));
  j.started.reset();
  EXPECT_EQ(timing(j, t0, 0.5, 240), std::nullopt);

  // Seconds are rounded before the form is chosen, so 59.5 becomes 60 and reads "1:00", not "60
  // s". Anything below one second, negative values included, reads "1 s", and 3725 s stays in
  // minutes: 62 × 60 + 5.
  const std::pair<double, const char*> spans[] = {{42.4, "42 s"}, {0.3, "1 s"},    {65, "1:05"},
                                                  {59.5, "1:00"}, {3725, "62:05"}, {-3, "1 s"}};
  for (const auto& [seconds, words] : spans) EXPECT_EQ(span_words(seconds), words) << seconds;
  EXPECT_EQ(speed_words(9.94), "9.9\u00d7");
  EXPECT_EQ(speed_words(12.4), "12\u00d7");
}

TEST(ExportRunTexts, ResultOfOneFile) {
  // With no start or finish time the title can't give a duration and is just "Exported".
  QueuedJob j = job(done("/out/a.mp4"));
  EXPECT_EQ(done_title(j), "Exported");
  const std::pair<std::chrono::milliseconds, const char*> cases[] = {
      {42'400ms, "Exported in 42 s"}, {300ms, "Exported in 1 s"}, {65'000ms, "Exported in 1:05"}};
  for (const auto& [took, title] : cases) {
    j.started = t0;
    j.finished = t0 + took;
    EXPECT_EQ(done_title(j), title);
  }

  EXPECT_EQ(failed_title(0.379), "The export stopped at 37%. Nothing was saved.");
  // 0.009 rounds down to 0%, and the title then leaves the number out, just as it does for exactly
  // 0.
  EXPECT_EQ(failed_title(0.009), "The export didn't finish. Nothing was saved.");
  EXPECT_EQ(failed_title(0), "The export didn't finish. Nothing was saved.");

  Finished f;
  f.bytes = 1'500'000'000;
  f.codec_label = "HEVC";
  f.width = 3840;
  f.height = 2160;
  EXPECT_EQ(done_facts(f), (std::vector<std::pair<std::string, std::string>>{
                               {"Size", "1.5 GB"}, {"Read back", "HEVC \u00b7 3840 \u00d7 2160"}}));
  // The two measured values are optional: above they were unset and their rows were missing. Once
  // set they come between the size and the read-back, rounded to one decimal (-14.04 to 14.0,
  // -1.26 to 1.3) and written with the true minus sign U+2212, not a hyphen.
  f.integrated_lufs = -14.04;
  f.true_peak = -1.26;
  EXPECT_EQ(done_facts(f),
            (std::vector<std::pair<std::string, std::string>>{{"Size", "1.5 GB"},
                                                              {"Loudness", "\u221214.0 LUFS"},
                                                              {"Peaks", "\u22121.3 dBTP"},
                                                              {"Read back", "HEVC \u00b7 3840 \u00d7 2160"}}));
}

TEST(ExportRunTexts, Steps) {
  // Rendering at 0 still has reading as its current step; the rendering step begins with the first
  // progress above 0. Failed and cancelled jobs go back to four later steps and don't keep the
  // place where they stopped.
  const std::pair<Phase, const char*> cases[] = {
      {waiting(), "later later later later"},
      {Phase{Phase::Starting{}}, "now later later later"},
      {Phase{Phase::LayingOut{}}, "past now later later"},
      {rendering(0), "past now later later"},
      {rendering(0.1), "past past now later"},
      {Phase{Phase::Checking{}}, "past past past now"},
      {done("/out/a.mp4"), "past past past past"},
      {failed(), "later later later later"},
      {cancelled(), "later later later later"},
  };
  for (const auto& [phase, states] : cases) {
    std::vector<std::string> words;
    const auto listed = steps(phase);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      // Ties the list to the enum: steps must come in the order in which Step declares them,
      // starting from 0.
      EXPECT_EQ(listed[i].first, static_cast<Step>(i));
      words.emplace_back(word_of(listed[i].second));
    }
    EXPECT_EQ(fmt::format("{}", fmt::join(words, " ")), states) << phase.words();
  }
}

TEST(ExportRunTexts, ChecksInOrderAndTheirFixes) {
  // Shuffled on purpose, with an unknown key near the front, which has to end up behind the five
  // known ones.
  const std::vector<Check> evaluated = {
      check(checks::kLoudness, CheckLevel::ok), check("other", CheckLevel::ok),
      check(checks::kReview, CheckLevel::ok),   check(checks::kFonts, CheckLevel::ok),
      check(checks::kCaptions, CheckLevel::ok), check(checks::kMedia, CheckLevel::ok)};
  std::vector<std::string_view> keys;
  for (const Check& c : in_order(evaluated)) keys.push_back(c.key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"media", "fonts", "review", "captions", "loudness", "other"}));

  struct Case {
    Check check;
    bool hidden;
    bool anyway;
    std::vector<Fix> fixes;
  };
  // Only warnings offer fixes here. For captions the hidden flag adds the show-track fix before
  // the set-none one. For review three things must hold at once: a warning, a count above 0 and no
  // earlier choice to export anyway; the rows break them one at a time.
  const Case cases[] = {
      {check(checks::kCaptions, CheckLevel::warn), true, false, {Fix::show_track, Fix::set_none}},
      {check(checks::kCaptions, CheckLevel::warn), false, false, {Fix::set_none}},
      {check(checks::kCaptions, CheckLevel::note), true, false, {}},
      {check(checks::kReview, CheckLevel::warn, 2), false, false, {Fix::review, Fix::export_anyway}},
      {check(checks::kReview, CheckLevel::warn, 2), false, true, {}},
      {check(checks::kReview, CheckLevel::warn, 0), false, false, {}},
      {check(checks::kReview, CheckLevel::note, 2), false, false, {}},
      {check(checks::kMedia, CheckLevel::bad), true, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fixes(c.check, c.hidden, c.anyway), c.fixes) << c.check.key;
}

TEST(ExportRunTexts, ShowingTheCaptionsTrack) {
  using namespace corvelin::test_timeline;
  // Of the four tracks only c1 and c4 qualify. c2 has the right name but is visible, and c3 is
  // hidden but its lowercase name doesn't match.
  Track first = video("c1", "Captions", RippleMode::follow);
  first.hidden = true;
  Track shown = video("c2", "Captions", RippleMode::follow);
  Track other = video("c3", "captions", RippleMode::follow);
  other.hidden = true;
  Track second = first;
  // The copy also takes over the hidden flag; it needs its own id so that the batch holds a
  // separate command for it.
  second.id = "c4";
  const Project p = test_timeline::timeline({first, shown, other, second});
  const std::optional<EditBatch> batch = show_captions(p, 41);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Show Captions Track");
  EXPECT_EQ(batch->author, "user");
  EXPECT_EQ(batch->expectedRevision, 41);
  EXPECT_FALSE(batch->idempotencyKey);
  // The expected commands are those of the single-track edit for c1, then for c4, in track order.
  // Only the commands are joined; the batch carries its own label.
  std::vector<EditCommand> expected = timeline::update_track("c1", "Show Track", "hidden", JSONValue(false)).commands;
  for (EditCommand& c : timeline::update_track("c4", "Show Track", "hidden", JSONValue(false)).commands)
    expected.push_back(std::move(c));
  EXPECT_EQ(batch->commands, expected);
  EXPECT_FALSE(show_captions(test_timeline::timeline({shown, other}), 41));
}

TEST(ExportRunTexts, CheckRowsAppearOneAtATime) {
  CheckReveal reveal;
  std::vector<Check> checks = five();
  EXPECT_EQ(summary(checks, reveal), std::make_pair(std::string("checking 0 of 5"), Tone::quiet));
  // The first observe shows nothing and only starts the clock, so the first row is due 90 ms after
  // this call.
  EXPECT_FALSE(reveal.observe(checks, t0));
  EXPECT_TRUE(reveal.animating(checks, t0));
  EXPECT_FALSE(reveal.observe(checks, t0 + 89ms));
  // One row a frame at the most, each at least 90 ms after the one before.
  const std::chrono::milliseconds frames[] = {90ms, 100ms, 180ms, 200ms, 270ms, 360ms, 449ms, 450ms};
  const std::size_t shown_after[] = {1, 1, 2, 2, 3, 4, 4, 5};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    reveal.observe(checks, t0 + frames[i]);
    EXPECT_EQ(reveal.shown_count(), shown_after[i]) << frames[i].count();
  }
  EXPECT_EQ(reveal.appeared(checks::kLoudness), t0 + 450ms);
  EXPECT_EQ(summary(checks, reveal), std::make_pair(std::string("all clear"), Tone::ok));
  // The last row appeared at 450 ms and settles for 400 ms, so frames are wanted up to, but not
  // including, 850 ms.
  EXPECT_TRUE(reveal.animating(checks, t0 + 849ms));
  EXPECT_FALSE(reveal.animating(checks, t0 + 850ms));
  EXPECT_FALSE(reveal.observe(checks, t0 + 900ms));

  // A row being checked again goes away and holds back the rows after it.
  checks[1].level = CheckLevel::checking;
  // Only the fonts row is taken away. The three rows after it had already appeared and stay, which
  // leaves 4, and the summary goes back to counting.
  EXPECT_TRUE(reveal.observe(checks, t0 + 1s));
  EXPECT_EQ(reveal.shown_count(), 4u);
  EXPECT_EQ(summary(checks, reveal), std::make_pair(std::string("checking 4 of 5"), Tone::quiet));
  // Back from checking, it follows the media row, which appeared long before.
  checks[1].level = CheckLevel::warn;
  // The wait is measured from the row before it in display order, media at 90 ms, and not from its
  // own removal 10 ms earlier, so it returns at once.
  EXPECT_TRUE(reveal.observe(checks, t0 + 1s + 10ms));
  EXPECT_EQ(reveal.appeared(checks::kFonts), t0 + 1s + 10ms);
  EXPECT_EQ(summary(checks, reveal), std::make_pair(std::string("1 to look at"), Tone::warn));

  // Started again (the sheet opened anew): every row appears again, the first 90 ms after the restart.
  reveal.restart(t0 + 5s);
  // restart sets the start time itself, so unlike a new CheckReveal it needs no first observe to
  // start the clock.
  EXPECT_EQ(reveal.shown_count(), 0u);
  EXPECT_FALSE(reveal.observe(checks, t0 + 5s + 89ms));
  EXPECT_TRUE(reveal.observe(checks, t0 + 5s + 90ms));
  EXPECT_EQ(reveal.shown_count(), 1u);
}

TEST(ExportRunTexts, ACheckStillCheckingKeepsTheRestHidden) {
  CheckReveal reveal;
  std::vector<Check> checks = five();
  checks[1].level = CheckLevel::checking;
  // Two seconds of frames would be ample for all five rows, which need about 450 ms, so only the
  // fonts check can be what stops the reveal after media.
  for (auto at = 0ms; at <= 2000ms; at += 16ms) reveal.observe(checks, t0 + at);
  EXPECT_EQ(reveal.shown_count(), 1u);
  EXPECT_TRUE(reveal.shown(checks::kMedia));
  // The settled rows after it still wait to appear.
  EXPECT_TRUE(reveal.animating(checks, t0 + 2s));

  // Before any row is shown every settled check wants frames; with rows of other checks shown, none does.
  const CheckReveal fresh;
  EXPECT_TRUE(fresh.animating(checks, t0));
  EXPECT_FALSE(reveal.animating(std::vector<Check>{check("elsewhere", CheckLevel::ok)}, t0 + 10s));
}

TEST(ExportRunTexts, DumpLine) {
  const std::vector<Check> checks = five();
  CheckReveal reveal;
  const QueueView view = queue({done("/out/a.mp4"), rendering(0.4), waiting()});
  // The fraction and the chip differ on purpose: 1.4 / 3 = 0.4667 is rounded to 0.47 here but cut
  // down to 46% in the chip. The steps describe the job being rendered, not the saved one at the
  // front of the queue.
  EXPECT_EQ(
      describe(Body::batch, view, chip(view, false, false), checks, reveal),
      "body batch steps [starting:past,reading:past,rendering:now,checking:later] fraction 0.47 chip \"Exporting 2 "
      "of 3 \u00b7 46%\" checks \"checking 0 of 5\" quiet order media,fonts,review,captions,loudness");
  // With an empty queue there is no job to take steps from, and with no checks nothing is left to
  // reveal, so the summary is "all clear". The space after "order" stays even when no keys follow.
  EXPECT_EQ(describe(Body::setup, QueueView{}, std::nullopt, {}, reveal),
            "body setup steps [] fraction 0.00 chip \"\" checks \"all clear\" ok order ");
}

}  // namespace
}  // namespace corvelin::app::exporting::run

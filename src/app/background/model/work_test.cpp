/*
 * Checks the background work from job list to chip: which jobs become rows and in what order, how
 * paths turn into labels, and how rows are summed up. The row tests go through work with a small
 * media list, while the chip test builds its rows by hand to reach progress values and mixtures
 * directly.
 */
#include "app/background/model/work.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/media_item.h"

namespace corvelin::app::background {
namespace {

// Leaves the job's message at its default, since work doesn't read it.
JobStatus job(std::string media, AnalysisKind kind, JobState state, double progress = 0) {
  JobStatus j;
  j.mediaID = std::move(media);
  j.kind = kind;
  j.state = state;
  j.progress = progress;
  return j;
}

// Joins kind and label into one string per row, so a single comparison covers selection, order and
// naming. Progress and the running flag are not part of it.
std::vector<std::string> labels(const std::vector<WorkRow>& rows) {
  std::vector<std::string> out;
  for (const WorkRow& row : rows) out.push_back(fmt::format("{}:{}", kind_word(row.kind), row.label));
  return out;
}

// The media differ in role and in the form of their paths, and all three can appear as rows, since
// work matches by id and never looks at the role.
TEST(BackgroundWork, RowsKeepQueuedAndRunningProxiesTranscriptsAndMattesInTheirOrder) {
  const std::vector<MediaItem> media = {
      MediaItem::with_id("med_a", "Takes/interview.take2.mov", MediaKind::video, MediaRole::camera),
      MediaItem::with_id("med_b", "/abs/b-roll.mp4", MediaKind::video, MediaRole::broll),
      MediaItem::with_id("med_c", "screen.mov", MediaKind::video, MediaRole::screen),
  };
  struct Case {
    std::vector<JobStatus> jobs;
    std::vector<std::string> rows;
  } cases[] = {
      // Running before queued, whatever the kind.
      {{job("med_a", AnalysisKind::matte, JobState::queued), job("med_b", AnalysisKind::proxy, JobState::running)},
       {"Proxy:b-roll", "Matte:interview.take2"}},
      // Matte, transcript, proxy among the running; then the label byte by byte.
      {{job("med_c", AnalysisKind::proxy, JobState::running), job("med_b", AnalysisKind::proxy, JobState::running),
        job("med_a", AnalysisKind::transcript, JobState::running),
        job("med_c", AnalysisKind::matte, JobState::running)},
       {"Matte:screen", "Transcript:interview.take2", "Proxy:b-roll", "Proxy:screen"}},
      // Other kinds and ended jobs are not background work.
      {{job("med_a", AnalysisKind::thumbnails, JobState::running),
        job("med_a", AnalysisKind::waveform, JobState::queued), job("med_a", AnalysisKind::loudness, JobState::running),
        job("med_a", AnalysisKind::isolatedVoice, JobState::running),
        job("med_a", AnalysisKind::converted, JobState::queued), job("med_a", AnalysisKind::proxy, JobState::done),
        job("med_a", AnalysisKind::matte, JobState::failed),
        job("med_a", AnalysisKind::transcript, JobState::cancelled)},
       {}},
      // A media item removed from the project shows its id.
      {{job("med_gone", AnalysisKind::proxy, JobState::queued)}, {"Proxy:med_gone"}},
  };
  for (const Case& c : cases) EXPECT_EQ(labels(work(c.jobs, media)), c.rows);

  // Compares one whole row, which covers the media id, progress and running flag that the joined
  // labels leave out.
  const std::vector<WorkRow> rows = work({job("med_a", AnalysisKind::matte, JobState::running, 0.25)}, media);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (WorkRow{"med_a", "interview.take2", 0.25, true, AnalysisKind::matte}));
}

// The pairs to watch are ".hidden" and "dir/.hidden.mov": a full stop at the start of the last
// part is kept, a later one starts the extension. Trailing slashes go first, so "folder.bundle/"
// still loses its extension, and a path of only "/" leaves an empty name.
TEST(BackgroundWork, FileNamesDropTheFolderAndTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view name;
  } cases[] = {
      {"Media/interview.take2.mov", "interview.take2"},
      {".hidden", ".hidden"},
      {"dir/.hidden", ".hidden"},
      {"dir/.hidden.mov", ".hidden"},
      {"plain", "plain"},
      {"folder.bundle/", "folder"},
      {"a/b//", "b"},
      {"name.", "name"},
      {"", ""},
      {"/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name(c.path), c.name) << c.path;
}

TEST(BackgroundWork, TheChipSumsTheRowsUp) {
  const auto row = [](AnalysisKind kind, bool running, double progress) {
    return WorkRow{"m", "m", progress, running, kind};
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<WorkRow> rows;
    float progress;
    std::string_view text;
  } cases[] = {
      {{row(AnalysisKind::proxy, true, 0.42)}, 0.42f, "Proxy 42 %"},
      {{row(AnalysisKind::proxy, true, 1.7)}, 1, "Proxy 100 %"},
      {{row(AnalysisKind::proxy, true, -0.2)}, 0, "Proxy 0 %"},
      {{row(AnalysisKind::proxy, true, nan)}, 0, "Proxy 0 %"},
      {{row(AnalysisKind::matte, false, 0.5)}, 0, "Matte Waiting"},
      {{row(AnalysisKind::matte, false, 0), row(AnalysisKind::proxy, false, 0)}, 0, "2 in the background"},
      {{row(AnalysisKind::matte, true, 0.5), row(AnalysisKind::proxy, true, 1.5),
        row(AnalysisKind::transcript, false, 0.9)},
       0.75f,
       "3 in the background"},
  };
  EXPECT_EQ(chip({}), std::nullopt);
  for (const Case& c : cases) {
    const std::optional<Chip> shown = chip(c.rows);
    // Stops the test here if there is no chip, because the next lines dereference it.
    ASSERT_TRUE(shown);
    // Allows for rounding, since the average is worked out in double and then narrowed to float.
    EXPECT_FLOAT_EQ(shown->progress, c.progress) << c.text;
    EXPECT_EQ(shown->text, c.text);
  }
}

}  // namespace
}  // namespace corvelin::app::background

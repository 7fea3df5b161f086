/*
 * Filters and sorts the job list into rows, then condenses those rows into the chip's text and
 * progress. work decides which jobs count and in what order, taking labels from file_name; chip
 * trusts that selection and counts the rows it is given. Progress stays raw in the rows and is
 * clamped only when it is averaged or shown.
 */
#include "app/background/model/work.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/model/media_item.h"

namespace corvelin::app::background {
namespace {

// Indexed by the numeric value of AnalysisKind, so the words must keep the order of its
// enumerators.
constexpr std::array<std::string_view, 8> kKindWords = {"Thumbnails", "Waveform", "Loudness",    "Proxy",
                                                        "Transcript", "Matte",    "Clean voice", "Converted copy"};

bool shown_kind(AnalysisKind kind) {
  return kind == AnalysisKind::proxy || kind == AnalysisKind::transcript || kind == AnalysisKind::matte;
}

int kind_rank(AnalysisKind kind) {
  switch (kind) {
    case AnalysisKind::matte: return 0;
    case AnalysisKind::transcript: return 1;
    default: return 2;
  }
}

}  // namespace

std::string_view kind_word(AnalysisKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A value beyond the table gets the first word instead of reading past the end.
  return index < kKindWords.size() ? kKindWords[index] : kKindWords[0];
}

// NaN fails the comparison with 0 and so ends up as 0, which std::min alone would not ensure.
double clamped_progress(double progress) { return progress > 0 ? std::min(progress, 1.0) : 0.0; }

std::uint32_t whole_percent(double progress) {
  // Clamping has to come before the cast, because converting a NaN or a value out of range to an
  // unsigned integer is undefined. Rounding down keeps 100 for finished work: 0.999 gives 99.
  return static_cast<std::uint32_t>(std::floor(clamped_progress(progress) * 100));
}

std::vector<WorkRow> work(const std::vector<JobStatus>& jobs, const std::vector<MediaItem>& media) {
  std::vector<WorkRow> rows;
  for (const JobStatus& job : jobs) {
    if (!shown_kind(job.kind) || (job.state != JobState::queued && job.state != JobState::running)) continue;
    const auto item = std::find_if(media.begin(), media.end(), [&](const MediaItem& m) { return m.id == job.mediaID; });
    rows.push_back({job.mediaID, item != media.end() ? file_name(item->path) : job.mediaID, job.progress,
                    job.state == JobState::running, job.kind});
  }
  // Stable, so rows equal in all three keys keep the order of the job list.
  std::stable_sort(rows.begin(), rows.end(), [](const WorkRow& a, const WorkRow& b) {
    if (a.running != b.running) return a.running;
    if (kind_rank(a.kind) != kind_rank(b.kind)) return kind_rank(a.kind) < kind_rank(b.kind);
    return a.label < b.label;
  });
  return rows;
}

std::string file_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // The folder goes before the extension is looked for, so a full stop in a folder's name can't
  // cut the path short and the test for position 0 applies to the last part: "dir/.hidden.mov"
  // gives ".hidden".
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (const auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

std::optional<Chip> chip(const std::vector<WorkRow>& rows) {
  if (rows.empty()) return std::nullopt;
  double sum = 0;
  std::size_t running = 0;
  for (const WorkRow& row : rows) {
    // Queued rows count towards the number in the text but not the average: running rows at 0.5
    // and 1.5 with one queued give (0.5 + 1) / 2 = 0.75 and "3 in the background".
    if (!row.running) continue;
    sum += clamped_progress(row.progress);
    ++running;
  }
  Chip chip;
  chip.progress = running == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(running));
  if (rows.size() == 1) {
    const WorkRow& row = rows.front();
    chip.text = row.running ? fmt::format("{} {} %", kind_word(row.kind), whole_percent(row.progress))
                            : fmt::format("{} Waiting", kind_word(row.kind));
  } else {
    chip.text = fmt::format("{} in the background", rows.size());
  }
  return chip;
}

}  // namespace corvelin::app::background

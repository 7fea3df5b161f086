/*
 * Turns the sheet, its planned files and the queue's view into short texts and plain numbers;
 * nothing is kept between calls, so the functions can be called in any order. The line single_file
 * draws is the one between what single_figures and batch_figures describe, and both fill the same
 * fields through shared helpers. The checks key folds its inputs into one hash in a fixed order.
 * The last three functions work on the queue's jobs and revisions instead of the sheet's choices.
 */
#include "app/export_model/sheet_figures.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/export_model/number_texts.h"
#include "app/export_model/run_texts.h"
#include "core/hash/fnv1a.h"
#include "core/json/writer.h"

namespace corvelin::app::exporting {
namespace {

// Goes by the ticks alone: a batch that comes from splitting one set of options into chapters
// shares one codec, so it still shows that codec's label.
std::string codec_figure(const ExportSheet& sheet) {
  return sheet.ticked.size() >= 2 ? std::string("Each preset's") : std::string(codec_label(sheet.options.codec));
}

std::string picture_figure(std::int64_t width, std::int64_t height) {
  return fmt::format("{} \u00d7 {}", width, height);
}

}  // namespace

bool single_file(const ExportSheet& sheet) {
  const bool per_chapter = sheet.options.range == RangeChoice::chapters && !sheet.chapters.chapters.empty();
  return sheet.ticked.size() < 2 && !per_chapter;
}

LeadFigures single_figures(const ExportSheet& sheet, const FilePlan& plan, double fps) {
  // With two or more ticked, the files take their presets' codecs, so the sheet's own ProRes
  // setting must not choose the wording.
  const bool prores = sheet.options.codec == Codec::prores422 && sheet.ticked.size() < 2;
  return LeadFigures{clock_text(plan.seconds),
                     picture_figure(plan.width, plan.height),
                     codec_figure(sheet),
                     fmt::format("{} fps", fps_text(fps)),
                     prores ? "About" : "Up to about",
                     byte_text(plan.bytes)};
}

LeadFigures batch_figures(const ExportSheet& sheet, const std::vector<PlannedFile>& files, double fps) {
  std::int64_t bytes = 0;
  // A negative estimate counts as 0, so it can't pull the total down.
  for (const PlannedFile& file : files) bytes += std::max<std::int64_t>(file.plan.bytes, 0);
  // Used when there are no files, where front() would be undefined; the picture then reads 0 × 0.
  const FilePlan none;
  const FilePlan& first = files.empty() ? none : files.front().plan;
  return LeadFigures{fmt::format("{} files", files.size()),
                     picture_figure(first.width, first.height),
                     codec_figure(sheet),
                     fmt::format("{} fps", fps_text(fps)),
                     "Up to about",
                     byte_text(bytes)};
}

std::optional<std::string> collision_note(const Destination& destination, bool plain_exists) {
  // An agreed file that has since gone falls through to the comparison below, and with both paths
  // equal there is no note.
  if (destination.exact && plain_exists) {
    return fmt::format("Replaces {}, as you agreed in the dialog.", file_name_of(destination.plain));
  }
  if (destination.destination != destination.plain) {
    return fmt::format("{} is already there, so this one is {}.", file_name_of(destination.plain),
                       file_name_of(destination.destination));
  }
  return std::nullopt;
}

std::string chapter_count(const ChapterList& list) {
  const std::size_t n = list.chapters.size();
  if (n == 0) return list.read ? "\u00b7 no chapters" : "";
  if (n == 1) return "\u00b7 1 chapter";
  return fmt::format("\u00b7 {} chapters", n);
}

std::uint64_t checks_key(const ChecksInputs& in) {
  Fnv1a64 hash;
  hash.add_le64(in.revision);
  for (const std::uint64_t n : {in.facts_generation, in.spans_generation, in.mix_generation}) {
    hash.add_le64(static_cast<std::int64_t>(n));
  }
  // Every part is written with its length first, so no two lists read the same.
  const auto text = [&](std::string_view part) {
    // Without the length, "ab" then "c" would feed the same bytes as "a" then "bc".
    hash.add_le64(static_cast<std::int64_t>(part.size()));
    hash.add_bytes(part);
  };
  // The plain {} format writes the shortest text that reads back as the same double, so two
  // different times never give the same text.
  const auto number = [&](double value) { text(fmt::format("{}", value)); };
  hash.add_le64(static_cast<std::int64_t>(in.asked.size()));
  for (const AskedFile& file : in.asked) {
    text(file.label);
    // The marker keeps a file without a preset apart from one whose preset name is empty.
    text(file.preset.value_or(std::string("\x01none")));
    text(to_compact(file.options.to_json()));
    if (file.span) {
      number(file.span->first);
      number(file.span->second);
    } else {
      text("whole");
    }
    text(file.chapter ? file.chapter->dump_line() : std::string());
  }
  hash.add_le64(static_cast<std::int64_t>(in.pending.size()));
  for (const timeline::review::Edit& edit : in.pending) {
    text(edit.author);
    text(edit.label);
    hash.add_le64(edit.revision);
    number(edit.date);
  }
  return hash.value();
}

double batch_fraction(const QueueView& view) {
  if (view.jobs.empty()) return 0;
  double sum = 0;
  // Every job weighs the same, however long its stretch.
  for (const QueuedJob& job : view.jobs) sum += run::job_fraction(job);
  return sum / static_cast<double>(view.jobs.size());
}

double job_length(const QueuedJob& job, double project_length) {
  return job.range ? job.range->second - job.range->first : project_length;
}

bool edited_while_ran(const QueueView& view, std::uint64_t made_from, std::int64_t current) {
  // The sign is tested before the cast because a negative revision would turn into a huge unsigned
  // one; returning here also keeps the subtraction below from wrapping.
  if (current < 0 || static_cast<std::uint64_t>(current) <= made_from) return false;
  const auto now = static_cast<std::uint64_t>(current);
  const auto own =
      static_cast<std::uint64_t>(std::count_if(view.layout_revisions.begin(), view.layout_revisions.end(),
                                               [&](std::uint64_t r) { return made_from < r && r <= now; }));
  // Made from 5, now at 7, with the queue's own edit at 6: two steps, one of them its own, so
  // true. This relies on each layout revision being listed once.
  return now - made_from > own;
}

}  // namespace corvelin::app::exporting

#pragma once
// What the Export sheet's middle column says in words, worked out from copies on every draw: whether the
// sheet makes one file or a batch, the five figures under the thumbnail, the note about a file name already
// taken, the description fold's chapter count, a job's length and whether the person edited while it ran.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/export_model/chapters.h"
#include "app/export_model/export_queue.h"
#include "app/export_model/sheet.h"
#include "app/timeline/review_marks.h"

namespace corvelin::app::exporting {

// Fewer than two presets ticked, and not one file per chapter of a list that has chapters.
bool single_file(const ExportSheet& sheet);

// The figures under the thumbnail, label and value each; `size_label` is "About" or "Up to about".
struct LeadFigures {
  std::string length;
  std::string picture;
  std::string codec;
  std::string frame_rate;
  std::string size_label;
  std::string size;

  friend bool operator==(const LeadFigures&, const LeadFigures&) = default;
};

// The one file's figures, from its plan and the project's frame rate in frames a second.
LeadFigures single_figures(const ExportSheet& sheet, const FilePlan& plan, double fps);
// A batch's figures over its planned files.
LeadFigures batch_figures(const ExportSheet& sheet, const std::vector<PlannedFile>& files, double fps);

// The hint under the thumbnail when the file's name is taken; `plain_exists`: something is at the plain path.
std::optional<std::string> collision_note(const Destination& destination, bool plain_exists);

// The fold's count: nothing while the list is unread, "· no chapters", "· 1 chapter", "· 12 chapters".
std::string chapter_count(const ChapterList& list);

// A batch's overall progress: the mean of every job's (cancelled ones counting 0); 0 for no jobs.
double batch_fraction(const QueueView& view);

// The seconds a job covers: its own stretch, else the whole project's `project_length`.
double job_length(const QueuedJob& job, double project_length);
// What the checks are evaluated from, as one number: when it is unchanged the cached checks stand.
struct ChecksInputs {
  std::int64_t revision = 0;
  std::uint64_t facts_generation = 0;
  std::uint64_t spans_generation = 0;
  std::uint64_t mix_generation = 0;
  std::span<const AskedFile> asked;
  std::span<const timeline::review::Edit> pending;
};
std::uint64_t checks_key(const ChecksInputs& inputs);

// Whether the person edited between the revision the file was made from and `current`, the queue's own
// 9:16 layout edits in that stretch not counted.
bool edited_while_ran(const QueueView& view, std::uint64_t made_from, std::int64_t current);

}  // namespace corvelin::app::exporting

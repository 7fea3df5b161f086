#pragma once
// The prepared work of a check and its reply. A full check measures the frames of the stretches under review
// through the check cache (a screen pass over the screen recordings alone, then the whole picture) and runs
// the quality checks; a cut check listens around the cuts of the speech clips. Each job owns copies of all it
// reads and runs once, on the calling thread, without the project's locks.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/render_context.h"
#include "core/checks/check_problem.h"
#include "core/checks/dead_air.h"
#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin::seams {
class AnalysisSource;
class MediaJobs;
class RenderBackend;
}  // namespace corvelin::seams

namespace corvelin {

struct CheckResult {
  std::vector<TimeRange> ranges;
  std::int64_t frames = 0;  // picture-pass frames, rendered or cached
  double seconds = 0;
  std::vector<CheckProblem> problems;
  std::vector<CheckProblem> notes;
  std::map<std::string, std::string> clipNames;
  std::optional<std::string> note;
  std::vector<std::string> warnings;
  std::optional<std::int64_t> cuts;  // cut checks only
  std::vector<EditCommand> commands;
  std::optional<std::int64_t> revision;
  bool cut_check = false;  // a cut check always writes its commands and revision

  bool ok() const { return problems.empty(); }
};

struct FullCheckJob {
  Project project;
  seams::RenderContext context;
  std::optional<seams::RenderContext> screen_context;  // the project reduced to its screen recordings
  std::vector<TimeRange> screen_ranges;
  std::vector<TimeRange> ranges;
  std::vector<MediaItem> screen_media;  // whose stored frame times are read
  project_folder::ProjectFolder folder = project_folder::ProjectFolder::create({});
  std::filesystem::path cache_folder;
  QualityCheckSpeech speech;
  std::vector<std::string> warnings;
  std::optional<std::string> note;
  std::shared_ptr<seams::AnalysisSource> analysis;
  std::shared_ptr<seams::RenderBackend> render;
  std::int64_t width = 384;
  std::int64_t revision = 0;
  bool render_frames = false;

  Result<CheckResult, ServiceError> run() const;
};

struct CutCheckJob {
  Project project;
  std::vector<Track> speech_tracks;
  std::vector<TimeRange> ranges;
  project_folder::ProjectFolder folder = project_folder::ProjectFolder::create({});
  std::optional<std::string> note;
  std::shared_ptr<seams::MediaJobs> jobs;
  std::int64_t revision = 0;

  Result<CheckResult, ServiceError> run() const;
};

struct CheckJob {
  std::variant<FullCheckJob, CutCheckJob> work;

  Result<CheckResult, ServiceError> run() const;
};

namespace check {

// The "problems" kinds: what needs a change. The rest are softer notes.
bool is_problem_kind(CheckProblemKind kind);

// The display names of the clips the findings name, by id; clips no longer in the project get none.
std::map<std::string, std::string> clip_names(const std::vector<CheckProblem>& findings, const Project& project);
// The fixes of the problems, latest start first (equal starts keep their order).
std::vector<EditCommand> fix_commands(const std::vector<CheckProblem>& problems);

// A clip's display name: its name, its media file's name, its text, or what kind of clip it is.
std::string check_name(const Clip& clip, const Project& project);

// The file name of a path with bad UTF-8 replaced; the whole text when it has no last component.
std::string last_path_component(std::string_view path);

}  // namespace check
}  // namespace corvelin

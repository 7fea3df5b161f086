/*
 * Rebuilds a package's twin project, or reports the existing one as up to date. The run compares
 * the package with the last import record and the edits made since, then refuses, returns early or
 * rebuilds. A rebuild moves the old journal and history aside, registers the media, writes the
 * transcripts, makes a starting project and applies the other changes as batches through its own
 * coordinator. The project is saved before its import record, and the held files are deleted only
 * once both are written; a failure after the move puts them back.
 */
#include "format/sv/sv_importer.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/coordinator/project_coordinator.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/resolving_symlinks.h"
#include "core/history/history_recorder.h"
#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "format/edit/edit_captions.h"
#include "format/recording/editor_timeline.h"
#include "format/sv/sv_captions.h"
#include "format/sv/sv_look_import.h"
#include "format/sv/sv_media_registration.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_pointer.h"
#include "format/sv/sv_production.h"
#include "format/sv/sv_timeline.h"
#include "format/sv/sv_transcripts.h"
#include "format/sv/sv_twin.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

// Twins made before this importer version baked the earlier product's look into the clips' keyframes.
constexpr std::int64_t kFirstLookModelImporter = 4;

// Both make_project and run take their spans from here, so the caption clip count in the metadata
// and the caption batch rest on the same timeline.
SVTimeline editor_timeline(const SVPackage& package) {
  return SVTimeline::create(EditorTimelineBuilder::clips(package.manifest, package.edit, package.recording_of_segment));
}

// Finds the track by name and kind; a project without a "Camera" video track counts as 0 clips.
std::int64_t camera_clip_count(const Project& project) {
  const Track* camera = project.track_named("Camera", TrackKind::video);
  return camera == nullptr ? 0 : static_cast<std::int64_t>(camera->clips.size());
}

// The old twin's journal, history, undo and review files and its "look" folder, moved into a fresh folder
// of the state folder while the twin is rebuilt. A rebuild that fails puts them back, so the old twin keeps
// the history that describes it; one that succeeds deletes them. What cannot be moved aside is never
// deleted: the import fails instead and leaves everything where it was.
class HeldState {
 public:
  explicit HeldState(const SVTwin& twin) : twin_(twin) {}

  // Moves them aside, then leaves an empty journal as a new project file gets.
  Result<void, IoError> take() {
    // The folder is claimed before anything moves, because put_back does nothing while folder_ is
    // empty.
    folder_ = TRY(fresh_folder());
    const std::vector<fs::path> paths = held_paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      std::error_code error;
      // symlink_status looks at the link itself, so a dangling link counts as present and is moved
      // like a file.
      const bool present = fs::exists(fs::symlink_status(paths[i], error));
      if (present) fs::rename(paths[i], *folder_ / paths[i].filename(), error);
      if (present && error) {
        // Keeps entries only for the paths already dealt with. If the third path can't be moved,
        // held_ has two entries, and put_back leaves the third and later places alone.
        held_.resize(i);
        put_back();
        return unexpected(IoError::from(error));
      }
      held_.push_back(present ? Held::moved : Held::absent);
    }
    // Has to follow the moves: run earlier, it would act on the old twin's own files and not on
    // the cleared places.
    ProjectFile::forget_history(twin_.project_url());
    return {};
  }

  // Copies the old project file aside before the new one is saved over it, so that a record that cannot be
  // written afterwards does not leave the new file with the old history.
  void keep_project_file() {
    if (!folder_) return;
    std::error_code error;
    project_kept_ = fs::copy_file(twin_.project_url(), *folder_ / twin_.project_url().filename(),
                                  fs::copy_options::overwrite_existing, error) &&
                    !error;
  }

  // What the rebuild wrote in their places goes; the held files and folder come back. Only places this
  // import took over are touched.
  void put_back() {
    if (!folder_) return;
    std::error_code error;
    const std::vector<fs::path> paths = held_paths();
    for (std::size_t i = 0; i < held_.size(); ++i) {
      // The place is cleared first because a rename can't replace a folder that has contents, as
      // "look" may have. A path that was absent before is only cleared, which returns it to being
      // absent.
      fs::remove_all(paths[i], error);
      if (held_[i] == Held::moved) fs::rename(*folder_ / paths[i].filename(), paths[i], error);
    }
    // Set only after a complete copy, so the project file is never overwritten from a copy that
    // wasn't made.
    if (project_kept_) {
      fs::copy_file(*folder_ / twin_.project_url().filename(), twin_.project_url(),
                    fs::copy_options::overwrite_existing, error);
    }
    fs::remove_all(*folder_, error);
    // With the folder forgotten, a later put_back or release does nothing.
    folder_.reset();
  }

  void release() {
    if (!folder_) return;
    std::error_code error;
    fs::remove_all(*folder_, error);
    folder_.reset();
  }

 private:
  // What became of each held path, in held_paths order: moved into the folder, or not there to move.
  enum class Held { moved, absent };

  // take and put_back match these paths with held_ by position, so the order must be the same on
  // each call. All of them, and the copy of the project file, share one flat folder under their
  // own file names, so those names must differ.
  std::vector<fs::path> held_paths() const {
    const fs::path project = twin_.project_url();
    return {ProjectFile::journal_url(project), ProjectFile::history_url(project),
            ProjectFile::undo_history_url(project), ProjectFile::review_url(project), twin_.folder() / "look"};
  }

  // "importing", or "importing 2"...: making the folder claims the name.
  Result<fs::path, IoError> fresh_folder() const {
    const fs::path state = twin_.support_folder();
    TRY(refuse_linked_state_folder(state));
    std::error_code error;
    make_package_folders(state, error);
    if (error) return unexpected(IoError::from(error));
    fs::path target = state / "importing";
    for (int counter = 2; counter < 1000; ++counter) {
      // A false return without an error, or with file_exists, means the name is taken, and the
      // next one is tried: "importing", then "importing 2", "importing 3" and so on up to
      // "importing 998". Another error ends the search at once.
      if (make_package_folder(target, error)) return target;
      if (error && error != std::errc::file_exists) return unexpected(IoError::from(error));
      target = state / fmt::format("importing {}", counter);
    }
    return unexpected(IoError::from(std::make_error_code(std::errc::file_exists)));
  }

  // Held by reference, so the twin must outlive this object.
  const SVTwin& twin_;
  std::optional<fs::path> folder_;
  std::vector<Held> held_;
  bool project_kept_ = false;
};

// The import writes only inside the package: a linked "engine" folder, state folder or twin project file
// would carry its writes and deletions somewhere else.
Result<void, IoError> refuse_links_out_of(const SVTwin& twin) {
  TRY(ProjectFile::refuse_linked_state(twin.project_url()));
  if (is_symbolic_link(twin.project_url())) {
    return unexpected(IoError{
        std::make_error_code(std::errc::too_many_symbolic_link_levels),
        fmt::format("{} is a symbolic link; the twin is kept only inside its package.", twin.project_url().native())});
  }
  return {};
}

// Halved, rounded with halves away from zero, doubled, and at least 2.
std::int64_t even_pixels(double length) { return std::max<std::int64_t>(2, std::llround(length / 2) * 2); }

// Apart from the original aspect, the recording's longer side becomes the canvas's longer side,
// whichever way the recording was turned. A 1920 by 1080 recording gives 1080 by 1920 as
// portrait9x16 (1920 * 0.5625) and 1536 by 1920 as portrait4x5 (1920 * 0.8).
CanvasSize edit_aspect_canvas(EditAspect aspect, std::int64_t width, std::int64_t height) {
  const double w = static_cast<double>(width);
  const double h = static_cast<double>(height);
  const double m = std::max(w, h);
  switch (aspect) {
    case EditAspect::original: return {even_pixels(w), even_pixels(h)};
    case EditAspect::landscape16x9: return {even_pixels(m), even_pixels(m / (16.0 / 9.0))};
    case EditAspect::portrait9x16: return {even_pixels(m * 0.5625), even_pixels(m)};
    case EditAspect::square1x1: return {even_pixels(m), even_pixels(m)};
    case EditAspect::portrait4x5: return {even_pixels(m * 0.8), even_pixels(m)};
  }
  // Reached only by a value outside the listed aspects, which is treated like the original aspect.
  return {even_pixels(w), even_pixels(h)};
}

// Only the first screen source is looked at: if it has no resolution, the session's is used, even
// when a later screen source has one.
RecordingResolution source_size(const RecordingManifest& manifest) {
  const auto screen = std::find_if(manifest.sources.begin(), manifest.sources.end(), [](const RecordingSource& s) {
    return s.kind == RecordingSourceKind::screenSystemAudio;
  });
  if (screen != manifest.sources.end() && screen->resolution) return *screen->resolution;
  return manifest.session.resolution;
}

// Whether the twin as it stands still matches the package: same contents, importer and aspect, and a
// production that still agrees with the transcripts. The loaded twin when it does.
std::optional<std::pair<Project, std::int64_t>> current_twin(const SVTwin& twin,
                                                             const std::optional<SVTwinImportRecord>& record,
                                                             const SVPackage& package,
                                                             const std::optional<CanvasAspect>& aspect,
                                                             const SVAnalysisOpener& open_analysis) {
  // The record is compared first, so a changed package or importer version is found without
  // loading the project or opening the analysis.
  if (!record || record->source_hash != package.source_hash || record->importer_version != kSVImporterVersion) {
    return std::nullopt;
  }
  const std::optional<std::string> aspect_text =
      aspect ? std::optional<std::string>(word_of(*aspect)) : std::optional<std::string>();
  // An absent aspect matches only a record without one. run has already filled an absent aspect
  // from the record, so a difference here normally means the caller asked for another.
  if (record->aspect != aspect_text) return std::nullopt;
  // A project file that can't be loaded counts as out of date, not as an error, so the run goes on
  // to rebuild it.
  auto loaded = ProjectFile::load(twin.project_url());
  if (!loaded) return std::nullopt;
  const std::unique_ptr<SVAnalysis> analysis =
      open_analysis(project_folder::ProjectFolder::from_project_file(twin.project_url()));
  if (analysis == nullptr || !sv_production::is_current(loaded->first, *analysis)) return std::nullopt;
  return std::move(loaded).value();
}

}  // namespace

namespace sv_importer {

Project make_project(const SVPackage& package, std::optional<Production> production,
                     std::optional<CanvasAspect> aspect) {
  Project project = Project::standard(package.title());
  project.production = std::move(production);

  const RecordingResolution size = source_size(package.manifest);
  // A requested aspect also gives the project a look that records it, but only when the canvas
  // comes out with a positive size; otherwise the standard project's size stays. Without a
  // requested aspect, only the size is set here.
  if (aspect) {
    const CanvasSize canvas = corvelin::canvas(*aspect, size.width, size.height);
    if (canvas.width > 0 && canvas.height > 0) {
      project.settings.width = canvas.width;
      project.settings.height = canvas.height;
      project.look = ProjectLook{};
      project.look->aspect = aspect;
    }
  } else if (size.width > 0 && size.height > 0) {
    const CanvasSize canvas = edit_aspect_canvas(package.edit.aspect, size.width, size.height);
    project.settings.width = canvas.width;
    project.settings.height = canvas.height;
  }

  const RecordingFrameRate& rate = package.manifest.session.frame_rate;
  // A rate with a zero or negative part is ignored and the standard project's frame rate stays.
  if (rate.numerator >= 1 && rate.denominator > 0)
    project.settings.frameRate = FrameRate{rate.numerator, rate.denominator};

  project.metadata["sv.package"] = project_folder::path_text(package.package_url.filename());
  project.metadata["sv.title"] = package.title();
  if (package.metadata) project.metadata["sv.projectID"] = package.metadata->id.text();
  project.metadata["sv.importer"] = std::to_string(kSVImporterVersion);

  const std::int64_t count = sv_captions::clip_count(package, editor_timeline(package).spans);
  const EditCaptions settings = package.edit.captions.value_or(EditCaptions{}).sanitized();
  for (auto& [key, value] : sv_captions::metadata(settings, count)) {
    // Values that aren't strings are left out, since project metadata takes text here.
    if (const std::string* text = value.as_string()) project.metadata[key] = *text;
  }
  return project;
}

Result<SVImportResult, SVError> run(const fs::path& package_path, bool replace, std::optional<CanvasAspect> aspect,
                                    const SVMediaProbing& probe, const SVAnalysisOpener& open_analysis) {
  auto loaded = SVPackage::load(package_path);
  if (!loaded) return unexpected(SVError{std::move(loaded).error()});
  const SVPackage& package = loaded.value();
  const SVTwin twin = SVTwin::create(package.package_url);
  if (auto linked = refuse_links_out_of(twin); !linked) return unexpected(SVError::from(linked.error()));
  const std::optional<SVTwinImportRecord> record = twin.read_record();
  const fs::path project_url = twin.project_url();

  // Keeps the aspect of the last import when the caller names none, so a plain import again
  // doesn't change the canvas.
  if (!aspect && record && record->aspect) aspect = from_word<CanvasAspect>(*record->aspect);

  const std::vector<SVTwinForeignEdit> foreign = twin.edits_since_import();
  const bool baked_look = record && record->importer_version < kFirstLookModelImporter;
  // Refuses before any folder is made or file moved, so the edited twin stays as it is.
  if (!foreign.empty() && !replace) {
    return unexpected(SVError{SVImportError{SVImportError::EditsSinceImport{foreign, baked_look}}});
  }

  // With later edits present, replacing was allowed by now, so the twin is rebuilt even if its
  // record still matches the package.
  if (foreign.empty()) {
    if (auto current = current_twin(twin, record, package, aspect, open_analysis)) {
      const Project& project = current->first;
      return SVImportResult{.twin = project_folder::path_text(project_url),
                            .revision = current->second,
                            .duration = project.duration(),
                            .clip_count = camera_clip_count(project),
                            .media_count = static_cast<std::int64_t>(project.media.size()),
                            .status = SVImportStatus::up_to_date};
    }
  }

  const bool existed = twin.exists();
  std::int64_t revision = 0;
  std::optional<fs::path> set_aside;
  if (existed) {
    // The new twin counts on from the old one's revision; if the old file can't be loaded, it
    // starts from 0.
    if (auto old = ProjectFile::load(project_url)) revision = old->second;
    if (!foreign.empty()) {
      // Copied before take moves anything, so a copy that fails ends the import with the old
      // journal and history still in place.
      auto copied = twin.set_aside(Date::now());
      if (!copied) return unexpected(SVError::from(copied.error()));
      set_aside = std::move(copied).value();
    }
  }

  std::error_code error;
  make_package_folders(twin.folder(), error);
  if (error) return unexpected(SVError::from(error));

  HeldState held(twin);
  if (auto taken = held.take(); !taken) return unexpected(SVError::from(taken.error()));
  // From take until release, each early return must go through this, or the old history stays in
  // the holding folder. HeldState has no destructor that would put it back.
  auto failed = [&held](SVError e) -> Result<SVImportResult, SVError> {
    held.put_back();
    return unexpected(std::move(e));
  };

  std::vector<std::string> warnings;
  // True only when there is a record, so the record can be read below without another check.
  if (baked_look) {
    warnings.push_back(fmt::format(
        "The twin was made by importer {}, which baked Scrivala's look into the clips; it's made again with the look "
        "as model (layout regions, zooms and the default layout you can edit).",
        record->importer_version));
  }

  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::from_project_file(project_url);
  auto registered = register_media(package, folder, warnings, {}, std::nullopt, probe);
  if (!registered) return failed(std::move(registered).error());
  const SVImporterMedia& media = registered.value();

  const SVTimeline timeline = editor_timeline(package);
  const std::unique_ptr<SVAnalysis> analysis = open_analysis(folder);
  if (analysis == nullptr) return failed(SVError{SVError::Media{"The project's media analysis couldn't be opened."}});

  std::uint64_t transcript_words = 0;
  // Written before the production is made, because sv_production::make gets the same analysis.
  // Without a transcript the word count stays 0.
  if (package.transcript) {
    auto written = sv_transcripts::write(*package.transcript, package, media.by_segment, *analysis);
    if (!written) return failed(std::move(written).error());
    transcript_words = written->words;
    warnings.insert(warnings.end(), written->warnings.begin(), written->warnings.end());
  }

  Project start = make_project(package, sv_production::make(package, media.by_segment, *analysis), aspect);
  // Applied before the coordinator exists, so the look belongs to the starting project and isn't a
  // step in the history.
  sv_look_import::apply(start, package, timeline, aspect);
  ProjectCoordinator coordinator(std::move(start), revision);

  // Created before the first batch is applied, so that the recorder is there for each of them.
  HistoryRecorder history = HistoryRecorder::create(coordinator, ProjectFile::history_url(project_url), {},
                                                    Date::clock(), ProjectFile::sidecar_mode(project_url, 0644));

  // Each batch is made from the project the earlier ones left.
  const std::function<std::optional<EditBatch>()> batches[] = {
      [&] { return std::optional<EditBatch>(placement(package, timeline, media, *coordinator.snapshot().project)); },
      [&] { return sv_transcripts::fixes(package, media.by_segment); },
      [&] { return sv_pointer::batch(package, media, folder); },
      [&] { return levels(package, *coordinator.snapshot().project); },
      [&] { return sv_captions::batch(*coordinator.snapshot().project, package, timeline.spans); },
  };
  // Keeps the first failure instead of returning at once, so the history is closed before anything
  // is put back.
  std::optional<SVError> refused;
  for (const auto& make : batches) {
    // Made only when its turn comes, so its snapshot includes the batches before it. An empty
    // result means this step has nothing to change, and the loop goes on.
    std::optional<EditBatch> batch = make();
    if (!batch) continue;
    auto committed = coordinator.apply(std::move(*batch));
    if (!committed) {
      refused = SVError{std::move(committed).error()};
      break;
    }
    warnings.insert(warnings.end(), committed->warnings.begin(), committed->warnings.end());
  }

  // Taken once, so the saved file, the import record and the result all carry the same revision.
  const ProjectSnapshot snapshot = coordinator.snapshot();
  if (!refused) {
    held.keep_project_file();
    // The record comes last: written first, it could match the package while the project file was
    // still the old one, and the next run might take that for up to date.
    if (auto saved = ProjectFile::save(*snapshot.project, snapshot.revision, project_url); !saved) {
      refused = SVError::from(saved.error());
    } else if (auto written = twin.write(
                   SVTwinImportRecord::create(snapshot.revision, package.source_hash, kSVImporterVersion,
                                              aspect ? std::optional<std::string>(word_of(*aspect)) : std::nullopt));
               !written) {
      refused = SVError::from(written.error());
    }
  }
  // Must come before failed, which removes or replaces the history file this recorder was given.
  history.close(coordinator);
  if (refused) return failed(std::move(*refused));
  held.release();

  // The status follows from two facts: no project file beforehand gives created, a copy set aside
  // because of later edits gives replaced, and any other rebuild gives reimported.
  return SVImportResult{
      .twin = project_folder::path_text(project_url),
      .warnings = std::move(warnings),
      .set_aside = set_aside ? std::optional<std::string>(project_folder::path_text(*set_aside)) : std::nullopt,
      .revision = snapshot.revision,
      .duration = snapshot.project->duration(),
      .clip_count = static_cast<std::int64_t>(timeline.spans.size()),
      .media_count = static_cast<std::int64_t>(snapshot.project->media.size()),
      .transcript_words = transcript_words,
      .status = !existed    ? SVImportStatus::created
                : set_aside ? SVImportStatus::replaced
                            : SVImportStatus::reimported,
  };
}

}  // namespace sv_importer

}  // namespace corvelin::format

/*
 * Gathers a project and the files it uses into one folder, either an archive elsewhere or the
 * project's own folder. run saves the session, takes one snapshot and builds a Plan that each step
 * adds to: the folder walk, then the references to media and LUTs, then the fonts. The steps share
 * plan.sources, which maps a file's real path to its job, so a file from outside that is found
 * twice gets one job. execute then has the files placed, records them in the manifest, and only
 * after that saves copies of the projects or rewrites them. A dry run returns the plan before
 * execute.
 */
#include "api/archive/project_archiver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/archive/archive_checks.h"
#include "api/archive/archive_rewrite.h"
#include "api/archive/archive_walk.h"
#include "api/session/file_copier.h"
#include "api/session/project_session.h"
#include "assets/shared_library.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"
#include "media/io/probe/media_scanner.h"

namespace corvelin {

namespace fs = std::filesystem;
using archive_plan::folded;
using archive_plan::real_path;
using project_folder::path_string;
using project_folder::path_text;

namespace {

// gethostname may leave a cut-off name without its end mark. It is told one byte less than the
// zeroed buffer holds, so the last byte stays zero and the text ends there.
std::string host_name() {
  std::array<char, 256> buffer{};
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return "localhost";
  const std::string_view name(buffer.data());
  return utf8::is_valid(name) ? std::string(name) : path_text(fs::path(std::string(name)));
}

// A variable with broken UTF-8 is passed over like one that isn't set, because the name goes into
// the manifest. When none of the three will do, the name is empty.
std::string login_name() {
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(variable);
    if (value && utf8::is_valid(value)) return value;
  }
  return {};
}

// Keeps the order of the first list and appends what it lacks: {a, b} with {b, c} gives {a, b, c}.
std::vector<std::string> merged(std::vector<std::string> users, const std::vector<std::string>& more) {
  for (const std::string& user : more)
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
  return users;
}

// Hands the path of each LUT effect to take. An effect whose path is absent, empty or not a text
// is skipped, so a look doesn't yield a reference that leads nowhere.
void look_luts(const std::vector<Effect>& effects, const std::function<void(const std::string&)>& take) {
  for (const Effect& effect : effects) {
    if (effect.type != "lut") continue;
    const auto it = effect.params.find("path");
    if (it == effect.params.end()) continue;
    if (const std::string* text = it->second.as_string(); text && !text->empty()) take(*text);
  }
}

}  // namespace

ProjectArchiver::ProjectArchiver(ArchiveOptions options, std::shared_ptr<ProjectSession> session,
                                 ArchiveControl control, EditApplier applier, ArchiveObserver observer,
                                 ArchiverSeams seams)
    : options_(std::move(options)),
      session_(std::move(session)),
      control_(std::move(control)),
      applier_(std::move(applier)),
      observer_(std::move(observer)),
      seams_(std::move(seams)) {}

// A given destination means archive mode: the project folder is walked and its files get jobs too.
// Without one the project is consolidated: the target is its own folder, whose files are in place
// already, so only files from outside get jobs. Any step that fails ends the run with its error.
Result<ArchiveResult, ServiceError> ProjectArchiver::run() {
  if (stopped()) return unexpected(archive_cancelled());
  const fs::path project_file = session_->file_url();
  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::from_project_file(project_file);
  // Inside and outside are judged against this path with its links resolved, so without it no file
  // could be placed in the plan.
  const std::optional<std::string> real_folder = real_path(folder.folder());
  if (!real_folder) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::notFound,
                             fmt::format("The project's folder isn't at {} any more.", path_string(folder.folder()))));
  }
  // The archive must match what the session holds, so a failed save ends the run before anything
  // is planned. A dry run leaves the project file alone and plans from the snapshot.
  if (!options_.dry_run) {
    if (auto saved = session_->save(); !saved) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::unavailable,
          fmt::format("The project couldn't be saved first, so nothing was archived: {}", saved.error().message)));
    }
  }
  if (observer_) observer_(ArchiveProgress{"Looking for the files the project uses", 0, 0, 0});
  // The plan is made from this one state, so edits that arrive while files are being looked up
  // don't change it halfway.
  const ProjectSnapshot snapshot = session_->coordinator()->snapshot();

  Plan plan;
  plan.project_folder = folder;
  plan.real_project_folder = *real_folder;
  plan.archive_mode = options_.destination.has_value();
  if (plan.archive_mode) {
    plan.target_folder =
        TRY(archive_checks::archive_folder(*options_.destination, folder, *real_folder, snapshot.project->id));
  } else {
    plan.target_folder = folder.folder();
  }
  // The open project must be the first entry, because execute takes the front of the list for it.
  plan.entries.push_back(ProjectEntry{*snapshot.project, project_file, snapshot.revision, true});
  for (ProjectEntry& other : archive_rewrite::other_projects(folder, project_file, plan.warnings))
    plan.entries.push_back(std::move(other));
  // execute carries on an earlier manifest found in the target. One that can't be loaded ends the
  // run here, before execute could write over it.
  plan.target_manifest = TRY(ArchiveManifest::load(plan.target_folder));
  if (plan.archive_mode) {
    plan.project_folder_manifest = TRY(ArchiveManifest::load(folder.folder()));
    TRY(archive_checks::check_open_copies(plan.target_folder, plan.entries));
    archive_walk::walk_folder(options_.with_cache, plan);
  }
  // This must follow the walk: in archive mode a reference into the project folder is looked up in
  // walked_names, and with that set still empty each such file would be taken for one from
  // outside.
  add_references(plan);
  add_fonts(plan);
  // The walk lists a link to an outside file as left behind, but a clip or font may have brought
  // that very file in since. Its record then goes, so the result doesn't call a file left out that
  // has a job.
  std::erase_if(plan.left_out, [&](const LeftOut& left) {
    const auto link = plan.link_targets.find(left.path);
    return link != plan.link_targets.end() && plan.sources.count(link->second);
  });
  // Only the folder jobs may be sorted. plan.sources and plan.stored_paths hold indexes into
  // outside_jobs, which would point at the wrong jobs if that list changed its order.
  std::stable_sort(plan.folder_jobs.begin(), plan.folder_jobs.end(),
                   [](const Job& a, const Job& b) { return a.planned < b.planned; });
  if (stopped()) return unexpected(archive_cancelled());
  TRY(archive_checks::check_own_folders(plan));
  // This comes before the check for free space, so a dry run shows the plan even when the target
  // has too little room.
  if (options_.dry_run) return archive_rewrite::result(plan, project_file, true, std::nullopt, {}, std::nullopt);
  TRY(archive_checks::check_space(plan, seams_.available));
  return execute(std::move(plan));
}

// Carries the plan out. The counts and manifest entries read outcome, final path and hash from the
// plan's jobs, so they have to come after the placer is done.
Result<ArchiveResult, ServiceError> ProjectArchiver::execute(Plan plan) {
  const Date start = Date::now();
  // This refers into plan.entries and is used up to the last return, so the list mustn't grow or
  // be replaced in between.
  const ProjectEntry& open = plan.entries.front();
  ArchiveManifest manifest = plan.target_manifest.value_or(ArchiveManifest{});
  manifest.project = {open.project.id, open.project.name, path_text(open.file.filename())};

  ArchiveManifestRun run;
  run.date = start;
  run.mode = plan.archive_mode ? ArchiveMode::archive : ArchiveMode::consolidate;
  run.from = path_string(plan.project_folder.folder());
  run.to = path_string(plan.target_folder);
  run.machine = host_name();
  run.user = login_name();
  run.collected = static_cast<std::int64_t>(plan.outside_jobs.size());
  run.missing = static_cast<std::int64_t>(plan.missing.size());
  run.withCache = options_.with_cache;

  if (plan.archive_mode) {
    std::error_code error;
    fs::create_directories(plan.target_folder, error);
    if (error) return unexpected(ServiceError::from(error));
    // The run is on record before the first file is placed, so an archive that is broken off
    // leaves a trace in its folder. complete is set only after the placing.
    manifest.runs.push_back(run);
    TRY(manifest.write(plan.target_folder));
  }

  archive_copy::Placer placer(plan, control_.flag(), options_.clone_files, observer_, seams_.hooks);
  if (auto placed = placer.place_all(); !placed) {
    placer.discard();
    return unexpected(std::move(placed.error()));
  }
  // Only a consolidation, whose target is the live project folder, has this second step. It starts
  // after place_all has succeeded, so a failed copy ends the run before the move begins.
  if (!plan.archive_mode) {
    if (auto moved = placer.move_staged(); !moved) {
      placer.discard();
      return unexpected(std::move(moved.error()));
    }
  }
  placer.meter().say("Updating the project");
  // One map from stored paths to new ones serves the open project and the others, so they agree on
  // where a shared file went.
  const archive_rewrite::Rewrites rewrites = archive_rewrite::build_rewrites(plan);

  run.complete = true;
  // Reused files add to their own count but not to copiedBytes, which therefore tells what this
  // run placed and not how large the target is.
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs}) {
    for (const Job& job : *jobs) {
      if (job.outcome == ArchivedFileOutcome::cloned || job.outcome == ArchivedFileOutcome::copied) {
        ++run.copiedFiles;
        run.copiedBytes += job.bytes;
      } else if (job.outcome == ArchivedFileOutcome::reused) {
        ++run.reusedFiles;
      }
    }
  }
  const Date end = Date::now();

  if (plan.project_folder_manifest) manifest.record(plan.project_folder_manifest->files);
  std::vector<ArchiveManifestEntry> entries;
  for (const std::vector<Job>* jobs : {&plan.folder_jobs, &plan.outside_jobs}) {
    for (const Job& job : *jobs) {
      // Cache files count in the run's totals above but get no entry of their own.
      if (job.cache) continue;
      // A file collected into the project earlier is an ordinary folder file by now, and a new
      // entry would give its place in the project as its origin. While the hash still matches, the
      // older entry recorded above stands and keeps the first origin. A changed file gets a new
      // entry.
      if (job.kind == ArchivedKind::folder && plan.project_folder_manifest) {
        const std::optional<ArchiveManifestEntry> older = plan.project_folder_manifest->entry(job.final);
        if (older && older->sha256 == job.sha256) continue;
      }
      entries.push_back({job.final, job.original, job.kind, job.bytes, job.sha256, job.modified, end});
    }
  }
  manifest.record(entries);
  manifest.missing = plan.missing;
  manifest.updated = end;
  // In archive mode this run is already last in the list, known by its start date, and the
  // finished record replaces it. A consolidation adds its run here for the first time.
  if (plan.archive_mode && !manifest.runs.empty() && manifest.runs.back().date == start) {
    manifest.runs.back() = run;
  } else {
    manifest.runs.push_back(run);
  }
  // Written before any project is saved or rewritten, so the placed files are on record even if
  // one of those steps fails.
  TRY(manifest.write(plan.target_folder));

  std::vector<OtherProjectFile> others;
  std::optional<std::int64_t> revision;
  if (plan.archive_mode) {
    others = TRY(archive_rewrite::save_copies(plan, rewrites));
  } else {
    // The open project goes first, and an error there ends the run before the other project files
    // are rewritten. Only this branch has a revision to report, since an archive saves copies
    // instead.
    revision = TRY(
        archive_rewrite::rewrite_open_project({session_, applier_, options_.label, options_.author}, plan, rewrites));
    others = archive_rewrite::rewrite_other_projects(options_.author, rewrites, plan.entries);
  }
  archive_rewrite::remove_leftover_copies(plan);
  placer.meter().say("Done");
  return archive_rewrite::result(plan, open.file, false, revision, std::move(others),
                                 path_string(plan.target_folder / ArchiveManifest::kFileName));
}

// Lists the paths a project stores: for each media item its file, motion clip and look LUTs, then
// the LUTs on the clips. The same path may come up several times; add_references merges them.
std::vector<Reference> ProjectArchiver::references(const Project& project) {
  std::map<std::string, std::int64_t> clips;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips)
      if (const MediaContent* media = clip.content.as_media()) ++clips[media->mediaID];
  std::vector<Reference> out;
  for (const MediaItem& item : project.media) {
    const auto count = clips.find(item.id);
    // Media that no clip shows is listed with a count of zero and is still collected. An item on
    // three clips passes the three on to its motion clip and look, while a LUT on a clip counts
    // one.
    const std::int64_t shown = count == clips.end() ? 0 : count->second;
    out.push_back({item.path, item.id, shown, ArchivedKind::media});
    if (item.livePhotoVideo && !item.livePhotoVideo->empty())
      out.push_back({*item.livePhotoVideo, fmt::format("{} motion clip", item.id), shown, ArchivedKind::media});
    look_luts(item.look, [&](const std::string& path) {
      out.push_back({path, fmt::format("{} look", item.id), shown, ArchivedKind::lut});
    });
  }
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      const auto take = [&](const std::string& path) { out.push_back({path, clip.id, 1, ArchivedKind::lut}); };
      if (clip.video) look_luts(clip.video->effects, take);
      if (clip.audio) look_luts(clip.audio->effects, take);
    }
  }
  return out;
}

// Sorts a stored path by the real file it leads to, so a path in the project folder that runs
// through a link to elsewhere counts as outside. A path that leads to something other than a
// regular file, such as a folder, is treated like one that leads nowhere.
ProjectArchiver::Place ProjectArchiver::place_of(std::string_view stored, const project_folder::ProjectFolder& folder,
                                                 std::string_view real_project_folder) {
  const fs::path standardized = project_folder::standardized(folder.url_for_path(stored));
  const std::optional<std::string> resolved = real_path(standardized);
  if (!resolved) return {};
  struct stat st {};
  if (::stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (!archive_plan::is_inside(*resolved, real_project_folder)) return {Place::outside, *resolved, {}, false};
  if (archive_plan::is_plain_relative(stored)) return {Place::inside, {}, std::string(stored), true};
  const std::string p = folder.path(standardized);
  // The real file is inside, yet its stored spelling may not be, for instance when an absolute
  // path reaches the project through a link. The relative part is then cut from the real path:
  // with the folder /data/proj, /data/proj/a.mov gives a.mov, the extra one skipping the slash.
  if (p.starts_with('/')) return {Place::inside, {}, resolved->substr(real_project_folder.size() + 1), false};
  return {Place::inside, {}, p, false};
}

// Gives the planned place of an outside file, relative to the target folder; plan.claim settles
// the final one. LUTs go side by side into one folder, and media from the shared library keeps its
// path within the library.
std::string ProjectArchiver::destination(const fs::path& standardized, const fs::path& resolved,
                                         ArchivedKind kind) const {
  if (kind == ArchivedKind::lut) return fmt::format("assets/lut/{}", path_text(standardized.filename()));
  if (!options_.shared_library) return media_destination(standardized);
  std::string library_name = path_text(options_.shared_library->filename());
  // Leading dots would hide the folder, so .library becomes library. For a name of dots alone the
  // search finds nothing, erase takes the whole text, and the default name steps in below.
  library_name.erase(0, library_name.find_first_not_of('.'));
  if (library_name.empty()) library_name = SharedLibrary::kFolderName;
  const SharedLibrary library(*options_.shared_library);
  std::optional<std::string> inside = library.relative_path(standardized);
  // Either the library or the file may be reached through a link, so the resolved path gets a try
  // when the spelled one isn't inside.
  if (!inside) inside = library.relative_path(resolved);
  if (inside) return fmt::format("media/{}/{}", library_name, *inside);
  return media_destination(standardized);
}

// Keeps the name of the file's direct folder, so /footage/day1/a.mov goes to media/day1/a.mov and
// apart from an a.mov of another day. A folder name the media scanner skips is dropped, as the
// scanner would pass over it in the new place too.
std::string ProjectArchiver::media_destination(const fs::path& path) {
  const std::string name = path_text(path.filename());
  std::string parent = path_text(path.parent_path().filename());
  parent.erase(0, std::min(parent.size(), parent.find_first_not_of('.')));
  if (!parent.empty() && parent != "/" && !media_scanner::is_skipped_folder(parent))
    return fmt::format("media/{}/{}", parent, name);
  return fmt::format("media/{}", name);
}

std::optional<std::string> ProjectArchiver::take_base(std::string_view file_name) {
  const std::string stem = media_scanner::deleting_path_extension(file_name);
  // The suffixes are ASCII, and no other character lower-cases to one of their letters: comparing the
  // tail alone keeps a name whose other letters change length when lower-cased.
  for (std::string_view suffix : {std::string_view("-camera"), std::string_view("-screen")}) {
    if (stem.size() > suffix.size() &&
        ascii_lowered(std::string_view(stem).substr(stem.size() - suffix.size())) == suffix)
      return stem.substr(0, stem.size() - suffix.size());
  }
  return std::nullopt;
}

// Merges the references of all projects by their stored text, then places each distinct path once.
// The order list keeps them as first seen, so names are claimed in project order and not in the
// map's alphabetical one.
void ProjectArchiver::add_references(Plan& plan) const {
  struct Uses {
    std::vector<std::string> users;
    std::int64_t clips = 0;
    ArchivedKind kind = ArchivedKind::media;
  };
  std::vector<std::string> order;
  std::map<std::string, Uses> uses;
  for (const ProjectEntry& entry : plan.entries) {
    for (const Reference& reference : references(entry.project)) {
      auto [it, added] = uses.try_emplace(reference.path);
      if (added) {
        order.push_back(reference.path);
        it->second = {{reference.used_by}, reference.clips, reference.kind};
      } else if (std::find(it->second.users.begin(), it->second.users.end(), reference.used_by) ==
                 it->second.users.end()) {
        // Reached only by a user not listed yet, so a clip that carries the same LUT in two
        // effects is named and counted once.
        it->second.users.push_back(reference.used_by);
        it->second.clips += reference.clips;
      }
    }
  }
  for (const std::string& path : order) {
    const Uses& use = uses.at(path);
    const fs::path standardized = project_folder::standardized(plan.project_folder.url_for_path(path));
    const Place place = place_of(path, plan.project_folder, plan.real_project_folder);
    switch (place.kind) {
      case Place::missing: plan.missing.push_back({path, use.kind, use.users, use.clips}); break;
      case Place::outside: add_outside(plan, path, standardized, place.resolved, use.kind, use.users); break;
      case Place::inside:
        // walked_names is searched by the folded name. A consolidation walks nothing and skips
        // this test, as a file in the project folder is already where it belongs.
        if (plan.archive_mode && !plan.walked_names.count(folded(place.relative))) {
          // Behind a link, or in a folder the walk leaves out: it comes in from outside after all.
          if (const std::optional<std::string> resolved = real_path(standardized))
            add_outside(plan, path, standardized, *resolved, use.kind, use.users);
        } else {
          plan.in_folder_references[path] = {place.relative, place.plain};
        }
        break;
    }
  }
}

// Gives a real file one job however many stored paths lead to it. Two spellings of the same file
// end up with the same index in plan.stored_paths, and the second only adds its users to the job.
void ProjectArchiver::add_outside(Plan& plan, const std::string& stored, const fs::path& standardized,
                                  const std::string& resolved, ArchivedKind kind,
                                  const std::vector<std::string>& users) const {
  if (const auto known = plan.sources.find(resolved); known != plan.sources.end()) {
    Job& job = plan.outside_jobs[known->second];
    job.used_by = merged(std::move(job.used_by), users);
    plan.stored_paths[stored] = known->second;
    return;
  }
  const std::optional<FileFacts> facts = file_copier::file_info(resolved);
  if (!facts) return;
  Job job = Job::create(kind, resolved, resolved, destination(standardized, resolved, kind),
                        static_cast<std::int64_t>(facts->size), false, facts->modified);
  job.final = plan.claim(job.planned, resolved, job.bytes);
  job.used_by = users;
  // Copied now because the job is moved away in the next line, and the sidecar's place is worked
  // out from it.
  const std::string media_planned = job.planned;
  plan.outside_jobs.push_back(std::move(job));
  // Indexes are stored rather than pointers, since a later push_back may move the jobs in memory.
  plan.sources[resolved] = plan.outside_jobs.size() - 1;
  plan.stored_paths[stored] = plan.outside_jobs.size() - 1;

  if (kind != ArchivedKind::media) return;
  const std::optional<std::string> base = take_base(path_text(standardized.filename()));
  if (!base) return;
  // No project needs to name the sidecar; it is looked for beside the media. Demo-camera.mov
  // planned for media/day1 brings Demo.take.json there as well.
  const fs::path sidecar = standardized.parent_path() / fmt::format("{}.take.json", *base);
  const std::optional<std::string> resolved_sidecar = real_path(sidecar);
  // The camera and screen halves share one sidecar, so the second half finds it in plan.sources
  // and makes no further job.
  if (!resolved_sidecar || plan.sources.count(*resolved_sidecar)) return;
  const std::optional<FileFacts> sidecar_facts = file_copier::file_info(*resolved_sidecar);
  if (!sidecar_facts) return;
  Job side =
      Job::create(ArchivedKind::sidecar, *resolved_sidecar, *resolved_sidecar,
                  archive_plan::appending(archive_plan::parent_text(media_planned), path_text(sidecar.filename())),
                  static_cast<std::int64_t>(sidecar_facts->size), false, sidecar_facts->modified);
  side.final = plan.claim(side.planned, *resolved_sidecar, side.bytes);
  side.used_by = users;
  plan.outside_jobs.push_back(std::move(side));
  plan.sources[*resolved_sidecar] = plan.outside_jobs.size() - 1;
}

// Settles each font family once for all projects, and the first answer wins: a system name, files
// already in the project's font folder, a font the lookup says the system has, files to collect,
// and missing at the end.
void ProjectArchiver::add_fonts(Plan& plan) const {
  std::map<std::string, std::vector<std::string>> families;
  for (const ProjectEntry& entry : plan.entries)
    for (auto& [family, clips] : archive_fonts::families(entry.project))
      families[family].insert(families[family].end(), clips.begin(), clips.end());
  const fs::path fonts_folder = plan.project_folder.assets_folder() / "font";
  const FacesOf faces = [this](const fs::path& file) { return options_.fonts->faces(file); };
  for (const auto& [family, users] : families) {
    if (archive_fonts::is_system_name(family)) {
      plan.fonts.push_back({family, ArchivedFontStatus::system, {}});
      continue;
    }
    if (!archive_fonts::files_in(family, fonts_folder, faces).empty()) {
      plan.fonts.push_back({family, ArchivedFontStatus::inProject, {}});
      continue;
    }
    const FontLookup lookup = options_.fonts->locate(family);
    if (std::holds_alternative<FontLookup::System>(lookup.value)) {
      plan.fonts.push_back({family, ArchivedFontStatus::system, {}});
      continue;
    }
    std::vector<std::string> files;
    if (const auto* found = std::get_if<FontLookup::Files>(&lookup.value)) {
      for (const std::string& given : found->paths) {
        const std::optional<std::string> resolved = real_path(given);
        if (!resolved) continue;
        const std::optional<FileFacts> facts = file_copier::file_info(*resolved);
        if (!facts) continue;
        // Listed before the check for a known source, so a family whose file another family has
        // already brought in still counts as collected.
        files.push_back(*resolved);
        if (const auto known = plan.sources.find(*resolved); known != plan.sources.end()) {
          plan.outside_jobs[known->second].used_by =
              merged(std::move(plan.outside_jobs[known->second].used_by), {family});
          continue;
        }
        // The copy is named after the path the lookup gave, not after the resolved file, so a font
        // behind a link keeps the link's name.
        Job job = Job::create(ArchivedKind::font, *resolved, *resolved,
                              fmt::format("assets/font/{}", last_path_component(given)),
                              static_cast<std::int64_t>(facts->size), false, facts->modified);
        job.final = plan.claim(job.planned, *resolved, job.bytes);
        job.used_by = {family};
        plan.outside_jobs.push_back(std::move(job));
        plan.sources[*resolved] = plan.outside_jobs.size() - 1;
      }
    }
    // Located files that couldn't be resolved or examined leave this list empty, and the family
    // falls through to missing.
    if (!files.empty()) {
      plan.fonts.push_back({family, ArchivedFontStatus::collected, std::move(files)});
      continue;
    }
    plan.fonts.push_back({family, ArchivedFontStatus::missing, {}});
    // Names at most five users but reports the full number: a family with 12 lists 5 and counts
    // 12. Taking the smaller number keeps the end of the range within a shorter list.
    std::vector<std::string> first(users.begin(),
                                   users.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(users.size(), 5)));
    plan.missing.push_back({family, ArchivedKind::font, std::move(first), static_cast<std::int64_t>(users.size())});
  }
}

// Returns the project with its paths written for a project file that lies in another folder; it
// moves no files itself. Each path is resolved against from and expressed again from to: with from
// at /a/p, media/x.mov stands for /a/p/media/x.mov, and that file is what the new text must lead
// to.
Result<Project, ServiceError> relocated(const Project& project, const fs::path& from, const fs::path& to) {
  if (project_folder::standardized(from) == project_folder::standardized(to)) return project;
  const project_folder::ProjectFolder source = project_folder::ProjectFolder::create(from);
  const project_folder::ProjectFolder target = project_folder::ProjectFolder::create(to);
  archive_rewrite::Rewrites rewrites;
  for (const Reference& reference : ProjectArchiver::references(project))
    rewrites[reference.path] = target.path(source.url_for_path(reference.path));
  auto [copy, count] = TRY(archive_rewrite::rewritten(project, rewrites));
  (void)count;
  // copy is a structured binding, which a plain return would copy, so the move is spelled out.
  return std::move(copy);
}

}  // namespace corvelin

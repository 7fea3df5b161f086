#pragma once
// One archive or consolidating run, from the open project to its result: the checks that can refuse it,
// the save and the snapshot, what the projects of the folder use and where each file will live, then the
// copying, the manifest and the rewritten paths. A run with a destination copies the project folder and
// everything it uses from outside into a new folder there; a run without one brings the outside files
// into the project's own folder. No run moves, rewrites or deletes a source file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/archive/archive_copy.h"
#include "api/archive/archive_plan.h"
#include "api/archive/archive_request.h"
#include "api/errors/service_error.h"
#include "core/files/disk.h"
#include "core/result.h"

namespace corvelin {

class ProjectSession;

// What tests replace: the free-space probe and the copier's hooks.
struct ArchiverSeams {
  disk::AvailableBytes available = disk::available_bytes_function();
  archive_copy::CopyHooks hooks{};
};

class ProjectArchiver {
 public:
  ProjectArchiver(ArchiveOptions options, std::shared_ptr<ProjectSession> session, ArchiveControl control,
                  EditApplier applier, ArchiveObserver observer = {}, ArchiverSeams seams = {});

  Result<ArchiveResult, ServiceError> run();
  // Copies, checks and records a plan that run made, then points the projects at the copies.
  Result<ArchiveResult, ServiceError> execute(Plan plan);

  // Every file a project uses: media, motion clips and LUTs of media looks, then LUT effects of clips.
  static std::vector<Reference> references(const Project& project);

  struct Place {
    enum Kind { missing, outside, inside };
    Kind kind = missing;
    std::string resolved;  // outside
    std::string relative;  // inside: relative to the project folder
    bool plain = false;    // inside: the stored text already is that relative path
  };
  static Place place_of(std::string_view stored, const project_folder::ProjectFolder& folder,
                        std::string_view real_project_folder);
  // Where a file from outside goes in the target folder.
  std::string destination(const std::filesystem::path& standardized, const std::filesystem::path& resolved,
                          ArchivedKind kind) const;
  // "media/{parent folder}/{name}", or "media/{name}" when the parent is hidden, skipped or the root.
  static std::string media_destination(const std::filesystem::path& path);
  // "Take 3" for "Take 3-camera.mov" or "Take 3-Screen.mov"; none for anything else.
  static std::optional<std::string> take_base(std::string_view file_name);

 private:
  void add_references(Plan& plan) const;
  void add_outside(Plan& plan, const std::string& stored, const std::filesystem::path& standardized,
                   const std::string& resolved, ArchivedKind kind, const std::vector<std::string>& users) const;
  void add_fonts(Plan& plan) const;
  bool stopped() const { return control_.stopped(); }

  ArchiveOptions options_;
  std::shared_ptr<ProjectSession> session_;
  ArchiveControl control_;
  EditApplier applier_;
  ArchiveObserver observer_;
  ArchiverSeams seams_;
};

// The project with its file paths made right for a project file in the folder `to`, when they were
// relative to the folder `from`.
Result<Project, ServiceError> relocated(const Project& project, const std::filesystem::path& from,
                                        const std::filesystem::path& to);

}  // namespace corvelin

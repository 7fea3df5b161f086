#pragma once
// A package of the earlier product made into its twin, "engine/timeline.json" inside the package, and kept
// so: a twin that already matches the package is left alone, one that the user edited since its import is
// rebuilt only when replacing is allowed, after a copy of it was set aside. The twin is built in memory and
// every change after the starting project goes through a coordinator of its own, so its history shows each
// step; files are written only before the build (the "engine" folder, the copy set aside) and after it.
//
// The caller holds the twin's project lock for the whole run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/look/project_look.h"
#include "core/production/production.h"
#include "core/result.h"
#include "core/time/time.h"
#include "format/sv/sv_analysis.h"
#include "format/sv/sv_errors.h"
#include "format/sv/sv_media_probing.h"

namespace corvelin {
struct Project;
}  // namespace corvelin

namespace corvelin::format {

struct SVPackage;

enum class SVImportStatus { created, reimported, replaced, up_to_date };

struct SVImportResult {
  std::string twin{};  // the twin's project file, as text
  std::vector<std::string> warnings{};
  std::optional<std::string> set_aside{};  // where the old twin was copied before it was replaced
  std::int64_t revision = 0;
  Time duration{};
  std::int64_t clip_count = 0;  // the timeline's spans; of an untouched twin, its "Camera" clips
  std::int64_t media_count = 0;
  std::uint64_t transcript_words = 0;
  SVImportStatus status = SVImportStatus::created;

  friend bool operator==(const SVImportResult&, const SVImportResult&) = default;
};

namespace sv_importer {

// Builds, keeps or replaces the twin of the package at `package`. `aspect` absent takes the one the last
// import recorded. The probe describes each recorded file; `analysis` opens the media analysis of the twin's
// project folder, where the package's transcripts are kept.
Result<SVImportResult, SVError> run(const std::filesystem::path& package, bool replace,
                                    std::optional<CanvasAspect> aspect, const SVMediaProbing& probe,
                                    const SVAnalysisOpener& analysis);

// The twin's starting project: the stock tracks named after the package, the production, a canvas from the
// recorded size (by the aspect, or else by the editor's aspect, in even pixels), the recording's frame rate
// and the metadata that tie the twin to its package and its captions. Reads nothing from disk.
Project make_project(const SVPackage& package, std::optional<Production> production,
                     std::optional<CanvasAspect> aspect);

}  // namespace sv_importer

}  // namespace corvelin::format

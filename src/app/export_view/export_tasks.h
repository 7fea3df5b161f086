#pragma once
// What the Export sheet reads in the background, as plain functions of copies and shared handles that run on
// the toolkit's background executor and hand back values: the check facts with, on a new revision, the
// chapters; the frame of the edit the sheet shows, and its picture; the credits of the assets the project
// uses; and the loudness of a stretch of the mix. The take spans and the codec map are the model's own
// `read_takes` and `codec_availability`. The sheet's tasks that start them, and store what they bring for
// the project still open, are `ExportSheet::tick`, `ask_availability`, `read_facts` and
// `thumb_tick` (export_tasks.cpp).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "app/export/export_ui.h"
#include "app/export_model/chapters.h"
#include "app/export_model/checks.h"
#include "assets/library/project_credits.h"
#include "core/result.h"

namespace corvelin {
class AssetLibrary;
class EngineService;
class MediaAnalysis;
struct LoudnessResult;
struct Project;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::exporting {

// The largest thumbnail, in pixels: the canvas fits inside it, keeping its shape, and is never enlarged.
inline constexpr double kThumbWidth = 640;
inline constexpr double kThumbHeight = 360;

struct FactsRead {
  checks::Facts facts;
  std::optional<ChapterList> chapters;  // only when asked for
};

// The facts of the checks, and the chapters (which may ask the service for the Script's outline) when
// `with_chapters`.
FactsRead read_facts_and_chapters(const Project& project, const project_folder::ProjectFolder& folder,
                                  EngineService& service, bool with_chapters);

// "markers", "the script" or "none": where the chapters came from, as the facts task's line says it.
std::string_view chapter_source_words(ChapterSource source);

// The frame of the edit at `seconds` (on the 48 kHz grid), fitted inside 640 × 360.
Result<render::RenderedImage, render::RenderError> render_thumbnail(const FrameMaker& frame, Project project,
                                                                    project_folder::ProjectFolder folder,
                                                                    std::shared_ptr<const MediaAnalysis> analysis,
                                                                    double seconds);
// The frame as a picture of the window: its RGBA bytes as the toolkit's BGRA words. None for a frame without
// pixels or whose buffer is shorter than its sides say.
SharedImage thumbnail_image(const render::RenderedImage& frame);

// The asset library, or why it can't be opened. The process's one library (library_tabs::place::asset_library)
// unless a test hands another.
using LibraryOpener = std::function<Result<std::shared_ptr<AssetLibrary>, std::string>()>;
// The credits of the library's assets the project uses, or the text of why they couldn't be had.
Result<ProjectCredits, std::string> read_credits(const Project& project, const project_folder::ProjectFolder& folder);
Result<ProjectCredits, std::string> read_credits(const Project& project, const project_folder::ProjectFolder& folder,
                                                 const LibraryOpener& open);

// The loudness of the mix over the stretch (seconds, each brought to the nearest 48 kHz sample).
Result<LoudnessResult, ServiceError> measure_stretch(EngineService& service, SecondsRange stretch);

}  // namespace corvelin::app::exporting

#pragma once
// The picture before a change under review: one frame of the project as the undo history holds it before
// the change, rendered off the UI thread.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "media/composition/frame_renderer.h"
#include "media/plan/render_error.h"

namespace corvelin {
struct Project;
class MediaAnalysis;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::timeline {

// The frame at the time, fitted into the box as the caller asks (passed on unchanged).
Result<render::RenderedImage, render::RenderError> before_frame(Project project, project_folder::ProjectFolder folder,
                                                                std::shared_ptr<const MediaAnalysis> analysis,
                                                                Time time, std::optional<render::PixelSize> box);

}  // namespace corvelin::app::timeline

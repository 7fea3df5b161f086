#pragma once
// The render planner: a project turned into a render plan, without touching a file and without failing.
// Analysis results are asked only through the render assets and never waited for: what isn't there yet
// becomes a warning or is left out.

#include <optional>
#include <string>

#include "core/model/project.h"
#include "media/plan/render_assets.h"
#include "media/plan/render_plan.h"

namespace corvelin::render::render_planner {

// `target_format` is the key of the clips' format overrides for the alternate output format the plan is for
// (none for the main picture); without `assets` no analysis result is available.
RenderPlan plan(const Project& project, const std::optional<std::string>& target_format, const RenderAssets* assets);

}  // namespace corvelin::render::render_planner

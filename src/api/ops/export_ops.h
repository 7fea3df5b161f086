#pragma once
// The "export" operation: the timeline, or a stretch of it, rendered with an export preset into the project's
// exports folder (under a name not taken yet) or where the caller says; and what the engine offers around
// exporting: presets found by a typed name, plans against the live project's settings, the application's own
// export of a preset, and untaken file names.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "api/ops/render_jobs.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/export/export_control.h"
#include "media/export/export_preset.h"

namespace corvelin {

class EngineService;

// The body of "export"; every key may be left out.
struct ExportRequest {
  std::optional<std::string> preset;  // any spelling a person would type
  std::optional<std::string> output;
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<std::string> format;  // "main" or an output format's id
  std::optional<bool> master;         // plan with the project's loudness even when it isn't levelled
  std::optional<bool> captions;       // false leaves the "Captions" video tracks out
  friend bool operator==(const ExportRequest&, const ExportRequest&) = default;
};

template <>
struct JsonCodec<ExportRequest> {
  static Result<ExportRequest, DecodeError> read(const Json& j);
};

namespace export_ops {

// Picks the preset, range, captions switch and output (a new name in the exports folder unless one is given)
// and prepares the render of the live project as the preset shows it; every refusal comes before anything
// is written or recorded.
Result<RenderJob, ServiceError> prepare_export(EngineService& service, const ExportRequest& request);
// The application's export: `output` taken as it is (not resolved, not made unique), the preset's own format.
Result<RenderJob, ServiceError> prepare_export_preset(EngineService& service, const render::ExportPreset& preset,
                                                      const std::filesystem::path& output, bool master,
                                                      bool engine_export, RenderProgress progress = {},
                                                      std::optional<render::ExportControl> control = std::nullopt);

// None without a name (the caller picks its default); "notFound" listing the command-line names when the
// name finds no preset.
Result<std::optional<render::ExportPreset>, ServiceError> preset_named(const std::optional<std::string>& name);
// The stretch to export: none without "from" and "to"; otherwise from "from" (0 when absent) to "to" (the
// timeline's end when absent), refused with "badRequest" when that is empty or backwards.
Result<std::optional<TimeRange>, ServiceError> export_range(const ExportRequest& request, Time duration);
// The preset planned against a copy of the live project's settings.
Result<render::ExportPlan, ServiceError> export_plan(EngineService& service, const render::ExportPreset& preset,
                                                     const std::optional<std::string>& format, bool master);
// "notFound" with the plan error's sentence.
ServiceError plan_error(const render::ExportPlanError& error);

// `path` when nothing is there, else the first of "{stem} 2.{ext}", "{stem} 3.{ext}", ... beside it that is
// free (a path without an extension gives "{stem} 2", ...). Only looks: nothing is reserved.
std::filesystem::path unique_url(const std::filesystem::path& path);
// The same, passing over the names `in_use` answers true for as well.
std::filesystem::path unique_url(const std::filesystem::path& path,
                                 const std::function<bool(const std::filesystem::path&)>& in_use);

}  // namespace export_ops
}  // namespace corvelin

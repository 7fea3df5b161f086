/*
 * Turns an export request into a render job and runs it. The request settles the preset, range,
 * captions and output path; the preset then gives a plan and the project to render, and
 * render_jobs makes the job from them. Preparing is kept apart from running, so a caller sees a
 * refusal before it starts the job. The operation registered at the end does both steps in one go,
 * while prepare_export_preset hands the job back to its caller.
 */
#include "api/ops/export_ops.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/assets/engine_fonts.h"
#include "api/ops/image_ops.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/obj.h"
#include "media/export/preset_names.h"

namespace corvelin {

// A missing key leaves its field empty; the first key that can't be decoded ends the read with its
// error, since TRY returns early.
Result<ExportRequest, DecodeError> JsonCodec<ExportRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ExportRequest request;
  request.preset = TRY(o.opt<std::string>("preset"));
  request.output = TRY(o.opt<std::string>("output"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.format = TRY(o.opt<std::string>("format"));
  request.master = TRY(o.opt<bool>("master"));
  request.captions = TRY(o.opt<bool>("captions"));
  return request;
}

namespace export_ops {
namespace {

ProjectSnapshot live(EngineService& service) { return service.coordinator()->snapshot(); }

// The preset a request without one gets: the twin of an earlier product's package always delivers at 1080p,
// any other project the standard delivery for the frame it renders.
render::ExportPreset default_preset(EngineService& service, const ProjectSettings& settings,
                                    const std::optional<std::string>& format) {
  if (service.session()->folder().is_twin()) return render::ExportPreset::delivery();
  return render::ExportPreset::standard(settings, format);
}

// "{name} r{revision}.{ext}" in the exports folder, numbered when taken. A "/" in the project's name would
// make a folder of part of it, so it is written as "-".
std::filesystem::path default_output(EngineService& service, const render::ExportPreset& preset) {
  // One snapshot supplies both name and revision, so the two belong together. A project
  // "Intro/Teaser" at revision 12 gives "Intro-Teaser r12.mp4", or ".mov" for a ProRes codec, and
  // "Intro-Teaser r12 2.mp4" when the first is taken.
  const ProjectSnapshot snapshot = live(service);
  std::string name = snapshot.project->name;
  std::replace(name.begin(), name.end(), '/', '-');
  const char* extension = render::is_prores(preset.codec) ? "mov" : "mp4";
  const std::string file = fmt::format("{} r{}.{}", name, snapshot.revision, extension);
  return unique_url(service.session()->folder().exports_folder() / project_folder::path_of_text(file));
}

// The path's stem or extension as text; empty when it is missing or not UTF-8.
std::string utf8_part(const std::filesystem::path& part) {
  // Text that differs from the path's own bytes was altered in conversion, so the part is dropped.
  const std::string text = project_folder::path_text(part);
  return text == part.string() ? text : std::string();
}

// Looks at the entry itself and doesn't follow links, so a symbolic link whose target is gone
// still counts as taken.
bool something_at(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::symlink_status(path, error);
  return !error;
}

}  // namespace

Result<std::optional<render::ExportPreset>, ServiceError> preset_named(const std::optional<std::string>& name) {
  if (!name) return std::optional<render::ExportPreset>();
  if (auto found = render::preset_names::find(*name)) return found;
  std::vector<std::string> names;
  for (const render::ExportPreset& preset : render::ExportPreset::all()) names.push_back(preset.cli_name());
  return unexpected(ServiceError::create(
      ServiceErrorCode::notFound, fmt::format("No export preset \"{}\". Presets: {}.", *name, fmt::join(names, ", "))));
}

ServiceError plan_error(const render::ExportPlanError& error) {
  return ServiceError::create(ServiceErrorCode::notFound, error.text());
}

Result<render::ExportPlan, ServiceError> export_plan(EngineService& service, const render::ExportPreset& preset,
                                                     const std::optional<std::string>& format, bool master) {
  // Copied, because the snapshot is a temporary that ends with this statement.
  const ProjectSettings settings = live(service).project->settings;
  auto plan = preset.plan(settings, format, master);
  if (!plan) return unexpected(plan_error(plan.error()));
  return std::move(*plan);
}

Result<std::optional<TimeRange>, ServiceError> export_range(const ExportRequest& request, Time duration) {
  if (!request.from && !request.to) return std::optional<TimeRange>();
  // On a 60 second timeline, "from" 10 alone gives start 10 and length 50, as TimeRange holds a
  // length and not an end. "from" 70 alone is refused, since the end falls back to 60. A "to" past
  // the timeline's end isn't shortened here.
  const Time start = request.from.value_or(Time{});
  const Time end = request.to.value_or(duration);
  if (end <= start) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::badRequest,
        fmt::format("The export range is empty ({} to {}).", display_text(start), display_text(end))));
  }
  return std::optional(TimeRange{start, end - start});
}

Result<RenderJob, ServiceError> prepare_export(EngineService& service, const ExportRequest& request) {
  const Project copy = *live(service).project;
  std::optional<render::ExportPreset> named = TRY(preset_named(request.preset));
  render::ExportPreset preset = named ? std::move(*named) : default_preset(service, copy.settings, request.format);
  // Range and captions go onto the preset before it is planned and before it makes the rendered
  // project. Both tests ask whether a value was given, so captions set to false is still carried
  // over.
  if (auto range = TRY(export_range(request, copy.duration()))) preset.range = *range;
  if (request.captions) preset.captions = *request.captions;
  render::ExportPlan plan = TRY(export_plan(service, preset, request.format, request.master.value_or(false)));
  // A path from the request isn't passed to unique_url here; the default name is.
  const std::filesystem::path output =
      request.output ? image_ops::output_path(service, *request.output) : default_output(service, preset);
  Project rendered = preset.rendered_project(*live(service).project);
  return render_jobs::prepare_render(service, plan, output, std::move(rendered), std::nullopt, true);
}

Result<RenderJob, ServiceError> prepare_export_preset(EngineService& service, const render::ExportPreset& preset,
                                                      const std::filesystem::path& output, bool master,
                                                      bool engine_export, RenderProgress progress,
                                                      std::optional<render::ExportControl> control) {
  render::ExportPlan plan = TRY(export_plan(service, preset, preset.output_format, master));
  Project rendered = preset.rendered_project(*live(service).project);
  RenderJob job = TRY(render_jobs::prepare_render(service, plan, output, std::move(rendered), std::nullopt,
                                                  engine_export, std::move(progress), std::move(control)));
  // Wrapped here because the caller runs the job itself; prepare_export returns its job unwrapped
  // and the operation below adds the same wrapper.
  return engine_fonts::with_preset_fonts<ExportOutcome>(service, std::move(job));
}

std::filesystem::path unique_url(const std::filesystem::path& path) {
  return unique_url(path, [](const std::filesystem::path&) { return false; });
}

std::filesystem::path unique_url(const std::filesystem::path& path,
                                 const std::function<bool(const std::filesystem::path&)>& in_use) {
  // in_use is asked just about names with nothing on disk, as the first test ends the check
  // otherwise.
  const auto free = [&](const std::filesystem::path& candidate) {
    return !something_at(candidate) && !in_use(candidate);
  };
  if (free(path)) return path;
  const std::string stem = utf8_part(path.stem());
  const std::string extension_with_dot = utf8_part(path.extension());
  // extension() keeps the dot, so it is taken off here and put back by the format. "a.tar.gz"
  // splits at the last dot and becomes "a.tar 2.gz".
  const std::string extension = extension_with_dot.empty() ? std::string() : extension_with_dot.substr(1);
  const std::filesystem::path folder = path.parent_path();
  for (std::uint64_t n = 2;; ++n) {
    const std::string name =
        extension.empty() ? fmt::format("{} {}", stem, n) : fmt::format("{} {}.{}", stem, n, extension);
    std::filesystem::path candidate = folder / project_folder::path_of_text(name);
    if (free(candidate)) return candidate;
  }
}

namespace {

// Prepared and run at once on the request's thread, which waits for the whole render; listeners follow its
// progress through the "export" events.
const operation_catalogue::Registrar export_operation(
    ServiceOperation::export_,
    operation_catalogue::typed<ExportRequest>([](EngineService& service, const ExportRequest& request,
                                                 const CallContext&) -> Result<ExportOutcome, ServiceError> {
      // A refusal returns from here before anything is rendered. The trailing call on the next
      // line runs the wrapped job, and its outcome or error is the operation's answer.
      RenderJob job = TRY(prepare_export(service, request));
      return engine_fonts::with_preset_fonts<ExportOutcome>(service, std::move(job))();
    }));

}  // namespace
}  // namespace export_ops
}  // namespace corvelin

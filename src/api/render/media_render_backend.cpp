/*
 * Connects the engine's render calls to the media library. The calls that render or measure a
 * timeline each build a new media context from the engine's, run one media operation on it, and
 * copy the result into the seams types or turn the error into a ServiceError. Exports use
 * wrap_export, so their errors keep their own words; the other timeline calls use wrap, which
 * keeps only a case number. An export also passes its progress through a listener thread. The
 * contact sheet, look and font calls need no media context and go straight to their helpers.
 */
#include "api/render/media_render_backend.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "api/render/contact_sheet.h"
#include "api/render/export_progress.h"
#include "api/render/render_fonts.h"
#include "api/seams/rendered_export.h"
#include "core/files/project_folder.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/mix_meter.h"
#include "media/composition/render_context.h"
#include "media/export/export_control.h"
#include "media/export/export_pipeline.h"
#include "media/export/export_preset.h"
#include "media/export/frame_scanner.h"
#include "media/render/look/look_baker.h"
#include "media/text/project_fonts.h"

namespace corvelin {

namespace render_backend {

render::RenderContext media_context(const seams::RenderContext& context) {
  render::RenderContext media =
      render::RenderContext::create(context.project, project_folder::ProjectFolder::create(context.folder),
                                    context.analysis, context.use_proxies, context.format);
  // Set after create, so the caller's size takes the place of whatever size the context was made
  // with. With no size given, the format's own size applies: a 64 x 36 project renders at 64 x 36,
  // or at 128 x 72 when that size is passed.
  media.assembler.output_size = context.size;
  media.project_file = context.project_file;
  return media;
}

ServiceError wrap(const render::RenderError& error) {
  using E = render::RenderError;
  // The number is chosen by the error's type, not by its position in the variant, so reordering
  // the alternatives there leaves the messages unchanged.
  const int number = std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, E::Compositor>) {
          return 0;
        } else if constexpr (std::is_same_v<T, E::Other>) {
          return 1;
        } else if constexpr (std::is_same_v<T, E::ExportFailed>) {
          return 2;
        } else if constexpr (std::is_same_v<T, E::EmptyTimeline>) {
          return 3;
        } else {
          // A new kind of error stops the build here until it gets a number of its own; without
          // this line it would be reported as 4, cancelled.
          static_assert(std::is_same_v<T, E::ExportCancelled>);
          return 4;
        }
      },
      error.value);
  return ServiceError::create(
      ServiceErrorCode::internalError,
      fmt::format("The operation couldn\u2019t be completed. (ZevedoVurudi.RenderError error {}.)", number));
}

ServiceError wrap_export(const render::ExportError& error) {
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, render::RenderError>) {
          // A person reads this in the Export sheet: the error's own sentence, never a type and case number.
          return ServiceError::create(ServiceErrorCode::internalError, value.text());
        } else if constexpr (std::is_same_v<T, render::ExportPlanError>) {
          // notFound because the plan asks for something the project lacks, such as an output
          // format with an unknown name.
          return ServiceError::create(ServiceErrorCode::notFound, value.text());
        } else {
          // Takes every remaining alternative, so each of them must have a message member or this
          // won't compile.
          return ServiceError::create(ServiceErrorCode::internalError, value.message);
        }
      },
      error.value);
}

}  // namespace render_backend

namespace {

// Filled by position: the order here has to follow the order of the fields in
// seams::LoudnessPoint, since swapped numbers would still compile.
seams::LoudnessPoint carried(const render::LoudnessPoint& point) {
  return {point.time, point.momentary, point.short_term, point.peak};
}

seams::GainFollow carried(const render::GainFollow& follow) {
  // The empty braces hold the place of the mismatches, which are converted one at a time below
  // because the two sides use different element types.
  seams::GainFollow out{follow.late_by, follow.worst_db, follow.track_id, follow.track, {}, follow.compared};
  out.mismatches.reserve(follow.mismatches.size());
  for (const auto& m : follow.mismatches) out.mismatches.push_back({m.start, m.end, m.expected_db, m.measured_db});
  return out;
}

}  // namespace

Result<seams::RenderedFrame, ServiceError> MediaRenderBackend::frame(
    const seams::RenderContext& context, Time time, std::optional<std::pair<double, double>> max_size) {
  const render::FrameRenderer renderer(render_backend::media_context(context));
  auto png = renderer.png_data(time, max_size);
  if (!png) return unexpected(render_backend::wrap(png.error()));
  // Read once the picture has been made. If the renderer has no warnings to hand over, the frame
  // still succeeds with an empty list.
  auto warnings = renderer.warnings();
  return seams::RenderedFrame{std::move(*png), warnings ? std::move(*warnings) : std::vector<std::string>{}};
}

Result<seams::RenderedExport, ServiceError> MediaRenderBackend::export_controlled(
    const seams::RenderContext& context, const render::ExportPreset& preset, const std::filesystem::path& output,
    bool engine_export, seams::ExportProgress progress, std::optional<render::ExportControl> control) {
  render::Exporter exporter(render_backend::media_context(context), preset, output, std::move(control), engine_export);
  // Empty until the work below assigns it. The work runs on this thread and run returns after it,
  // so the result is there to read afterwards.
  std::optional<Result<render::ExportResult, render::ExportError>> outcome;
  // The lambdas may hold references to locals because run joins its listener thread, or delivers
  // the values itself, before it returns.
  export_progress::run([&](const export_progress::Report& report) { outcome = exporter.run(report); },
                       [&](double value) {
                         // The caller may pass no progress function, and calling an empty one
                         // would throw. It is normally called on the listener's thread, not on the
                         // caller's.
                         if (progress) progress(value);
                       });
  if (!*outcome) return unexpected(render_backend::wrap_export(outcome->error()));
  // The warnings are taken from the exporter after the run, so those gathered during the export
  // are included.
  return seams::RenderedExport{std::move(**outcome), exporter.warnings()};
}

Result<std::vector<FrameStats>, ServiceError> MediaRenderBackend::scan(const seams::RenderContext& context,
                                                                       const std::vector<TimeRange>& ranges,
                                                                       std::int64_t width, bool bands) {
  // Clamped while still 64-bit: 0 and -7 become 1, and 5000000000 becomes 4294967295. Cast
  // directly, -7 would wrap round to 4294967289.
  const auto scan_width = std::uint32_t(std::clamp<std::int64_t>(width, 1, UINT32_MAX));
  auto frames = render::frame_scanner::scan(render_backend::media_context(context), ranges, scan_width, bands);
  if (!frames) return unexpected(render_backend::wrap(frames.error()));
  return std::move(*frames);
}

Result<seams::MixLoudness, ServiceError> MediaRenderBackend::loudness(const seams::RenderContext& context, Time start,
                                                                      Time end, Time step) {
  // The meter takes a start and a length, not an end: 2 s to 5 s is passed as 2 and 3.
  const auto mix = render::mix_meter::measure(render_backend::media_context(context), start, end - start, step);
  if (!mix) return unexpected(render_backend::wrap(mix.error()));
  // Start, end and step are the ones the meter reports, not copies of the arguments.
  seams::MixLoudness out{mix->integrated, mix->true_peak, {}, mix->start, mix->end, mix->step};
  out.points.reserve(mix->points.size());
  for (const auto& point : mix->points) out.points.push_back(carried(point));
  return out;
}

Result<std::vector<seams::GainFollow>, ServiceError> MediaRenderBackend::check_gains(
    const seams::RenderContext& context, Time start, Time end, const std::vector<std::string>& track_ids) {
  const auto follows =
      render::mix_meter::check_gains(render_backend::media_context(context), start, end - start, track_ids, 1.0);
  if (!follows) return unexpected(render_backend::wrap(follows.error()));
  std::vector<seams::GainFollow> out;
  out.reserve(follows->size());
  for (const auto& follow : *follows) out.push_back(carried(follow));
  return out;
}

Result<std::vector<std::uint8_t>, ServiceError> MediaRenderBackend::compose_contact_sheet(
    const std::vector<seams::SheetFrame>& frames, int columns, int cell_width, int cell_height) {
  // At least one column for the division below, so a count of zero can't divide by zero. 64-bit
  // sums keep a large frame count from overflowing.
  const std::int64_t count = std::int64_t(frames.size()), across = std::max(columns, 1);
  // Division rounded up: 5 frames in 2 columns give (5 + 1) / 2 = 3 rows. No frames give 0, raised
  // to 1 so the sheet still has a row.
  const auto rows = std::max<std::int64_t>(1, (count + columns - 1) / across);
  // The row count is capped before it is narrowed to int. The columns and cell sizes go on as the
  // caller gave them, and compose reports a sheet size it can't make.
  const contact_sheet::SheetLayout layout{columns, int(std::min<std::int64_t>(rows, INT32_MAX)), cell_width,
                                          cell_height};
  return contact_sheet::compose(frames, layout);
}

seams::BakedLookRender MediaRenderBackend::bake_look(const Project& project, const std::optional<TimeRange>& range,
                                                     const std::filesystem::path& folder,
                                                     const std::string& plate_path) {
  BakedLook baked = look_baker::bake(project, range, project_folder::ProjectFolder::create(folder), plate_path);
  // Only the project and notes are moved out; the plate stays in baked for the step below. The
  // nullopt stands for the plate's PNG and remains when the bake made no plate.
  seams::BakedLookRender out{std::move(baked.project), std::move(baked.notes), std::nullopt, baked.clips,
                             baked.keyframes};
  // The baker only makes plates a PNG can hold, so the encoding can't fail for one of its own.
  if (baked.plate) {
    if (auto png = baked.plate->png()) out.plate_png = std::move(*png);
  }
  return out;
}

std::vector<std::filesystem::path> MediaRenderBackend::register_project_fonts(const std::filesystem::path& folder) {
  return text::project_fonts::register_new(project_folder::ProjectFolder::create(folder));
}

std::vector<render::MissingFont> MediaRenderBackend::missing_fonts(const Project& project) {
  return text::project_fonts::missing(project, false, std::nullopt);
}

bool MediaRenderBackend::is_font_available(const std::string& family) {
  return text::project_fonts::is_available(family);
}

// Takes a family name in any case or a PostScript name: "dejavu sans" finds the regular and bold
// files, "DejaVuSans-Bold" only the bold one.
std::vector<std::filesystem::path> MediaRenderBackend::installed_font_files(const std::string& family) {
  return render_fonts::installed(family);
}

// A file that is missing or isn't a font gives an empty list, not an error.
std::vector<seams::FontFace> MediaRenderBackend::font_faces(const std::filesystem::path& file) {
  return render_fonts::faces(file);
}

// Defines the factory that the seam declares, so callers get a renderer without naming this class.
// Each call makes a new object, which costs little as it holds no state.
std::shared_ptr<seams::RenderBackend> seams::render_backend() { return std::make_shared<MediaRenderBackend>(); }

}  // namespace corvelin

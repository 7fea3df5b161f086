/*
 * Answers for a process that has no renderer and no bound analysis. Work that would need either
 * one fails with notImplemented, while single files can still be probed because that goes straight
 * to the media side's free functions. Font queries and the look bake cannot return an error, so
 * they give empty or unchanged values instead. Neither class keeps state, so calls may come in any
 * order.
 */
#include "api/seams/stand_ins.h"

#include "api/seams/rendered_export.h"

namespace corvelin::seams {
namespace {

// Returns the bare error rather than a Result, so it converts to whichever Result type the calling
// method declares, be it a frame, a loudness or a list of gains.
Unexpected<ServiceError> not_built() {
  return unexpected(ServiceError::create(ServiceErrorCode::notImplemented, "Rendering isn't available in this build."));
}

}  // namespace

// Gives each caller its own object; with no fields in it, nothing is lost by not sharing one.
std::shared_ptr<MediaJobs> unbound_media_jobs() { return std::make_shared<UnboundMediaJobs>(); }

Result<MediaItem, MediaError> UnboundMediaJobs::probe(const std::filesystem::path& file,
                                                      const project_folder::ProjectFolder& folder, std::string id,
                                                      MediaRole role) {
  return av::scanner_probe::probe_with_role(file, folder, std::move(id), role);
}

// Has its own text instead of not_built's, since that one speaks of rendering. The answer is an
// error and not an empty report, which a caller could take for a folder without media.
Result<media_scanner::ScanReport, ServiceError> UnboundMediaJobs::scan_report(const project_folder::ProjectFolder&,
                                                                              const Project&) {
  return unexpected(
      ServiceError::create(ServiceErrorCode::notImplemented, "Scanning media isn't available in this build."));
}

bool UnboundMediaJobs::is_decodable(const std::filesystem::path& file) { return media_probe::is_decodable(file); }

Result<RenderedFrame, ServiceError> UnavailableRenderBackend::frame(const RenderContext&, Time,
                                                                    std::optional<std::pair<double, double>>) {
  return not_built();
}

// Fails before anything is written to the output path, and the progress callback is never called.
// The inherited export_ ends here too, so both ways to export give the same error.
Result<RenderedExport, ServiceError> UnavailableRenderBackend::export_controlled(const RenderContext&,
                                                                                 const render::ExportPreset&,
                                                                                 const std::filesystem::path&, bool,
                                                                                 ExportProgress,
                                                                                 std::optional<render::ExportControl>) {
  return not_built();
}

Result<std::vector<FrameStats>, ServiceError> UnavailableRenderBackend::scan(const RenderContext&,
                                                                             const std::vector<TimeRange>&,
                                                                             std::int64_t, bool) {
  return not_built();
}

Result<MixLoudness, ServiceError> UnavailableRenderBackend::loudness(const RenderContext&, Time, Time, Time) {
  return not_built();
}

Result<std::vector<GainFollow>, ServiceError> UnavailableRenderBackend::check_gains(const RenderContext&, Time, Time,
                                                                                    const std::vector<std::string>&) {
  return not_built();
}

Result<std::vector<std::uint8_t>, ServiceError> UnavailableRenderBackend::compose_contact_sheet(
    const std::vector<SheetFrame>&, int, int, int) {
  return not_built();
}

// The zero counts and the absent plate tell the caller that the returned copy is the project it
// passed in, with no clip moved and no keyframe added.
BakedLookRender UnavailableRenderBackend::bake_look(const Project& project, const std::optional<TimeRange>&,
                                                    const std::filesystem::path&, const std::string&) {
  return BakedLookRender{project, {}, std::nullopt, 0, 0};
}

std::vector<std::filesystem::path> UnavailableRenderBackend::register_project_fonts(const std::filesystem::path&) {
  return {};
}

// Does not follow from is_font_available: a project set in Inter has no missing fonts here,
// although asking for Inter itself gives false. Callers therefore get no font warnings from this
// backend.
std::vector<render::MissingFont> UnavailableRenderBackend::missing_fonts(const Project&) { return {}; }

bool UnavailableRenderBackend::is_font_available(const std::string&) { return false; }

std::vector<std::filesystem::path> UnavailableRenderBackend::installed_font_files(const std::string&) { return {}; }

std::vector<FontFace> UnavailableRenderBackend::font_faces(const std::filesystem::path&) { return {}; }

}  // namespace corvelin::seams

#pragma once
// The engine's renderer: each call turns the engine's render context into the media side's and runs the frame
// renderer, frame scanner, exporter, mix meter, look baker or project fonts over it; media errors come back as
// ServiceError values. Holds no state, so any number may exist and any thread may call them.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/seams/render_backend.h"

namespace corvelin::render {
struct RenderContext;
struct RenderError;
struct ExportError;
}  // namespace corvelin::render

namespace corvelin {

class MediaRenderBackend final : public seams::RenderBackend {
 public:
  Result<seams::RenderedFrame, ServiceError> frame(const seams::RenderContext& context, Time time,
                                                   std::optional<std::pair<double, double>> max_size) override;
  Result<seams::RenderedExport, ServiceError> export_controlled(const seams::RenderContext& context,
                                                                const render::ExportPreset& preset,
                                                                const std::filesystem::path& output, bool engine_export,
                                                                seams::ExportProgress progress,
                                                                std::optional<render::ExportControl> control) override;
  Result<std::vector<FrameStats>, ServiceError> scan(const seams::RenderContext& context,
                                                     const std::vector<TimeRange>& ranges, std::int64_t width,
                                                     bool bands) override;
  Result<seams::MixLoudness, ServiceError> loudness(const seams::RenderContext& context, Time start, Time end,
                                                    Time step) override;
  Result<std::vector<seams::GainFollow>, ServiceError> check_gains(const seams::RenderContext& context, Time start,
                                                                   Time end,
                                                                   const std::vector<std::string>& track_ids) override;
  // Rows enough for every frame (at least one).
  Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<seams::SheetFrame>& frames,
                                                                        int columns, int cell_width,
                                                                        int cell_height) override;
  seams::BakedLookRender bake_look(const Project& project, const std::optional<TimeRange>& range,
                                   const std::filesystem::path& folder, const std::string& plate_path) override;
  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) override;
  // Over every text clip of every track.
  std::vector<render::MissingFont> missing_fonts(const Project& project) override;
  bool is_font_available(const std::string& family) override;
  std::vector<std::filesystem::path> installed_font_files(const std::string& family) override;
  std::vector<seams::FontFace> font_faces(const std::filesystem::path& file) override;
};

namespace render_backend {

// The media side's context for one render: a copy of the project, folder and format, the analysis shared, the
// proxies switch, and the engine's size override.
render::RenderContext media_context(const seams::RenderContext& context);

// "internalError" with the platform's sentence naming the error's case (0 compositor, 1 bare message, 2 export
// failure, 3 empty timeline, 4 cancelled); the error's own text is not used.
ServiceError wrap(const render::RenderError& error);
// A render error as "internalError" with the error's own sentence (a failed export is told to a person, so it
// names what went wrong rather than a case number); an export-plan error as "notFound" with its sentence; a bare
// message as "internalError" with the message.
ServiceError wrap_export(const render::ExportError& error);

}  // namespace render_backend

}  // namespace corvelin

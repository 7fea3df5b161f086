#pragma once
// How the engine reaches rendering and fonts. Implementations are shared between the server's threads and
// the application, so every operation must be safe from any thread; failures are ServiceError values.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/loudness_records.h"
#include "api/seams/render_context.h"
#include "core/checks/frame_stats.h"
#include "core/result.h"
#include "core/time/time_range.h"
#include "media/composition/render_rules.h"
#include "media/export/export_control.h"

namespace corvelin::render {
struct ExportPreset;
}

namespace corvelin::seams {

// The movie an export wrote and the warnings of its run (api/seams/rendered_export.h).
struct RenderedExport;

// A font face in a file: its PostScript name and its family.
struct FontFace {
  std::string postscript_name;
  std::string family;
  friend bool operator==(const FontFace&, const FontFace&) = default;
};

// A project's look baked into plain clips and keyframes, with the backdrop plate (when the bake made one) as
// PNG bytes that carry its colour profile.
struct BakedLookRender {
  Project project;
  std::vector<std::string> notes;
  std::optional<std::vector<std::uint8_t>> plate_png;
  std::uint64_t clips = 0;      // clips whose placement was rewritten
  std::uint64_t keyframes = 0;  // keyframes written over all of them
};

// Receives the fraction of an export done, from 0 to 1, on a thread of the backend's own.
using ExportProgress = std::function<void(double)>;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // One still; `max_size` (width, height) bounds it while keeping the canvas's shape.
  virtual Result<RenderedFrame, ServiceError> frame(const RenderContext& context, Time time,
                                                    std::optional<std::pair<double, double>> max_size) = 0;
  // export_controlled without a control.
  virtual Result<RenderedExport, ServiceError> export_(const RenderContext& context, const render::ExportPreset& preset,
                                                       const std::filesystem::path& output, bool engine_export,
                                                       ExportProgress progress);
  // Writes the movie on the calling thread. `engine_export` refuses to replace a file an earlier engine export
  // didn't make; through `control` the application's export queue can cancel the run.
  virtual Result<RenderedExport, ServiceError> export_controlled(const RenderContext& context,
                                                                 const render::ExportPreset& preset,
                                                                 const std::filesystem::path& output,
                                                                 bool engine_export, ExportProgress progress,
                                                                 std::optional<render::ExportControl> control) = 0;
  // The statistics of every frame of the ranges at `width` (below 1 counts as 1), with the band profiles when
  // `bands` is set.
  virtual Result<std::vector<FrameStats>, ServiceError> scan(const RenderContext& context,
                                                             const std::vector<TimeRange>& ranges, std::int64_t width,
                                                             bool bands) = 0;
  virtual Result<MixLoudness, ServiceError> loudness(const RenderContext& context, Time start, Time end, Time step) = 0;
  virtual Result<std::vector<GainFollow>, ServiceError> check_gains(const RenderContext& context, Time start, Time end,
                                                                    const std::vector<std::string>& track_ids) = 0;
  virtual Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<SheetFrame>& frames,
                                                                                int columns, int cell_width,
                                                                                int cell_height) = 0;
  // Never fails: what the bake can't use stays as it was.
  virtual BakedLookRender bake_look(const Project& project, const std::optional<TimeRange>& range,
                                    const std::filesystem::path& folder, const std::string& plate_path) = 0;
  // Makes the fonts stored with the project usable; the files newly registered.
  virtual std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) = 0;
  virtual std::vector<render::MissingFont> missing_fonts(const Project& project) = 0;
  virtual bool is_font_available(const std::string& family) = 0;
  virtual std::vector<std::filesystem::path> installed_font_files(const std::string& family) = 0;
  virtual std::vector<FontFace> font_faces(const std::filesystem::path& file) = 0;
};

// The engine's renderer over the media side; each call makes a new one (it holds no state).
std::shared_ptr<RenderBackend> render_backend();

}  // namespace corvelin::seams

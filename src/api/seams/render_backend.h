#pragma once
// How the engine reaches rendering and fonts. Implementations are shared between the server's threads and
// the application, so every operation must be safe from any thread; failures are ServiceError values.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/loudness_records.h"
#include "api/seams/render_context.h"
#include "core/result.h"
#include "media/composition/render_rules.h"

namespace corvelin::seams {

// A font face in a file: its PostScript name and its family.
struct FontFace {
  std::string postscript_name;
  std::string family;
  friend bool operator==(const FontFace&, const FontFace&) = default;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // One still; `max_size` (width, height) bounds it while keeping the canvas's shape.
  virtual Result<RenderedFrame, ServiceError> frame(const RenderContext& context, Time time,
                                                    std::optional<std::pair<double, double>> max_size) = 0;
  virtual Result<MixLoudness, ServiceError> loudness(const RenderContext& context, Time start, Time end, Time step) = 0;
  virtual Result<std::vector<GainFollow>, ServiceError> check_gains(const RenderContext& context, Time start, Time end,
                                                                    const std::vector<std::string>& track_ids) = 0;
  virtual Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<SheetFrame>& frames,
                                                                                int columns, int cell_width,
                                                                                int cell_height) = 0;
  // Makes the fonts stored with the project usable; the files newly registered.
  virtual std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) = 0;
  virtual std::vector<render::MissingFont> missing_fonts(const Project& project) = 0;
  virtual bool is_font_available(const std::string& family) = 0;
  virtual std::vector<std::filesystem::path> installed_font_files(const std::string& family) = 0;
  virtual std::vector<FontFace> font_faces(const std::filesystem::path& file) = 0;
};

// The backend the engine uses when it is given none.
std::shared_ptr<RenderBackend> render_backend();

}  // namespace corvelin::seams

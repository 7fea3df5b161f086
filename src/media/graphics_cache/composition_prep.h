#pragma once
// What both HTML renderers rest on: the composition of a graphic written out as the page a renderer loads
// (its depth layer, duration, kit typography and glass hook applied), the fitting of rendered pictures into
// the graphic's frame, progress that only rises, and per clip the last failure and a note about network
// addresses an offline render refused. Every operation may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/render/renderers/graphic_renderer.h"
#include "media/web/prepared.h"

namespace corvelin::kit_style {
struct KitStyle;
}

namespace corvelin::graphics_cache {

// The head block that tells a page its card surfaces are glass panels.
inline constexpr std::string_view kGlassBlock =
    "<style data-nimbrello-glass>\n:root { --nimbrello-glass: material; }\n</style>\n";

// Writes the job's composition as "index.html" in the folder (made with its parents) and describes it.
Result<web::Prepared, std::string> prepare(const graphics::GraphicJob& job, const std::filesystem::path& folder);

// A template's page for a still or a measure: the composition without a timeline, with the kit's typography
// (its fonts copied beside it) when there is a kit.
std::string page_text(std::string_view composition, const kit_style::KitStyle* kit);
// That page written as "index.html" in the existing folder, and described.
Result<web::Prepared, std::string> write_page(std::string_view composition, const kit_style::KitStyle* kit,
                                              const std::filesystem::path& folder);

struct Fit {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  friend bool operator==(const Fit&, const Fit&) = default;
};

// The picture scaled to fit inside the target keeping its proportions, and where it sits centred.
Fit fit(std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height);

// RGBA pixels of exactly the target size: the picture fitted (resampled with a Lanczos filter when its size
// changes) and centred, with transparent bands on two sides when the proportions differ.
Result<std::vector<std::uint8_t>, std::string> placed(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t target_width,
                                                      std::uint32_t target_height);

// A progress callback that passes on only counts above the highest passed so far.
graphics::Progress onward(graphics::Progress progress);

// Keeps a render's outcome under the clip id: on success (the page's refused addresses) the failure goes and
// the note follows the addresses; a failure other than "cancelled" is kept as the clip's failure.
void remember(const std::string& clip_id, const Result<std::vector<std::string>, std::string>& outcome);
std::optional<std::string> note(std::string_view clip_id);
std::optional<std::string> failure(std::string_view clip_id);

// The note of a render that refused these addresses; none without addresses.
std::optional<std::string> refused_words(const std::vector<std::string>& urls);

}  // namespace corvelin::graphics_cache

#pragma once
// A project follows a copy of its kit version kept beside it (".kit/{kit}/{n}/" in the project folder), never
// the library: pinning makes that copy, and the project's fonts folder gets the version's fonts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_version.h"
#include "core/kit/kit.h"
#include "core/look/canvas_style.h"
#include "core/result.h"

namespace corvelin {

struct Project;

namespace kits {

// Copies the version into the project folder unless a complete pin (one with kit.json) is there already,
// replacing a leftover without it; the relative ".kit/{kit}/{n}". A failure leaves neither a staging folder
// nor a new pin.
Result<std::string, ServiceError> pin(const KitVersion& version, const std::filesystem::path& project_folder);

// The project's kit link and its pinned copy; none without a link or a readable copy.
std::optional<std::pair<KitRef, KitVersion>> pinned(const Project& project,
                                                    const std::filesystem::path& project_folder);

// The version of `kit` the project file pins; none when it can't be loaded or follows another kit.
std::optional<std::int64_t> pins_in(const std::filesystem::path& project_file, std::string_view kit);

// A picture backdrop under "images/" pointed into the pin; everything else unchanged.
std::optional<CanvasStyle> pinned_canvas(const std::optional<CanvasStyle>& canvas, std::string_view pinned_path);

// Copies the version's fonts into the project's fonts folder, leaving the project's own copies; the names
// copied. A failure stops the loop; fonts copied before it stay.
Result<std::vector<std::string>, ServiceError> install_fonts(const KitVersion& version,
                                                             const std::filesystem::path& project_folder);

}  // namespace kits
}  // namespace corvelin

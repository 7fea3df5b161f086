#pragma once
// The backdrop of a baked look as one picture the size of the canvas, which the hand-off copy shows on its
// bottom track, and that picture as a PNG file whose colour is marked as BT.709, the composer's working space.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.h"
#include "media/image/render_error.h"
#include "media/io/png/png_writer.h"

namespace corvelin {

struct CanvasBackdrop;
namespace project_folder {
class ProjectFolder;
}
namespace image {
class Context;
}

struct BakedPlate {
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, premultiplied, as read back; rows top first
  std::int64_t width = 0;
  std::int64_t height = 0;

  // The file: 8-bit RGB (alpha dropped), with iCCP (the ITU-R BT.709 profile, when it could be made), cICP (BT.709,
  // full range) and eXIf (the size) right after the header. Missing pixels are black; only a plate with a side of
  // 0 or beyond a PNG's limit fails.
  Result<std::vector<std::uint8_t>, png::PngError> png() const;
  // The same with the given profile, or none.
  Result<std::vector<std::uint8_t>, png::PngError> png(const std::optional<std::vector<std::uint8_t>>& profile) const;

  friend bool operator==(const BakedPlate&, const BakedPlate&) = default;
};

namespace look_baker {

// The backdrop filling a `width` × `height` canvas (fractions dropped), drawn through the process-wide context;
// none for a canvas without area. Image backdrops are found in `folder`.
Result<std::optional<BakedPlate>, image::RenderError> plate(const CanvasBackdrop& backdrop,
                                                            const project_folder::ProjectFolder& folder, double width,
                                                            double height);
// The same drawn through `context`.
Result<std::optional<BakedPlate>, image::RenderError> plate(const CanvasBackdrop& backdrop,
                                                            const project_folder::ProjectFolder& folder, double width,
                                                            double height, image::Context& context);

}  // namespace look_baker
}  // namespace corvelin

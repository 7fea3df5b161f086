#pragma once
// Brand colours proposed from pixels: a logo picture, or frames of a project. The pixels are reduced to a few
// weighted colour clusters; the accent is picked by saturation and weight, the background and the text by
// relative luminance and contrast, and every fallback is explained in a note. Pure arithmetic, no state, so
// the kit editor can call it directly.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/colour/rgba.h"
#include "core/result.h"

namespace corvelin {

struct Project;

namespace seams {
class RenderBackend;
struct RenderContext;
}  // namespace seams

namespace kit_colours {

struct Cluster {
  RGBA colour;        // mean of its pixels, 0 to 1, alpha 1
  double weight = 0;  // pixels it stands for

  friend bool operator==(const Cluster&, const Cluster&) = default;
};

struct LogoColours {
  std::string accent;
  std::string background;
  std::string surface;
  std::string text;
  std::vector<std::string> palette;  // one per kept cluster, at most six
  std::vector<std::string> notes;
  double contrast = 0;  // text on background, two decimals

  // ("brand.accent", accent), ("brand.background", …), ("brand.surface", …), ("brand.text", …).
  std::array<std::pair<std::string, std::string>, 4> tokens() const;

  friend bool operator==(const LogoColours&, const LogoColours&) = default;
};

using Pixel = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

// Opaque enough pixels (alpha 128 or more) binned at 16 levels a channel; heaviest first, equal weights in
// bin order (red, then green, then blue level).
std::vector<Cluster> clusters(const std::vector<Pixel>& pixels);

// None when no cluster survives the merge and the 1 % share.
std::optional<LogoColours> propose_from_pixels(const std::vector<Pixel>& pixels);

// A logo picture file; the message says why there is no proposal. Pictures over 40 megapixels are refused
// from their header before anything is decoded.
Result<LogoColours, std::string> propose_from_file(const std::filesystem::path& path);

// The contrast ratio of two hex colours; none when either isn't a colour.
std::optional<double> contrast_hex(std::string_view a, std::string_view b);

// WCAG 2 relative luminance of the red, green and blue (alpha ignored).
double luminance(const RGBA& colour);

// The times of the six frames sampled from a project `runtime` long: at (i + 0.5) / 6 of it, on the 48 kHz
// grid.
std::vector<std::int64_t> frame_times(std::int64_t runtime_flicks);

struct MeasuredColours {
  std::map<std::string, std::string> tokens;  // empty when the defaults stay
  std::int64_t frames = 0;

  friend bool operator==(const MeasuredColours&, const MeasuredColours&) = default;
};

// Six frames of the project rendered at 160 by 90 through the backend and proposed from together. Never
// fails: an empty timeline, a context that can't be built or no frame read each add a note to `notes`.
MeasuredColours measured_colours(const Project& project,
                                 const std::function<Result<seams::RenderContext, ServiceError>()>& make_context,
                                 seams::RenderBackend& backend, std::vector<std::string>& notes);

}  // namespace kit_colours
}  // namespace corvelin

#include "media/deep_filter/denoise_report.h"

namespace corvelin {

std::optional<DenoiseReport> DenoiseReport::read(const std::filesystem::path& /*folder*/) { return std::nullopt; }

}  // namespace corvelin

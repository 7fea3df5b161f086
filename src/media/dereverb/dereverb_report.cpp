#include "media/dereverb/dereverb_report.h"

namespace corvelin {

std::optional<DereverbReport> DereverbReport::read(const std::filesystem::path& /*folder*/) { return std::nullopt; }

}  // namespace corvelin

#include "media/analysis/matte/matte_job.h"

namespace corvelin::matte_job {

Result<void, MediaError> run(const std::filesystem::path& /*source*/, const AnalysisSettings& /*settings*/,
                             const std::filesystem::path& /*folder*/, JobContext& /*context*/,
                             std::optional<TimeRange> /*range*/, const MatteJobOptions& /*options*/) {
  return unexpected(MediaError::failed("Making cutout mattes isn't in this build yet."));
}

}  // namespace corvelin::matte_job

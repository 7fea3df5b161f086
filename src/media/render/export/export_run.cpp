#include "media/render/export/export_pipeline.h"

namespace corvelin::render {

// The run itself comes with the export's stages; until then an export fails plainly instead of writing nothing.
Result<ExportResult, ExportError> ExportPipeline::run() {
  return unexpected(ExportError::failed("the export run isn't built yet"));
}

}  // namespace corvelin::render

#pragma once
// What the render backend's export brings back: the exporter's result and the warnings its run collected.

#include <string>
#include <vector>

#include "media/export/export_pipeline.h"

namespace corvelin::seams {

struct RenderedExport {
  render::ExportResult result;
  std::vector<std::string> warnings;
  friend bool operator==(const RenderedExport&, const RenderedExport&) = default;
};

}  // namespace corvelin::seams

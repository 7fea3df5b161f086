#include "app/graphics_renderer/renderer_status.h"

#include <fmt/format.h>

namespace corvelin::app::hyperframes_graphic {

std::string CliStatus::summary() const {
  if (const Missing* missing = std::get_if<Missing>(&value)) return missing->reason;
  const Found& found = std::get<Found>(value);
  switch (found.source) {
    case Source::addon:
      return fmt::format("The graphics renderer add-on (HyperFrames {}) renders it, offline.", found.version);
    case Source::environment:
      return fmt::format("HyperFrames {} from {} renders it, offline.", found.version, found.location);
    case Source::npm: return fmt::format("HyperFrames {} (installed with npm) renders it, offline.", found.version);
  }
  return {};
}

CliStatus cli() { return CliStatus{CliStatus::Missing{"The graphics renderer isn't downloaded yet."}}; }

}  // namespace corvelin::app::hyperframes_graphic

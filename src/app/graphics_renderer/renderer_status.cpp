/*
 * Translates the graphics cache's lookup result into the application's own status and words that
 * status as a sentence. cli() maps each source of the lookup to one here, and summary() picks its
 * sentence by that source. A new source therefore needs a case in both.
 */
#include "app/graphics_renderer/renderer_status.h"

#include <fmt/format.h>

#include "media/graphics_cache/hyperframes_cli.h"

namespace corvelin::app::hyperframes_graphic {

std::string CliStatus::summary() const {
  if (const Missing* missing = std::get_if<Missing>(&value)) return missing->reason;
  // Missing has already returned, so this get finds a Found.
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

CliStatus cli() {
  namespace found = graphics_cache::hyperframes_graphic;
  const found::CliStatus status = found::cli();
  const found::Cli* cli = status.cli();
  // Without a Cli the lookup's value holds the reason as a string, which is handed on unchanged.
  if (!cli) return CliStatus{CliStatus::Missing{std::get<std::string>(status.value)}};
  switch (cli->source) {
    case found::CliSource::addon: return CliStatus{CliStatus::Found{CliStatus::Source::addon, cli->version, ""}};
    case found::CliSource::variable:
      // The location is the variable's name, not its content, so the sentence reads "HyperFrames
      // 0.5.0 from CORVELIN_HYPERFRAMES renders it, offline."
      return CliStatus{CliStatus::Found{CliStatus::Source::environment, cli->version, "CORVELIN_HYPERFRAMES"}};
    case found::CliSource::npm: return CliStatus{CliStatus::Found{CliStatus::Source::npm, cli->version, ""}};
  }
  return CliStatus{CliStatus::Missing{status.summary()}};
}

}  // namespace corvelin::app::hyperframes_graphic

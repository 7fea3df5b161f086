#include "app/editor/check_run.h"

#include <charconv>

#include "app/controllers/controllers_ui.h"
#include "app/shell/model/command_line.h"

namespace corvelin::app::editor {

bool is_check_run(const Launch& launch) {
  return launch.drive.has_value() || launch.open.has_value() || launch.quit_after.has_value();
}

std::optional<std::uint16_t> port_from_environment(std::optional<std::string_view> text) {
  if (!text || text->empty() || text->front() < '0' || text->front() > '9') return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
  if (error != std::errc() || end != text->data() + text->size() || port == 0) return std::nullopt;
  return port;
}

ControllersPlan controllers_plan(const Launch& launch, std::optional<std::string_view> port_variable) {
  const auto port = port_from_environment(port_variable);
  return {port.value_or(controllers::kDefaultPort), port.has_value() || !is_check_run(launch)};
}

}  // namespace corvelin::app::editor

/*
 * Decides from the launch options and the port variable's text whether and where the controllers'
 * server starts.
 */
#include "app/editor/check_run.h"

#include "app/controllers/controllers_ui.h"
#include "app/controllers/listener.h"
#include "app/shell/model/command_line.h"

namespace corvelin::app::editor {

bool is_check_run(const Launch& launch) {
  return launch.drive.has_value() || launch.open.has_value() || launch.quit_after.has_value();
}

ControllersPlan controllers_plan(const Launch& launch, std::optional<std::string_view> port_variable) {
  // Unusable text counts as unset, while "0" is a port and so starts the server.
  const auto port = port_variable ? controllers::port_from_text(*port_variable) : std::nullopt;
  return {port.value_or(controllers::kDefaultPort), port.has_value() || !is_check_run(launch)};
}

}  // namespace corvelin::app::editor

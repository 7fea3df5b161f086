#pragma once
// Whether a start is a check run, and whether the remote controllers' server starts with it. A check run
// (--drive or --open, or --quit-after when neither is given) leaves the server off, so a scripted or timed
// run never takes the port that the person's running application serves remotes on; a port given in
// CORVELIN_CONTROLLERS_PORT starts it all the same.

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelin::app {
struct Launch;
}

namespace corvelin::app::editor {

bool is_check_run(const Launch& launch);

struct ControllersPlan {
  std::uint16_t port = 0;
  bool start = false;

  friend bool operator==(const ControllersPlan&, const ControllersPlan&) = default;
};

// The port (the variable's, else 9876) and whether the server starts: when the variable gives a port, or
// when this is no check run.
ControllersPlan controllers_plan(const Launch& launch, std::optional<std::string_view> port_variable);

}  // namespace corvelin::app::editor

#pragma once
// Where the controllers server listens: the port from the environment, the check for another program already
// on it, and the accept threads that hand each connection to its own reader. `ControllerServer::listen_now` and
// `stop_listening` (controller_server.h) are built here.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/controllers/server_shared.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers {

// "CORVELIN_CONTROLLERS_PORT" trimmed of white space, a decimal number from 0 to 65535 with an optional leading
// plus; none when unset, empty or anything else.
std::optional<std::uint16_t> port_from_environment();
// The same reading of a given value.
std::optional<std::uint16_t> port_from_text(std::string_view text);

}  // namespace corvelin::app::controllers

namespace corvelin::app::controllers::server {

// Whether something already accepts connections on the port on this computer (127.0.0.1, then [::1], each given
// 150 ms).
bool port_answers(std::uint16_t port);

// Accepts on the listener until the shared listen generation is no longer `generation`, starting a reader
// thread for each connection; closes the listener when it ends.
void accept_loop(FileDescriptor listener, std::shared_ptr<Shared> shared, std::uint64_t generation);

}  // namespace corvelin::app::controllers::server

#pragma once
// The remote controllers' card: the port the server listens on and its status words. Until the server is
// part of the application, listening starts nothing and the task serves nothing.

#include <cstdint>
#include <string>

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::controllers {

inline constexpr std::uint16_t kDefaultPort = 9876;

struct ControllersUi {
  std::uint16_t port = kDefaultPort;
  std::string status;  // empty: no server and nothing to say
};

// Starts the server on the card's port with the network and token settings; failures go to the status.
void listen(ControllersUi& controllers, const Settings& settings);
// Drains the server's events and runs the remote commands.
void tick(ControllersUi& controllers);

}  // namespace corvelin::app::controllers

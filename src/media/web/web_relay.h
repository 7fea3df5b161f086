#pragma once
// The relay that runs inside a page view's sandbox as the browser's parent. The sandbox has no network but its
// own loopback, so the browser is told to use a proxy on a loopback port there; the relay listens on that port
// and carries every connection over the Unix socket bound into the sandbox to the egress gate outside, which
// decides where it may go. It starts the browser, reaps it and ends with it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::web {

// The loopback port the relay listens on inside the sandbox (the sandbox's own, so any free number serves).
inline constexpr std::uint16_t kRelayPort = 18118;

struct RelayCommand {
  std::uint16_t port = kRelayPort;
  std::string socket;              // the gate's Unix socket
  std::vector<std::string> child;  // the browser's program and arguments
};

// "corvelin-web-relay <port> <socket> -- <program> <arguments...>"; none when malformed.
std::optional<RelayCommand> read_relay_command(const std::vector<std::string>& arguments);
std::vector<std::string> relay_arguments(const RelayCommand& command);

// Runs the relay: listens, starts the child, carries connections until the child ends. The exit code is the
// child's, or 128 plus the signal that ended it; 70 when the relay itself could not start.
int run_relay(const RelayCommand& command);

// Where the relay program is: the installed one under libexec beside the executable's folder, else beside the
// executable.
std::filesystem::path relay_program();

}  // namespace corvelin::web

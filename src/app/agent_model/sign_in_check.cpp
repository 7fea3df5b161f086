/*
 * Works out a driver's Readiness in steps, returning at the first one that settles it; the
 * caller's reading alone decides what the status command's answer means.
 */
#include "app/agent_model/sign_in_check.h"

#include <cstdlib>

#include "app/agent_model/claude.h"

namespace corvelin::app::agent {

Readiness check_sign_in(const Finder& finder, std::vector<std::string> arguments, std::chrono::milliseconds limit,
                        const SignInReading& read) {
  const std::optional<Found> found = finder.locate();
  if (!found) return {Readiness::NotInstalled{}};
  const process::Command command{found->program, std::move(arguments),
                                 claude::child_environment(finder.environment(), found->path), std::nullopt};
  const std::optional<process::CommandResult> answer = process::ask(command, limit);
  // No result from the process and no verdict from the reading end alike, signed in with an empty
  // text, so only a definite false reaches NotSignedIn.
  if (!answer) return {Readiness::SignedIn{found->program, ""}};
  const auto said = read(*answer);
  if (!said) return {Readiness::SignedIn{found->program, ""}};
  if (said->first) return {Readiness::SignedIn{found->program, said->second}};
  return {Readiness::NotSignedIn{found->program}};
}

std::string driver_home() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string("/");
}

}  // namespace corvelin::app::agent

#pragma once
// The sign-in check every driver makes before a run: find the program, ask its status command with an agent
// child's environment, and read the answer. An answer that can't be read counts as signed in: a run that then
// finds otherwise says so.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_model/driver.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/process.h"

namespace corvelin::app::agent {

// Whether the answer says signed in, and with what; none when it says neither.
using SignInReading = std::function<std::optional<std::pair<bool, std::string>>(const process::CommandResult&)>;

Readiness check_sign_in(const Finder& finder, std::vector<std::string> arguments, std::chrono::milliseconds limit,
                        const SignInReading& read);

// Where a driver's finder starts its search: HOME, or "/" without one.
std::string driver_home();

}  // namespace corvelin::app::agent

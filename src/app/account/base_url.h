#pragma once
// Where the product's cloud and account services live. The fixed addresses are build settings; only a
// build that is not a release takes a loopback override, so driver scripts and tests reach a local fake and
// a release build can never be pointed elsewhere.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::account {

// Whether this is a release build (the build option).
bool release_build();

// A plain-HTTP address on the loopback interface followed by a port: "http://127.0.0.1:", "http://localhost:"
// or "http://[::1]:" at its start.
bool is_loopback_http(std::string_view address);

// The override, trimmed, when it is present, `release` is off and it is a loopback address; else the
// production address (release) or the development one. Every trailing "/" removed.
std::string base_url_from(std::optional<std::string_view> override_address, bool release);

// The override the standard clients pass: CORVELIN_CLOUD_BASE from the environment outside a release
// build; none in a release build, which reads no variable.
std::optional<std::string> standard_override();

}  // namespace corvelin::app::account

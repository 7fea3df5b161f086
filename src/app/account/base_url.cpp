/*
 * Works out the account service's base address from the build settings and an optional override.
 * standard_override reads the environment and base_url_from decides whether the value counts, so a
 * refused override falls back to the built-in address without an error.
 */
#include "app/account/base_url.h"

#include <cstdlib>

#include "core/text/unicode_text.h"

#ifndef CORVELIN_CLOUD_API_BASE
#define CORVELIN_CLOUD_API_BASE "https://api.cloud.invalid"
#endif
#ifndef CORVELIN_CLOUD_DEV_API_BASE
#define CORVELIN_CLOUD_DEV_API_BASE "https://api.dev.cloud.invalid"
#endif
#ifndef CORVELIN_RELEASE_BUILD
#define CORVELIN_RELEASE_BUILD 0
#endif

namespace corvelin::app::account {

bool release_build() { return CORVELIN_RELEASE_BUILD != 0; }

bool is_loopback_http(std::string_view address) {
  for (std::string_view start : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
    if (address.starts_with(start)) return true;
  }
  return false;
}

std::string base_url_from(std::optional<std::string_view> override_address, bool release) {
  std::string base;
  if (override_address && !release) {
    std::string_view trimmed = trim_whitespace_and_newlines(*override_address);
    if (is_loopback_http(trimmed)) base = std::string(trimmed);
  }
  if (base.empty()) base = release ? CORVELIN_CLOUD_API_BASE : CORVELIN_CLOUD_DEV_API_BASE;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::optional<std::string> standard_override() {
  if (release_build()) return std::nullopt;
  if (const char* value = std::getenv("CORVELIN_CLOUD_BASE")) return std::string(value);
  return std::nullopt;
}

}  // namespace corvelin::app::account

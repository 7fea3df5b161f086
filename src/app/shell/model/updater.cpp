/*
 * Judges from a build's settings whether it can update itself, and supplies the native side, which
 * has no framework and answers with fixed results. `readiness` checks its inputs in turn and
 * returns the first reason that applies.
 */
#include "app/shell/model/updater.h"

#include <algorithm>

#include "core/text/unicode_text.h"

namespace corvelin::app::updater {
namespace {

bool is_base64_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// A 32-byte key in standard Base64: 43 letters and one "=".
bool is_signing_key(std::string_view key) {
  // The length test must come first: it makes back() and end() - 1 valid for an empty key. Only
  // the form is checked; nothing is decoded.
  return key.size() == 44 && key.back() == '=' &&
         std::all_of(key.begin(), key.end() - 1, [](char c) { return is_base64_letter(c); });
}

}  // namespace

Readiness readiness(bool framework_present, const std::optional<std::string>& feed,
                    const std::optional<std::string>& key) {
  if (!framework_present)
    return {std::nullopt, "Updates aren't set up in this build (no updater in the app: a development run)."};
  // A missing feed becomes an empty view, so it gets the same answer as a blank one.
  const std::string_view trimmed_feed = feed ? trim_whitespace_and_newlines(*feed) : std::string_view();
  if (trimmed_feed.empty()) return {std::nullopt, "Updates aren't set up in this build (no update feed)."};
  if (!key || !is_signing_key(trim_whitespace_and_newlines(*key))) {
    return {std::nullopt, "Updates aren't set up in this build (no update signing key)."};
  }
  // Copies the trimmed view, so the result owns its feed.
  return {std::string(trimmed_feed), {}};
}

namespace native {

const char* const kPackageManagerUpdates = "Updates come with your system's package manager.";

std::optional<std::filesystem::path> framework_path() { return std::nullopt; }

Readiness read_readiness() { return {std::nullopt, kPackageManagerUpdates}; }

Result<Updater, std::string> Updater::start() { return unexpected(std::string("no update framework on this system")); }

}  // namespace native
}  // namespace corvelin::app::updater

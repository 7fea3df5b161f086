/*
 * Rewords a decoder's failure for the caller. The checks in describe run in a fixed order: the
 * service marker, a missing key, a null, the exact messages of a table, and last the looser
 * matching in underlying. Except for a marked message, a non-empty key path goes in front. The
 * matching rests on the decoder's exact wording, so a message worded differently there drops
 * through to the last step.
 */
#include "api/errors/decoding_error_text.h"

#include <array>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "api/errors/service_error.h"
#include "core/text/ascii_text.h"

namespace corvelin::decoding_error_text {

namespace {

std::string prefix(std::span<const std::string> components) {
  std::string p = path(components);
  if (!p.empty()) p += ": ";
  return p;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kExpectedKinds = {{
    {"expected a bool", "true or false"},
    {"expected a number", "a number"},
    {"expected an integer", "a number"},
    {"number does not fit in an integer", "a number"},
    {"expected a string", "a string"},
    {"expected an array", "an array"},
    {"expected an object", "an object"},
}};

}  // namespace

std::string describe(const DecodeError& error) {
  const std::string_view m = error.message;
  const std::span<const std::string> p(error.path);
  if (m.starts_with(kServiceMarker)) return std::string(m.substr(kServiceMarker.size()));

  constexpr std::string_view kMissing = "no value for key \"";
  // The opening text is 18 bytes and itself ends in a quote, so alone it would pass both other
  // tests and the key length below would wrap below zero.
  if (m.size() > 18 && m.starts_with(kMissing) && m.ends_with('"')) {
    const std::string_view key = m.substr(kMissing.size(), m.size() - kMissing.size() - 1);
    // The path already ends in the missing key, so its last part is dropped: commands, [0], blade,
    // at gives 'commands[0].blade: missing "at"'.
    return fmt::format("{}missing \"{}\"", prefix(p.empty() ? p : p.first(p.size() - 1)), key);
  }
  if (m.starts_with("null for key ")) return fmt::format("{}expected a value but found null", prefix(p));
  for (const auto& [raw, kind] : kExpectedKinds)
    if (m == raw) return fmt::format("{}expected {}", prefix(p), kind);

  const std::string u = underlying(m);
  if (!p.empty()) return prefix(p) + u;
  return fmt::format("The JSON couldn't be read: {}", u);
}

std::string underlying(std::string_view message) {
  if (message.starts_with("Invalid number of keys found, expected one"))
    return "an edit command is an object with exactly one key, the command name, like {\"blade\": {\"at\": 12.5}}";
  constexpr std::string_view kInvalidValue = "from invalid String value ";
  // Case is ignored for the opening words only; the text before the value must match exactly, or
  // the message is returned unchanged.
  if (starts_with_ascii_insensitive(message, 0, "cannot initialize")) {
    if (const auto at = message.find(kInvalidValue); at != std::string_view::npos)
      return fmt::format("{} isn't one of the allowed values", message.substr(at + kInvalidValue.size()));
  }
  return std::string(message);
}

std::string path(std::span<const std::string> components) {
  std::string out;
  for (const std::string& c : components) {
    // An index such as [2] attaches directly to the name before it.
    if (!c.starts_with('[') && !out.empty()) out += '.';
    out += c;
  }
  return out;
}

DecodeError passthrough(const ServiceError& error) {
  return DecodeError::create(std::string(kServiceMarker) + error.message);
}

}  // namespace corvelin::decoding_error_text

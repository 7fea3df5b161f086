#include "app/shell/model/command_line.h"

#include <charconv>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "app/shell/model/open_route.h"
#include "core/json/utf8.h"

namespace corvelin::app::command_line {
namespace {

// The process serial number some desktops pass to the programs they start.
constexpr std::string_view kSerialNumberPrefix = "-psn_";

// A URL scheme is compared without regard to ASCII case.
bool is_own_link(std::string_view argument) {
  constexpr std::string_view scheme = "nimbrello:";
  if (argument.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = argument[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<double> seconds_from(std::string_view text) {
  // from_chars takes a minus sign but no plus; a sign after the plus is not a number.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  // It also reads "inf" and "nan"; those are refused below with every other value no timer can wait.
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds + 0.0;  // -0 waits as 0 and prints as "0"
}

Result<Launch, std::string> parse(std::span<const std::string_view> arguments) {
  Launch launch;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    const auto value = [&]() { return std::string(arguments[++i]); };
    if (argument == "--open") {
      if (!has_value) return unexpected(std::string("--open needs a package"));
      launch.open = value();
    } else if (argument == "--drive") {
      if (!has_value) return unexpected(std::string("--drive needs a file"));
      launch.drive = value();
    } else if (argument == "--library") {
      if (!has_value) return unexpected(std::string("--library needs a folder"));
      launch.library = value();
    } else if (argument == "--quit-after") {
      auto seconds = has_value ? seconds_from(arguments[++i]) : std::nullopt;
      if (!seconds) return unexpected(std::string("--quit-after needs a number of seconds"));
      launch.quit_after = seconds;
    } else if (argument == "--on-top") {
      launch.on_top = true;
    } else if (argument == "--play") {
      launch.play = true;
    } else if (is_own_link(argument) || std::holds_alternative<open_route::File>(open_route::route(argument))) {
      // The desktop starts the program with a project it was asked to open, as a path or a file link.
      launch.links.emplace_back(argument);
    } else if (!argument.starts_with(kSerialNumberPrefix)) {
      return unexpected(fmt::format("unexpected argument {}", utf8::lossy(argument)));
    }
  }
  return launch;
}

}  // namespace corvelin::app::command_line

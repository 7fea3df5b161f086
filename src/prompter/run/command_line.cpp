/*
 * Turns the argument list into a CommandLine or a refusal message. parse_command_line walks the
 * list once with a single index; its helpers `value` and `path` advance that same index when an
 * option takes a value, so the loop goes on at the argument after it. Frame, number and colour
 * texts go through converters of their own. No option is checked against another.
 */
#include "prompter/run/command_line.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::prompter {

namespace {

// A decimal number as the command line takes it: digits with an optional point, fraction and exponent, a
// sign, or the words for infinity and not-a-number.
std::optional<double> number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return typed_decimal_to_double(*text);
}

// The number as the nearest 32-bit float: beyond the float's range it is an infinity.
float to_float(double value) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Converting a finite double beyond the float's range is undefined in C++, so such a value
  // becomes an infinity first: 1e39 gives infinity, -1e39 minus infinity. Infinities and
  // not-a-number fail the test and convert as they are.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? kInfinity : -kInfinity;
  return static_cast<float>(value);
}

// The pieces between commas that read as numbers, each trimmed; other pieces are dropped, not refused.
std::optional<WindowFrame> frame_arg(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::vector<float> numbers;
  std::string_view rest = *text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = trim_whitespace_and_newlines(rest.substr(0, comma));
    if (const auto value = typed_decimal_to_double(piece)) numbers.push_back(to_float(*value));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Counted after the unreadable pieces are gone: "1,2,x,3,4" has five pieces but four numbers and
  // is taken, while "1,2,3,4,5" is refused.
  if (numbers.size() != 4) return std::nullopt;
  return WindowFrame{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace

Result<std::uint32_t, std::string> hex_arg(std::optional<std::string_view> value, std::string_view option) {
  auto refused = [&] { return unexpected(fmt::format("{} needs rrggbb", option)); };
  if (!value) return refused();
  std::string_view digits = *value;
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // At most one plus, and only after the hashes: "#+ff" reads as 255, while "+#ff" is refused at
  // the hash.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return refused();
  std::uint64_t number = 0;
  for (const char c : digits) {
    const int digit = ascii_hex_value(c);
    if (digit < 0) return refused();
    number = number * 16 + static_cast<std::uint64_t>(digit);
    // Tested after each digit, so the 64-bit number stays within 36 bits and cannot wrap, however
    // long the text is. Leading zeros cost nothing.
    if (number > 0xFFFF'FFFFu) return refused();
  }
  return static_cast<std::uint32_t>(number);
}

Result<CommandLine, std::string> parse_command_line(std::span<const std::string> arguments) {
  CommandLine line;
  Options& options = line.options;
  std::size_t at = 0;
  // The value after the option, taking it; none when the option was last.
  auto value = [&]() -> std::optional<std::string_view> {
    if (at >= arguments.size()) return std::nullopt;
    return std::string_view(arguments[at++]);
  };
  auto path = [&](std::string_view message) -> Result<std::filesystem::path, std::string> {
    const auto text = value();
    if (!text) return unexpected(std::string(message));
    return std::filesystem::path(std::string(*text));
  };
  while (at < arguments.size()) {
    const std::string& argument = arguments[at++];
    if (argument == "--fill" || argument == "--background") {
      const auto colour = hex_arg(value(), argument);
      if (!colour) return unexpected(colour.error());
      if (argument == "--fill")
        options.fill = *colour;
      else
        options.background = *colour;
    } else if (argument == "--pace") {
      const auto pace = number(value());
      // Written as a negation so that not-a-number, for which `> 0` is false, is refused along
      // with zero and negative paces.
      if (!pace || !(*pace > 0)) return unexpected(std::string("--pace needs frames a second"));
      options.pace = *pace;
    } else if (argument == "--frame") {
      const auto frame = frame_arg(value());
      if (!frame) return unexpected(std::string("--frame needs x,y,w,h"));
      options.frame = *frame;
    } else if (argument == "--measure") {
      options.measure = TRY(path("--measure needs a file"));
    } else if (argument == "--frame-log") {
      options.frame_log = TRY(path("--frame-log needs a file"));
    } else if (argument == "--video-log") {
      options.video_log = TRY(path("--video-log needs a file"));
    } else if (argument == "--exit-after") {
      const auto seconds = number(value());
      if (!seconds) return unexpected(std::string("--exit-after needs seconds"));
      // Any number is taken, whatever its sign; a negative one makes the headless run return
      // before it waits for its first message.
      line.exit_after = *seconds;
    } else if (argument == "--headless") {
      line.headless = true;
    } else {
      return unexpected(fmt::format("unexpected argument {}", argument));
    }
  }
  return line;
}

}  // namespace corvelin::prompter

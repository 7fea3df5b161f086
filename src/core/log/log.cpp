/*
 * Writes the process's log lines to standard error, filtered by level and target. Set-up parses
 * the filter text into directives and stores them with the colour choice in one shared Logger. A
 * message is then checked against the directives, built into a single line and written under a
 * lock. Two further functions write with no filter check. Only the writing is locked, so set-up
 * has to finish before other threads log.
 */
#include "core/log/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::log {
namespace {

constexpr std::string_view kDefaultFilter = "warn";

struct Logger {
  Filter filter{{Filter::Directive{"", Level::warn}}};
  bool colour = false;
  std::mutex writing;
};

// Built on first use, so a message logged before set-up still finds the default: warn and above,
// uncoloured.
Logger& logger() {
  static Logger instance;
  return instance;
}

std::string_view word(Level level) {
  switch (level) {
    case Level::error: return "ERROR";
    case Level::warn: return "WARN";
    case Level::info: return "INFO";
    case Level::debug: return "DEBUG";
    case Level::trace: return "TRACE";
  }
  return "?";
}

// The ANSI colour of the level's word.
std::string_view colour_of(Level level) {
  switch (level) {
    case Level::error: return "\x1b[31m";
    case Level::warn: return "\x1b[33m";
    case Level::info: return "\x1b[32m";
    case Level::debug: return "\x1b[34m";
    case Level::trace: return "\x1b[36m";
  }
  return "";
}

// What a piece's level text says: a level, or off (no level); `read` is false when it is neither.
struct LevelText {
  bool read = false;
  std::optional<Level> level;
};

// "off" reads as a directive with no level, which differs from text that is no level at all; the
// read flag keeps the two apart.
LevelText level_from(std::string_view text) {
  const std::string lowered = ascii_lowered(text);
  if (lowered == "off") return {true, std::nullopt};
  for (Level level : {Level::error, Level::warn, Level::info, Level::debug, Level::trace}) {
    if (lowered == ascii_lowered(word(level))) return {true, level};
  }
  return {};
}

bool is_target(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_alnum(c) && c != '_' && c != ':' && c != '-') return false;
  }
  return true;
}

// Whether the target is the directive's or lies below it ("a::b" is below "a", "ab" is not).
bool covers(std::string_view directive, std::string_view target) {
  if (!target.starts_with(directive)) return false;
  // After a prefix match the rest must be empty or start with "::". For directive "a", "a::b"
  // leaves "::b" and matches, while "ab" leaves "b" and does not.
  return target.size() == directive.size() || directive.empty() || target.substr(directive.size()).starts_with("::");
}

// The text goes out in one call under the lock, so lines from several threads do not mix.
void write_line(const std::string& text) {
  Logger& log = logger();
  std::lock_guard hold(log.writing);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Filter Filter::parse(std::string_view spec, std::vector<std::string>& skipped) {
  Filter filter;
  std::size_t start = 0;
  // The bound is inclusive, so an empty last piece still gets its turn; after the last piece start
  // is size + 1, which ends the loop.
  while (start <= spec.size()) {
    std::size_t end = spec.find(',', start);
    if (end == std::string_view::npos) end = spec.size();
    const std::string_view piece = trim_whitespace_and_newlines(spec.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    // Only the first "=" splits: "x=debug=1" gives the level text "debug=1", which does not read,
    // so the piece is skipped.
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      // Levels are tried before targets, since a word like "warn" would also pass as a target.
      if (const LevelText level = level_from(piece); level.read) {
        filter.directives.push_back({"", level.level});
      } else if (is_target(piece)) {
        filter.directives.push_back({std::string(piece), Level::trace});
      } else {
        skipped.emplace_back(piece);
      }
      continue;
    }
    const std::string_view target = piece.substr(0, equals);
    const LevelText level = level_from(piece.substr(equals + 1));
    if (!level.read || !is_target(target)) {
      skipped.emplace_back(piece);
      continue;
    }
    filter.directives.push_back({std::string(target), level.level});
  }
  return filter;
}

bool Filter::enabled(Level level, std::string_view target) const {
  const Directive* decides = nullptr;
  for (const Directive& directive : directives) {
    // The longest matching target decides; of equal ones, the last written.
    if (covers(directive.target, target) && (!decides || directive.target.size() >= decides->target.size())) {
      decides = &directive;
    }
  }
  // Levels count up with detail, error being 1, so a warn directive passes error and warn. No
  // covering directive, or one that is off, lets nothing through.
  return decides && decides->level && level <= *decides->level;
}

Style style_from(std::optional<std::string_view> value) {
  if (value == "always") return Style::always;
  if (value == "never") return Style::never;
  return Style::automatic;
}

std::string line(Level level, std::string_view target, std::string_view message, bool colour) {
  std::string text = "[";
  if (colour) {
    text += colour_of(level);
    text += word(level);
    text += "\x1b[0m";
  } else {
    text += word(level);
  }
  // Pads the word to six columns so that targets line up: "WARN" gets two spaces, "ERROR" one. The
  // colour codes are not counted, and a word must not exceed six characters or the unsigned
  // difference wraps.
  text.append(6 - word(level).size(), ' ');
  text += target;
  text += "] ";
  const std::size_t body = text.size();
  text += message;
  for (std::size_t i = body; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
  }
  return text;
}

// Replaces filter and colour without taking the lock, so no other thread may be logging meanwhile.
void set_up(Filter filter, bool colour) {
  Logger& log = logger();
  log.filter = std::move(filter);
  log.colour = colour;
}

void set_up_from_environment() {
  const char* spec = std::getenv("CORVELIN_LOG");
  std::string_view text = spec ? trim_whitespace_and_newlines(spec) : std::string_view();
  if (text.empty()) text = kDefaultFilter;
  std::vector<std::string> skipped;
  Filter filter = Filter::parse(text, skipped);
  const char* style = std::getenv("CORVELIN_LOG_STYLE");
  const Style chosen = style_from(style ? std::optional<std::string_view>(style) : std::nullopt);
  set_up(std::move(filter), chosen == Style::always || (chosen == Style::automatic && isatty(STDERR_FILENO)));
  // Comes after set_up because the warning's colour is read from the logger.
  if (!skipped.empty()) {
    std::string pieces;
    for (const std::string& piece : skipped) pieces += fmt::format("{}\"{}\"", pieces.empty() ? "" : ", ", piece);
    // Whatever the filter says: it is about the filter itself.
    write_line(line(Level::warn, "corvelin_app::log",
                    fmt::format("CORVELIN_LOG: skipped {} (a piece is a level, "
                                "a target or target=level)",
                                pieces),
                    logger().colour) +
               "\n");
  }
}

bool enabled(Level level, std::string_view target) { return logger().filter.enabled(level, target); }

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  write_line(line(level, target, message, logger().colour) + "\n");
}

void diagnostic(std::string_view text) { write_line(fmt::format("corvelin-app: {}\n", text)); }

void plain_line(std::string_view text) { write_line(fmt::format("{}\n", text)); }

}  // namespace corvelin::log

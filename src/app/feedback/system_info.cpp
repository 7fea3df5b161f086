/*
 * Collects the facts about the computer that accompany a feedback message and formats them for
 * display. `here` reads two system files and asks `uname`, while the parsing sits in functions
 * that take plain text and can be tested without those files. A file that can't be read becomes
 * empty text, the parsers answer that with an empty string, and `here` then puts in a fallback.
 */
#include "app/feedback/system_info.h"

#include <sys/utsname.h>

#include <fmt/format.h>

#include "core/files/read_whole_file.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::feedback {

namespace {

constexpr std::string_view kAppVersion = "0.1.0";
constexpr std::string_view kBuild = "40";
// Both files are small; a longer one is read no further.
constexpr std::size_t kReadLimit = 1u << 20;

std::string_view trim(std::string_view text) { return trim_whitespace_and_newlines(text); }

std::string file_text(const char* path) {
  auto text = read_file_up_to(path, kReadLimit);
  return text ? std::move(*text) : std::string();
}

}  // namespace

std::string SystemInfo::pretty_name(std::string_view os_release) {
  for (std::string_view line : lines_of(os_release)) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string_view value = trim(line.substr(12));
    // Strips one pair of matching quotes. The size check keeps a lone quote, whose first and last
    // character are the same, from counting as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(trim(value));
  }
  return {};
}

std::string SystemInfo::model_name(std::string_view cpuinfo) {
  for (std::string_view line : lines_of(cpuinfo)) {
    const std::size_t colon = line.find(':');
    // The key is trimmed because the file pads it with a tab before the colon. Only the first
    // colon splits the line, so a name containing one stays whole.
    if (colon != std::string_view::npos && trim(line.substr(0, colon)) == "model name")
      return std::string(trim(line.substr(colon + 1)));
  }
  return {};
}

SystemInfo SystemInfo::here() {
  SystemInfo info{std::string(kAppVersion), std::string(kBuild), {}, {}, {}};
  info.system = pretty_name(file_text("/etc/os-release"));
  if (info.system.empty()) info.system = "Linux";
  utsname names{};
  if (::uname(&names) == 0) info.arch = names.machine;
  info.chip_words = model_name(file_text("/proc/cpuinfo"));
  // Needs `arch`, so it must come after the `uname` call.
  if (info.chip_words.empty()) info.chip_words = info.arch;
  return info;
}

std::string SystemInfo::summary() const {
  return fmt::format("Nimbrello {} ({})\n{}\n{}", app_version, build, system, chip_words);
}

}  // namespace corvelin::app::feedback

/*
 * Reads size lines from files such as /proc/meminfo and returns them in bytes. An unreadable file
 * becomes empty text, in which no line is found, so callers get none for it just as for a missing
 * name.
 */
#include "core/files/proc_files.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

#include "core/files/read_whole_file.h"

namespace corvelin::proc_files {

std::string text(const std::filesystem::path& path) {
  auto read = read_whole_file(path);
  return read ? std::move(*read) : std::string();
}

std::optional<std::uint64_t> kilobytes_line(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string_view::npos; at += name.size()) {
    // The name counts only at the start of a line: "Cached:" must not match inside "SwapCached:".
    if (at != 0 && text[at - 1] != '\n') continue;
    std::string_view rest = text.substr(at + name.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    // The bound keeps the multiplication by 1024 from overflowing. A matching line without a
    // usable number ends the search.
    if (error != std::errc() || kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> kilobytes_in(const std::filesystem::path& path, std::string_view name) {
  return kilobytes_line(text(path), name);
}

std::optional<std::uint64_t> meminfo_bytes(std::string_view name) { return kilobytes_in("/proc/meminfo", name); }

}  // namespace corvelin::proc_files

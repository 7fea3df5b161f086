/*
 * Finds an ffmpeg executable by listing candidate paths in order of preference and taking the
 * first that passes the file test. The search reads its settings from a map, so it can run on a
 * made-up environment; ffmpeg() runs it once on a snapshot of the real one and keeps the answer,
 * even when nothing was found.
 */
#include "media/av/ffmpeg/locate.h"

#include <sys/stat.h>

#include <string_view>
#include <vector>

extern char** environ;

namespace corvelin::av::ffmpeg {

namespace {

// A missing variable and an empty one look the same to callers.
std::string value_of(const std::map<std::string, std::string>& environment, const std::string& name) {
  const auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

}  // namespace

bool is_executable_file(const std::filesystem::path& path) {
  struct stat facts {};
  if (path.empty() || ::stat(path.c_str(), &facts) != 0) return false;
  // One execute bit of the three is enough, even if it does not apply to this user.
  return S_ISREG(facts.st_mode) && (facts.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<FFmpeg> FFmpeg::locate(const std::map<std::string, std::string>& environment) {
  std::vector<std::filesystem::path> candidates;
  if (const std::string chosen = value_of(environment, "SV_ENGINE_FFMPEG"); !chosen.empty())
    candidates.emplace_back(chosen);
  const std::string search = value_of(environment, "PATH");
  // For "/a::/b" the pieces are "/a", an empty one that is skipped, and "/b". Going on while start
  // equals the size is harmless, as the last piece is then empty.
  for (std::size_t start = 0; start <= search.size();) {
    const std::size_t end = std::min(search.find(':', start), search.size());
    if (end > start) candidates.push_back(std::filesystem::path(search.substr(start, end - start)) / "ffmpeg");
    start = end + 1;
  }
  candidates.emplace_back(value_of(environment, "HOME") + "/.local/bin/ffmpeg");
  candidates.emplace_back("/opt/homebrew/bin/ffmpeg");
  candidates.emplace_back("/usr/local/bin/ffmpeg");
  for (auto& candidate : candidates)
    if (is_executable_file(candidate)) return FFmpeg{std::move(candidate)};
  return std::nullopt;
}

std::map<std::string, std::string> environment_snapshot() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    // The split is at the first '=', so "A=b=c" stores "b=c"; of repeated names the last wins.
    environment.insert_or_assign(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

std::optional<FFmpeg> FFmpeg::locate_here() { return locate(environment_snapshot()); }

const std::optional<std::filesystem::path>& ffmpeg() {
  static const std::optional<std::filesystem::path> found = [] {
    auto located = FFmpeg::locate_here();
    return located ? std::optional(std::move(located->path)) : std::nullopt;
  }();
  return found;
}

}  // namespace corvelin::av::ffmpeg

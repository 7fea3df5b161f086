#include "media/graphics_cache/render_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/files/folder_size.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace fs = std::filesystem;

namespace {

// A small /proc file read whole; empty when it can't be (the process ended).
std::string proc_text(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The parent in "/proc/<pid>/stat": the fourth field, after the name in parentheses (which may hold any).
std::optional<pid_t> parent_of(std::string_view stat) {
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos || name_end + 4 >= stat.size()) return std::nullopt;
  std::string_view rest = stat.substr(name_end + 4);  // past ") S "
  pid_t parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (error != std::errc()) return std::nullopt;
  return parent;
}

// A "Name:   123 kB" line of "/proc/<pid>/status" in bytes; 0 when absent.
std::uint64_t status_kilobytes(std::string_view status, std::string_view name) {
  for (std::size_t at = 0; (at = status.find(name, at)) != std::string_view::npos; at += name.size()) {
    if (at != 0 && status[at - 1] != '\n') continue;
    std::string_view rest = status.substr(at + name.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    return kilobytes * 1024;
  }
  return 0;
}

// Every process now running, with its parent.
std::unordered_map<pid_t, std::vector<pid_t>> children_by_parent() {
  std::unordered_map<pid_t, std::vector<pid_t>> children;
  DIR* listing = ::opendir("/proc");
  if (listing == nullptr) return children;
  while (const dirent* entry = ::readdir(listing)) {
    pid_t pid = 0;
    const char* name = entry->d_name;
    const auto [end, error] = std::from_chars(name, name + std::strlen(name), pid);
    if (error != std::errc() || *end != '\0') continue;
    const std::string path = "/proc/" + std::string(name) + "/stat";
    if (const auto parent = parent_of(proc_text(path.c_str()))) children[*parent].push_back(pid);
  }
  ::closedir(listing);
  return children;
}

}  // namespace

std::uint64_t tree_resident_bytes(pid_t root) {
  if (root <= 0) return 0;
  const auto children = children_by_parent();
  std::uint64_t total = 0;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    const std::string status = proc_text(("/proc/" + std::to_string(pid) + "/status").c_str());
    total += status_kilobytes(status, "RssAnon:") + status_kilobytes(status, "RssShmem:");
    if (const auto found = children.find(pid); found != children.end())
      pending.insert(pending.end(), found->second.begin(), found->second.end());
  }
  return total;
}

RenderWatch::RenderWatch(std::string name, RenderAsk ask, RenderBounds bounds, fs::path work)
    : name_(std::move(name)), ask_(ask), bounds_(bounds), work_(std::move(work)) {}

std::optional<std::string> RenderWatch::passed(pid_t sandbox) const {
  if (folder_size(work_).value_or(0) > bounds_.disk_bytes) return past_disk(name_, bounds_.disk_bytes, ask_);
  if (sandbox > 0 && tree_resident_bytes(sandbox) > bounds_.memory_bytes)
    return past_memory(name_, bounds_.memory_bytes, ask_);
  return std::nullopt;
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic

#include "media/graphics_cache/render_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/files/folder_size.h"
#include "core/files/proc_files.h"
#include "media/graphics_cache/hyperframes_render.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace fs = std::filesystem;

namespace {

// bubblewrap makes its folders in some milliseconds; one that hasn't in this long never will.
constexpr auto kSetUpPatience = std::chrono::seconds(10);
constexpr long kTmpfsMagic = 0x01021994;

std::string proc_path(pid_t pid, std::string_view rest) { return fmt::format("/proc/{}/{}", pid, rest); }

// The state and parent in "/proc/<pid>/stat": the third and fourth fields, after the name in parentheses (which
// may hold any).
std::optional<std::pair<char, pid_t>> state_and_parent(std::string_view stat) {
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos || name_end + 4 >= stat.size()) return std::nullopt;
  const char state = stat[name_end + 2];
  std::string_view rest = stat.substr(name_end + 4);  // past ") S "
  pid_t parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (error != std::errc()) return std::nullopt;
  return std::pair(state, parent);
}

// A process that has ended: gone, or a zombie not yet reaped.
bool process_ended(pid_t pid) {
  const auto facts = state_and_parent(proc_files::text(proc_path(pid, "stat")));
  return !facts || facts->first == 'Z';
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
    if (const auto facts = state_and_parent(proc_files::text(proc_path(pid, "stat"))))
      children[facts->second].push_back(pid);
  }
  ::closedir(listing);
  return children;
}

// The process and every one below it.
std::vector<pid_t> tree_of(pid_t root) {
  const auto children = children_by_parent();
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    if (const auto found = children.find(tree[i]); found != children.end())
      tree.insert(tree.end(), found->second.begin(), found->second.end());
  return tree;
}

// What a render's processes hold: their proportional share of resident memory (anonymous, and the shared memory
// they have mapped), so that pages a fork shares with its parent count once; files they deleted and keep open
// or mapped (on the work folder's disk, or in memory: memory files and shared mappings); and the bytes queued on
// their sockets, each counted once however many of them hold it.
struct Holdings {
  std::uint64_t anonymous = 0;
  std::uint64_t mapped_shared = 0;
  std::uint64_t deleted_on_disk = 0;
  std::uint64_t memory_files = 0;
  std::uint64_t queued = 0;
};

// The bytes waiting on a socket of another process, reached through a copy of its descriptor held for a
// moment (its owner keeps it open): what it sent that is not yet read (in the kernel's own accounting), and what
// waits on it to be read. Both are 0 where the copy is refused.
std::pair<std::uint64_t, std::uint64_t> queued_on(int process, int fd) {
#if defined(SYS_pidfd_getfd)
  const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0));
  if (copy < 0) return {0, 0};
  int sent = 0, waiting = 0;
  if (::ioctl(copy, SIOCOUTQ, &sent) != 0) sent = 0;
  if (::ioctl(copy, SIOCINQ, &waiting) != 0) waiting = 0;
  // A datagram socket's count is its next datagram alone; what its whole queue takes is charged to its
  // receiving memory (but for local sockets, whose datagrams the sandbox may not make).
  std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
  socklen_t length = sizeof memory;
  const std::uint64_t receiving =
      ::getsockopt(copy, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) == 0 ? memory[SK_MEMINFO_RMEM_ALLOC] : 0;
  ::close(copy);
  return {static_cast<std::uint64_t>(std::max(sent, 0)),
          std::max(static_cast<std::uint64_t>(std::max(waiting, 0)), receiving)};
#else
  (void)process;
  (void)fd;
  return {0, 0};
#endif
}

// A process's proportional share of its anonymous and shared resident memory; where its rollup can't be read,
// its whole resident memory of each kind.
std::pair<std::uint64_t, std::uint64_t> resident_share(pid_t pid) {
  const std::string rollup = proc_files::text(proc_path(pid, "smaps_rollup"));
  const auto anonymous = proc_files::kilobytes_line(rollup, "Pss_Anon:");
  const auto shared = proc_files::kilobytes_line(rollup, "Pss_Shmem:");
  if (anonymous && shared) return {*anonymous, *shared};
  const std::string status = proc_files::text(proc_path(pid, "status"));
  return {proc_files::kilobytes_line(status, "RssAnon:").value_or(0),
          proc_files::kilobytes_line(status, "RssShmem:").value_or(0)};
}

// One line of "/proc/<pid>/maps" that maps a deleted file: its range, as map_files names it, and the file's
// device, inode and path; none for any other line.
struct DeletedMapping {
  std::string_view range;
  std::uint64_t extent = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::string_view path;
};

std::optional<DeletedMapping> deleted_mapping(std::string_view line) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (!line.ends_with(kDeleted)) return std::nullopt;
  line.remove_suffix(kDeleted.size());
  // "start-end perms offset major:minor inode path", the path after the spaces that pad it.
  std::array<std::string_view, 5> fields;
  for (std::string_view& field : fields) {
    const std::size_t end = line.find(' ');
    if (end == std::string_view::npos) return std::nullopt;
    field = line.substr(0, end);
    line.remove_prefix(end + 1);
  }
  while (line.starts_with(' ')) line.remove_prefix(1);
  const auto hex = [](std::string_view text, auto& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
  };
  DeletedMapping mapping;
  mapping.range = fields[0];
  mapping.path = line;
  const std::size_t dash = fields[0].find('-'), colon = fields[3].find(':');
  std::uint64_t start = 0, end = 0;
  unsigned major = 0, minor = 0;
  std::uint64_t inode = 0;
  if (dash == std::string_view::npos || colon == std::string_view::npos || !hex(fields[0].substr(0, dash), start) ||
      !hex(fields[0].substr(dash + 1), end) || !hex(fields[3].substr(0, colon), major) ||
      !hex(fields[3].substr(colon + 1), minor))
    return std::nullopt;
  const auto [inode_end, error] = std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), inode);
  if (error != std::errc() || end < start) return std::nullopt;
  mapping.extent = end - start;
  mapping.device = makedev(major, minor);
  mapping.inode = static_cast<ino_t>(inode);
  return mapping;
}

Holdings held_by(const std::vector<pid_t>& tree, const fs::path& work, dev_t disk, const std::vector<dev_t>& folders) {
  Holdings held;
  std::set<std::pair<dev_t, ino_t>> seen;
  // A deleted file only mapped: what it holds where its file can be looked at (as root), else the most of it
  // one mapping reaches.
  std::map<std::pair<dev_t, ino_t>, std::pair<bool, std::uint64_t>> mapped;
  // A stream's bytes show on both ends while both are open, and on the reader's alone once the writer closed:
  // the larger of the two sums counts each byte once.
  std::uint64_t sent = 0, waiting = 0;
  for (const pid_t pid : tree) {
    const auto [anonymous, shared] = resident_share(pid);
    held.anonymous += anonymous;
    held.mapped_shared += shared;
    const std::string maps = proc_files::text(proc_path(pid, "maps"));
    for (std::size_t start = 0, end; start < maps.size(); start = end + 1) {
      end = maps.find('\n', start);
      if (end == std::string::npos) end = maps.size();
      const auto mapping = deleted_mapping(std::string_view(maps).substr(start, end - start));
      if (!mapping) continue;
      // The in-memory folders' own measure has their files; on the disk only what the render could have written
      // (a system library replaced meanwhile is no file of its).
      if (std::find(folders.begin(), folders.end(), mapping->device) != folders.end()) continue;
      if (mapping->device == disk && !lies_under(fs::path(mapping->path), work)) continue;
      auto& [exact, bytes] = mapped[{mapping->device, mapping->inode}];
      if (exact) continue;
      struct stat facts {};
      if (::stat(proc_path(pid, fmt::format("map_files/{}", mapping->range)).c_str(), &facts) == 0) {
        exact = true;
        bytes = static_cast<std::uint64_t>(facts.st_blocks) * 512;
      } else {
        bytes = std::max(bytes, mapping->extent);
      }
    }
    const int listing_fd = ::open(proc_path(pid, "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) continue;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
      ::close(listing_fd);
      continue;
    }
    int process = -1;
    while (const dirent* entry = ::readdir(listing)) {
      int fd = 0;
      const char* name = entry->d_name;
      const auto [end, error] = std::from_chars(name, name + std::strlen(name), fd);
      if (error != std::errc() || *end != '\0') continue;
      // The file the descriptor stands for, followed through its link even when deleted.
      struct stat facts {};
      if (::fstatat(listing_fd, name, &facts, 0) != 0 || !seen.insert({facts.st_dev, facts.st_ino}).second) continue;
      if (S_ISREG(facts.st_mode) && facts.st_nlink == 0) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(facts.st_blocks) * 512;
        // In the in-memory folders, the folders' own measure has it.
        if (facts.st_dev == disk)
          held.deleted_on_disk += bytes;
        else if (std::find(folders.begin(), folders.end(), facts.st_dev) == folders.end())
          held.memory_files += bytes;
      } else if (S_ISSOCK(facts.st_mode)) {
#if defined(SYS_pidfd_open)
        if (process < 0) process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
        if (process < 0) continue;
        const auto [out, in] = queued_on(process, fd);
        sent += out;
        waiting += in;
      }
    }
    if (process >= 0) ::close(process);
    ::closedir(listing);
  }
  for (const auto& [file, measure] : mapped) {
    if (seen.contains(file)) continue;
    (file.first == disk ? held.deleted_on_disk : held.memory_files) += measure.second;
  }
  held.queued = std::max(sent, waiting);
  return held;
}

}  // namespace

RenderWatch::RenderWatch(std::string name, RenderAsk ask, RenderBounds bounds, ScratchSizes scratch, fs::path work,
                         FileDescriptor go, std::function<bool()> cancelled)
    : name_(std::move(name)),
      ask_(ask),
      bounds_(bounds),
      scratch_(scratch),
      work_(std::move(work)),
      go_(std::move(go)),
      cancelled_(std::move(cancelled)) {}

std::optional<std::string> RenderWatch::begin(pid_t sandbox) {
  begun_ = true;
  struct stat facts {};
  if (::stat(work_.c_str(), &facts) == 0) disk_ = facts.st_dev;
  const std::array<std::pair<std::string, std::uint64_t>, 3> wanted{
      {{"/tmp", scratch_.tmp}, {"/dev/shm", scratch_.shm}, {work_.string(), scratch_.work}}};
  const auto deadline = std::chrono::steady_clock::now() + kSetUpPatience;
  while (true) {
    // bubblewrap's process inside the namespaces, waiting on `go_` with its folders made.
    const auto children = children_by_parent();
    const auto inside = children.find(sandbox);
    for (const pid_t inner : inside != children.end() ? inside->second : std::vector<pid_t>{}) {
      std::vector<FileDescriptor> held;
      for (const auto& [path, size] : wanted) {
        FileDescriptor folder(::open(proc_path(inner, "root" + path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct statfs volume {};
        if (folder.get() < 0 || ::fstatfs(folder.get(), &volume) != 0 || volume.f_type != kTmpfsMagic ||
            static_cast<std::uint64_t>(volume.f_blocks) * static_cast<std::uint64_t>(volume.f_bsize) != size)
          break;
        held.push_back(std::move(folder));
      }
      if (held.size() != wanted.size()) continue;
      folders_ = std::move(held);
      for (const FileDescriptor& folder : folders_)
        if (::fstat(folder.get(), &facts) == 0) devices_.push_back(facts.st_dev);
      if (!write_all(go_.get(), "g")) return fmt::format("{} couldn't be watched: it can't be told to begin", name_);
      go_.close();
      return std::nullopt;
    }
    // A sandbox that couldn't be made has ended with bubblewrap's own words, which say why.
    if (process_ended(sandbox)) return std::nullopt;
    // The sandbox never begins: it waits on `go_` until the caller, seeing the same cancel, stops it.
    if (cancelled_ && cancelled_()) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline)
      return fmt::format("{} couldn't be watched: its in-memory folders can't be seen", name_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RenderWatch::ScratchUse RenderWatch::scratch_use() const {
  ScratchUse use;
  for (const FileDescriptor& folder : folders_) {
    struct statvfs volume {};
    if (::fstatvfs(folder.get(), &volume) != 0) continue;
    use.blocks += static_cast<std::uint64_t>(volume.f_blocks - volume.f_bfree) * volume.f_frsize;
    use.entries += static_cast<std::uint64_t>(volume.f_files - volume.f_ffree) * volume.f_bsize;
  }
  return use;
}

std::optional<std::string> RenderWatch::passed(pid_t sandbox) {
  if (sandbox > 0 && !begun_)
    if (auto failed = begin(sandbox)) return failed;
  const Holdings held = sandbox > 0 ? held_by(tree_of(sandbox), work_, disk_, devices_) : Holdings{};

  // Every entry in an in-memory folder takes the kernel's memory whatever its length: a block, as on disk.
  const ScratchUse scratch = scratch_use();
  std::uint64_t written = held.deleted_on_disk + scratch.blocks + scratch.entries;
  if (written <= bounds_.disk_bytes) written += disk_use(work_, bounds_.disk_bytes - written).value_or(0);
  if (written > bounds_.disk_bytes) return past_disk(name_, bounds_.disk_bytes, ask_);
  if (sandbox <= 0) return std::nullopt;

  // A memory file both held and mapped shows in both measures.
  const std::uint64_t holds = held.anonymous + std::max(held.mapped_shared, held.memory_files) + held.queued;
  if (holds > bounds_.memory_bytes) return past_memory(name_, bounds_.memory_bytes, ask_);
  if (bounds_.memory_floor)
    if (const auto available = proc_files::meminfo_bytes("MemAvailable:");
        available && *available < *bounds_.memory_floor)
      return past_floor(name_, *available, *bounds_.memory_floor, holds);
  return std::nullopt;
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic

#include "app/scripts/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

namespace corvelin::app::scripts {
namespace {

constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

std::string last_error() { return std::error_code(errno, std::system_category()).message(); }

}  // namespace

Result<std::unique_ptr<FolderWatcher>, std::string> FolderWatcher::create(Handler handler) {
  const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (events < 0) return unexpected(last_error());
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    std::string error = last_error();
    ::close(events);
    return unexpected(std::move(error));
  }
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(handler), events, wake));
}

FolderWatcher::FolderWatcher(Handler handler, int events, int wake)
    : handler_(std::move(handler)), events_(events), wake_(wake), thread_([this] { run(); }) {}

FolderWatcher::~FolderWatcher() {
  const std::uint64_t one = 1;
  // The eventfd's counter cannot overflow from one write, so this never fails in a way worth handling.
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(events_);
  ::close(wake_);
}

Result<void, std::string> FolderWatcher::watch(const std::filesystem::path& folder) {
  // Held across the call so that an event of the new watch never finds its descriptor unknown.
  std::lock_guard lock(mutex_);
  return add(folder, false);
}

Result<void, std::string> FolderWatcher::watch_tree(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  if (auto added = add(folder, true); !added) return added;
  add_below(folder);
  return {};
}

Result<void, std::string> FolderWatcher::add(const std::filesystem::path& folder, bool tree) {
  const int descriptor = inotify_add_watch(events_, folder.c_str(), kChanges);
  if (descriptor < 0) return unexpected(last_error());
  folders_[descriptor] = Watched{folder, tree};
  return {};
}

void FolderWatcher::add_below(const std::filesystem::path& folder) {
  // Symbolic links are not followed, so a link back up the tree never loops; a folder that vanishes or can't
  // be read while being walked ends that branch.
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
  for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    std::error_code kind;
    if (walk->is_directory(kind) && !walk->is_symlink(kind)) (void)add(walk->path(), true);
  }
}

void FolderWatcher::run() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    pollfd waiting[2] = {{events_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waiting[1].revents != 0) return;
    if (waiting[0].revents & (POLLERR | POLLNVAL)) return;
    for (;;) {
      const ssize_t length = ::read(events_, buffer, sizeof buffer);
      if (length <= 0) break;  // EAGAIN: everything pending was read
      report(buffer, static_cast<std::size_t>(length));
    }
  }
}

void FolderWatcher::report(const char* buffer, std::size_t length) {
  for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
    inotify_event event;
    std::memcpy(&event, buffer + at, sizeof event);
    const char* name = buffer + at + sizeof(inotify_event);
    at += sizeof(inotify_event) + event.len;
    // Events were lost: something changed, nobody knows where.
    if (event.mask & IN_Q_OVERFLOW) {
      handler_(std::filesystem::path());
      continue;
    }
    std::filesystem::path changed;
    {
      std::lock_guard lock(mutex_);
      const auto folder = folders_.find(event.wd);
      if (folder == folders_.end()) continue;
      // A watch gone with its folder: its parent's event (in a tree) or the callers' look-throughs cover it.
      if (event.mask & IN_IGNORED) {
        folders_.erase(folder);
        continue;
      }
      changed = folder->second.folder;
      if (event.len > 0) changed /= std::string(name, ::strnlen(name, event.len));
      // A folder made or moved in below a watched tree is watched from now on, with whatever it already holds.
      if (folder->second.tree && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
        if (add(changed, true)) add_below(changed);
      }
    }
    handler_(changed);
  }
}

}  // namespace corvelin::app::scripts

/*
 * Gives a project file at most one owning session at a time, using an OS lock on a small JSON file
 * in the project's support folder. claim_lock opens and locks that file, writes a first record and
 * returns a handle; advertise later adds the port and token through the same handle. Other
 * processes call live_lock, which tests the OS lock before it believes the record that read_lock
 * decodes. The open descriptor carries the claim, so it stays open until release deletes the file
 * and closes it.
 */
#include "api/session/session_lock.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "api/session/lock_sys.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {

namespace {

// A lock record is a few hundred bytes; anything much longer is not one.
constexpr std::size_t kMaxLockBytes = 64 * 1024;

std::int32_t own_pid() { return static_cast<std::int32_t>(::getpid()); }

std::string encode(const SessionLock& lock) { return to_string_escaping_slashes(to_json(lock), false); }

}  // namespace

// Owns the locked descriptor. The mutex covers released_, lock_ and each use of fd_, so a write
// can't run on a descriptor that release has just closed.
class LockShared {
 public:
  LockShared(std::filesystem::path path, SessionLock lock, int fd) : path_(std::move(path)), lock_(lock), fd_(fd) {}
  ~LockShared() { release(); }

  SessionLock lock() const {
    std::lock_guard guard(mutex_);
    return lock_;
  }

  // After release this reports success and writes nothing, since the descriptor number may by then
  // belong to another file. lock_ changes only once the full text is written, so a failed write
  // leaves lock() returning the previous record.
  Result<void, int> write(const SessionLock& lock) {
    const std::string text = encode(lock);
    std::lock_guard guard(mutex_);
    if (released_) return {};
    // Without the truncate, a 150-byte record written over a 200-byte one would keep 50 stale
    // bytes at its end and no longer be valid JSON.
    if (::ftruncate(fd_, 0) != 0) return unexpected(errno);
    const ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
    if (n < 0) return unexpected(errno);
    // A short write sets no errno, so EIO stands in for it.
    if (static_cast<std::size_t>(n) != text.size()) return unexpected(EIO);
    lock_ = lock;
    return {};
  }

  // Can be reached more than once, by an explicit call, a handle's destructor and this object's
  // own; released_ makes the later calls do nothing.
  void release() {
    std::lock_guard guard(mutex_);
    if (released_) return;
    released_ = true;
    // The project folder may have been renamed since the claim; the descriptor knows where the file is.
    const std::filesystem::path now = lock_sys::path_of(fd_).value_or(path_);
    // The unlink comes before the close, while the lock is still held. The other way round, a new
    // claimant could lock this file in between and then have it deleted. The same_file check
    // spares a different file that now sits at that path.
    if (lock_sys::same_file(fd_, now)) lock_sys::unlink(now);
    lock_sys::close(fd_);
  }

 private:
  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  bool released_ = false;
  SessionLock lock_;
  const int fd_;
};

Result<SessionLock, DecodeError> JsonCodec<SessionLock>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SessionLock lock;
  lock.pid = TRY(o.req<std::int32_t>("pid"));
  lock.owner = TRY(o.req<SessionOwner>("owner"));
  // The date is decoded from raw JSON, so a missing key and the "started" error path are handled
  // by hand here.
  const Json* started = o.raw("started");
  if (!started) return unexpected(DecodeError::create("no value for key \"started\"").at("started"));
  lock.started = TRY(Date::from_iso_json(*started).transform_error([](DecodeError e) { return e.at("started"); }));
  lock.port = TRY(o.opt<std::int64_t>("port"));
  lock.token = TRY(o.opt<std::string>("token"));
  return lock;
}

Json JsonCodec<SessionLock>::write(const SessionLock& lock) {
  return Json::from(ObjOut()
                        .put("owner", lock.owner)
                        .put("pid", lock.pid)
                        .put_opt("port", lock.port)
                        .put_json("started", lock.started.to_iso_json())
                        .put_opt("token", lock.token));
}

LockHandle::LockHandle(std::shared_ptr<LockShared> shared, bool release_on_drop)
    : shared_(std::move(shared)), release_on_drop_(release_on_drop) {}

LockHandle& LockHandle::operator=(LockHandle&& other) noexcept {
  if (this != &other) {
    if (shared_ && release_on_drop_) shared_->release();
    shared_ = std::move(other.shared_);
    release_on_drop_ = other.release_on_drop_;
  }
  return *this;
}

// With release_on_drop_ false, the lock lasts until the last owner of the shared state goes, when
// ~LockShared releases it.
LockHandle::~LockHandle() {
  if (shared_ && release_on_drop_) shared_->release();
}

// Needs a handle that still has its shared state; one that was moved from holds null.
SessionLock LockHandle::lock() const { return shared_->lock(); }

Result<void, ServiceError> LockHandle::write(const SessionLock& lock) const {
  if (auto r = shared_->write(lock); !r)
    return unexpected(ServiceError::create(
        ServiceErrorCode::locked, fmt::format("Locked: Couldn't write the lock file: {}", errno_text(r.error()))));
  return {};
}

void LockHandle::release() const { shared_->release(); }

// Only the last extension is replaced: a project named a.b.c gets a.b.lock.
std::filesystem::path lock_url(const std::filesystem::path& project_file) {
  const auto folder = project_folder::ProjectFolder::from_project_file(project_file);
  const std::string stem = file_name(project_file.stem());
  return folder.support_folder() / (stem + ".lock");
}

Result<LockHandle, EditError> claim_lock(const std::filesystem::path& project_file, SessionOwner owner) {
  const std::filesystem::path path = lock_url(project_file);
  const std::string path_text = project_folder::path_text(path);
  // The lock carries the API's token: it is never written into a folder someone else linked in.
  if (auto linked = refuse_linked_state_folder(path.parent_path()); !linked)
    return unexpected(
        EditError::locked(fmt::format("Couldn't open the lock file {}: {}", path_text, linked.error().message)));
  std::error_code made;
  make_package_folders(path.parent_path(), made);
  if (made)
    return unexpected(EditError::locked(fmt::format("Couldn't open the lock file {}: {} (os error {})", path_text,
                                                    errno_text(made.value()), made.value())));

  const std::int32_t pid = own_pid();
  const Date started = Date::now();
  const std::string name = file_name(project_file);

  int fd = -1;
  for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
    auto opened = lock_sys::open(path, true);
    if (!opened)
      return unexpected(
          EditError::locked(fmt::format("Couldn't open the lock file {}: {}", path_text, errno_text(opened.error()))));
    if (auto locked = lock_sys::try_lock(*opened, true); !locked) {
      lock_sys::close(*opened);
      if (locked.error() != EWOULDBLOCK)
        return unexpected(
            EditError::locked(fmt::format("Couldn't lock {}: {}", path_text, errno_text(locked.error()))));
      // The record only words the message. If it can't be read, perhaps because the holder is
      // midway through rewriting it, the claim is still refused, just without owner and pid.
      const std::optional<SessionLock> holder = read_lock(project_file);
      if (holder && holder->pid == pid)
        return unexpected(EditError::locked(fmt::format("{} is already open in this process.", name)));
      const std::string who = holder ? fmt::format(" ({}, pid {})", word_of(holder->owner), holder->pid) : "";
      return unexpected(EditError::locked(fmt::format("{} is open in the app{}. Use its API instead.", name, who)));
    }
    // A holder deletes its file on release, so the file opened here may have lost its name before
    // the lock was won. Locking it would exclude nobody, so the descriptor is closed and the path
    // opened afresh, up to five times.
    if (lock_sys::same_file(*opened, path))
      fd = *opened;
    else
      lock_sys::close(*opened);
  }
  if (fd < 0)
    return unexpected(
        EditError::locked(fmt::format("Couldn't take the lock on {}; another process keeps replacing it.", name)));

  // A stale file may have been made readable by everyone; the token must not be.
  lock_sys::make_private(fd);
  const SessionLock record{std::nullopt, std::nullopt, started, pid, owner};
  // From here the shared object closes the descriptor, so a failed first write calls release,
  // which also removes the file.
  auto shared = std::make_shared<LockShared>(path, record, fd);
  if (auto written = shared->write(record); !written) {
    shared->release();
    return unexpected(EditError::locked(fmt::format("Couldn't write the lock file: {}", errno_text(written.error()))));
  }
  return LockHandle(std::move(shared), true);
}

// Takes no lock, and turns every failure into nullopt. A record returned here doesn't prove that
// its writer is still running.
std::optional<SessionLock> read_lock(const std::filesystem::path& project_file) {
  const std::filesystem::path path = lock_url(project_file);
  if (!refuse_linked_state_folder(path.parent_path())) return std::nullopt;
  auto bytes = read_file_within(path, kMaxLockBytes);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto lock = from_json<SessionLock>(*json);
  if (!lock) return std::nullopt;
  return *lock;
}

std::optional<SessionLock> live_lock(const std::filesystem::path& project_file) {
  auto fd = lock_sys::open(lock_url(project_folder::standardized(project_file)), false);
  if (!fd) return std::nullopt;
  auto probe = lock_sys::try_lock(*fd, false);
  lock_sys::close(*fd);  // closing drops the shared probe lock too
  // Getting the shared lock means no session holds the file, even if a crash left a record behind.
  // Only EWOULDBLOCK counts as a live holder.
  if (probe || probe.error() != EWOULDBLOCK) return std::nullopt;
  std::optional<SessionLock> lock = read_lock(project_file);
  if (!lock || lock->pid == own_pid()) return std::nullopt;
  return lock;
}

// Starts from the current record, so pid, owner and start time stay as claimed.
Result<void, ServiceError> advertise(const LockHandle& handle, std::int64_t port, std::string token) {
  SessionLock lock = handle.lock();
  lock.port = port;
  lock.token = std::move(token);
  return handle.write(lock);
}

}  // namespace corvelin

#pragma once
// The project lock file: one process at a time edits a project, holding an exclusive flock on
// "{state folder}/{stem}.lock", which says who holds it and, once its API listens, where to reach it.
// The flock, not the file's existence, decides who holds the project: a file left by a dead process is
// simply claimed again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/errors/service_error.h"
#include "core/editing/edit_error.h"
#include "core/json/enum_words.h"
#include "core/time/date.h"

namespace corvelin {

enum class SessionOwner { app, cli };

template <>
struct EnumWords<SessionOwner> {
  static constexpr std::string_view type_name = "SessionOwner";
  static constexpr std::array words = {EnumWord<SessionOwner>{SessionOwner::app, "app"},
                                       EnumWord<SessionOwner>{SessionOwner::cli, "cli"}};
};

struct SessionLock {
  std::optional<std::int64_t> port;
  std::optional<std::string> token;
  Date started;
  std::int32_t pid = 0;
  SessionOwner owner = SessionOwner::app;

  friend bool operator==(const SessionLock&, const SessionLock&) = default;
};

// As JSON: "owner", "pid" (32-bit) and "started" (whole-second ISO text) required; "port" and "token"
// optional and written only when set; other keys ignored.
template <>
struct JsonCodec<SessionLock> {
  static Result<SessionLock, DecodeError> read(const Json& j);
  static Json write(const SessionLock& lock);
};

// One claim of a lock file, shared by every handle of it. The mutex keeps a write from landing in a
// file that is being released and keeps two writes from interleaving.
class LockShared;

class LockHandle {
 public:
  LockHandle(std::shared_ptr<LockShared> shared, bool release_on_drop);
  LockHandle(LockHandle&&) noexcept = default;
  LockHandle& operator=(LockHandle&&) noexcept;
  LockHandle(const LockHandle&) = delete;
  LockHandle& operator=(const LockHandle&) = delete;
  ~LockHandle();

  // A handle to the same claim that leaves releasing to the claiming handle.
  LockHandle borrowed() const { return LockHandle(shared_, false); }

  SessionLock lock() const;
  // Rewrites the file in place through the held descriptor; after release, succeeds without effect.
  Result<void, ServiceError> write(const SessionLock& lock) const;
  // Removes the file where it now lies (unless another process's file took its place) and drops the
  // flock. Idempotent across every handle of the claim.
  void release() const;

 private:
  std::shared_ptr<LockShared> shared_;
  bool release_on_drop_ = false;
};

std::filesystem::path lock_url(const std::filesystem::path& project_file);
Result<LockHandle, EditError> claim_lock(const std::filesystem::path& project_file, SessionOwner owner);
// The record in the project's lock file, live or stale; none when it can't be read.
std::optional<SessionLock> read_lock(const std::filesystem::path& project_file);
// The record of a live holder other than this process.
std::optional<SessionLock> live_lock(const std::filesystem::path& project_file);
// Adds the local API's port and token to the held record.
Result<void, ServiceError> advertise(const LockHandle& handle, std::int64_t port, std::string token);

}  // namespace corvelin

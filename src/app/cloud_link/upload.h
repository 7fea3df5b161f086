#pragma once
// The resumable multipart upload: the checkpoint file that says which parts the storage acknowledged, the
// part sender that signs in batches, retries with backoff and stops at once on pause or cancel, and the
// reconciliation of an old checkpoint with what the cloud really holds.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "app/cloud_link/client.h"
#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"
#include "media/io/net/download_watch.h"

namespace corvelin::app::cloud_link::upload {

struct Checkpoint {
  std::string api_base;
  std::string upload_id;
  std::string video_id;
  std::string share_url;
  std::string title;
  std::filesystem::path file;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  double file_modified = 0;  // seconds since 1970
  std::uint64_t part_size_bytes = 0;
  std::vector<Part> completed_parts;  // ascending part numbers
  std::string expires_at;
  double updated_at = 0;  // seconds since 1970; 0 until the first part

  std::uint64_t part_count() const;
  // The offset and length of part n (from 1); a length of 0 past the end.
  std::uint64_t part_offset(std::uint64_t n) const;
  std::uint64_t part_length(std::uint64_t n) const;
  // Part numbers 1 ... part_count without a completed entry, ascending.
  std::vector<std::uint64_t> missing() const;
  std::uint64_t bytes_sent() const;

  Json to_json() const;
  static Result<Checkpoint, DecodeError> from_json(const Json& j);
  Checkpoint clone() const { return *this; }

  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

Json part_json(const Part& part);

// Makes the folder and its missing parents, each new one 0700: they hold private share addresses.
Result<void, std::error_code> make_private_folder(const std::filesystem::path& folder);

// A file's modification time in seconds with its nanoseconds; 0 before 1970.
double modified(const struct stat& metadata);

// The checkpoint folder: one "{mapped id}.json" per upload, written 0600 in a folder made 0700.
class Store {
 public:
  explicit Store(std::filesystem::path folder) : folder_(std::move(folder)) {}
  static Store standard();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path path(std::string_view upload_id) const;
  Result<void, std::error_code> write(const Checkpoint& checkpoint) const;
  // Every failure, a missing file included, is ignored.
  void remove(std::string_view upload_id) const;
  // The checkpoints of that service, oldest update first; unreadable files are skipped and left alone.
  std::vector<Checkpoint> load_all(std::string_view api_base) const;
  // Every checkpoint that reads, in listing order.
  std::vector<Checkpoint> all() const;

 private:
  std::filesystem::path folder_;
};

// Where the retry rule's time comes from; tests give one that records sleeps instead of sleeping.
struct PolicyClock {
  std::function<std::timespec()> now;  // the wall clock
  std::function<void(double)> sleep;   // seconds
  static PolicyClock system();
};

struct RetryPolicy {
  double base = 1;  // seconds, the first delay
  double cap = 30;  // seconds, the longest delay
  std::uint32_t attempts = 6;
  PolicyClock clock = PolicyClock::system();

  static RetryPolicy standard() { return {}; }
  // Retry-After (finite, not negative) as it stands up to 60 s; else base × 2^(attempt−1) up to the cap,
  // times a jitter of 0.5 to 1 taken from the clock's nanoseconds.
  double delay(std::uint32_t attempt, std::optional<double> retry_after) const;
  // Seconds since 1970 with the nanoseconds; 0 before it.
  double now_seconds() const;
};

enum class Mode { running, paused, cancelled };

// Shared by the job's thread and the UI. The two mutexes are never held together.
class Control {
 public:
  Mode mode() const;
  // Stores the mode unless it is cancelled already, then stops the part on the wire.
  void set(Mode mode);
  void on_wire(std::shared_ptr<net::DownloadWatch> watch);

  std::atomic<bool> cancel_flag{false};  // set by the UI just before cancelling; read by the job

 private:
  mutable std::mutex mode_mutex_;
  Mode mode_ = Mode::running;
  std::mutex wire_mutex_;
  std::shared_ptr<net::DownloadWatch> in_flight_;
};

struct UploadError {
  struct Stopped {
    Mode mode;
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };
  struct SignedOut {
    friend bool operator==(const SignedOut&, const SignedOut&) = default;
  };
  struct Gone {
    friend bool operator==(const Gone&, const Gone&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Stopped, SignedOut, Gone, Failed> value;

  static UploadError from(const CloudError& error);
  std::string message() const;
  friend bool operator==(const UploadError&, const UploadError&) = default;
};

struct Sent {
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t parts_done = 0;
  std::uint64_t parts_total = 0;
  static Sent of(const Checkpoint& checkpoint);
  friend bool operator==(const Sent&, const Sent&) = default;
};

struct Reconciled {
  struct Resume {
    Checkpoint checkpoint;
  };
  struct Complete {
    Checkpoint checkpoint;
  };
  struct Dropped {
    std::string message;
  };
  std::variant<Resume, Complete, Dropped> value;
};

inline constexpr std::size_t kSignBatch = 25;

// Sends every missing part, saving the checkpoint after each; nothing when all are acknowledged.
Result<void, UploadError> send_parts(const CloudClient& client, std::string_view token, const Store& store,
                                     Checkpoint& checkpoint, Control& control, const RetryPolicy& policy,
                                     const std::function<void(const Sent&)>& on_sent,
                                     const std::function<void(const Checkpoint&)>& on_checkpoint);

// Brings an old checkpoint in line with the cloud: the cloud's list of parts replaces the checkpoint's.
Result<Reconciled, UploadError> reconcile(const CloudClient& client, std::string_view token, const Store& store,
                                          const Checkpoint& checkpoint, const RetryPolicy& policy);

}  // namespace corvelin::app::cloud_link::upload

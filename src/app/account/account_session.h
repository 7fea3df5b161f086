#pragma once
// The application's one account model: whether the person is signed in, the device sign-in through the
// browser, the token in the key store and the profile cached in account.json, the spaced profile checks and
// the sign-out. Shared by reference count and called from background tasks; only `snapshot` and
// `cloud_link_token` are called while drawing, and they never wait for the network or a file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_client.h"
#include "app/account/account_records.h"
#include "core/result.h"

namespace corvelin {
class SecretStore;
class SecretWriter;
}  // namespace corvelin

namespace corvelin::app::account {

// Seconds since 1970 with the fraction.
using Clock = std::function<double()>;
// The system's clock; 0 when the system time lies before 1970.
double system_clock();

// How a poll or a finished exchange left the attempt.
enum class Poll { waiting, done, ended };

// The session's state, all behind one mutex.
struct Inner {
  std::optional<double> checked_at;
  Phase phase;
  std::optional<std::string> offline;
  std::optional<std::string> notice;
  bool refreshing = false;
  std::optional<double> last_check;
  std::vector<std::string> ended;  // connect ids of attempts that are over, oldest first, at most 8
  std::optional<std::string> exchanging;
  // Raised by every start, cancel and sign-out and by a revoked check, so a late answer is dropped.
  std::uint64_t attempt = 0;
};

class AccountSession {
 public:
  AccountSession(Client client, std::filesystem::path folder, std::shared_ptr<corvelin::SecretStore> store, Clock clock,
                 bool publish);
  AccountSession(const AccountSession&) = delete;
  AccountSession& operator=(const AccountSession&) = delete;

  // The release base address, account.json in the application-support folder, the standard key store and the
  // system clock; publishes to the current account.
  static std::shared_ptr<AccountSession> standard();

  const std::string& base() const { return client_.base(); }
  const std::filesystem::path& cache_file() const { return cache_; }

  // Loads the stored sign-in at start-up.
  void restore();
  // Checks the profile against the service; whether a check was made (checks are 180 s apart unless forced).
  bool refresh(bool force);
  // The page to open in the browser, or a sentence saying why not.
  Result<std::string, std::string> begin_connect(std::string_view device_name, std::string_view app_version);
  Poll poll(std::string_view connect_id);
  Poll finish(std::string_view connect_id);
  void cancel();
  // The browser came back with a sign-in link: the connect id to finish, or the notice that was set.
  Result<std::string, std::string> callback(std::optional<std::string_view> code);
  // Nothing, or the key store's error text.
  Result<void, std::string> sign_out();

  // The stored token while signed in (or signed in but unchecked); never while a sign-in runs.
  std::optional<std::string> cloud_link_token() const;
  Snapshot snapshot() const;

  void write_cache(std::string_view token, const Profile& profile, double time) const;
  void clear_cache() const;
  Result<void, std::string> remove_token() const;
  // Applies a step to the state under the lock, then publishes.
  void change(const std::function<void(Inner&)>& step);

 private:
  std::optional<std::string> stored_token() const;
  void publish() const;
  // Whether the attempt the ticket was taken in is still the current one.
  bool current(std::uint64_t ticket) const;
  // The cache, and the token in the key store, written only while the ticket is current; false when a
  // sign-out, cancel or newer attempt came first and nothing was written.
  bool write_cache_if_current(std::string_view token, const Profile& profile, double time, std::uint64_t ticket);
  Result<bool, std::string> store_token_if_current(SecretWriter& writer, std::string_view token, std::uint64_t ticket);

  Client client_;
  std::filesystem::path folder_;
  std::filesystem::path cache_;
  std::shared_ptr<corvelin::SecretStore> store_;
  Clock clock_;
  bool publish_;
  mutable std::mutex mutex_;
  Inner inner_;
  // Held while account.json or the stored token is written or removed, around the ticket's check. A sign-out
  // raises the ticket first and removes under it, so whatever is in flight either wrote before the removal or
  // sees the raised ticket and writes nothing. Taken before `mutex_`, never while drawing.
  std::mutex files_;
};

// The process-wide summary of the account that other parts read.
struct Current {
  bool signed_in = false;
  bool offline = false;
  std::string email;
  std::string name;
  std::string line;  // the dump line
  friend bool operator==(const Current&, const Current&) = default;
};
Current account_of(const Snapshot& snapshot, double now);

// The current account behind its own mutex; never taken together with a session's lock.
class CurrentAccount {
 public:
  void replace(Current current);
  Current get() const;

 private:
  mutable std::mutex mutex_;
  Current current_;
};
extern CurrentAccount CURRENT;
Current current();

}  // namespace corvelin::app::account

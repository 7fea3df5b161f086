#pragma once
// The account's plain records: the person's profile, the cached copy of it in account.json, the session's
// phases and the snapshot the views read, with the words the Account card and the dump line use.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin {
class SecretStore;
}

namespace corvelin::app::account {

inline constexpr std::string_view kProductName = "Nimbrello";
// The key-store item that holds the sign-in token.
inline constexpr std::string_view kTokenItem = "nimbrello-account";

// The person and the account as the service reports them.
struct Profile {
  std::string user_id;
  std::string email;
  std::string name;
  std::string account_id;
  std::string account_display_name;

  // "user" and "account" objects; a missing one reads as empty, so its required "id" fails.
  static Result<Profile, DecodeError> from_json(const Json& value);
  // Exactly the members "user" (id, email, name) and "account" (id, displayName).
  Json to_json() const;
  friend bool operator==(const Profile&, const Profile&) = default;
};

// account.json: the profile plus where it came from, the digest of the token it was fetched with and when.
struct Cached {
  Profile profile;
  std::string origin;
  std::string credential;  // SHA-256 of the token, 64 lower-case hex digits
  double fetched_at = 0;   // seconds since 1970

  static Result<Cached, DecodeError> from_json(const Json& value);
  Json to_json() const;
  // The file's bytes: the pretty form with a final newline.
  std::string to_file() const;
  friend bool operator==(const Cached&, const Cached&) = default;
};

struct Phase {
  struct Restoring {
    friend bool operator==(const Restoring&, const Restoring&) = default;
  };
  struct SignedOut {
    friend bool operator==(const SignedOut&, const SignedOut&) = default;
  };
  struct Starting {
    friend bool operator==(const Starting&, const Starting&) = default;
  };
  struct Connecting {
    std::string connect_id;
    std::string verify_url;
    double expires_at = 0;  // seconds since 1970
    double poll_every = 3;  // seconds, 1 to 30
    friend bool operator==(const Connecting&, const Connecting&) = default;
  };
  struct SignedIn {
    Profile profile;
    friend bool operator==(const SignedIn&, const SignedIn&) = default;
  };
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };

  std::variant<Restoring, SignedOut, Starting, Connecting, SignedIn, Unavailable> value;

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  // "restoring", "signed-out", "starting", "connecting {id}", "signed-in email {} name {}", "unavailable".
  std::string dump_words() const;
  friend bool operator==(const Phase&, const Phase&) = default;
};

// A copy of the session's state taken under its lock.
struct Snapshot {
  std::optional<double> checked_at;
  Phase phase;
  std::optional<std::string> offline;
  std::optional<std::string> notice;
  bool refreshing = false;
};

// Keeps the ended connect ids to the 8 most recent: a listed id is not added twice.
void remember(std::vector<std::string>& ended, std::string_view id);

// "just now" under a minute (or in the future), else "{n} minute(s)/hour(s)/day(s) ago".
std::string ago(double earlier, double now);

// The Account card's offline line; none when the snapshot is not offline.
std::optional<std::string> offline_words(const Snapshot& snapshot, double now);

// The dump line: "account {phase} checked {} offline {} notice {}", spaces as "_", "-" for nothing.
std::string describe(const Snapshot& snapshot, double now);

// The computer's name as sent with a sign-in: the host name, trimmed, without trailing ".local", at most
// 80 characters, "Linux" when nothing is left.
std::string device_name();
// The same rule over a given host name (the bytes the system reported, NULs included).
std::string device_name_from(std::string_view host);

// The token's store: memory only for CORVELIN_SECRETS=memory, SV_ENGINE_ASSETS_OFFLINE=1 or a test process;
// else the desktop's Secret Service.
std::shared_ptr<corvelin::SecretStore> standard_store();
// The choice behind it, given the two variables (absent when unset) and whether this is a test process.
bool wants_memory_store(std::optional<std::string_view> secrets, std::optional<std::string_view> offline,
                        bool test_process);

}  // namespace corvelin::app::account

#pragma once
// The grants through which outside programs on this computer reach the script bridge: each a name, read
// and write flags and a random bearer token, kept in "grants.json" in the grants folder; while the bridge
// listens, one connection file per live grant tells its program the port and the token. Revoked grants
// stay in the list for good. A store whose file could not be trusted holds no grants and a failure text,
// and everything but a revocation is refused until a save succeeds.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_access_model/failure.h"
#include "core/json/json.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin::app::agent_access::grants {

inline constexpr std::size_t kMaxGrants = 100;
inline constexpr std::size_t kMaxLiveGrants = 10;
inline constexpr std::size_t kMaxNameBytes = 80;
inline constexpr std::size_t kTokenLength = 64;

inline constexpr std::string_view kLoadFailure = "Agent connections could not be loaded. Access is off.";
inline constexpr std::string_view kRevokeFailure =
    "Revocation could not be saved. Access is off for this launch; retry before reopening the app.";

// One grant. The token is a secret: nothing here writes it anywhere but the two private files.
struct Connection {
  format::Uuid id;
  std::string name{};
  std::string token{};
  std::optional<std::string> client{};
  Date created_at{};
  bool can_read = false;
  bool can_write = false;
  bool revoked = false;

  bool live() const { return !revoked; }

  Json to_json() const;
  static Result<Connection, DecodeError> from_json(const Json& j);

  friend bool operator==(const Connection&, const Connection&) = default;
};

// The settings card's words for a grant: its name, then "(read and write)" or "(read)".
std::string label(const Connection& grant);

// 64 lower-case hexadecimal digits of 32 bytes from the system's random device; StorageUnavailable when it
// cannot be read.
Result<std::string, Failure> new_token();

class Store {
 public:
  // Never fails: a folder or file that cannot be trusted leaves the store empty with kLoadFailure. A missing
  // folder is an empty store, and nothing is created.
  static Store open(std::filesystem::path root, DateClock clock = Date::clock(),
                    format::UuidMaker new_id = format::Uuid::new_v4);

  // A new live grant that may read; the name is stored trimmed. InvalidArguments for a name empty once
  // trimmed or over 80 bytes, a grant that may not read, a failed store, or a store at its caps (10 live,
  // 100 in all); StorageUnavailable when the token or the save fails.
  Result<Connection, Failure> add(std::string_view name, bool can_read, bool can_write,
                                  std::optional<std::string> client);
  // Sets the flags of the live grant `id`. ConnectionDenied for a failed store, writing without reading or
  // no such live grant; StorageUnavailable when the save fails.
  Result<void, Failure> change(const format::Uuid& id, bool can_read, bool can_write);
  // Revokes at once in memory, whatever happens to the save: a failed save turns access off with
  // kRevokeFailure and is StorageUnavailable. An unknown id succeeds without writing.
  Result<void, Failure> revoke(const format::Uuid& id);
  // Saves `list`, which becomes the grants (and clears the failure) only when the save succeeds.
  Result<void, Failure> persist(std::vector<Connection> list);
  // Writes the connection file of every live grant, in order, stopping at the first failure.
  Result<void, Failure> publish(std::uint16_t port);
  // Removes the connection file of every grant, revoked ones included; errors are ignored.
  void unpublish();

  std::vector<Connection> live() const;
  const std::vector<Connection>& connections() const { return connections_; }
  const std::optional<std::string>& failure() const { return failure_; }
  const std::filesystem::path& root() const { return root_; }
  // "<id>.json" in the grants folder.
  std::filesystem::path connection_file(const format::Uuid& id) const;
  std::filesystem::path grants_file() const;

 private:
  Store(std::filesystem::path root, DateClock clock, format::UuidMaker new_id);

  std::filesystem::path root_;
  std::vector<Connection> connections_;
  std::optional<std::string> failure_;
  DateClock clock_;
  format::UuidMaker new_id_;
};

// The grants of a "grants.json" text, when every record decodes and the list keeps the store's invariants.
std::optional<std::vector<Connection>> decode_grants(std::string_view bytes);
// The compact "grants.json" text of a list.
std::string encode_grants(const std::vector<Connection>& list);
// The compact text of a connection file.
std::string connection_file_text(const Connection& grant, std::uint16_t port);

}  // namespace corvelin::app::agent_access::grants

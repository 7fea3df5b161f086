/*
 * Keeps the list of grants in memory and in grants.json, and gives each live grant a connection
 * file with the port and its token. Adding and changing edit a copy of the list, and persist
 * replaces the one in memory only after the write succeeds. Revoking works the other way round, so
 * that it takes effect even when saving fails. While failure_ is set, add, change and publish
 * refuse. Connection files appear with publish, which needs the port, and go with unpublish or
 * revoke.
 */
#include "app/agent_access_model/grants.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>

#include "app/agent_access_model/private_files.h"
#include "core/files/file_descriptor.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent_access::grants {

namespace fs = std::filesystem;

Json Connection::to_json() const {
  return Json::from(ObjOut()
                        .put("id", id)
                        .put("name", name)
                        .put("canRead", can_read)
                        .put("canWrite", can_write)
                        .put("revoked", revoked)
                        .put("createdAt", created_at)
                        .put_opt("client", client)
                        .put("token", token));
}

Result<Connection, DecodeError> Connection::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  auto id = TRY(o.req<format::Uuid>("id"));
  auto name = TRY(o.req<std::string>("name"));
  auto token = TRY(o.req<std::string>("token"));
  auto client = TRY(o.opt<std::string>("client"));
  const Date created_at = TRY(o.req<Date>("createdAt"));
  const bool can_read = TRY(o.req<bool>("canRead"));
  const bool can_write = TRY(o.req<bool>("canWrite"));
  // A record without this field counts as not revoked, while a field of the wrong type still fails
  // the decode.
  const bool revoked = TRY(o.opt<bool>("revoked")).value_or(false);
  return Connection{std::move(id), std::move(name), std::move(token), std::move(client),
                    created_at,    can_read,        can_write,        revoked};
}

std::string label(const Connection& grant) { return grant.name + (grant.can_write ? " (read and write)" : " (read)"); }

Result<std::string, Failure> new_token() {
  FileDescriptor fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return unexpected(Failure::StorageUnavailable);
  // Each byte becomes two hexadecimal digits, so half the token length in bytes gives exactly the
  // length decode_grants demands.
  std::array<std::uint8_t, kTokenLength / 2> bytes{};
  std::size_t filled = 0;
  // A read may deliver fewer bytes than asked, so the loop continues from where the last one
  // stopped. An interrupted call is retried; an end of file counts as failure, which keeps the
  // loop from spinning.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return unexpected(Failure::StorageUnavailable);
    filled += static_cast<std::size_t>(got);
  }
  return lowercase_hex(bytes);
}

// All or nothing: one bad record rejects the whole list, so open reports a failure instead of
// silently losing a grant.
std::optional<std::vector<Connection>> decode_grants(std::string_view bytes) {
  auto parsed = parse_bytes(bytes);
  if (!parsed) return std::nullopt;
  const Array* records = parsed->as_array();
  if (!records || records->size() > kMaxGrants) return std::nullopt;
  std::vector<Connection> list;
  list.reserve(records->size());
  std::set<format::Uuid> ids;
  for (const Json& record : *records) {
    auto grant = Connection::from_json(record);
    if (!grant) return std::nullopt;
    // Ids must be unique because each one names a connection file. Writing without reading is
    // refused here just as in change.
    if (!ids.insert(grant->id).second || grant->name.empty() || grant->token.size() != kTokenLength ||
        (grant->can_write && !grant->can_read))
      return std::nullopt;
    list.push_back(*std::move(grant));
  }
  return list;
}

std::string encode_grants(const std::vector<Connection>& list) {
  Array records;
  records.reserve(list.size());
  for (const Connection& grant : list) records.push_back(grant.to_json());
  return to_compact(Json(std::move(records)));
}

std::string connection_file_text(const Connection& grant, std::uint16_t port) {
  return to_compact(Json::from(
      ObjOut().put("port", static_cast<std::int64_t>(port)).put("token", grant.token).put("version", std::int64_t{1})));
}

Store::Store(fs::path root, DateClock clock, format::UuidMaker new_id)
    : root_(std::move(root)), clock_(std::move(clock)), new_id_(std::move(new_id)) {}

Store Store::open(fs::path root, DateClock clock, format::UuidMaker new_id) {
  Store store(std::move(root), std::move(clock), std::move(new_id));
  // A folder that doesn't exist yet is a normal first start: an empty store without a failure.
  if (!files::present(store.root_)) return store;
  // Setting failure_ also protects the file that couldn't be read, since add and change then
  // refuse and can't overwrite it with a nearly empty list.
  const auto fail = [&store] {
    store.connections_.clear();
    store.failure_ = std::string(kLoadFailure);
    return std::move(store);
  };
  if (!files::directory(store.root_)) return fail();
  auto bytes = files::read_if_present(store.grants_file(), files::kGrantsFileLimit);
  if (!bytes) return fail();
  // The outer result tells whether reading worked, the inner one whether the file exists; no file
  // means no grants yet.
  if (!*bytes) return store;
  auto list = decode_grants(**bytes);
  if (!list) return fail();
  store.connections_ = *std::move(list);
  return store;
}

fs::path Store::connection_file(const format::Uuid& id) const { return root_ / (id.text() + ".json"); }

fs::path Store::grants_file() const { return root_ / "grants.json"; }

std::vector<Connection> Store::live() const {
  std::vector<Connection> out;
  for (const Connection& grant : connections_)
    if (grant.live()) out.push_back(grant);
  return out;
}

Result<Connection, Failure> Store::add(std::string_view name, bool can_read, bool can_write,
                                       std::optional<std::string> client) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  // The length limit applies to bytes after trimming, not to characters.
  if (trimmed.empty() || trimmed.size() > kMaxNameBytes || failure_ || !can_read)
    return unexpected(Failure::InvalidArguments);
  const auto live_count = static_cast<std::size_t>(std::ranges::count_if(connections_, &Connection::live));
  // Revoked grants stay in the list and use up kMaxGrants, while kMaxLiveGrants counts only the
  // live ones.
  if (connections_.size() >= kMaxGrants || live_count >= kMaxLiveGrants) return unexpected(Failure::InvalidArguments);
  // Drawn before the id and the time, so a failure here has used neither.
  std::string token = TRY(new_token());
  Connection grant{
      .id = new_id_(),
      .name = std::string(trimmed),
      .token = std::move(token),
      .client = std::move(client),
      .created_at = clock_(),
      .can_read = true,
      .can_write = can_write,
      .revoked = false,
  };
  std::vector<Connection> list = connections_;
  list.push_back(grant);
  TRY(persist(std::move(list)));
  return grant;
}

Result<void, Failure> Store::change(const format::Uuid& id, bool can_read, bool can_write) {
  if (failure_ || (can_write && !can_read)) return unexpected(Failure::ConnectionDenied);
  std::vector<Connection> list = connections_;
  // A revoked grant isn't found, so change can't bring it back or alter its rights.
  const auto grant = std::ranges::find_if(list, [&](const Connection& c) { return c.live() && c.id == id; });
  if (grant == list.end()) return unexpected(Failure::ConnectionDenied);
  grant->can_read = can_read;
  grant->can_write = can_write;
  return persist(std::move(list));
}

Result<void, Failure> Store::revoke(const format::Uuid& id) {
  const auto grant = std::ranges::find_if(connections_, [&](const Connection& c) { return c.id == id; });
  // An unknown id counts as success, as there is nothing left to revoke.
  if (grant == connections_.end()) return {};
  grant->revoked = true;  // the bridge refuses the token from now on, saved or not
  std::error_code ignored;
  // A file that can't be removed is no reason to stop, because the flag set above already ends the
  // grant.
  fs::remove(connection_file(id), ignored);
  if (!persist(connections_)) {
    // The flag stays set in memory. Revoking the same id again retries the save, and a success
    // clears this failure in persist.
    failure_ = std::string(kRevokeFailure);
    return unexpected(Failure::StorageUnavailable);
  }
  return {};
}

Result<void, Failure> Store::persist(std::vector<Connection> list) {
  TRY(files::directory(root_));
  // The write comes before the assignment, so when it fails the list in memory and failure_ are
  // unchanged.
  TRY(files::write(encode_grants(list), grants_file(), files::kGrantsFileLimit));
  connections_ = std::move(list);
  failure_.reset();
  return {};
}

Result<void, Failure> Store::publish(std::uint16_t port) {
  if (failure_ || !files::directory(root_)) return unexpected(Failure::StorageUnavailable);
  // Stops at the first failed write; files already written stay until unpublish or the next
  // publish.
  for (const Connection& grant : connections_)
    if (grant.live())
      TRY(files::write(connection_file_text(grant, port), connection_file(grant.id), files::kGrantsFileLimit));
  return {};
}

void Store::unpublish() {
  // Revoked grants are included, which also clears a file that revoke failed to remove. A file
  // that is already gone is no error.
  for (const Connection& grant : connections_) {
    std::error_code ignored;
    fs::remove(connection_file(grant.id), ignored);
  }
}

}  // namespace corvelin::app::agent_access::grants

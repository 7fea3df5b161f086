#pragma once
// The journal of agents' writes: one private file per grant and operation id in the history folder, so that
// a request sent again gets its first answer back and a write cut short is finished or known to be in doubt.
// An entry is saved before the vault is touched, again when the vault write begins and again once it is done.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_access_model/failure.h"
#include "core/json/json.h"
#include "core/result.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin::app::agent_access::service {

// One script in full as an agent reads it; also what a journalled write answered.
struct Snapshot {
  format::Uuid id;
  std::string title;
  std::string markdown;
  std::string revision;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A write as it was asked for; a repeat must ask for exactly the same.
struct Request {
  std::string kind;  // "create", "update" ("restore" is read, never made here)
  format::Uuid connection;
  std::string operation_id;
  std::optional<std::string> title;
  std::optional<format::Uuid> script_id;
  std::optional<std::string> expected_revision;
  std::optional<std::string> markdown;

  friend bool operator==(const Request&, const Request&) = default;
};

struct Entry {
  Request request;
  std::optional<std::string> before;  // the vault file's text before the write; none for a create
  std::string after;
  format::Uuid script_id;
  Snapshot result;
  Date created_at;
  bool completed = false;
  bool application_started = false;

  Json to_json() const;
  // The entry of a file's JSON: format version 1 and a known kind; the ids are not checked here.
  static Result<Entry, DecodeError> from_json(const Json& j);

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Journal {
  std::filesystem::path history;

  // "<hex>.json": the SHA-256 of the grant id, a NUL byte and the operation id, so an id of any bytes makes
  // a safe file name.
  std::filesystem::path path(const format::Uuid& grant, std::string_view operation_id) const;
  // None when there is no entry; HistoryUnavailable for one that cannot be read or decoded, or that names
  // another grant or operation.
  Result<std::optional<Entry>, Failure> load(const format::Uuid& grant, std::string_view operation_id) const;
  // Does not make the history folder. HistoryUnavailable on any failure.
  Result<void, Failure> save(const Entry& entry) const;
  // The ".json" entries of the folder; 0 when it cannot be listed.
  std::size_t count() const;
  // Removes completed entries dated before `cutoff`, oldest first, until fewer than `limit` remain. Entries
  // that are not completed, or that cannot be read, are kept.
  void prune(Date cutoff, std::size_t limit) const;
};

// The entry of arbitrary bytes, when they are one (the fuzz target's door).
std::optional<Entry> decode_entry(std::string_view bytes);

}  // namespace corvelin::app::agent_access::service

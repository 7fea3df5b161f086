#pragma once
// The engine edit record: a small file beside the project that outlives sessions. It keeps undo and redo
// steps for headless services (each step with the whole project to return to), tied to the revision the
// project had when the record was last written, and the results of applied batches by idempotency key.
// When the project's revision moves on without the record, its steps lapse; its keys stay.
//
// No lock of its own: the engine service calls it only under its edit lock, and two processes never hold
// one project at once. Every call reads the file afresh; every change rewrites it whole, atomically.
// Write failures are ignored: the edit the record describes has already been made. Through a linked state
// folder (refuse_linked_state_folder) nothing is read or written, and a link at the record's name is not
// followed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "api/ops/apply_ops.h"
#include "core/history/edit_place.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/time/date.h"

namespace corvelin {

struct HeadlessHistoryEntry {
  Project project;  // the project to return to when the step is taken back
  std::string label;
  std::string author;
  Date date;
  std::optional<EditPlace> place;

  friend bool operator==(const HeadlessHistoryEntry&, const HeadlessHistoryEntry&) = default;
};

class HeadlessHistory {
 public:
  static constexpr std::size_t undo_limit = 20;
  static constexpr std::size_t key_limit = 100;

  struct Idempotent {
    std::string key;
    ApplyResult result;

    friend bool operator==(const Idempotent&, const Idempotent&) = default;
  };

  struct State {
    std::int64_t revision = 0;               // the revision the undo and redo lists belong to
    std::vector<HeadlessHistoryEntry> undo;  // oldest first
    std::vector<HeadlessHistoryEntry> redo;  // oldest first
    std::vector<Idempotent> idempotent;      // oldest first

    friend bool operator==(const State&, const State&) = default;
  };

  // A larger record is refused unread: twenty whole projects stay far below it.
  static constexpr std::size_t max_file_bytes = std::size_t{256} << 20;

  // A new file gets `mode` (before the process's file-mode mask).
  explicit HeadlessHistory(std::filesystem::path path, mode_t mode = 0644) : path_(std::move(path)), mode_(mode) {}
  // The record of the project file at `project_file` (ProjectFile::undo_history_url), written with the
  // project file's permission bits so that a private project keeps a private record.
  static HeadlessHistory for_project(const std::filesystem::path& project_file);
  const std::filesystem::path& path() const { return path_; }

  // None when the file is missing, unreadable or malformed. Entries' projects are migrated to the current
  // schema; an entry whose migration fails keeps its project as read.
  std::optional<State> load() const;
  void save(const State& state) const;

  // The record as it applies at `revision`: as stored when its revision matches, otherwise empty undo
  // and redo lists with the stored keys kept.
  State current(std::int64_t revision) const;
  // `after` is null when the project after the step is not known (no place is kept then). `remembered`, when
  // given, is kept as `remember` would, in the same write.
  void record_edit(const std::string& label, const std::string& author, const Project& before, const Project* after,
                   std::int64_t revision_before, std::int64_t revision_after,
                   const Idempotent* remembered = nullptr) const;
  // Newest first.
  std::vector<HeadlessHistoryEntry> undo_entries(std::int64_t revision) const;
  // `project` is the project as it was before the step was taken back (or made again).
  void did_undo(std::int64_t revision, const Project& project, std::int64_t new_revision) const;
  void did_redo(std::int64_t revision, const Project& project, std::int64_t new_revision) const;

  std::optional<ApplyResult> result(const std::string& key) const;
  void remember(const std::string& key, const ApplyResult& result) const;

 private:
  void moved(std::int64_t revision, const Project& project, std::int64_t new_revision, bool undoing) const;
  static void keep(State& state, const std::string& key, const ApplyResult& result);

  std::filesystem::path path_;
  mode_t mode_ = 0644;
};

template <>
struct JsonCodec<HeadlessHistoryEntry> {
  static Result<HeadlessHistoryEntry, DecodeError> read(const Json& j);
  static Json write(const HeadlessHistoryEntry& entry);
};

template <>
struct JsonCodec<HeadlessHistory::Idempotent> {
  static Result<HeadlessHistory::Idempotent, DecodeError> read(const Json& j);
  static Json write(const HeadlessHistory::Idempotent& idempotent);
};

template <>
struct JsonCodec<HeadlessHistory::State> {
  static Result<HeadlessHistory::State, DecodeError> read(const Json& j);
  static Json write(const HeadlessHistory::State& state);
};

}  // namespace corvelin

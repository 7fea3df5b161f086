#pragma once
// "diff": what changed on the timeline since an earlier state, edit by edit where the history reaches; and
// "restore": chosen clips put back as they were in that state, as one batch that is only tried unless the
// caller asks for it to be applied, guarded by the revision it was planned against.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/commands/edit_command.h"
#include "core/history/clip_changes.h"
#include "core/history/history_record.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct DiffRequest {
  std::string since;  // a revision or a path
};

struct DiffEdit {
  std::int64_t revision = 0;
  HistoryRecordKind kind = HistoryRecordKind::edit;
  std::string label;
  std::string author;
  Date date;
  std::optional<Time> start;  // start, end and tracks when the record has a place
  std::optional<Time> end;
  std::optional<std::vector<std::string>> tracks;
  std::vector<ClipChange> changes;

  friend bool operator==(const DiffEdit&, const DiffEdit&) = default;
};

struct DiffResult {
  std::int64_t revision = 0;
  std::string since;  // the source's name
  std::optional<std::int64_t> sinceRevision;
  std::vector<ClipChange> changes;
  std::optional<std::vector<DiffEdit>> edits;  // when the source lies on the edit history

  friend bool operator==(const DiffResult&, const DiffResult&) = default;
};

struct RestoreRequest {
  std::string from;
  std::optional<std::vector<std::string>> clips;
  std::optional<Time> fromTime;
  std::optional<Time> toTime;
  std::optional<std::string> track;
  std::optional<bool> apply;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

enum class RestoreItemAction { putBack, changeBack, remove, unchanged };

template <>
struct EnumWords<RestoreItemAction> {
  static constexpr std::string_view type_name = "RestoreItemAction";
  static constexpr std::array words = {EnumWord<RestoreItemAction>{RestoreItemAction::putBack, "putBack"},
                                       EnumWord<RestoreItemAction>{RestoreItemAction::changeBack, "changeBack"},
                                       EnumWord<RestoreItemAction>{RestoreItemAction::remove, "remove"},
                                       EnumWord<RestoreItemAction>{RestoreItemAction::unchanged, "unchanged"}};
};

struct RestoreItem {
  std::string id;
  RestoreItemAction action = RestoreItemAction::unchanged;
  std::string track;  // the label of the track the clip is or will be on
  Time start;
  Time end;
  std::string content;
  std::vector<std::string> details;

  friend bool operator==(const RestoreItem&, const RestoreItem&) = default;
};

struct RestoreResult {
  std::int64_t revision = 0;  // when the restore read the project
  std::string from;           // the source's name
  std::vector<RestoreItem> items;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;  // when the batch was applied
  std::optional<std::string> problem;  // why a dry run was refused

  friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
};

template <>
struct JsonCodec<DiffRequest> {
  static Result<DiffRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<DiffEdit> {
  static Json write(const DiffEdit& edit);
};
template <>
struct JsonCodec<DiffResult> {
  static Json write(const DiffResult& result);
};
template <>
struct JsonCodec<RestoreRequest> {
  static Result<RestoreRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<RestoreItem> {
  static Json write(const RestoreItem& item);
};
template <>
struct JsonCodec<RestoreResult> {
  static Json write(const RestoreResult& result);
};

namespace diff_restore_ops {

// The changes from the source to now; with a source on the history, one entry per edit in between.
Result<DiffResult, ServiceError> diff(EngineService& service, std::string_view since);

// The chosen clips compared with the source, and the batch that puts them back: removals first, then
// updates, then inserts. A dry run unless "apply" is true; a refused dry run is a "problem", not a failure.
Result<RestoreResult, ServiceError> restore(EngineService& service, const RestoreRequest& request,
                                            const CallContext& caller);

}  // namespace diff_restore_ops

}  // namespace corvelin

#pragma once
// One line of a project's history log: a committed edit, an undo, a redo, a reload, or the mark that
// the project was opened at a revision the log does not end with. Besides what the step was called,
// a record keeps what is needed to undo it on the clips alone: the clips it added, the clips it
// removed or changed as they were before it, and how far it moved clips it only moved in time.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/edit_place.h"
#include "core/history/timeline_clips.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/time/date.h"
#include "core/time/time.h"

namespace corvelin {

// The first four match the coordinator's change kinds, in the same order.
enum class HistoryRecordKind { edit, undo, redo, reload, opened };

template <>
struct EnumWords<HistoryRecordKind> {
  static constexpr std::string_view type_name = "HistoryRecordKind";
  static constexpr std::array words = {
      EnumWord<HistoryRecordKind>{HistoryRecordKind::edit, "edit"},
      EnumWord<HistoryRecordKind>{HistoryRecordKind::undo, "undo"},
      EnumWord<HistoryRecordKind>{HistoryRecordKind::redo, "redo"},
      EnumWord<HistoryRecordKind>{HistoryRecordKind::reload, "reload"},
      EnumWord<HistoryRecordKind>{HistoryRecordKind::opened, "opened"},
  };
};

struct HistoryRecord {
  std::int64_t revision = 0;  // after the step; for "opened", the revision the project was opened at
  HistoryRecordKind kind = HistoryRecordKind::edit;
  std::string label;
  std::string author;
  Date date;  // written to the whole second, rounded down
  std::optional<EditPlace> place;
  std::optional<std::string> summary;  // phrases joined by ", "
  // The three clip lists are never present and empty.
  std::optional<std::vector<std::string>> added;
  std::optional<std::vector<PlacedClip>> before;
  std::optional<std::map<std::string, Time>> shifted;  // clip id to how far its start moved

  // A record without any of the optional fields, dated `date` or now.
  static HistoryRecord create(std::int64_t revision, HistoryRecordKind kind, std::string label, std::string author,
                              std::optional<Date> date = std::nullopt);

  // The record of the step from `before` to `after`: where it happened, a summary, and the clip lists
  // that undo it. Never fails; a step that changed nothing gives a record without optional fields.
  static HistoryRecord change(HistoryRecordKind kind, std::int64_t revision, std::string label, std::string author,
                              std::optional<Date> date, const Project& before, const Project& after);

  friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// As JSON: one object with keys in byte order and only the optional fields that have members; "date"
// is the whole-second ISO text. Reading takes "date", "revision", "kind", "label", "author", then the
// optional fields, and stops at the first failure; unknown keys are ignored.
template <>
struct JsonCodec<HistoryRecord> {
  static Result<HistoryRecord, DecodeError> read(const Json& j);
  static Json write(const HistoryRecord& record);
};

}  // namespace corvelin

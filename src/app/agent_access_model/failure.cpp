/*
 * Looks up both texts of a Failure in one table, using the enumerator's number as the row. The
 * table must therefore keep the enumeration's order: a row inserted or moved on one side alone
 * would silently give agents the wrong word.
 */
#include "app/agent_access_model/failure.h"

#include <array>

namespace corvelin::app::agent_access {

namespace {

struct FailureNames {
  std::string_view word;
  std::string_view debug;
};

// In the order of the enumeration.
constexpr std::array<FailureNames, 14> kFailureNames = {{
    {"connection_denied", "ConnectionDenied"},
    {"read_not_granted", "ReadNotGranted"},
    {"write_not_granted", "WriteNotGranted"},
    {"invalid_arguments", "InvalidArguments"},
    {"script_not_found", "ScriptNotFound"},
    {"revision_conflict", "RevisionConflict"},
    {"writer_open_conflict", "WriterOpenConflict"},
    {"prompter_live_conflict", "PrompterLiveConflict"},
    {"operation_id_reused", "OperationIdReused"},
    {"operation_in_doubt", "OperationInDoubt"},
    {"history_full", "HistoryFull"},
    {"history_unavailable", "HistoryUnavailable"},
    {"recovery_unavailable", "RecoveryUnavailable"},
    {"storage_unavailable", "StorageUnavailable"},
}};

// A number past the table gets the last row instead of a read out of bounds: 14 gives row 13,
// "storage_unavailable".
const FailureNames& names_of(Failure failure) {
  const auto i = static_cast<std::size_t>(failure);
  return kFailureNames[i < kFailureNames.size() ? i : kFailureNames.size() - 1];
}

}  // namespace

std::string_view code(Failure failure) { return names_of(failure).word; }

std::string_view debug_text(Failure failure) { return names_of(failure).debug; }

}  // namespace corvelin::app::agent_access

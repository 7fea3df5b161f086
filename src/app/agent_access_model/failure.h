#pragma once
// The one error type of agent access. Outside agents receive a code only as its word, so the words are
// part of the bridge's wire and never change.

#include <string_view>

namespace corvelin::app::agent_access {

enum class Failure {
  ConnectionDenied,
  ReadNotGranted,
  WriteNotGranted,
  InvalidArguments,
  ScriptNotFound,
  RevisionConflict,
  WriterOpenConflict,
  PrompterLiveConflict,
  OperationIdReused,
  OperationInDoubt,
  HistoryFull,
  HistoryUnavailable,
  // Part of the vocabulary agents may meet; nothing here reports it yet.
  RecoveryUnavailable,
  StorageUnavailable,
};

// "connection_denied", ...: the word an agent receives.
std::string_view code(Failure failure);
// "ConnectionDenied", ...: the name a log or a test failure shows.
std::string_view debug_text(Failure failure);

}  // namespace corvelin::app::agent_access

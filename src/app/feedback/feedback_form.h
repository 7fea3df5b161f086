#pragma once
// The state behind the feedback page: the texts as typed, the submission kept in "pending-feedback.json"
// until the service has it, and how the last send went. A plain value, changed on the main thread only;
// the send itself (`submit`) runs on a background task between `prepare` and `finish`.

#include <filesystem>
#include <optional>
#include <string>

#include "app/feedback/feedback_client.h"
#include "app/feedback/system_info.h"
#include "core/result.h"

namespace corvelin::app::feedback {

inline constexpr std::string_view kPendingFile = "pending-feedback.json";
// UTF-16 code units, as the service counts them.
inline constexpr std::size_t kMostUnits = 5000;

struct Status {
  enum class Kind { idle, sending, sent, failed };
  Kind kind = Kind::idle;
  std::optional<Receipt> receipt;  // sent
  std::string message;             // failed

  static Status sent(Receipt receipt) { return {Kind::sent, std::move(receipt), {}}; }
  static Status failed(std::string message) { return {Kind::failed, std::nullopt, std::move(message)}; }
  friend bool operator==(const Status&, const Status&) = default;
};

// The message's length in UTF-16 code units: two for a character above U+FFFF.
std::size_t utf16_units(std::string_view text);

struct Form {
  std::string message;
  std::string email;
  std::filesystem::path path;  // of the pending file
  std::optional<Submission> pending;
  Status status;

  // The form the support folder's pending file leaves: its texts when it holds a submission with a UUID,
  // else empty texts. Never fails.
  static Form load(const std::filesystem::path& support_folder);
  // The pending file's submission when it counts: read whole, with a submission id that is a UUID.
  static std::optional<Submission> read_pending(std::string_view text);

  // Replaces the texts that are given; unless a send is running, the last outcome is dropped.
  void edit(std::optional<std::string> new_message, std::optional<std::string> new_email);
  bool can_submit() const;
  std::optional<std::string> status_line() const;
  // The submission to send, kept on disk first (the same one again when the texts did not change); none
  // when Send can't be pressed or the file can't be written (the status then says why).
  std::optional<Submission> prepare(const SystemInfo& info);
  void finish(const Submission& sent, const Result<Receipt, SendError>& result);
  // "feedback {status} pending {id} chars {count}".
  std::string describe() const;
};

}  // namespace corvelin::app::feedback

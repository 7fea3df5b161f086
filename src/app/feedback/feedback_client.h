#pragma once
// Sending one feedback message to the product's cloud service, and reading its answer strictly: only a
// stored receipt of this very submission counts as sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/io/net/url_session.h"

namespace corvelin::app::feedback {

// One message as it is sent; the submission id lets the service tell a resend from a new message.
struct Submission {
  std::optional<std::string> submissionId;
  std::string message;
  std::optional<std::string> email;
  std::string appVersion;
  std::string build;
  std::string osVersion;
  std::string arch;
  std::optional<std::string> deviceId;

  // The keys in sorted order, an absent optional left out.
  std::string compact() const;
  std::string pretty() const;
  // The whole text as one submission; none for anything else.
  static std::optional<Submission> read(std::string_view text);

  friend bool operator==(const Submission&, const Submission&) = default;
};

// The service's word that it stored a message.
struct Receipt {
  std::string id;
  std::optional<std::string> submissionId;
  std::optional<std::string> status;

  friend bool operator==(const Receipt&, const Receipt&) = default;
};

// One send that failed, with the sentence shown to the person.
struct SendError {
  std::string message;
  friend bool operator==(const SendError&, const SendError&) = default;
};

inline constexpr std::string_view kUnreadableAnswer = "The server sent a response this version cannot read.";

// The person's sentence for a send that got no answer, from the HTTP library's own text: no network, the
// server not reached, the connection lost or not secure, too slow an answer.
std::string transfer_sentence(std::string_view library_text);

// The override (CORVELIN_FEEDBACK_URL) when it is an https address, or a loopback http one outside a
// release build: the message carries the person's e-mail, which never crosses the network in the clear.
// Otherwise the cloud service's production (release) or development address. Trailing "/" removed.
// `ignored` is told when a given override was passed over.
std::string base_url_from(std::optional<std::string_view> override_address, bool release, bool* ignored = nullptr);

// The one line logged when the override is passed over.
inline constexpr std::string_view kIgnoredOverride =
    "corvelin-app: feedback: CORVELIN_FEEDBACK_URL isn't https, so it's ignored";

// The address Send uses: CORVELIN_FEEDBACK_URL when it passes the rule above (a loopback one only outside a
// release build), else the production address. Logs `kIgnoredOverride` the first time it passes one over.
std::string standard_base();

// POST {base}/feedback with the submission's compact JSON.
net::URLRequest request(std::string_view base, const Submission& submission);

// Blocks: run it on a background task. Sends nothing while the feedback switch is off.
Result<Receipt, SendError> submit(std::string_view base, const Submission& submission);

Result<Receipt, SendError> read_answer(std::int64_t status, std::string_view body, const Submission& sent);

}  // namespace corvelin::app::feedback

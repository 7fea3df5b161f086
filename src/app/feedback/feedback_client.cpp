/*
 * Turns a feedback submission into a POST, sends it while the caller waits, and decides from the
 * answer whether the message was stored. The privacy switch is checked before anything else; then
 * a transfer that got no answer is put into a plain sentence, while one that did is judged by its
 * status and body. Failures come back as a SendError whose text is ready to show. Choosing the
 * address is a separate step, and submit uses whatever base it is handed. The one thing remembered
 * between calls is that the notice about a refused override was already logged.
 */
#include "app/feedback/feedback_client.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "app/account/base_url.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"
#include "media/io/net/transfer_failure.h"

namespace corvelin::app::feedback {

namespace {

// The request limit is set twice, on the request itself and on the session configuration; the
// longer resource limit is set on the configuration alone.
constexpr double kRequestTimeout = 20;
constexpr double kResourceTimeout = 30;
// A receipt is a few dozen bytes; a longer answer is not read into memory.
constexpr std::uint64_t kAnswerLimit = 1u << 20;

bool is_blank(std::string_view text) { return trim_whitespace_and_newlines(text).empty(); }

// Removes every slash at the end, so "/api//" becomes "/api". Both the override and the base given
// to request pass through here.
std::string without_trailing_slashes(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

Json submission_json(const Submission& s) {
  // The keys in sorted order, as the service's other clients write them.
  return Json::from(ObjOut()
                        .put("appVersion", s.appVersion)
                        .put("arch", s.arch)
                        .put("build", s.build)
                        .put_opt("deviceId", s.deviceId)
                        .put_opt("email", s.email)
                        .put("message", s.message)
                        .put("osVersion", s.osVersion)
                        .put_opt("submissionId", s.submissionId));
}

// The service's own sentence of a refusal: "message", else "error" as text, else "error"'s "message".
std::optional<std::string> refusal_text(std::string_view body) {
  auto parsed = parse_bytes(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Obj top(*parsed->as_object());
  // A "message" that isn't text falls through to "error", so a 7 here still lets a nested sentence
  // be found. A blank one is not skipped at this point; read_answer replaces it.
  if (auto message = top.lenient<std::string>("message")) return message;
  if (auto error = top.lenient<std::string>("error")) return error;
  if (const Json* error = top.raw("error"); error && error->is_object())
    return Obj(*error->as_object()).lenient<std::string>("message");
  return std::nullopt;
}

std::optional<Receipt> receipt_of(std::string_view body) {
  auto parsed = parse_bytes(body);
  if (!parsed) return std::nullopt;
  auto top = Obj::of(*parsed);
  if (!top) return std::nullopt;
  // Each of these holds the outcome of a read, and for the optional keys a successful read may
  // still hold nothing. The test below therefore passes an absent "status" but refuses the whole
  // receipt when "status" is 7.
  auto id = top->req<std::string>("id");
  auto submission_id = top->opt<std::string>("submissionId");
  auto status = top->opt<std::string>("status");
  if (!id || !submission_id || !status) return std::nullopt;
  return Receipt{std::move(*id), std::move(*submission_id), std::move(*status)};
}

}  // namespace

// Both forms come from submission_json, so they can't differ in keys or order.
std::string Submission::compact() const { return to_compact(submission_json(*this)); }
std::string Submission::pretty() const { return to_pretty(submission_json(*this)); }

std::optional<Submission> Submission::read(std::string_view text) {
  auto parsed = parse_bytes(text);
  if (!parsed) return std::nullopt;
  auto top = Obj::of(*parsed);
  if (!top) return std::nullopt;
  auto id = top->opt<std::string>("submissionId");
  auto message = top->req<std::string>("message");
  auto email = top->opt<std::string>("email");
  auto app_version = top->req<std::string>("appVersion");
  auto build = top->req<std::string>("build");
  auto os_version = top->req<std::string>("osVersion");
  auto arch = top->req<std::string>("arch");
  auto device = top->opt<std::string>("deviceId");
  if (!id || !message || !email || !app_version || !build || !os_version || !arch || !device) return std::nullopt;
  // The values are matched to the fields by position. Several neighbours are plain strings, so a
  // swapped pair would still compile; keep this order in step with the struct.
  return Submission{std::move(*id),    std::move(*message),    std::move(*email), std::move(*app_version),
                    std::move(*build), std::move(*os_version), std::move(*arch),  std::move(*device)};
}

std::string base_url_from(std::optional<std::string_view> override_address, bool release, bool* ignored) {
  // Cleared first, so that a value left over from the caller never reads as a refusal.
  if (ignored) *ignored = false;
  if (override_address) {
    const std::string_view given = trim_whitespace_and_newlines(*override_address);
    // A blank override counts as none given: it leads to the shared address without being reported
    // as ignored.
    if (!given.empty()) {
      if (given.starts_with("https://") || (!release && account::is_loopback_http(given)))
        return without_trailing_slashes(given);
      if (ignored) *ignored = true;
    }
  }
  // The feedback, account and cloud services share one base address.
  return account::base_url_from(std::nullopt, release);
}

std::string standard_base() {
  const char* given = std::getenv("CORVELIN_FEEDBACK_URL");
  // Asks for the release address even in a development build, so that Send goes to production
  // unless an accepted override says otherwise.
  if (!given) return base_url_from(std::nullopt, true);
  bool ignored = false;
  // A loopback override is a developer's fake, so only a build that isn't a release takes it.
  std::string base = base_url_from(given, account::release_build(), &ignored);
  if (ignored) {
    // The static flag limits the notice to one line for the whole process, even when several
    // threads get here together.
    static std::once_flag logged;
    std::call_once(logged, [] { std::fprintf(stderr, "%s\n", std::string(kIgnoredOverride).c_str()); });
  }
  // In a development build, base_url_from answers a refused or blank override with the development
  // address. That answer is dropped here and production is asked for instead.
  if (ignored || trim_whitespace_and_newlines(given).empty()) return base_url_from(std::nullopt, true);
  return base;
}

net::URLRequest request(std::string_view base, const Submission& submission) {
  // The slashes are trimmed again because the base may not have come through base_url_from;
  // without this, a base ending in "/" would give "//feedback".
  net::URLRequest out = net::URLRequest::make(without_trailing_slashes(base) + "/feedback");
  out.http_method = "POST";
  out.timeout_interval = kRequestTimeout;
  // The body carries the person's e-mail: it goes only to the address given.
  out.follow_redirects = false;
  out.set_value("application/json", "Content-Type");
  out.http_body = submission.compact();
  return out;
}

std::string transfer_sentence(std::string_view library_text) {
  switch (net::transfer_failure(library_text)) {
    case net::TransferFailure::no_host:
      return "The feedback server couldn't be found: this computer may not be connected to the internet.";
    case net::TransferFailure::unreachable:
      return "The feedback server couldn't be reached: check the internet connection.";
    case net::TransferFailure::timed_out: return "The feedback server took too long to answer.";
    case net::TransferFailure::cut_short: return "The connection was lost while sending.";
    case net::TransferFailure::insecure: return "A secure connection to the feedback server couldn't be made.";
    // Here the server did answer, but with more than kAnswerLimit allows, so the person reads the
    // same sentence as for any other unreadable answer.
    case net::TransferFailure::too_large: return std::string(kUnreadableAnswer);
    case net::TransferFailure::other: break;
  }
  // The sentence adds its own full stop after the bracket, so those of the library are removed:
  // "Something else went wrong." ends as "(Something else went wrong)."
  std::string_view detail = library_text;
  while (detail.ends_with('.')) detail.remove_suffix(1);
  return fmt::format("The message couldn't be sent ({}).", detail);
}

Result<Receipt, SendError> submit(std::string_view base, const Submission& submission) {
  // Comes before the request is built, so nothing leaves the computer while the switch is off. The
  // reason given by the check becomes the text of the error.
  if (auto allowed = online::check(online::Online::feedback); !allowed)
    return unexpected(SendError{std::string(allowed.error().message())});
  net::URLSessionConfiguration configuration;
  configuration.timeout_interval_for_request = kRequestTimeout;
  configuration.timeout_interval_for_resource = kResourceTimeout;
  net::DownloadWatch watch;
  auto answer = net::URLSession::make(configuration).data(request(base, submission), watch, kAnswerLimit);
  // Only a transfer without a usable answer ends here. A 503 is an answer and goes on to
  // read_answer.
  if (!answer) return unexpected(SendError{transfer_sentence(answer.error().text())});
  return read_answer(answer->response.status_code, answer->body, submission);
}

Result<Receipt, SendError> read_answer(std::int64_t status, std::string_view body, const Submission& sent) {
  // Redirects aren't followed, so a 302 arrives here as itself and is reported as a refusal.
  if (status < 200 || status > 299) {
    std::optional<std::string> text = refusal_text(body);
    if (text && !is_blank(*text)) return unexpected(SendError{std::move(*text)});
    return unexpected(SendError{fmt::format("The server said no (HTTP {}).", status)});
  }
  const SendError unreadable{std::string(kUnreadableAnswer)};
  // Any other success status is refused whatever the body says: a 200 with a perfect receipt
  // doesn't count as stored.
  if (status != 201) return unexpected(unreadable);
  std::optional<Receipt> receipt = receipt_of(body);
  if (!receipt || is_blank(receipt->id)) return unexpected(unreadable);
  // Compares two optionals, so absent on both sides counts as the same, while absent on one side
  // doesn't.
  const bool same_id = receipt->submissionId == sent.submissionId;
  // Without a status, the receipt may leave out the submission id, but one that is present must
  // match. With a status, it must be "stored" and the ids must agree, so a receipt with "stored"
  // and no submission id fails for a submission that had one.
  const bool accepted =
      !receipt->status ? (!receipt->submissionId || same_id) : (*receipt->status == "stored" && same_id);
  if (!accepted) return unexpected(unreadable);
  return std::move(*receipt);
}

}  // namespace corvelin::app::feedback

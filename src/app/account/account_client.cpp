/*
 * Signs this computer in to the account service and reads the account's profile over HTTP. connect
 * obtains an ID and a page to open in the browser, exchange trades that ID for a token and profile
 * once the person has agreed, and me reads the profile again with the token. Each builds its
 * request, passes it through send, turns a status outside 200 to 299 into an ApiError and
 * otherwise decodes the body. The client keeps only the base address; the caller holds the ID and
 * token between calls.
 */
#include "app/account/account_client.h"

#include <fmt/format.h>

#include "assets/keys/held_secrets.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::account {

namespace {

// The request timeout is set on both the request and the session, the resource timeout on the
// session alone.
constexpr double kRequestTimeout = 20;
constexpr double kResourceTimeout = 30;
// Every answer of this service is a few hundred bytes; a longer body is not read into memory.
constexpr std::uint64_t kAnswerLimit = 1u << 20;

// Text made only of whitespace counts as blank, for server messages and tokens alike.
bool is_blank(std::string_view text) { return trim_whitespace_and_newlines(text).empty(); }

// Broken JSON and JSON of the wrong shape end in the same unreadable error, and the decoder's
// details are dropped. read may return a Result or an optional, since its value is only tested and
// dereferenced.
template <class T, class Read>
Result<T, ApiError> read_body(std::string_view body, Read read) {
  auto parsed = parse_bytes(body);
  if (!parsed) return unexpected(ApiError::unreadable());
  auto value = read(*parsed);
  if (!value) return unexpected(ApiError::unreadable());
  return std::move(*value);
}

bool success(std::int64_t status) { return status >= 200 && status <= 299; }

}  // namespace

// Sorts a failed answer by its status or by the code in its body; either is enough. A 400 with
// "authorization_pending" is pending, and so is a 428 with an empty body. A body that isn't JSON
// leaves code and message empty, and the status decides alone.
ApiError ApiError::from_answer(std::int64_t status, std::string_view body) {
  std::optional<std::string> code;
  std::optional<std::string> message;
  if (auto parsed = parse_bytes(body); parsed && parsed->is_object()) {
    if (const Json* error = parsed->as_object()->find("error"); error && error->is_object()) {
      Obj fields(*error->as_object());
      code = fields.lenient<std::string>("code");
      message = fields.lenient<std::string>("message");
    }
  }
  // The order matters when status and code disagree: a 401 whose code is "gone" counts as expired,
  // not revoked. An empty code equals none of these words.
  if (status == 428 || code == "authorization_pending") return pending();
  if (status == 410 || code == "gone") return expired();
  if (status == 401 || code == "unauthenticated") return revoked();
  // The server's own words are shown when there are any; a 500 without them reads "The server said
  // no (HTTP 500)."
  if (message && !is_blank(*message)) return refused(std::move(*message));
  return refused(fmt::format("The server said no (HTTP {}).", status));
}

std::string ApiError::message() const {
  switch (kind) {
    case Kind::pending: return "Waiting for the browser.";
    case Kind::expired: return "The sign-in request expired or was declined. Try again.";
    case Kind::revoked:
      return "You were signed out: this computer's sign-in was revoked or has expired. Sign in again to reconnect.";
    // These kinds carry their own text, set when the error was made. They are listed without a
    // default so that a compiler can warn when a new kind isn't handled.
    case Kind::refused:
    case Kind::unreachable: break;
  }
  return text;
}

// Stops at the first field that can't be read and returns that field's error.
Result<Connect, DecodeError> Connect::from_json(const Json& value) {
  auto top = Obj::of(value);
  if (!top) return unexpected(std::move(top).error());
  auto id = top->req<std::string>("connectId");
  if (!id) return unexpected(std::move(id).error());
  auto url = top->req<std::string>("verifyUrl");
  if (!url) return unexpected(std::move(url).error());
  auto expires = top->req<double>("expiresAt");
  if (!expires) return unexpected(std::move(expires).error());
  // A missing pollAfterSec becomes 3 seconds, but the read can still fail and is checked like the
  // others.
  auto poll = top->get_or<double>("pollAfterSec", 3.0);
  if (!poll) return unexpected(std::move(poll).error());
  return Connect{std::move(*id), std::move(*url), *expires, *poll};
}

Result<Connect, ApiError> read_connect(std::string_view body) {
  return read_body<Connect>(body, [](const Json& j) { return Connect::from_json(j); });
}

// Token and profile are read from the same top-level object, and both must be there.
Result<Exchanged, ApiError> read_exchange(std::string_view body) {
  return read_body<Exchanged>(body, [](const Json& j) -> std::optional<Exchanged> {
    const Object* top = j.as_object();
    if (!top) return std::nullopt;
    auto token = Obj(*top).lenient<std::string>("token");
    // A blank token makes the whole answer unreadable, so a successful exchange never hands one
    // on.
    if (!token || is_blank(*token)) return std::nullopt;
    auto profile = Profile::from_json(j);
    if (!profile) return std::nullopt;
    return Exchanged{std::move(*token), std::move(*profile)};
  });
}

Result<Profile, ApiError> read_profile(std::string_view body) {
  return read_body<Profile>(body, [](const Json& j) { return Profile::from_json(j); });
}

// Percent-encodes each byte except ASCII letters, digits, "-" and "_", so the ID stays one path
// segment: "a/b.c" becomes "a%2Fb%2Ec". The loop variable is unsigned so that bytes from 0x80 up
// print as two hex digits and not as negative numbers.
std::string path_part(std::string_view id) {
  std::string out;
  for (unsigned char c : id) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// The request paths start with their own slash, so trailing ones are dropped here to avoid
// doubling. The empty check must come first, as back() on an empty string is undefined.
Client::Client(std::string base) : base_(std::move(base)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

net::URLRequest Client::connect_request(std::string_view device_name, std::string_view app_version) const {
  net::URLRequest request = net::URLRequest::make(base_ + "/v1/device/connect");
  request.http_method = "POST";
  request.timeout_interval = kRequestTimeout;
  request.follow_redirects = false;
  request.set_value("application/json", "Content-Type");
  request.http_body = to_compact(Json::from(ObjOut()
                                                .put("appVersion", app_version)
                                                .put("client", "nimbrello")
                                                .put("deviceName", device_name)
                                                .put("platform", "linux")));
  return request;
}

// Sends neither a body nor a token: the connect ID in the path is what identifies the sign-in.
net::URLRequest Client::exchange_request(std::string_view connect_id) const {
  net::URLRequest request =
      net::URLRequest::make(fmt::format("{}/v1/device/connect/{}/exchange", base_, path_part(connect_id)));
  request.http_method = "POST";
  request.timeout_interval = kRequestTimeout;
  request.follow_redirects = false;
  return request;
}

net::URLRequest Client::me_request(std::string_view token) const {
  // Done before the token is copied into the header, and on every call, since the token may not
  // have come from exchange in this run.
  hold_secret(token);
  net::URLRequest request = net::URLRequest::make(base_ + "/v1/me");
  request.timeout_interval = kRequestTimeout;
  // The token must reach only this service, never where a redirect points.
  request.follow_redirects = false;
  request.set_value(fmt::format("Bearer {}", token), "Authorization");
  return request;
}

// All three calls pass through here, so the account privacy switch is checked before any network
// use. An answer with any HTTP status is a success at this level; judging the status is left to
// the caller.
Result<Client::Answer, ApiError> Client::send(const net::URLRequest& request) const {
  if (auto allowed = online::check(online::Online::account); !allowed) {
    return unexpected(ApiError::unreachable(std::string(allowed.error().message())));
  }
  net::URLSessionConfiguration configuration;
  configuration.timeout_interval_for_request = kRequestTimeout;
  configuration.timeout_interval_for_resource = kResourceTimeout;
  net::DownloadWatch watch;
  auto answer = net::URLSession::make(configuration).data(request, watch, kAnswerLimit);
  // The transport's own error is not shown: it can name the address and says nothing a person can act on.
  if (!answer) return unexpected(ApiError::unreachable(fmt::format("Couldn't reach {}.", kProductName)));
  return Answer{answer->response.status_code, std::move(answer->body)};
}

Result<Connect, ApiError> Client::connect(std::string_view device_name, std::string_view app_version) const {
  auto answer = send(connect_request(device_name, app_version));
  if (!answer) return unexpected(std::move(answer).error());
  if (!success(answer->status)) return unexpected(ApiError::from_answer(answer->status, answer->body));
  return read_connect(answer->body);
}

// While the person hasn't agreed yet, this returns the pending error, which a caller must tell
// apart from a real failure by its kind.
Result<Exchanged, ApiError> Client::exchange(std::string_view connect_id) const {
  auto answer = send(exchange_request(connect_id));
  if (!answer) return unexpected(std::move(answer).error());
  if (!success(answer->status)) return unexpected(ApiError::from_answer(answer->status, answer->body));
  auto exchanged = read_exchange(answer->body);
  // The new token is registered before the caller sees it, and only when the answer could be read.
  if (exchanged) hold_secret(exchanged->token);
  return exchanged;
}

// A 401 comes back as revoked, which tells the caller that this token no longer signs in.
Result<Profile, ApiError> Client::me(std::string_view token) const {
  auto answer = send(me_request(token));
  if (!answer) return unexpected(std::move(answer).error());
  if (!success(answer->status)) return unexpected(ApiError::from_answer(answer->status, answer->body));
  return read_profile(answer->body);
}

}  // namespace corvelin::app::account

/*
 * Talks to the cloud service that turns an uploaded video into a share link. An upload runs in
 * order: create returns an id and a part size, sign_parts gets an address for each part, put_part
 * sends a range of the file there and returns its ETag, and complete hands the ETags back for a
 * video id. The service calls go through send, which checks the privacy switch and turns failures
 * into a CloudError; put_part does the same for itself, as it talks to the storage and not the
 * service. The client holds nothing but its base address, so the caller keeps the token, ids and
 * ETags.
 */
#include "app/cloud_link/client.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "app/account/account_client.h"
#include "app/account/base_url.h"
#include "assets/keys/held_secrets.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::cloud_link {

namespace {

// In seconds. A part carries a stretch of video and not a short JSON answer, so it gets longer
// limits, up to an hour for the whole transfer.
constexpr double kApiTimeout = 30;
constexpr double kApiResourceTimeout = 120;
constexpr double kPartTimeout = 120;
constexpr double kPartResourceTimeout = 3600;
// No answer of this service comes near it; a longer body is not read into memory.
constexpr std::uint64_t kAnswerLimit = 16u << 20;

bool is_blank(std::string_view text) { return trim_whitespace_and_newlines(text).empty(); }

// A member read leniently: a value of the wrong type counts as absent.
template <class T>
std::optional<T> lenient(const Json& object, std::string_view key) {
  // Something that isn't an object is treated like an object without the key, so callers needn't
  // check first.
  if (const Object* o = object.as_object()) return Obj(*o).lenient<T>(key);
  return std::nullopt;
}

// The pointer leads into the object passed in, so that object must outlive its use.
const Json* member(const Json& object, std::string_view key) {
  const Object* o = object.as_object();
  return o ? o->find(key) : nullptr;
}

// A member of another type counts as missing, so a caller needs just one null check.
const Json* object_member(const Json& object, std::string_view key) {
  const Json* m = member(object, key);
  return m && m->is_object() ? m : nullptr;
}

// Asked at the start of each send and each put_part, not once per upload, so switching the feature
// off midway stops the next part.
Result<void, CloudError> privacy_allows() {
  if (auto allowed = online::check(online::Online::cloud_link); !allowed) {
    return unexpected(CloudError{CloudError::Off{std::string(allowed.error().message())}});
  }
  return {};
}

// The one place a signed part address is judged: the storage is reached over HTTPS only. A plain-HTTP loopback
// address is the fake storage of a client that itself talks to a loopback service, which only tests, benchmarks and
// driver scripts make (a release build's base is never one).
bool sendable_part_address(std::string_view url, std::string_view base) {
  // The comparison is exact, so a scheme in capitals fails it. For plain HTTP both addresses must
  // be loopback: a loopback part address is refused when the base is a remote one.
  if (url.starts_with("https://")) return true;
  return account::is_loopback_http(base) && account::is_loopback_http(url);
}

}  // namespace

// Reads the header as plain seconds: " 12 " gives 12 and "1.5" gives 1.5. The form with a date
// gives nothing, and the caller then has no wait to go by.
std::optional<double> retry_after_seconds(std::string_view header) {
  std::string_view text = trim_whitespace_and_newlines(header);
  if (text.empty()) return std::nullopt;
  bool digits = false;
  bool point = false;
  // The characters are checked by hand because from_chars would also take "-3", "1e3" and "inf",
  // none of which is a wait to accept.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone "." passes the loop above but holds no number.
  if (!digits) return std::nullopt;
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // A run of digits too long for a double is reported as out of range and gives nothing, not a
  // huge wait.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::string path_part(std::string_view id) { return account::path_part(id); }

// Sorts a failed answer into the kind of error the caller acts on. The order matters: sign-in and
// missing uploads are settled first, then the wording is picked, and last whether a repeat is
// worthwhile.
CloudError CloudError::from_answer(std::int64_t status, std::string_view body, const net::HeaderFields& headers) {
  std::optional<std::string> code;
  std::optional<std::string> message;
  bool retryable = false;
  // A body that isn't JSON, such as a proxy's error page, leaves the code and message empty, and
  // the status alone decides.
  if (auto parsed = parse_bytes(body)) {
    if (const Json* error = object_member(*parsed, "error")) {
      code = lenient<std::string>(*error, "code");
      message = lenient<std::string>(*error, "message");
      retryable = lenient<bool>(*error, "retryable").value_or(false);
    }
  }
  std::optional<double> wait;
  if (auto header = net::header_value(headers, "Retry-After")) wait = retry_after_seconds(*header);

  if (status == 401 || code == "unauthenticated") return {SignedOut{}};
  if (status == 404 || status == 410) return {Gone{}};
  // These codes mean the upload is gone whatever the status: a 409 with upload_expired is Gone and
  // not a conflict.
  if (code == "upload_expired" || code == "not_found") return {Gone{}};

  // Known codes get wording of their own. The service's message is used just for a code not listed
  // here, and the bare status when that message is missing or blank.
  std::string words;
  if (code == "quota_exceeded") {
    words = "This account's cloud storage is full: delete a link to make room.";
  } else if (code == "conflict") {
    words = "The cloud is already working on this; try again in a moment.";
  } else if (code == "part_mismatch") {
    words = "The upload didn't add up on the cloud's side; it will be sent again.";
  } else if (code == "invalid_request" || code == "unsupported_media") {
    words = "The cloud didn't accept this video's details (it takes H.264 up to 4K and 6 hours).";
  } else if (code == "provider_unavailable") {
    words = "The cloud's storage or video service didn't answer. Try again in a few minutes.";
  } else if (message && !is_blank(*message)) {
    words = *message;
  } else {
    words = fmt::format("The cloud said no (HTTP {}).", status);
  }
  // The same code can go either way: a 409 conflict marked retryable is transient, and without the
  // mark it is rejected. The wait goes only with a transient error.
  if (status >= 500 || status == 429 || retryable || code == "provider_unavailable") {
    return transient(std::move(words), wait);
  }
  return rejected(code.value_or(""), std::move(words));
}

std::string CloudError::message() const {
  // There is one overload for each kind and no catch-all, so a new kind of error doesn't compile
  // until it has words here.
  struct Words {
    std::string operator()(const Off& e) const { return e.message; }
    std::string operator()(const SignedOut&) const {
      return "Your sign-in has expired or was revoked. Sign in again in Settings \u203a Account.";
    }
    std::string operator()(const Gone&) const { return "The cloud no longer has this upload."; }
    std::string operator()(const Transient& e) const { return e.message; }
    std::string operator()(const Rejected& e) const { return e.message; }
  };
  return std::visit(Words{}, value);
}

// Of the kinds of error, just Rejected keeps a code; the others give an empty one. The view leads
// into this error and must not outlive it.
std::string_view CloudError::code() const {
  if (const Rejected* r = std::get_if<Rejected>(&value)) return r->code;
  return {};
}

// The container and both codecs are written in as constants, so the file sent must already be an
// MP4 with H.264 and AAC. The frame rate goes as a fraction so that a rate like 30000/1001 stays
// exact.
Json NewUpload::to_json() const {
  Json media = Json::from(ObjOut()
                              .put("width", width)
                              .put("height", height)
                              .put("durationMs", duration_ms)
                              .put("frameRateNumerator", frame_rate_numerator)
                              .put("frameRateDenominator", frame_rate_denominator)
                              .put("videoCodec", "h264")
                              .put("audioCodec", "aac"));
  return Json::from(ObjOut()
                        .put("contentType", "video/mp4")
                        .put("sizeBytes", size_bytes)
                        .put("sha256", sha256)
                        .put_json("media", std::move(media))
                        .put("requestedMaxResolution", requested_max_resolution)
                        .put("title", title)
                        .put("projectId", project_id)
                        .put_opt("projectTitle", project_title));
}

// Strict on purpose: without an id, a part size, a video id and a share address the upload can't
// be carried on, so a lack of any is an error. A part size of 0 is refused as well, as no file can
// be cut into parts of nothing.
Result<Created, CloudError> Created::from_answer(const Json& answer) {
  const Json* upload = object_member(answer, "upload");
  const Json* video = object_member(answer, "video");
  const Json* share = object_member(answer, "share");
  if (!upload || !video || !share) return unexpected(CloudError::unreadable());
  Created created;
  auto id = lenient<std::string>(*upload, "id");
  auto part_size = lenient<std::uint64_t>(*upload, "partSizeBytes");
  auto video_id = lenient<std::string>(*video, "id");
  auto share_url = lenient<std::string>(*share, "url");
  if (!id || !part_size || *part_size == 0 || !video_id || !share_url) return unexpected(CloudError::unreadable());
  // A present expiry of the wrong type is as unreadable as a missing id.
  if (const Json* expires = member(*upload, "expiresAt"); expires && !expires->is_null()) {
    if (!expires->is_string()) return unexpected(CloudError::unreadable());
    created.expires_at = *expires->as_string();
  }
  created.upload_id = std::move(*id);
  created.part_size = *part_size;
  created.video_id = std::move(*video_id);
  created.share_url = std::move(*share_url);
  return created;
}

// One unusable element fails the whole answer, since a part without an address could not be sent.
// A missing method is no error and becomes PUT.
Result<std::vector<PartUrl>, CloudError> read_part_urls(const Json& answer) {
  const Json* parts = member(answer, "parts");
  if (!parts || !parts->as_array()) return unexpected(CloudError::unreadable());
  std::vector<PartUrl> out;
  for (const Json& element : *parts->as_array()) {
    auto number = lenient<std::uint64_t>(element, "partNumber");
    auto url = lenient<std::string>(element, "url");
    if (!number || !url) return unexpected(CloudError::unreadable());
    PartUrl part;
    part.part_number = *number;
    part.url = std::move(*url);
    part.method = lenient<std::string>(element, "method").value_or("PUT");
    if (const Json* headers = object_member(element, "requiredHeaders")) {
      for (const Member& m : *headers->as_object()) {
        if (const auto* value = m.value.as_string()) part.required_headers.emplace_back(m.key, *value);
      }
    }
    out.push_back(std::move(part));
  }
  return out;
}

// Only the state is required. A size or count of 0 means that the service didn't give one, so
// check before dividing by it.
Result<UploadStatus, CloudError> UploadStatus::from_answer(const Json& answer) {
  const Json* upload = object_member(answer, "upload");
  if (!upload) return unexpected(CloudError::unreadable());
  auto state = lenient<std::string>(*upload, "state");
  if (!state) return unexpected(CloudError::unreadable());
  UploadStatus status;
  status.state = std::move(*state);
  status.part_size = lenient<std::uint64_t>(*upload, "partSizeBytes").value_or(0);
  status.expected_parts = lenient<std::uint64_t>(*upload, "expectedParts").value_or(0);
  if (const Json* parts = member(*upload, "completedParts"); parts && parts->as_array()) {
    for (const Json& element : *parts->as_array()) {
      auto number = lenient<std::uint64_t>(element, "partNumber");
      auto etag = lenient<std::string>(element, "etag");
      // An entry without a number or an ETag is skipped, so that part looks unsent to the caller.
      // complete needs both values for each part.
      if (!number || !etag) continue;
      status.completed_parts.push_back(
          Part{std::move(*etag), *number, lenient<std::uint64_t>(element, "sizeBytes").value_or(0)});
    }
  }
  return status;
}

// A state not listed here, the empty one included, counts as still uploading. Note that
// "source_ready" is Processing, as the finished video is "ready".
LinkStatus link_status_of(std::string_view state) {
  if (state == "ready") return LinkStatus::Ready;
  if (state == "error") return LinkStatus::Failed;
  if (state == "deleted" || state == "deleting") return LinkStatus::Deleting;
  if (state == "ingesting" || state == "processing" || state == "source_ready") return LinkStatus::Processing;
  if (state == "delete_failed") return LinkStatus::DeleteFailed;
  return LinkStatus::Uploading;
}

// These are not the service's own state words and don't all read back: "failed" passed to
// link_status_of would give Uploading.
std::string_view dump_word(LinkStatus status) {
  switch (status) {
    case LinkStatus::Uploading: return "uploading";
    case LinkStatus::Processing: return "processing";
    case LinkStatus::Ready: return "ready";
    case LinkStatus::Failed: return "failed";
    case LinkStatus::Deleting: return "deleting";
    case LinkStatus::DeleteFailed: return "delete_failed";
  }
  return "uploading";
}

// An absent title, time or state gets a default, but the id must be there. The share is read
// leniently, so an item without a link still decodes, with its link empty.
Result<LinkItem, DecodeError> LinkItem::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LinkItem item;
  const Json* share = object_member(j, "share");
  item.id = TRY(o.req<std::string>("_id"));
  item.title = TRY(o.get_or<std::string>("title", ""));
  item.created_at = TRY(o.get_or<double>("createdAt", 0.0));
  item.state = TRY(o.get_or<std::string>("state", ""));
  if (share) {
    item.link = lenient<std::string>(*share, "url");
    item.share_status = lenient<std::string>(*share, "status");
  }
  return item;
}

Result<std::vector<LinkItem>, CloudError> read_link_list(const Json& answer) {
  const Json* items = member(answer, "items");
  if (!items || !items->as_array()) return unexpected(CloudError::unreadable());
  std::vector<LinkItem> out;
  for (const Json& element : *items->as_array()) {
    // An item that doesn't decode is left out, so one odd entry doesn't hide the rest of the list.
    if (auto item = LinkItem::from_json(element)) out.push_back(std::move(*item));
  }
  return out;
}

// Trailing slashes go because each path starts with one; a base kept with its slash would give
// "//v1".
CloudClient::CloudClient(std::string base) : base_(std::move(base)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

CloudClient CloudClient::standard() {
  const bool release = account::release_build();
  // Kept in a variable of its own because base_url_from is passed a view into it, which must stay
  // good during the call.
  std::optional<std::string> override_address = account::standard_override();
  return CloudClient(account::base_url_from(
      override_address ? std::optional<std::string_view>(*override_address) : std::nullopt, release));
}

// The common start of the calls to the service. The token is registered as a secret first, so that
// scrub_held_secrets can take it out of a message later.
net::URLRequest CloudClient::request(std::string_view method, std::string_view path, std::string_view token) const {
  hold_secret(token);
  net::URLRequest request = net::URLRequest::make(base_ + std::string(path));
  request.http_method = std::string(method);
  request.timeout_interval = kApiTimeout;
  // With redirects off, the request and the bearer token in it stay at the base address; a 3xx
  // answer then ends up as an error in send.
  request.follow_redirects = false;
  request.set_value(fmt::format("Bearer {}", token), "Authorization");
  return request;
}

namespace {

net::URLRequest with_body(net::URLRequest request, const Json& body) {
  request.set_value("application/json", "Content-Type");
  request.http_body = to_compact(body);
  return request;
}

}  // namespace

// The one way to the service: it asks the privacy switch before anything goes out, then returns
// the body of a 2xx answer and makes a CloudError of the rest.
Result<std::string, CloudError> CloudClient::send(const net::URLRequest& request) const {
  TRY(privacy_allows());
  net::URLSessionConfiguration configuration;
  configuration.timeout_interval_for_request = kApiTimeout;
  configuration.timeout_interval_for_resource = kApiResourceTimeout;
  net::DownloadWatch watch;
  auto answer = net::URLSession::make(configuration).data(request, watch, kAnswerLimit);
  // A call that got no answer at all is transient, so it may be tried again. The cause is dropped
  // in favour of one plain sentence.
  if (!answer) return unexpected(CloudError::transient("Couldn't reach Nimbrello's cloud."));
  const std::int64_t status = answer->response.status_code;
  if (status >= 200 && status <= 299) return std::move(answer->body);
  return unexpected(CloudError::from_answer(status, answer->body, answer->response.headers));
}

// For calls whose answer is read. abort and remove use send directly, so an empty body is no
// failure for them.
Result<Json, CloudError> CloudClient::send_json(const net::URLRequest& request) const {
  std::string body = TRY(send(request));
  auto parsed = parse_bytes(body);
  if (!parsed) return unexpected(CloudError::unreadable());
  return std::move(*parsed);
}

// When repeating a create that got no answer, pass the same key again; it is what lets the service
// know the repeat from a second upload.
Result<Created, CloudError> CloudClient::create(std::string_view token, const NewUpload& upload,
                                                std::string_view idempotency_key) const {
  net::URLRequest req = with_body(request("POST", "/v1/uploads", token), upload.to_json());
  req.set_value(std::string(idempotency_key), "Idempotency-Key");
  const Json answer = TRY(send_json(req));
  return Created::from_answer(answer);
}

// Match the addresses to the parts by part_number and not by position, as nothing here checks that
// the answer keeps the order asked for, or that each part asked for is in it.
Result<std::vector<PartUrl>, CloudError> CloudClient::sign_parts(std::string_view token, std::string_view upload_id,
                                                                 const std::vector<std::uint64_t>& part_numbers) const {
  Array numbers;
  for (std::uint64_t n : part_numbers) numbers.push_back(JsonCodec<std::uint64_t>::write(n));
  const Json body = Json::from(ObjOut().put_json("partNumbers", Json(std::move(numbers))));
  const Json answer = TRY(
      send_json(with_body(request("POST", fmt::format("/v1/uploads/{}/parts", path_part(upload_id)), token), body)));
  return read_part_urls(answer);
}

// Sends one range of the file to its signed address and returns the ETag, which the caller must
// keep for complete. No bearer token is added: the address and the required headers are what the
// storage gets.
Result<std::string, CloudError> CloudClient::put_part(const PartUrl& part, const std::filesystem::path& file,
                                                      std::uint64_t offset, std::uint64_t length,
                                                      net::DownloadWatch& watch) const {
  TRY(privacy_allows());
  const std::uint64_t n = part.part_number;
  // Judged before a request is built, so nothing of the file goes to an address that fails.
  if (!sendable_part_address(part.url, base_)) {
    return unexpected(CloudError::rejected(
        "unsafe_address", fmt::format("The cloud signed part {} with an address this version won't send to.", n)));
  }
  net::URLRequest request = net::URLRequest::make(part.url);
  // read_part_urls fills in a missing method, but one that is present and empty gets this far.
  request.http_method = part.method.empty() ? "PUT" : part.method;
  request.timeout_interval = kPartTimeout;
  request.follow_redirects = false;
  for (const auto& [name, value] : part.required_headers) request.headers.emplace_back(name, value);
  net::URLSessionConfiguration configuration;
  configuration.timeout_interval_for_request = kPartTimeout;
  configuration.timeout_interval_for_resource = kPartResourceTimeout;
  auto answer = net::URLSession::make(configuration).upload(request, net::FileRange{file, offset, length}, watch);
  if (!answer) {
    // A cancelled transfer also comes back without an answer, so this is asked first. It is
    // rejected and not transient, so that a caller repeating transient errors doesn't restart what
    // the user stopped.
    if (watch.is_cancelled()) return unexpected(CloudError::rejected("cancelled", "Stopped."));
    // The transport's own text is passed on here, unlike in send, so held secrets are taken out of
    // it first.
    return unexpected(
        CloudError::transient(scrub_held_secrets(fmt::format("Part {} didn't go: {}", n, answer.error().text()))));
  }
  const std::int64_t status = answer->response.status_code;
  if (status >= 200 && status <= 299) {
    auto etag = answer->response.value_for_http_header_field("ETag");
    // A 2xx without an ETag is treated as not sent: complete would have nothing to give for this
    // part, so it has to go again.
    if (etag && !is_blank(*etag)) return std::move(*etag);
    return unexpected(CloudError::transient(fmt::format("The storage didn't acknowledge part {}.", n)));
  }
  // Has a code of its own, where the last line would say "http_403", so that a caller can tell a
  // refused signature from other refusals and ask for a new address.
  if (status == 403) {
    return unexpected(CloudError::rejected("signature", fmt::format("The storage refused part {} (HTTP 403).", n)));
  }
  // Server errors, a timeout and too many requests may pass, so they are transient and carry the
  // storage's wait if it gave one. Others, such as 400, end below as rejected with the code
  // "http_400".
  if (status >= 500 || status == 408 || status == 429) {
    std::optional<double> wait;
    if (auto header = answer->response.value_for_http_header_field("Retry-After")) wait = retry_after_seconds(*header);
    return unexpected(
        CloudError::transient(fmt::format("The storage didn't take part {} (HTTP {}).", n, status), wait));
  }
  return unexpected(CloudError::rejected(fmt::format("http_{}", status),
                                         fmt::format("The storage refused part {} (HTTP {}).", n, status)));
}

// The parts go in the order given and aren't sorted or checked for gaps here. Their sizes are not
// sent.
Result<std::string, CloudError> CloudClient::complete(std::string_view token, std::string_view upload_id,
                                                      const std::vector<Part>& parts) const {
  Array list;
  for (const Part& part : parts) {
    list.push_back(Json::from(ObjOut().put("partNumber", part.part_number).put("etag", part.etag)));
  }
  const Json body = Json::from(ObjOut().put_json("parts", Json(std::move(list))));
  const Json answer = TRY(
      send_json(with_body(request("POST", fmt::format("/v1/uploads/{}/complete", path_part(upload_id)), token), body)));
  const Json* video = object_member(answer, "video");
  std::optional<std::string> id = video ? lenient<std::string>(*video, "id") : std::nullopt;
  // By now the service has answered with success, so this error doesn't mean that the upload is
  // still open; ask status before sending anything again.
  if (!id) return unexpected(CloudError::unreadable());
  return std::move(*id);
}

// Aborting an upload the service no longer has comes back as Gone and not as success, so a caller
// that just wants it away should accept both.
Result<void, CloudError> CloudClient::abort(std::string_view token, std::string_view upload_id) const {
  TRY(send(request("POST", fmt::format("/v1/uploads/{}/abort", path_part(upload_id)), token)));
  return {};
}

// Lets an interrupted upload go on: the completed parts come with their ETags, so they can be
// passed to complete without being sent again.
Result<UploadStatus, CloudError> CloudClient::status(std::string_view token, std::string_view upload_id) const {
  const Json answer = TRY(send_json(request("GET", fmt::format("/v1/uploads/{}", path_part(upload_id)), token)));
  return UploadStatus::from_answer(answer);
}

Result<std::vector<LinkItem>, CloudError> CloudClient::list(std::string_view token) const {
  const Json answer = TRY(send_json(request("GET", "/v1/videos", token)));
  return read_link_list(answer);
}

Result<LinkItem, CloudError> CloudClient::video(std::string_view token, std::string_view video_id) const {
  const Json answer = TRY(send_json(request("GET", fmt::format("/v1/videos/{}", path_part(video_id)), token)));
  // Here a video that doesn't decode is an error, where list would leave it out, because there is
  // nothing else to return.
  auto item = LinkItem::from_json(answer);
  if (!item) return unexpected(CloudError::unreadable());
  return std::move(*item);
}

// As with abort, a video already deleted gives Gone.
Result<void, CloudError> CloudClient::remove(std::string_view token, std::string_view video_id) const {
  TRY(send(request("DELETE", fmt::format("/v1/videos/{}", path_part(video_id)), token)));
  return {};
}

}  // namespace corvelin::app::cloud_link

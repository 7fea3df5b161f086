/*
 * Builds authorised requests for Auphonic's web API, sends them through an HTTP transport and
 * turns each answer into a value or an AuphonicError. The JSON calls share one path: request()
 * makes the address and headers, send() asks the privacy switch and then the transport, judged()
 * sorts the answer by status, and data_of() picks out the "data" object the callers read. Upload
 * and download go round send() because their bodies stream from or to disk, so they repeat its
 * checks themselves. The client keeps no state about a production between calls; the caller holds
 * the ID and the order of steps.
 */
#include "assets/auphonic/auphonic_client.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "assets/http/provider_http.h"
#include "assets/keys/held_secrets.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/overloaded.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/auphonic/auphonic_texts.h"

namespace corvelin {

namespace {

// Upper limit, 1 << 20 = 1,048,576 bytes, for reading a failed download's body back from disk to
// look for a reason in it.
constexpr std::size_t kErrorBodyBytes = 1 << 20;

// Both ends count: 200 and 299 pass, 199 and 300 don't, so a redirect answer that gets this far is
// treated as a failure.
bool is_success(std::int64_t status) { return status >= 200 && status <= 299; }

// A missing key and a value of another type both give nullopt, so a field in an unexpected shape
// reads as absent instead of failing the whole answer.
std::optional<std::string> lenient_text(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value || !value->as_string()) return std::nullopt;
  return *value->as_string();
}

// A number sent as a string counts as absent too, which is why account() can still add up the
// parts it did get.
std::optional<double> lenient_number(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value || !value->as_num()) return std::nullopt;
  return value->as_num()->as_f64();
}

std::optional<std::int64_t> whole_number(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value || !value->as_num()) return std::nullopt;
  return value->as_num()->as_i64();
}

// Blank text becomes nullopt so that a caller can fall through to its next source. Text with
// content comes back as it was, outer white space included.
std::optional<std::string> not_blank(std::optional<std::string> text) {
  if (!text || trim_whitespace_and_newlines(*text).empty()) return std::nullopt;
  return text;
}

// The name inside a Content-Disposition: quotes, backslashes and line breaks would end or bend the header.
std::string header_safe(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // One character in, one out: a"b becomes a_b. Other bytes, those of UTF-8 names included, pass
    // through unchanged.
    if (c == '"' || c == '\\' || c == '\r' || c == '\n') c = '_';
  }
  return out;
}

// The body is parsed before the status is looked at, because a failure may carry its reason as
// JSON too. On success unreadable JSON is an error; on failure it only costs the reason and leaves
// the bare status. 401 and 403 become KeyRefused, whose sentence sends the person back to copy the
// key; other statuses outside 200 to 299 become Refused, such as "Bad request (HTTP 400)".
Result<Json, AuphonicError> judged(const net::DataAnswer& answer) {
  auto parsed = parse_bytes(answer.body);
  std::int64_t status = answer.response.status_code;
  if (is_success(status)) {
    if (!parsed) return unexpected(AuphonicError::failed("Auphonic sent back something that isn't JSON."));
    return std::move(parsed).value();
  }
  std::optional<std::string> text = parsed ? AuphonicClient::error_text(*parsed) : std::nullopt;
  if (status == 401 || status == 403) {
    return unexpected(
        AuphonicError::key_refused(text ? fmt::format("HTTP {}: {}", status, *text) : fmt::format("HTTP {}", status)));
  }
  return unexpected(
      AuphonicError::refused(text ? fmt::format("{} (HTTP {})", *text, status) : fmt::format("HTTP {}", status)));
}

}  // namespace

// The visitor has to handle each alternative of the variant, so a new error kind doesn't compile
// until it has a sentence here. Failed is passed on bare, so its text must stand as a sentence by
// itself; the texts of KeyRefused, Refused and Network are put into a frame.
std::string AuphonicError::message() const {
  return std::visit(
      Overloaded{
          [](const KeyRefused& e) {
            return fmt::format("Auphonic didn't accept this key ({}). Copy it again from {} > Account > API key.",
                               e.text, kAuphonicWebsite);
          },
          [](const Refused& e) { return fmt::format("Auphonic refused it: {}", e.text); },
          [](const Failed& e) { return e.text; },
          [](const Network& e) { return fmt::format("Couldn't reach Auphonic: {}", e.text); },
          [](const NoKey&) { return std::string("No Auphonic key yet: add yours in Settings > Integrations."); },
          [](const Stopped&) { return std::string("Stopped."); },
      },
      value);
}

// Shows only the total in `credits`, not its one-time and recurring parts; 1.5 hours reads as "1 h
// 30 min".
std::string AuphonicAccount::describe() const {
  std::string credit_text = auphonic::describe_credits(credits);
  if (username) return fmt::format("Key works ({}): {} of credits left.", *username, credit_text);
  return fmt::format("Key works: {} of credits left.", credit_text);
}

std::string base_url() { return std::string(kAuphonicWebsite) + "/api"; }

Result<KeyState, SecretError> auphonic_key(SecretStore& store, const KeyChange& change) {
  return stored_key(store, kAuphonicKeyName, change);
}

// Leaves `privacy` out, so with() falls back to the process's own switches.
AuphonicClient AuphonicClient::create(std::string_view key) {
  return with(base_url(), key, URLSessionTransport::create());
}

AuphonicClient AuphonicClient::with(std::string_view base, std::string_view key,
                                    std::shared_ptr<HTTPTransport> transport, online::Held* privacy) {
  while (base.ends_with('/')) base.remove_suffix(1);
  // Trimmed first, so the text held as a secret is the very text that goes out in the
  // Authorization header.
  std::string_view trimmed = trim_whitespace_and_newlines(key);
  hold_secret(trimmed);  // so no failure text can echo it
  return AuphonicClient(std::string(base), std::string(trimmed), std::move(transport),
                        privacy ? privacy : &online::held());
}

net::URLRequest AuphonicClient::request(std::string_view method, std::string_view path) const {
  std::string address;
  if (path.starts_with("http://") || path.starts_with("https://")) {
    address = std::string(path);
  } else {
    while (path.starts_with('/')) path.remove_prefix(1);
    address = fmt::format("{}/{}", base_, path);
  }
  net::URLRequest request = net::URLRequest::make(std::move(address));
  request.http_method = std::string(method);
  // The key is added for full addresses as well, so a caller passing one has to check its host
  // first, as download() does.
  request.set_value(fmt::format("bearer {}", key_), "Authorization");
  request.set_value("application/json", "Accept");
  return request;
}

// The switch is asked before each transfer, not once when the client is made. Its own sentence is
// wrapped as Refused, so callers handle it like any other refusal.
Result<void, AuphonicError> AuphonicClient::allowed() const {
  if (auto on = privacy_->check(online::Online::auphonic); !on) {
    return unexpected(AuphonicError::refused(std::string(on.error().message())));
  }
  return {};
}

// Both kinds of failure go through redact(), since this text reaches the person and, from a run,
// the saved job. std::get throws for an alternative other than AssetError, so a new kind of
// transport failure needs its own branch.
std::string AuphonicClient::transport_error(const TransportError& failure) {
  if (const auto* network = std::get_if<TransportError::Network>(&failure.value)) {
    return ProviderHTTP::redact(network->message);
  }
  return ProviderHTTP::redact(std::get<AssetError>(failure.value).to_string());
}

// The switch comes before the transport, so nothing is sent while it is off. A failure of the
// transport itself becomes Network; an answer with whatever status goes on to judged().
Result<Json, AuphonicError> AuphonicClient::send(const net::URLRequest& request) const {
  TRY(allowed());
  if (!transport_) return unexpected(AuphonicError::network("offline"));
  auto answer = transport_->data(request);
  if (!answer) return unexpected(AuphonicError::network(transport_error(answer.error())));
  return judged(*answer);
}

// Tries a non-blank "error_message", then a non-empty "form_errors" object, then "detail". A blank
// message doesn't end the search, so the fields of a refused form still get through.
std::optional<std::string> AuphonicClient::error_text(const Json& json) {
  const Object* object = json.as_object();
  if (!object) return std::nullopt;
  if (auto message = not_blank(lenient_text(*object, "error_message"))) return message;
  if (const Json* form = object->find("form_errors"); form && form->as_object() && !form->as_object()->empty()) {
    std::string out;
    // Each value is written as compact JSON, so a list and a plain string fit the same line:
    // preset: "unknown"; title: ["too long"].
    for (const Member& member : *form->as_object()) {
      if (!out.empty()) out += "; ";
      out += fmt::format("{}: {}", member.key, to_compact(member.value));
    }
    return out;
  }
  return lenient_text(*object, "detail");
}

// The pointer leads into `json`, so the parsed answer must outlive it; callers keep it in a local
// `answer` for that reason. A "data" that isn't an object, such as [1], counts as none.
Result<const Object*, AuphonicError> AuphonicClient::data_of(const Json& json) {
  if (const Object* object = json.as_object()) {
    if (const Json* data = object->find("data"); data && data->as_object()) return data->as_object();
  }
  return unexpected(AuphonicError::failed("Auphonic's answer had no data in it."));
}

Result<AuphonicAccount, AuphonicError> AuphonicClient::account() const {
  Json answer = TRY(send(request("GET", "user.json")));
  const Object* data = TRY(data_of(answer));
  AuphonicAccount account;
  account.username = lenient_text(*data, "username");
  account.onetime_credits = lenient_number(*data, "onetime_credits");
  account.recurring_credits = lenient_number(*data, "recurring_credits");
  // The total sent by the service wins. Without it the parts are added, a missing one as 0:
  // one-time 1.5 and an unreadable recurring value give 1.5 hours. With none of the three the
  // account reads as 0.
  account.credits = lenient_number(*data, "credits")
                        .value_or(account.onetime_credits.value_or(0) + account.recurring_credits.value_or(0));
  account.recharge_date = lenient_text(*data, "recharge_date");
  // Stays unset when the field is missing or no boolean, so "unknown" and "not paying" remain
  // apart.
  if (const Json* paying = data->find("is_paying_user"); paying && paying->as_bool()) {
    account.is_paying_user = *paying->as_bool();
  }
  return account;
}

// Each call asks for a new production and nothing here looks for an earlier one, so the caller has
// to keep the ID at once; upload(), start(), status() and details() all need it.
Result<std::string, AuphonicError> AuphonicClient::create_production(auphonic::AuphonicPreset preset,
                                                                     std::string_view title) const {
  net::URLRequest made = request("POST", "productions.json");
  made.set_value("application/json", "Content-Type");
  made.http_body = auphonic::production_body(preset, title);
  Json answer = TRY(send(made));
  const Object* data = TRY(data_of(answer));
  auto uuid = lenient_text(*data, "uuid");
  // An empty ID would later build addresses like production//upload.json, so it fails here just as
  // a missing one does.
  if (!uuid || uuid->empty())
    return unexpected(AuphonicError::failed("Auphonic made the production but sent no ID for it."));
  return *uuid;
}

// Mixes the clock, the file's length and the process ID with XOR, the ID shifted into the upper
// half. The product of the length may overflow; unsigned arithmetic wraps, which is well defined.
// The 16 digits are padded with zeros, so the text is 10 + 16 = 26 characters long.
std::string AuphonicClient::boundary(std::uint64_t file_length) {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before 1970 gives a negative count; it is taken as 0 and the other two sources
  // make the seed.
  std::uint64_t seed = nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0;
  seed ^= file_length * 0x9E3779B97F4A7C15ULL;
  seed ^= static_cast<std::uint64_t>(::getpid()) << 32;
  return fmt::format("nimbrello-{:016x}", seed);
}

Result<void, AuphonicError> AuphonicClient::upload(std::string_view uuid, const std::filesystem::path& file,
                                                   std::string_view name) const {
  std::error_code error;
  // Doubles as the check that the file is there: a missing one fails before the switch is asked or
  // a byte is sent.
  std::uint64_t length = std::filesystem::file_size(file, error);
  if (error)
    return unexpected(AuphonicError::failed(fmt::format("Couldn't read the file to send: {}", error.message())));
  std::string mark = boundary(length);
  std::string head = fmt::format(
      "--{}\r\nContent-Disposition: form-data; name=\"input_file\"; filename=\"{}\"\r\nContent-Type: audio/wav\r\n\r\n",
      mark, header_safe(name));
  // The line break before the mark belongs to the delimiter and not to the audio, and the closing
  // "--" ends the form.
  std::string tail = fmt::format("\r\n--{}--\r\n", mark);
  net::URLRequest sent = request("POST", fmt::format("production/{}/upload.json", uuid));
  // Must name the same `mark` as head and tail, or the server can't split the body.
  sent.set_value(fmt::format("multipart/form-data; boundary={}", mark), "Content-Type");
  sent.timeout_interval = kTransferSeconds;
  TRY(allowed());
  if (!transport_) return unexpected(AuphonicError::network("offline"));
  // Head and tail are in memory, the audio is a range of the file from 0 to the length measured
  // above, so the file must not change until this returns.
  auto answer = transport_->upload(sent, {head, net::FileRange{file, 0, length}, tail});
  if (!answer) return unexpected(AuphonicError::network(transport_error(answer.error())));
  // The JSON itself isn't needed, but a refusal or an unreadable body still has to end the upload
  // as an error.
  TRY(judged(*answer));
  return {};
}

Result<void, AuphonicError> AuphonicClient::start(std::string_view uuid) const {
  TRY(send(request("POST", fmt::format("production/{}/start.json", uuid))));
  return {};
}

// The number is required because a run decides by it; the text is only for show and may be empty.
Result<AuphonicStatus, AuphonicError> AuphonicClient::status(std::string_view uuid) const {
  Json answer = TRY(send(request("GET", fmt::format("production/{}/status.json", uuid))));
  const Object* data = TRY(data_of(answer));
  auto number = whole_number(*data, "status");
  if (!number) return unexpected(AuphonicError::failed("Auphonic's status had no number."));
  return AuphonicStatus{*number, lenient_text(*data, "status_string").value_or("")};
}

Result<AuphonicDetails, AuphonicError> AuphonicClient::details(std::string_view uuid) const {
  Json answer = TRY(send(request("GET", fmt::format("production/{}.json", uuid))));
  const Object* data = TRY(data_of(answer));
  AuphonicDetails details;
  if (const Json* files = data->find("output_files"); files && files->as_array()) {
    // Takes the first entry with a non-empty address. Entries that aren't objects or have no
    // address are passed over without an error.
    for (const Json& file : *files->as_array()) {
      if (!file.as_object()) continue;
      auto url = lenient_text(*file.as_object(), "download_url");
      if (url && !url->empty()) {
        details.download_url = std::move(url);
        break;
      }
    }
  }
  if (const Json* used = data->find("used_credits"); used && used->as_object()) {
    details.used_credits = lenient_number(*used->as_object(), "combined");
  }
  // -1 marks a missing status here, whereas status() reports the same gap as an error.
  details.status = whole_number(*data, "status").value_or(-1);
  details.status_text = lenient_text(*data, "status_string").value_or("");
  details.error_message = not_blank(lenient_text(*data, "error_message"));
  details.warning_message = not_blank(lenient_text(*data, "warning_message"));
  return details;
}

std::string AuphonicClient::origin(std::string_view address) {
  std::size_t from = 0;
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) from = scheme + 3;
  auto slash = address.find('/', from);
  return ascii_lowered(address.substr(0, slash));
}

Result<void, AuphonicError> AuphonicClient::download(std::string_view url,
                                                     const std::filesystem::path& destination) const {
  std::string where = origin(url);
  // The address comes out of a JSON answer and the request will carry the key, so the host is
  // compared with the base before anything is built or sent.
  if (where != origin(base_)) {
    return unexpected(AuphonicError::failed(
        fmt::format("Auphonic's result is somewhere other than Auphonic ({}), so it wasn't fetched.", where)));
  }
  net::URLRequest fetch = request("GET", url);
  // request() asks for JSON, but the result is audio; only that header goes, the key stays.
  std::erase_if(fetch.headers, [](const auto& field) { return equals_ignoring_ascii_case(field.first, "Accept"); });
  fetch.timeout_interval = kTransferSeconds;
  TRY(allowed());
  if (!transport_) return unexpected(AuphonicError::network("offline"));
  // The body lands in a temporary file and takes the destination's name only at commit().
  // resume_point() counts on this: it takes a result.wav on disk for a finished download.
  StreamedWrite out(destination);
  const std::filesystem::path& staging = out.temporary();
  auto answer = transport_->download(fetch, staging, std::nullopt);
  if (!answer) return unexpected(AuphonicError::network(transport_error(answer.error())));
  std::int64_t status = answer->status_code;
  std::error_code error;
  if (!is_success(status)) {
    // An error body has been streamed to disk like a result, so the reason is read back before the
    // file is removed. If it can't be read, an empty body is used instead.
    std::string body = read_file_up_to(staging, kErrorBodyBytes).value_or(std::string());
    std::filesystem::remove(staging, error);
    if (status == 401 || status == 403) return unexpected(AuphonicError::key_refused(fmt::format("HTTP {}", status)));
    auto parsed = parse_bytes(body);
    auto text = parsed ? error_text(*parsed) : std::nullopt;
    return unexpected(AuphonicError::refused(text ? *text : fmt::format("the download failed (HTTP {})", status)));
  }
  if (auto committed = out.commit(); !committed) {
    return unexpected(
        AuphonicError::failed(fmt::format("Couldn't keep Auphonic's result: {}", committed.error().message())));
  }
  return {};
}

}  // namespace corvelin

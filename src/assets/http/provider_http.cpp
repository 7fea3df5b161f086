/*
 * Takes a provider's request from an address to a body, a file or an `AssetError`. `get` tries the
 * disk cache and falls back to `send`; `download` takes the same steps as `send` but writes to a
 * staging file. Both pass `privacy`, `pass_limiters` and the in-flight semaphore before the
 * transport, then hand the response to `note_quota` and, outside 200 to 299, to `failure`. Those
 * two set the blocks that the next `pass_limiters` obeys, so one answer can hold back later
 * requests. Error bodies go through `message` and network errors through `redact` before a caller
 * sees them.
 */
#include "assets/http/provider_http.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "assets/keys/held_secrets.h"
#include "assets/text/characters.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// Error bodies are read only this far: a message is at most 400 characters, and an endless body must not
// be read whole.
constexpr std::size_t kErrorBodyBytes = 1 << 20;

// Takes a decoded code point, not a byte, so that spaces of several bytes, such as U+3000, end a
// value too. The default branch covers the run of spaces from U+2000 to U+200A.
bool ends_a_value(char32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case '"':
    case '&':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// Blanks the value after every occurrence of the marker, up to the first character that ends a value.
std::string blank_after(std::string_view text, std::string_view marker, bool ignoring_case) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at =
        ignoring_case ? find_ascii_insensitive(text, ascii_lowered(marker), from) : text.find(marker, from);
    if (at == std::string_view::npos) break;
    std::size_t start = at + marker.size();
    // The marker itself is copied, so the reader still sees which value was blanked.
    out.append(text.substr(from, start - from));
    std::size_t end = start;
    while (end < text.size()) {
      // `next` runs ahead and `end` follows only when the character belongs to the value, so the
      // character that ends it stays in the text. In "GET /a?key=abc&token=def ok" the marker is
      // at 7, the value starts at 11 and `end` stops at 14, on the "&".
      std::size_t next = end;
      char32_t c = utf8::decode_next(text, next);
      if (ends_a_value(c)) break;
      end = next;
    }
    // An empty value has nothing to hide, so "key= empty" stays as it is.
    if (end > start) out += "[redacted]";
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

// An "Authorization" header echoed back: everything after it up to the line's end.
std::string blank_authorization(std::string_view text) {
  static constexpr std::string_view kMarker = "authorization:";
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = find_ascii_insensitive(text, kMarker, from);
    if (at == std::string_view::npos) break;
    std::size_t start = at + kMarker.size();
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    out.append(text.substr(from, start - from));
    // A space doesn't end this value, because "Bearer abc.def" has one between the scheme and the
    // token. A quote does, which keeps the rest of a quoted JSON string readable.
    std::size_t end = text.find_first_of("\r\n\"", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out += "[redacted]";
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

// Moves by whole characters, so the cut never falls inside one. Text shorter than `count` comes
// back whole.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) end = character_end(text, end);
  return std::string(text.substr(0, end));
}

// Gives a number only when the whole header is one: "120" is 120, while "120s", a date or an empty
// value is nullopt. `from_chars` also reads "inf" and "nan", so callers must check `isfinite`
// before they calculate with the result.
std::optional<double> header_double(const net::HTTPURLResponse& response, std::string_view name) {
  auto text = response.value_for_http_header_field(name);
  if (!text) return std::nullopt;
  std::string_view view = *text;
  // `from_chars` accepts no leading plus sign.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || view.empty()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> header_integer(const net::HTTPURLResponse& response, std::string_view name) {
  auto text = response.value_for_http_header_field(name);
  if (!text) return std::nullopt;
  std::string_view view = *text;
  bool negative = false;
  if (!view.empty() && (view.front() == '+' || view.front() == '-')) {
    negative = view.front() == '-';
    view.remove_prefix(1);
  }
  // The sign is already off, so only digits may remain: "+0" is 0 and "0x0" is rejected. A number
  // too large for 64 bits fails in `from_chars` below and is nullopt as well.
  if (view.empty() || view.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

bool is_success(std::int64_t status) { return status >= 200 && status <= 299; }

}  // namespace

// Members are initialised in the order the class declares them, so `cache_` can use `service_`. It
// must use the member, because the `service` parameter has been moved from by then.
ProviderHTTP::ProviderHTTP(std::string service, ProviderRules rules, const ProviderEnvironment& environment,
                           ProviderPacing pacing)
    : rules_(std::move(rules)),
      service_(std::move(service)),
      cache_(environment.cache_folder / service_, environment.clock),
      transport_(environment.transport),
      clock_(environment.clock),
      privacy_(pacing.privacy ? pacing.privacy : &online::held()) {
  SleepFor sleep = pacing.sleep ? pacing.sleep : real_sleep();
  // With the largest possible count and a window of 0 this limiter sets no rate of its own. It
  // holds requests back only after `failure` has called `block_until` on it.
  retry_gate_ =
      std::make_unique<RateLimiter>(service_, std::numeric_limits<std::int64_t>::max(), 0.0, kMaxWait, clock_, sleep);
  // Without a rate in the rules the pointer stays null, which `pass_limiters` and `note_quota`
  // both check.
  if (rules_.requests_per_window) {
    rate_limiter_ =
        std::make_unique<RateLimiter>(service_, *rules_.requests_per_window, rules_.window, kMaxWait, clock_, sleep);
  }
  // A cap below 1 is raised to 1; with no slot at all the first `wait` would never return.
  if (rules_.max_in_flight)
    in_flight_ = std::make_unique<AsyncSemaphore>(std::max<std::int64_t>(*rules_.max_in_flight, 1));
}

// The area depends on the service name alone and the address is not looked at: "fal" has its own
// switch, every other service shares `asset_search`.
Result<void, AssetError> ProviderHTTP::privacy(std::string_view) const {
  online::Online area = service_ == "fal" ? online::Online::fal : online::Online::asset_search;
  auto allowed = privacy_->check(area);
  if (!allowed) return unexpected(AssetError::unavailable(service_, std::string(allowed.error().message())));
  return {};
}

// The gate comes first: a refusal there returns before the rate limiter is asked, so it uses up
// none of the window's requests. Either limiter may sleep, up to `kMaxWait` seconds, or refuse.
Result<void, AssetError> ProviderHTTP::pass_limiters() {
  TRY(retry_gate_->acquire());
  if (rate_limiter_) TRY(rate_limiter_->acquire());
  return {};
}

// `get` and `get_json` must build the key the same way, or the removal of an undecodable answer
// would miss the entry `get` wrote.
std::string ProviderHTTP::key_for(std::string_view address, const std::optional<std::string>& cache_key) const {
  // Without a key of the caller's, the address with every key blanked: a key never names a cache file.
  return cache_key ? *cache_key : redact(address);
}

// The privacy switch is asked first, so a refused request takes no turn in the limiters. The
// in-flight slot is taken last, so a request sleeping in a limiter doesn't hold one that another
// could use.
Result<net::DataAnswer, AssetError> ProviderHTTP::send(const net::URLRequest& request) {
  TRY(privacy(request.url));
  TRY(pass_limiters());
  if (in_flight_) in_flight_->wait();
  auto answer = transport_ ? transport_->data(request)
                           : Result<net::DataAnswer, TransportError>(unexpected(TransportError::network("offline")));
  // The slot is given back before the answer is examined, so the early returns below can't keep
  // it.
  if (in_flight_) in_flight_->signal();
  if (!answer) {
    if (auto* network = std::get_if<TransportError::Network>(&answer.error().value)) {
      // A network message can quote the address, and with it a key in the query.
      return unexpected(AssetError::network(service_, redact(network->message)));
    }
    return unexpected(std::get<AssetError>(answer.error().value));
  }
  // Quota headers are read before the status, so a failed answer can block the limiter too.
  note_quota(answer->response);
  if (!is_success(answer->response.status_code)) {
    return unexpected(failure(answer->response.status_code, answer->body, answer->response));
  }
  return std::move(answer).value();
}

Result<std::string, AssetError> ProviderHTTP::get(std::string_view address, const net::HeaderFields& headers,
                                                  const std::optional<std::string>& cache_key, bool use_cache) {
  std::string key = key_for(address, cache_key);
  if (use_cache) {
    // A fresh entry returns before `send`, so it works with the privacy switch off and costs no
    // turn in the limiters.
    if (auto fresh = cache_.get(key, rules_.cache_lifetime)) return std::move(*fresh);
  }
  net::URLRequest request = net::URLRequest::make(std::string(address));
  for (const auto& [name, value] : headers) request.set_value(value, name);
  auto answer = TRY(send(request));
  // Only successful bodies get here, since `send` returns an error for the others. A failed write
  // to the cache is ignored, as the caller still has the body.
  if (use_cache) (void)cache_.put(key, answer.body);
  return std::move(answer.body);
}

Result<void, AssetError> ProviderHTTP::download(std::string_view address, const std::filesystem::path& destination,
                                                const net::HeaderFields& headers,
                                                std::optional<std::uint64_t> expected_size) {
  net::URLRequest request = net::URLRequest::make(std::string(address));
  for (const auto& [name, value] : headers) request.set_value(value, name);
  TRY(privacy(address));
  // The download is published through core's streamed write: an error page never lands on the destination.
  StreamedWrite out(destination);
  const std::filesystem::path& staging = out.temporary();
  // Called on the failing paths before the commit. The `error_code` overload keeps a staging file
  // that was never written from raising an exception.
  auto drop_staging = [&] {
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
  };
  if (auto passed = pass_limiters(); !passed) {
    drop_staging();
    return passed;
  }
  if (in_flight_) in_flight_->wait();
  auto answer = transport_
                    ? transport_->download(request, staging, expected_size)
                    : Result<net::HTTPURLResponse, TransportError>(unexpected(TransportError::network("offline")));
  if (in_flight_) in_flight_->signal();
  if (!answer) {
    drop_staging();
    if (auto* network = std::get_if<TransportError::Network>(&answer.error().value)) {
      return unexpected(AssetError::network(service_, redact(network->message)));
    }
    return unexpected(std::get<AssetError>(answer.error().value));
  }
  note_quota(*answer);
  if (!is_success(answer->status_code)) {
    // The transport has written the error page to the staging file, so it must be read before that
    // file is dropped. If reading fails, the error is built from an empty body.
    std::string body = read_file_up_to(staging, kErrorBodyBytes).value_or(std::string());
    drop_staging();
    return unexpected(failure(answer->status_code, body, *answer));
  }
  if (auto committed = out.commit(); !committed) {
    return unexpected(AssetError::network(
        service_, redact(fmt::format("couldn't put the download in place: {}", committed.error().message()))));
  }
  return {};
}

// Blocks the limiter only when the service reports exactly 0 requests left and a finite reset
// time; otherwise nothing changes.
void ProviderHTTP::note_quota(const net::HTTPURLResponse& response) {
  if (!rate_limiter_) return;
  auto remaining = header_integer(response, "X-RateLimit-Remaining");
  if (!remaining || *remaining != 0) return;
  auto reset = header_double(response, "X-RateLimit-Reset");
  if (!reset || !std::isfinite(*reset)) return;
  // Services send the reset either as a Unix time or as seconds from now, and a value above
  // 1'000'000'000 is taken as the former. With the clock at 1000 a reset of 30 blocks until 1030,
  // while 1700000000 is shifted by `unix_offset` to the epoch of `Date`.
  Date end = *reset > 1'000'000'000 ? Date{*reset - Date::unix_offset} : Date{clock_().seconds + *reset};
  rate_limiter_->block_until(end);
}

AssetError ProviderHTTP::failure(std::int64_t status, std::string_view body, const net::HTTPURLResponse& response) {
  std::string text = message(body);
  if (status == 429) {
    auto retry = header_double(response, "Retry-After");
    // Only a positive, finite Retry-After blocks the gate: 120 at clock 1000 blocks until 1120.
    if (retry && std::isfinite(*retry) && *retry > 0) retry_gate_->block_until(Date{clock_().seconds + *retry});
    // A wait that is negative or not a number is no wait the error could show.
    auto usable = [](std::optional<double> v) -> std::optional<double> {
      if (!v || !std::isfinite(*v)) return std::nullopt;
      return std::max(*v, 0.0);
    };
    // The first usable value wins: Retry-After, then X-RateLimit-Reset, then the window of the
    // rules. A Retry-After of -5 counts as usable and gives 0; a date doesn't parse as a number
    // and falls through.
    double after = usable(retry).value_or(usable(header_double(response, "X-RateLimit-Reset")).value_or(rules_.window));
    return AssetError::rate_limited(service_, after);
  }
  if (status == 401 || status == 403) {
    // An empty body would leave the user without a reason, so the status stands in, as in "HTTP
    // 401".
    return AssetError::refused(service_, text.empty() ? fmt::format("HTTP {}", status) : text);
  }
  return AssetError::http(service_, status, text);
}

// Held secrets are matched whole, before the markers change the text. The markers are found inside
// longer names too, so "apikey=zz" becomes "apikey=[redacted]". A value that already reads
// "[redacted]" comes out the same.
std::string ProviderHTTP::redact(std::string_view text) {
  std::string out = scrub_held_secrets(text);
  out = blank_after(out, "key=", false);
  out = blank_after(out, "token=", false);
  return blank_authorization(out);
}

std::string ProviderHTTP::message(std::string_view body) {
  // Held secrets go before parsing and cutting, because a key cut in half would no longer match.
  std::string scrubbed = scrub_held_secrets(body.substr(0, std::min(body.size(), kErrorBodyBytes)));
  if (auto json = parse_bytes(scrubbed); json && (json->is_array() || json->is_object())) {
    // The cut comes before `redact`, so the result can be a little longer than 400 characters: 390
    // letters, " key=" and 5 characters of value make 400, and the value then grows to the 10 of
    // "[redacted]".
    if (auto found = describe(*json)) return redact(first_characters(*found, kMessageCharacters));
  }
  // Bytes that aren't UTF-8 can't be shown, so the error carries no text.
  if (!utf8::is_valid(scrubbed)) return {};
  return redact(first_characters(trim_whitespace_and_newlines(scrubbed), kMessageCharacters));
}

// Walks the JSON until it finds text. nullopt means that a value holds none, which lets the caller
// try the next member or, in `message`, fall back to the raw body.
std::optional<std::string> ProviderHTTP::describe(const Json& json) {
  if (const auto* text = json.as_string()) return *text;
  if (const auto* array = json.as_array()) {
    std::vector<std::string> parts;
    // Elements without text are skipped: ["one",2,"two"] gives "one; two".
    for (const Json& element : *array) {
      if (auto part = describe(element)) parts.push_back(std::move(*part));
    }
    return joined(parts, "; ");
  }
  const auto* object = json.as_object();
  if (!object) return std::nullopt;
  if (const Json* detail = object->find("detail")) {
    if (const auto* list = detail->as_array()) {
      bool all_objects = std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_object(); });
      // A list of objects is read for its "msg" strings only. A list with anything else in it goes
      // to the plain array rule through `describe` below.
      if (all_objects) {
        std::vector<std::string> parts;
        for (const Json& element : *list) {
          const Json* msg = element.as_object()->find("msg");
          if (msg && msg->as_string()) parts.push_back(*msg->as_string());
        }
        return joined(parts, "; ");
      }
    } else if (const auto* inner = detail->as_object()) {
      std::vector<std::string> parts;
      // Either member may be missing. With both, {"status":"invalid","message":"no prompt"} gives
      // "invalid: no prompt".
      for (const char* name : {"status", "message"}) {
        const Json* part = inner->find(name);
        if (part && part->as_string()) parts.push_back(*part->as_string());
      }
      return joined(parts, ": ");
    }
    return describe(*detail);
  }
  // The order sets the preference, and a member without text passes the turn to the next.
  // {"error":{"message":"Key suspended"}} has no "message" at the top, so "error" is entered and
  // its own "message" is found.
  for (const char* name : {"message", "error", "error_description", "errors"}) {
    if (const Json* member = object->find(name)) {
      if (auto found = describe(*member)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace corvelin

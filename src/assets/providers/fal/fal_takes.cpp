/*
 * Turns fal's raw answers into decisions the provider can act on: what kind of trouble a failed
 * request was, how long to wait, and whether a downloaded result really is a picture or clip.
 * Error text has the key removed before it is searched or stored in a trouble, so messages built
 * from it don't show the key. Classification runs from status codes to named error types and ends
 * in a plain HTTP error, so the order of its checks decides mixed cases.
 */
#include "assets/providers/fal/fal_takes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "assets/files/format_sniffer.h"
#include "assets/http/provider_http.h"
#include "core/json/parse.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Null stands for a missing value, a non-object, an absent member or a non-string alike, so
// lookups can be chained without checks. The pointer refers into the parsed JSON and lasts only as
// long as that does.
const CompactString* string_at(const Json* value, std::string_view key) {
  if (!value || !value->as_object()) return nullptr;
  const Json* member = value->as_object()->find(key);
  return member ? member->as_string() : nullptr;
}

// A "detail" that is plain text rather than a list gives null.
const Array* detail_list(const Json* value) {
  if (!value || !value->as_object()) return nullptr;
  const Json* detail = value->as_object()->find("detail");
  return detail ? detail->as_array() : nullptr;
}

// The comparison is case-sensitive, so the text must be lowered first to match lower-case words.
bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  for (std::string_view word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string fal_redacted(std::string_view text, std::string_view key) {
  std::string out(text);
  // An empty key would match at every position and the loop would keep inserting markers without
  // end.
  if (!key.empty()) {
    // The search resumes 10 characters on, the length of "[redacted]", so a key that happens to
    // occur inside the marker isn't replaced again and again.
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 10)) {
      out.replace(at, key.size(), "[redacted]");
    }
  }
  return ProviderHTTP::redact(out);
}

FalTrouble fal_trouble(std::int64_t status, std::string_view body, const net::HeaderFields& headers,
                       std::string_view key) {
  const std::string message = fal_redacted(ProviderHTTP::message(body), key);
  const std::string lowered = to_lower(message);
  // A body that isn't JSON leaves the pointer null, which the lookups accept; status and headers
  // then decide alone. The parsed value must outlive the pointers taken from it.
  auto parsed = parse_bytes(body);
  const Json* json = parsed ? &*parsed : nullptr;

  std::string error_type;
  // The header wins over the body's "error_type", and that over the "type" inside "error".
  if (auto header = net::header_value(headers, "X-Fal-Error-Type")) {
    error_type = *header;
  } else if (const auto* t = string_at(json, "error_type")) {
    error_type = *t;
  } else if (json && json->as_object()) {
    if (const auto* t = string_at(json->as_object()->find("error"), "type")) error_type = *t;
  }
  std::string detail_type;
  if (const Array* details = detail_list(json)) {
    for (const Json& entry : *details) {
      if (const auto* t = string_at(&entry, "type")) {
        detail_type = *t;
        break;
      }
    }
  }

  // Account problems are settled by status first, whatever error type the answer names.
  if (status == 401) return {FalTrouble::BadKey{}};
  if (status == 402) return {FalTrouble::NoCredit{message}};
  if (status == 403) {
    // For example "User is locked" becomes a credit problem, while a 403 with none of these words
    // counts as a refused key. Mixing them up would mark a working key as rejected.
    constexpr std::array<std::string_view, 7> kMoney = {"balance",   "credit",       "locked", "billing",
                                                        "exhausted", "insufficient", "top up"};
    if (contains_any(lowered, kMoney)) return {FalTrouble::NoCredit{message}};
    return {FalTrouble::BadKey{}};
  }
  if (detail_type == "content_policy_violation" || error_type == "content_policy_violation") {
    std::vector<std::string> categories;
    if (const Array* details = detail_list(json)) {
      for (const Json& entry : *details) {
        const Object* object = entry.as_object();
        const Json* list = object ? object->find("categories") : nullptr;
        // Entries without categories are passed over; the first that has the member ends the
        // search, even if it holds no usable text. Categories "a" and "b" are reported as "a, b",
        // and with none found the message is used instead.
        if (!list) continue;
        if (const Array* items = list->as_array()) {
          for (const Json& item : *items) {
            if (const auto* s = item.as_string()) categories.push_back(fal_redacted(*s, key));
          }
        }
        break;
      }
    }
    return {FalTrouble::ContentFilter{categories.empty() ? message : fmt::format("{}", fmt::join(categories, ", "))}};
  }
  // A 504 counts as a timeout even without an error type, but a content refusal has already been
  // taken out above.
  if (error_type == "request_timeout" || error_type == "startup_timeout" || error_type == "generation_timeout" ||
      status == 504 || detail_type == "generation_timeout") {
    return {FalTrouble::TimedOut{message}};
  }
  if (error_type == "client_cancelled") return {FalTrouble::Cancelled{}};
  // Without a usable waiting time, 30 seconds is assumed.
  if (status == 429) return {FalTrouble::Other{AssetError::rate_limited("fal", fal_retry_after(headers).value_or(30))}};
  return {FalTrouble::Other{AssetError::http("fal", status, message)}};
}

std::optional<double> fal_retry_after(const net::HeaderFields& headers) {
  const auto header = net::header_value(headers, "Retry-After");
  if (!header || header->empty()) return std::nullopt;
  double seconds = 0;
  const char* end = header->data() + header->size();
  const auto [stop, ec] = std::from_chars(header->data(), end, seconds);
  // The whole header must be a number: "12" gives 12, while "12s" or an HTTP date gives nothing.
  // The parser also accepts "inf" and "nan", hence the check for finite values; zero is allowed.
  if (ec != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

std::optional<std::string> fal_result_problem(const std::filesystem::path& file,
                                              std::optional<std::string_view> content_type, AssetKind kind) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fmt::format("the downloaded file can't be read ({})", ec.message());
  if (size == 0) return std::string("the downloaded file is empty");
  // The requested kind is only the starting point: a declared "image/" or "video/" type overrides
  // it, and another type, such as application/octet-stream, leaves it alone.
  bool picture = kind == AssetKind::image;
  if (content_type && content_type->starts_with("image/")) picture = true;
  if (content_type && content_type->starts_with("video/")) picture = false;
  std::string head(FormatSniffer::kHeadBytes, '\0');
  {
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, so the unread zero bytes are cut off
    // before the format is judged.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  // The name fal gave the file says nothing here: only its bytes count.
  const AssetFormat format = FormatSniffer::format_head(head, "");
  using F = AssetFormat;
  constexpr std::array kPictures = {F::png, F::jpeg, F::webp, F::gif, F::heic, F::tiff};
  // GIF is in both lists because it can hold a still or an animation.
  constexpr std::array kClips = {F::mp4, F::mov, F::webm, F::gif};
  const auto in_list = [format](const auto& list) { return std::find(list.begin(), list.end(), format) != list.end(); };
  if (picture ? in_list(kPictures) : in_list(kClips)) return std::nullopt;
  return fmt::format("the downloaded file isn't a {} (it reads as {})", picture ? "picture" : "clip", word_of(format));
}

// The detail is shown to the user as given, so it must already be free of the key, as the message
// in a NoCredit trouble is. An empty detail drops the bracketed part.
AssetError fal_no_credit(std::string_view detail, std::string_view billing_page) {
  const std::string said = detail.empty() ? std::string() : fmt::format(" (fal said: {})", detail);
  return AssetError::unavailable(
      "fal", fmt::format("your fal balance is used up{}. Top up at {} and try again; nothing more was spent.", said,
                         billing_page));
}

}  // namespace corvelin

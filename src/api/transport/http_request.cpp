/*
 * Turns the raw bytes of a connection into one HTTPRequest, a refusal with its status, or
 * "incomplete". RequestParser looks for the blank line, hands the head to parse_head once, keeps
 * the result, and from then on only compares the buffer's size with the announced length.
 * RequestAssembler sits on top for callers that read in pieces: it feeds a buffer to the parser
 * until the head is known, then gathers the body itself. Splitting comes before percent decoding
 * throughout, so an escaped separator never acts as one.
 */
#include "api/transport/http_request.h"

#include <charconv>
#include <vector>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::http {
namespace {

constexpr std::string_view blank_line = "\r\n\r\n";

// The -1 for a non-hex character lets percent_decoded keep a broken escape as plain text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A signed decimal: an optional sign and one or more digits, nothing else, within 64 bits.
std::optional<std::int64_t> decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Read with the sign in place, so that the most negative value reads too.
  std::string signed_text = negative ? "-" : "";
  // from_chars takes a leading minus but no plus, so "+3" is read as "3" and "-1" as "-1".
  signed_text += text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

// Pieces are cut at "&" and then at their first "=", and only then decoded: "a=1&&b&a=2" skips the
// empty piece and gives a="2" and b="".
std::map<std::string, std::string> query_of(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view key = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.insert_or_assign(percent_decoded(key), percent_decoded(value));
  }
  return pairs;
}

// The head parsed (request line and headers), or its refusal; the body's length is handed back.
std::variant<Refusal, HTTPRequest> parse_head(std::string_view head, std::int64_t& body_length) {
  if (!utf8::is_valid(head)) return Refusal{400, "The request headers aren't UTF-8."};
  const std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  std::vector<std::string_view> words;
  // Runs of spaces count as one separator, since an empty word is not stored. The offset may end
  // one past the line, which simply ends the loop.
  for (std::size_t at = 0; at < request_line.size();) {
    const std::size_t space = request_line.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? request_line.size() : space;
    if (end > at) words.push_back(request_line.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() != 3) return Refusal{400, "Malformed request line."};

  HTTPRequest request;
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    const std::size_t colon = line.find(':');
    // A line without a colon is skipped, not refused.
    if (colon == std::string_view::npos) continue;
    request.headers.insert_or_assign(to_lower(trim_whitespace_and_newlines(line.substr(0, colon))),
                                     std::string(trim_whitespace_and_newlines(line.substr(colon + 1))));
  }

  // Tested before Content-Length, so a chunked request is refused even when it announces a length
  // too. The search is for a substring, so "gzip, Chunked" matches.
  if (const auto te = request.headers.find("transfer-encoding");
      te != request.headers.end() && to_lower(te->second).find("chunked") != std::string::npos) {
    return Refusal{411, "Send a Content-Length instead of a chunked body."};
  }
  body_length = 0;
  if (const auto cl = request.headers.find("content-length"); cl != request.headers.end()) {
    const auto length = decimal(cl->second);
    // Both bounds are checked here because body_length is later cast to an unsigned size.
    if (!length || *length < 0) return Refusal{400, "Bad Content-Length."};
    if (*length > max_body_bytes) return Refusal{413, "The request body is too large."};
    body_length = *length;
  }

  const std::string_view target = words[1];
  // The query is split off first and the "#" is cut from the path alone, so in "/v1/watch?c=%41#d"
  // the value of c is "A#d".
  const std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  if (question != std::string_view::npos) request.query = query_of(target.substr(question + 1));
  path = path.substr(0, path.find('#'));
  request.method = to_upper(words[0]);
  request.path = percent_decoded(path);
  return request;
}

}  // namespace

ParseOutcome RequestParser::advance(std::string_view buffer) {
  if (!head_) {
    // Fewer than four bytes cannot hold the blank line, and the subtraction of 3 below would wrap
    // for them.
    if (buffer.size() < 4) return Incomplete{};
    const std::size_t found = buffer.find(blank_line, searched_);
    if (found == std::string_view::npos) {
      // With 10 bytes and no match the next search starts at offset 7, where a trailing "\r\n\r"
      // would begin. Earlier offsets are never searched again.
      searched_ = buffer.size() - 3;  // the blank line may straddle the next read
      if (buffer.size() > max_head_bytes) return Refusal{431, "The request headers are too large."};
      return Incomplete{};
    }
    auto head = parse_head(buffer.substr(0, found), body_length_);
    if (auto* refusal = std::get_if<Refusal>(&head)) return std::move(*refusal);
    head_ = std::move(std::get<HTTPRequest>(head));
    body_start_ = found + blank_line.size();
  }
  // Cannot wrap: the buffer only grows, and it already held body_start_ bytes when the head was
  // found.
  if (buffer.size() - body_start_ < static_cast<std::size_t>(body_length_)) return Incomplete{};
  // A copy, so that head() keeps returning the head with an empty body.
  HTTPRequest request = *head_;
  request.body.assign(buffer.substr(body_start_, static_cast<std::size_t>(body_length_)));
  return request;
}

ParseOutcome parse(std::string_view bytes) { return RequestParser().advance(bytes); }

ParseOutcome RequestAssembler::feed(std::string_view bytes) {
  if (parser_.head()) {
    // Reads after the head: whoever looks at the head has let the body come, and it gets its room at once.
    if (body_.capacity() < parser_.body_length()) body_.reserve(parser_.body_length());
    // Bytes beyond the announced length are dropped here, so body_ never outgrows body_length()
    // and the subtraction cannot wrap.
    body_.append(bytes.substr(0, parser_.body_length() - body_.size()));
    return finish_if_complete();
  }
  buffer_.append(bytes);
  ParseOutcome outcome = parser_.advance(buffer_);
  // A refusal or a request that came whole is already the answer; the code below runs only when
  // the head is known and the body is still short.
  if (!std::holds_alternative<Incomplete>(outcome) || !parser_.head()) return outcome;
  // Only what came with the head: an announced body takes no room before the head has been looked at.
  body_.append(std::string_view(buffer_).substr(parser_.body_start(), parser_.body_length()));
  // Swapping with a temporary gives the buffer's memory back, which clear() need not do.
  std::string().swap(buffer_);
  return finish_if_complete();
}

ParseOutcome RequestAssembler::finish_if_complete() {
  if (body_.size() < parser_.body_length()) return Incomplete{};
  HTTPRequest request = *parser_.head();
  // The body is moved out, so a finished request can be taken from an assembler only once.
  request.body = std::move(body_);
  return request;
}

std::string percent_decoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "a%4" has its "%" at 1 and size 3, so it stays as it
    // is. "%41" becomes 4 * 16 + 1 = 65, "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // Checked only after all escapes are decoded, since one character may span several, as in
  // "%e2%82%ac".
  return utf8::lossy(bytes);
}

}  // namespace corvelin::http

#pragma once
// The small HTTP/1.1 subset of the engine's local server: one request per connection, a body only by
// Content-Length, no chunked coding. A request is parsed from everything received so far; the parser
// keeps the head it found so that waiting for a large body costs no second look at it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvelin::http {

struct HTTPRequest {
  std::string method;                          // upper-cased
  std::string path;                            // before any "?" and "#", percent-decoded
  std::map<std::string, std::string> query;    // both sides percent-decoded; a repeated key keeps its last value
  std::map<std::string, std::string> headers;  // names lower-cased, values trimmed; the last repeat wins
  std::string body;                            // exactly Content-Length bytes

  friend bool operator==(const HTTPRequest&, const HTTPRequest&) = default;
};

struct Incomplete {
  friend bool operator==(const Incomplete&, const Incomplete&) = default;
};

struct Refusal {
  std::uint16_t status = 400;
  std::string message;

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

using ParseOutcome = std::variant<Incomplete, Refusal, HTTPRequest>;

inline constexpr std::size_t max_head_bytes = 65'536;       // buffered while the blank line is missing
inline constexpr std::int64_t max_body_bytes = 67'108'864;  // 64 MiB, inclusive

// The request in the bytes received so far, "incomplete" when more are needed, or a refusal.
ParseOutcome parse(std::string_view bytes);

// Parses a growing buffer: each call is given the whole buffer, which only grows between calls.
class RequestParser {
 public:
  ParseOutcome advance(std::string_view buffer);
  // The request's head once it is complete and accepted (its body still empty).
  const std::optional<HTTPRequest>& head() const { return head_; }
  // Where the body begins in the buffer and how long it is, once the head is known.
  std::size_t body_start() const { return body_start_; }
  std::size_t body_length() const { return static_cast<std::size_t>(body_length_); }

 private:
  std::size_t searched_ = 0;  // the blank line does not begin before this offset
  std::size_t body_start_ = 0;
  std::int64_t body_length_ = 0;
  std::optional<HTTPRequest> head_;
};

// Gathers one request from reads as they come. Until the head is complete the reads go into one buffer
// that is parsed as it grows; after that they go straight into the body, so each body byte is copied once.
// The body gets room for all of it only with the first read after the head, so a caller that looks at the
// head first (and refuses it) never pays for an announced body.
class RequestAssembler {
 public:
  ParseOutcome feed(std::string_view bytes);
  const std::optional<HTTPRequest>& head() const { return parser_.head(); }

 private:
  ParseOutcome finish_if_complete();

  RequestParser parser_;
  std::string buffer_;
  std::string body_;
};

// Percent escapes of a path or query part decoded ("+" stays "+"); the bytes are then read as UTF-8 with
// bad sequences as U+FFFD.
std::string percent_decoded(std::string_view text);

}  // namespace corvelin::http

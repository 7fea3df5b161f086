#pragma once
// The thin HTTP client of the account service: the device connect request, its exchange for a token and
// the profile. Every call is one blocking request on a session of its own, made on a background thread;
// nothing is retried, waited for or logged here, and every failure is an ApiError for the session to judge.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_records.h"
#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"
#include "media/io/net/url_session.h"

namespace corvelin::app::account {

inline constexpr std::string_view kUnreadableAnswer = "The server sent a response this version cannot read.";

struct ApiError {
  enum class Kind { pending, expired, revoked, refused, unreachable };
  Kind kind = Kind::unreachable;
  std::string text;  // the sentence of refused and unreachable

  static ApiError pending() { return {Kind::pending, {}}; }
  static ApiError expired() { return {Kind::expired, {}}; }
  static ApiError revoked() { return {Kind::revoked, {}}; }
  static ApiError refused(std::string text) { return {Kind::refused, std::move(text)}; }
  static ApiError unreachable(std::string text) { return {Kind::unreachable, std::move(text)}; }
  static ApiError unreadable() { return unreachable(std::string(kUnreadableAnswer)); }

  // Classifies an answer outside 200-299 by its status and the "error" object of a JSON body.
  static ApiError from_answer(std::int64_t status, std::string_view body);
  std::string message() const;
  friend bool operator==(const ApiError&, const ApiError&) = default;
};

// The service's answer to a connect request.
struct Connect {
  std::string connect_id;
  std::string verify_url;
  double expires_at = 0;      // milliseconds since 1970; 0 or less: no end given
  double poll_after_sec = 3;  // as sent; the session clamps it

  static Result<Connect, DecodeError> from_json(const Json& value);
};

// What the exchange gives once the person has approved the request.
struct Exchanged {
  std::string token;
  Profile profile;
};

// Reads the bodies of the three successful answers; any failure is the unreadable-answer error.
Result<Connect, ApiError> read_connect(std::string_view body);
Result<Exchanged, ApiError> read_exchange(std::string_view body);
Result<Profile, ApiError> read_profile(std::string_view body);

// An id made safe as one path segment: bytes other than ASCII letters, digits, "-" and "_" become "%XX".
std::string path_part(std::string_view id);

class Client {
 public:
  // Every trailing "/" of the base address is removed.
  explicit Client(std::string base);
  const std::string& base() const { return base_; }

  net::URLRequest connect_request(std::string_view device_name, std::string_view app_version) const;
  net::URLRequest exchange_request(std::string_view connect_id) const;
  net::URLRequest me_request(std::string_view token) const;

  struct Answer {
    std::int64_t status = 0;
    std::string body;
  };
  // Asks the privacy switch first; nothing is sent when the account service is off.
  Result<Answer, ApiError> send(const net::URLRequest& request) const;

  Result<Connect, ApiError> connect(std::string_view device_name, std::string_view app_version) const;
  Result<Exchanged, ApiError> exchange(std::string_view connect_id) const;
  Result<Profile, ApiError> me(std::string_view token) const;

 private:
  std::string base_;
};

}  // namespace corvelin::app::account

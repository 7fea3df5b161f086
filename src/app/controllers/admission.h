#pragma once
// Who the controllers server admits. A peer on this computer needs nothing; a remote on another computer presents
// the long-lived connection token, or once, to receive it, a six-digit pairing code that lives ten minutes and
// survives four wrong tries. Tokens and codes come from the kernel's random source, are compared without
// leaking where a guess goes wrong, and are never written to a log.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/ids/random.h"
#include "core/json/enum_words.h"

namespace corvelin::app::controllers::server {
class Shared;
}

namespace corvelin::app::controllers::admission {

inline constexpr double kCodeLifetimeSeconds = 600;
// A code that has received this many wrong codes refuses every further attempt, the right code included.
inline constexpr std::uint32_t kWrongTriesAllowed = 5;

// The pairing code on offer.
struct ActiveCode {
  std::string code;    // six decimal digits, leading zeros kept
  double created = 0;  // seconds since the server started
  std::uint32_t tries = 0;
  friend bool operator==(const ActiveCode&, const ActiveCode&) = default;
};

// Why a remote is refused; the word is sent to it and kept as the last refusal.
enum class Refusal : std::uint8_t { remotes_disabled, code_expired, too_many_attempts, bad_code, bad_token };

}  // namespace corvelin::app::controllers::admission

namespace corvelin {

template <>
struct EnumWords<app::controllers::admission::Refusal> {
  using E = app::controllers::admission::Refusal;
  static constexpr std::string_view type_name = "Refusal";
  static constexpr std::array words = {
      EnumWord<E>{E::remotes_disabled, "remotes_disabled"},
      EnumWord<E>{E::code_expired, "code_expired"},
      EnumWord<E>{E::too_many_attempts, "too_many_attempts"},
      EnumWord<E>{E::bad_code, "bad_code"},
      EnumWord<E>{E::bad_token, "bad_token"},
  };
};

}  // namespace corvelin

namespace corvelin::app::controllers::admission {

// Fills the bytes with random ones; false when it cannot. The system's is os_random; tests hand in their own.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// Six digits, each of the million codes equally likely. When the source gives nothing, the digits come from a
// SHA-256 of a randomly keyed hash of the time and the process id.
std::string generate_code(const RandomSource& random = os_random);
// 32 lower-case hexadecimal digits (16 random bytes), with the same fallback.
std::string generate_token(const RandomSource& random = os_random);

enum class Decision : std::uint8_t { admit, remotes_disabled, no_token_presented, wrong_token, no_token_set };

// Whether a peer is admitted on its token: a local peer always; a network peer only while remotes on the network
// are allowed and when it presents the expected token (empty: none is set).
Decision decide(bool local, bool lan_allowed, const std::optional<std::string>& presented, std::string_view expected);

// A network peer's "auth" request: admitted, or refused with remotes_disabled or bad_token.
void token_attempt(server::Shared& shared, std::uint64_t client, const std::optional<std::string>& token);
// A network peer's "pair" request: on the right code the peer receives the token (one is made when none is set,
// and TokenMinted tells the owner), the code is used up and the peer is admitted; otherwise it is refused.
void pairing_attempt(server::Shared& shared, std::uint64_t client, const std::optional<std::string>& code);

}  // namespace corvelin::app::controllers::admission

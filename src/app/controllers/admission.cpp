/*
 * Decides which remote clients the controller server lets in and carries the decision out. A
 * client presents either the token, which decide() compares with the stored one, or a short code
 * made by regenerate_pairing_code(), which pairing_attempt() trades once for that token. Each
 * attempt copies what it needs out of Shared under that value's own mutex, and calls admit() or
 * reject() only after releasing it. reject() sends the reason and then drops the client's record.
 */
#include "app/controllers/admission.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "app/controllers/controller_server.h"
#include "app/controllers/server_shared.h"
#include "core/hash/sha256.h"

namespace corvelin::app::controllers::admission {

namespace {

// Above this a remainder modulo a million would favour the low codes.
constexpr std::uint32_t kLargestFairDraw = 4'293'999'999;

constexpr std::string_view kPaired = "An iPad paired.";

// The bytes from the source, else from a SHA-256 of a randomly keyed hash of the wall-clock time followed by
// the process id.
template <std::size_t N>
std::array<std::uint8_t, N> random_bytes(const RandomSource& random) {
  // A SHA-256 digest has 32 bytes, so the memcpy below could not fill more.
  static_assert(N <= 32);
  std::array<std::uint8_t, N> bytes{};
  if (random && random(bytes)) return bytes;
  const auto nanos = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::byte time[8];
  for (std::size_t i = 0; i < 8; ++i) time[i] = static_cast<std::byte>(nanos >> (8 * i));
  const std::uint64_t hashed = siphash(1, 3, random_u64(), random_u64(), time);
  const auto pid = static_cast<std::uint32_t>(::getpid());
  std::string seed;
  for (std::size_t i = 0; i < 8; ++i) seed += static_cast<char>(hashed >> (8 * i));
  for (std::size_t i = 0; i < 4; ++i) seed += static_cast<char>(pid >> (8 * i));
  const Sha256Digest digest = Sha256::of(seed);
  std::memcpy(bytes.data(), digest.data(), N);
  return bytes;
}

// Equal texts in a time that does not depend on where they first differ.
bool same_secret(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // texts.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string generate_code(const RandomSource& random) {
  while (true) {
    const auto bytes = random_bytes<4>(random);
    const std::uint32_t n = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                            std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    // Up to the limit each code comes from exactly 4,294 draws; a larger draw, such as
    // 4,294,000,005, is thrown away and made again. The padding keeps six digits: 1,000,042 gives
    // "000042".
    if (n <= kLargestFairDraw) return fmt::format("{:06}", n % 1'000'000);
  }
}

// Sixteen bytes become 32 hexadecimal characters.
std::string generate_token(const RandomSource& random) { return lowercase_hex(random_bytes<16>(random)); }

Decision decide(bool local, bool lan_allowed, const std::optional<std::string>& presented, std::string_view expected) {
  // A local client is admitted first, with no token and whatever the LAN setting; a remote one
  // gets no further while the LAN is off.
  if (local || !lan_allowed) return local ? Decision::admit : Decision::remotes_disabled;
  // Must come before the comparison: with no token set, an empty presented text would otherwise
  // equal it.
  if (expected.empty()) return Decision::no_token_set;
  if (!presented || presented->empty()) return Decision::no_token_presented;
  return same_secret(*presented, expected) ? Decision::admit : Decision::wrong_token;
}

void token_attempt(server::Shared& shared, std::uint64_t client, const std::optional<std::string>& token) {
  const bool lan = shared.lan_allowed.load();
  std::string expected;
  {
    std::lock_guard lock(shared.token.mutex);
    expected = shared.token.value;
  }
  switch (decide(false, lan, token, expected)) {
    case Decision::admit: shared.admit(client); return;
    case Decision::remotes_disabled: shared.reject(client, Refusal::remotes_disabled); return;
    // All three get the same answer, so the client cannot tell a wrong token from a missing one or
    // from none being set.
    case Decision::no_token_presented:
    case Decision::wrong_token:
    case Decision::no_token_set: shared.reject(client, Refusal::bad_token); return;
  }
}

void pairing_attempt(server::Shared& shared, std::uint64_t client, const std::optional<std::string>& code) {
  const double now = shared.seconds_since_start();
  std::optional<ActiveCode> offered;
  {
    std::lock_guard lock(shared.pairing.mutex);
    if (shared.pairing.value && now - shared.pairing.value->created < kCodeLifetimeSeconds)
      offered = shared.pairing.value;
  }
  if (!shared.lan_allowed.load()) return shared.reject(client, Refusal::remotes_disabled);
  if (!offered || now - offered->created >= kCodeLifetimeSeconds) return shared.reject(client, Refusal::code_expired);
  // Comes before the code is compared, so once the tries are used up even the right code is
  // refused. The tries belong to the code, not to the client, and start again only with a new
  // code.
  if (offered->tries >= kWrongTriesAllowed) return shared.reject(client, Refusal::too_many_attempts);
  if (!code || *code != offered->code) {
    {
      std::lock_guard lock(shared.pairing.mutex);
      if (shared.pairing.value) ++shared.pairing.value->tries;
    }
    return shared.reject(client, Refusal::bad_code);
  }

  // A code admits one tablet only: it is taken off offer before anything is handed out, so of two tablets typing
  // it at the same moment the second finds it gone.
  bool taken = false;
  {
    std::lock_guard lock(shared.pairing.mutex);
    // The time of creation is compared too, so a code regenerated since the copy was made stays on
    // offer, even if it has the same digits.
    taken = shared.pairing.value && shared.pairing.value->code == offered->code &&
            shared.pairing.value->created == offered->created;
    if (taken) shared.pairing.value.reset();
  }
  if (!taken) return shared.reject(client, Refusal::code_expired);
  std::string token;
  {
    std::lock_guard lock(shared.token.mutex);
    // A token is minted only when there is none; later tablets receive the same one, so those
    // paired earlier can go on using theirs.
    if (shared.token.value.empty()) {
      shared.token.value = generate_token();
      shared.event({server::ServerEvent::TokenMinted{shared.token.value}});
    }
    token = shared.token.value;
  }
  {
    std::lock_guard lock(shared.clients.mutex);
    // The client may have gone in the meantime, and then there is no record to mark.
    if (const auto found = shared.clients.value.find(client); found != shared.clients.value.end())
      found->second.paired = true;
  }
  {
    std::lock_guard lock(shared.stats.mutex);
    ++shared.stats.value.paired;
  }
  shared.send(client, {server::Outgoing::Text{wire::paired_message(token)}});
  shared.event({server::ServerEvent::Note{std::string(kPaired)}});
  shared.admit(client);
}

}  // namespace corvelin::app::controllers::admission

namespace corvelin::app::controllers::server {

void Shared::reject(std::uint64_t id, admission::Refusal refusal) {
  const std::string_view word = word_of(refusal);
  {
    std::lock_guard lock(stats.mutex);
    ++stats.value.rejected;
    stats.value.last_refusal = std::string(word);
  }
  send(id, {Outgoing::Text{wire::auth_failed_message(word)}});
  send(id, {Outgoing::Close{1008, std::string(word)}});
  // The writer still sends both, then ends the connection; the record's socket and queue end go now.
  std::optional<Client> refused;
  {
    std::lock_guard lock(clients.mutex);
    const auto found = clients.value.find(id);
    if (found == clients.value.end()) return;
    // Moved out of the map so that end_queue runs after the lock is released. If the record is
    // already gone, there is nothing left to end.
    refused = std::move(found->second);
    clients.value.erase(found);
  }
  end_queue(id, *refused);
}

std::optional<CodeOnOffer> ControllerServer::pairing_code() const {
  const double now = shared->seconds_since_start();
  std::lock_guard lock(shared->pairing.mutex);
  const auto& code = shared->pairing.value;
  if (!code || now - code->created >= admission::kCodeLifetimeSeconds) return std::nullopt;
  // Rounded up, so a code still valid never shows 0 seconds: 12.3 left reads 13.
  const double left = std::ceil(code->created + admission::kCodeLifetimeSeconds - now);
  return CodeOnOffer{*code, static_cast<std::uint64_t>(std::max(left, 0.0))};
}

std::string ControllerServer::regenerate_pairing_code() {
  std::string code = admission::generate_code();
  const double now = shared->seconds_since_start();
  std::lock_guard lock(shared->pairing.mutex);
  // Replaces any code on offer, which stops working at once, and starts with no wrong tries.
  shared->pairing.value = admission::ActiveCode{code, now, 0};
  return code;
}

}  // namespace corvelin::app::controllers::server

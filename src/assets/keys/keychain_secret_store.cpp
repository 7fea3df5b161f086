/*
 * Puts a cache and a read-back check in front of a KeyStoreBackend. secret() answers from hits_ or
 * misses_ while an entry is fresh, and otherwise asks the backend and passes a found key to
 * hold_secret(). set_secret() and remove_secret() leave the maps alone: they raise g_writes once
 * the backend work is over, and a store that sees a new count at its next secret() empties its
 * maps. The mutex guards the maps and seen_writes_, and is not held during backend calls, so a
 * slow key store doesn't block cached answers.
 */
#include "assets/keys/keychain_secret_store.h"

#include <atomic>

#include <fmt/format.h>

#include "assets/keys/held_secrets.h"
#include "core/files/suite_names.h"
#include "core/json/utf8.h"
#include "core/secrets/secret_service.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

std::atomic<std::uint64_t> g_writes{0};

constexpr std::string_view kUnreachable = "The key store couldn't be reached.";
constexpr std::string_view kNotRemoved = "The key store wouldn't remove the key.";
constexpr std::string_view kNotKept = "The key store didn't keep the key.";
// Bounds the loop in deleted(), which would otherwise run forever on a backend that keeps
// reporting a successful delete.
constexpr int kMostDeletes = 32;
constexpr double kCallSeconds = 10;

// Outside a test process any name passes; inside one the prefix is required, which keeps tests off
// the user's own keys.
bool touchable(std::string_view name) {
  return !suite_names::is_test_process() || name.starts_with(KeychainSecretStore::kTestPrefix);
}

SecretError keychain_test_refusal(std::string_view name) {
  return SecretError{fmt::format("A test tried to change the key stored under {}. Tests use names starting {}.", name,
                                 KeychainSecretStore::kTestPrefix)};
}

class SecretServiceBackend final : public KeyStoreBackend {
 public:
  std::optional<std::string> look_up(std::string_view name) override {
    secret_service::Deadline deadline(kCallSeconds);
    auto items = secret_service::search(schema(), attributes(name));
    if (!items || items->empty()) return std::nullopt;
    auto bytes = items->front().secret();
    // Two separate cases: the call for the secret failed, or it succeeded and the item has none.
    if (!bytes || !*bytes) return std::nullopt;
    std::string text(reinterpret_cast<const char*>((*bytes)->bytes().data()), (*bytes)->size());
    if (!utf8::is_valid(text)) return std::nullopt;
    std::string trimmed(trim_whitespace_and_newlines(text));
    if (trimmed.empty()) return std::nullopt;
    // set_secret() compares its key with this trimmed text, so a key has to arrive without white
    // space at its ends to pass the read-back.
    return trimmed;
  }

  bool store(std::string_view name, std::string_view key) override {
    secret_service::Deadline deadline(kCallSeconds);
    return secret_service::create(schema(), attributes(name), fmt::format("Corvelin: {}", name), SecretBytes(key))
        .has_value();
  }

  bool delete_one(std::string_view name) override {
    secret_service::Deadline deadline(kCallSeconds);
    auto items = secret_service::search(schema(), attributes(name));
    if (!items || items->empty()) return false;
    return items->front().remove().has_value();
  }

 private:
  static const secret_service::Schema& schema() {
    static const secret_service::Schema kSchema{"org.corvelin.ServiceKey", {"service", "account"}};
    return kSchema;
  }
  static secret_service::Attributes attributes(std::string_view name) {
    return {{"service", std::string(name)}, {"account", std::string(name)}};
  }
};

}  // namespace

std::shared_ptr<KeyStoreBackend> secret_service_backend() { return std::make_shared<SecretServiceBackend>(); }

KeychainSecretStore::KeychainSecretStore(std::shared_ptr<KeyStoreBackend> backend, DateClock clock)
    : backend_(std::move(backend)), clock_(std::move(clock)) {}

std::uint64_t KeychainSecretStore::writes() { return g_writes.load(); }

std::optional<std::string> KeychainSecretStore::secret(std::string_view name) {
  if (!touchable(name)) return std::nullopt;
  // Read before the look-up, so that a change made while the backend is answering shows as a
  // different count afterwards.
  std::uint64_t seen = g_writes.load();
  {
    std::lock_guard lock(mutex_);
    if (seen_writes_ != seen) {
      hits_.clear();
      misses_.clear();
      seen_writes_ = seen;
    }
    double now = clock_().seconds;
    // The comparison is strict: a key cached at second 30 is served at 629 and looked up again at
    // 630.
    if (auto hit = hits_.find(name); hit != hits_.end() && now - hit->second.second.seconds < kHitLifetime) {
      return hit->second.first;
    }
    if (auto miss = misses_.find(name); miss != misses_.end() && now - miss->second.seconds < kMissLifetime) {
      return std::nullopt;
    }
  }
  std::optional<std::string> found = backend_->look_up(name);
  if (found) hold_secret(*found);
  // An answer that started before a change may predate it: it is not remembered.
  if (g_writes.load() == seen) {
    std::lock_guard lock(mutex_);
    // The clock is read again, so the lifetime runs from the answer and not from the start of a
    // look-up that may have taken seconds.
    Date now = clock_();
    if (found) {
      hits_.insert_or_assign(std::string(name), std::pair(*found, now));
      // Together with the erase in the other branch this keeps a name in at most one of the two
      // maps.
      if (auto miss = misses_.find(name); miss != misses_.end()) misses_.erase(miss);
    } else {
      misses_.insert_or_assign(std::string(name), now);
      if (auto hit = hits_.find(name); hit != hits_.end()) hits_.erase(hit);
    }
  }
  return found;
}

// Deletes one item at a time, since a name may have several: with three, the fourth call returns
// false and ends the loop. That false can also mean a failed delete, so the look-up afterwards
// decides the result. A name that had no item counts as removed.
Result<void, SecretError> KeychainSecretStore::deleted(std::string_view name) {
  for (int run = 0; run < kMostDeletes && backend_->delete_one(name); ++run) {
  }
  if (backend_->look_up(name)) return unexpected(SecretError{std::string(kNotRemoved)});
  return {};
}

Result<void, SecretError> KeychainSecretStore::set_secret(std::string_view name, std::string_view key) {
  if (!touchable(name)) return unexpected(keychain_test_refusal(name));
  TRY(refusing_an_unstorable_key(key));
  // Held before the first store, so the key is scrubbed from texts even when storing it fails.
  hold_secret(key);
  // The steps sit in a lambda so that each way out, an early return by TRY included, still reaches
  // the count below.
  auto answer = [&]() -> Result<void, SecretError> {
    if (!backend_->store(name, key)) return unexpected(SecretError{std::string(kUnreachable)});
    if (backend_->look_up(name) == key) return {};
    // A different key came back, perhaps from another item of the same name, so all of them are
    // cleared and the key is stored once more before giving up.
    TRY(deleted(name));
    if (!backend_->store(name, key)) return unexpected(SecretError{std::string(kUnreachable)});
    if (backend_->look_up(name) == key) return {};
    (void)deleted(name);
    return unexpected(SecretError{std::string(kNotKept)});
  }();
  // Failures count too: by then the old item may already be replaced or deleted, and cached
  // answers would be out of date.
  g_writes.fetch_add(1);
  return answer;
}

Result<void, SecretError> KeychainSecretStore::remove_secret(std::string_view name) {
  if (!touchable(name)) return unexpected(keychain_test_refusal(name));
  auto answer = deleted(name);
  g_writes.fetch_add(1);
  return answer;
}

}  // namespace corvelin

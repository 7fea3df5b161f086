#pragma once
// The user's keys in the desktop key store. Every key is proved by reading it back after it is stored, and
// recent look-ups are cached (a key for 10 minutes, an absence for 30 seconds) so providers can ask on every
// request. A process-wide count of changes empties every store's cache, so a change through one store is
// never hidden by another's. In a test process only names starting "corvelin-test-" are touched.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "assets/keys/secret_store.h"
#include "core/time/date.h"

namespace corvelin {

// The three operations a key store offers. Every failure of a look-up answers none.
class KeyStoreBackend {
 public:
  virtual ~KeyStoreBackend() = default;
  virtual std::optional<std::string> look_up(std::string_view name) = 0;
  // Adds or replaces the item of the name; false when the key store couldn't be reached.
  virtual bool store(std::string_view name, std::string_view key) = 0;
  // Deletes one item of the name; false when there was none or it couldn't be deleted.
  virtual bool delete_one(std::string_view name) = 0;
};

// The Secret Service through libsecret: schema "org.corvelin.ServiceKey", attributes service and account both
// the item name. Every call is cancelled after 10 seconds. Without a Secret Service nothing is ever written
// anywhere else.
std::shared_ptr<KeyStoreBackend> secret_service_backend();

class KeychainSecretStore final : public SecretWriter {
 public:
  static constexpr std::string_view kTestPrefix = "corvelin-test-";
  static constexpr double kHitLifetime = 600;
  static constexpr double kMissLifetime = 30;

  explicit KeychainSecretStore(std::shared_ptr<KeyStoreBackend> backend = secret_service_backend(),
                               DateClock clock = Date::clock());

  std::optional<std::string> secret(std::string_view name) override;
  SecretWriter* as_writer() override { return this; }
  Result<void, SecretError> set_secret(std::string_view name, std::string_view key) override;
  Result<void, SecretError> remove_secret(std::string_view name) override;

  // Changes made through any key store of the process.
  static std::uint64_t writes();

 private:
  Result<void, SecretError> deleted(std::string_view name);

  std::shared_ptr<KeyStoreBackend> backend_;
  DateClock clock_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, Date>, std::less<>> hits_;
  std::map<std::string, Date, std::less<>> misses_;
  std::uint64_t seen_writes_ = 0;
};

}  // namespace corvelin

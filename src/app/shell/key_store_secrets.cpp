/*
 * Reads and writes named secrets as key store items, with a map in front that answers repeated
 * questions. Reading fills the map, and storing drops the entry first and puts it back only after
 * the text has been read back intact. One lock is held through the whole of either call, round
 * trips included, so a second caller waits while the key store prompts.
 */
#include "app/shell/key_store_secrets.h"

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/secrets/secret_service.h"

namespace corvelin::app {
namespace {

// Part of the attributes every search matches on, so items stored under another value would no
// longer be found.
constexpr std::string_view kService = "nimbrello";
constexpr std::string_view kUnreachable = "The key store couldn't be reached.";
constexpr std::string_view kNotKept = "The key store didn't keep the key.";

const secret_service::Schema& schema() {
  static const secret_service::Schema secrets{"org.corvelin.Secret", {"service", "account"}};
  return secrets;
}

secret_service::Attributes attributes(std::string_view name) {
  return {{"service", std::string(kService)}, {"account", std::string(name)}};
}

std::string text_of(const SecretBytes& bytes) {
  // The size is passed along so that a NUL inside the secret doesn't cut the text short.
  return std::string(reinterpret_cast<const char*>(bytes.bytes().data()), bytes.size());
}

// The text stored under the name; none when there is no item; the failure when the store cannot say.
Result<std::optional<std::string>, secret_service::Failure> read(std::string_view name) {
  auto items = TRY(secret_service::search(schema(), attributes(name)));
  if (items.empty()) return std::optional<std::string>();
  auto secret = TRY(items.front().secret());
  if (!secret) return std::optional<std::string>();
  return std::optional<std::string>(text_of(*secret));
}

Result<void, secret_service::Failure> remove_all(std::string_view name) {
  // The first failure ends the loop, and items removed before it stay removed.
  for (auto& item : TRY(secret_service::search(schema(), attributes(name)))) TRY(item.remove());
  return {};
}

Result<void, secret_service::Failure> store(std::string_view name, std::string_view text) {
  return secret_service::create(schema(), attributes(name), fmt::format("Nimbrello: {}", name), SecretBytes(text));
}

}  // namespace

std::optional<std::string> KeyStoreSecrets::secret(std::string_view name) {
  std::lock_guard hold(lock_);
  if (auto found = known_.find(name); found != known_.end()) return found->second;
  auto stored = read(name);
  if (!stored) {
    log::debug("corvelin_app::key_store", fmt::format("{} couldn't be read: {}", name, stored.error().message));
    // A failure isn't remembered, so the next call asks the key store again.
    return std::nullopt;
  }
  // Absence is remembered as well: a later call finds the entry and returns none without a search.
  known_.insert_or_assign(std::string(name), *stored);
  return *stored;
}

Result<void, std::string> KeyStoreSecrets::set_secret(std::string_view name, std::string_view text) {
  std::lock_guard hold(lock_);
  // A name remembered as absent never equals a text, not even an empty one, so an empty text is
  // still written the first time.
  if (auto found = known_.find(name); found != known_.end() && found->second == text) return {};
  // Forgotten before the write, so that after a failure part-way the next read asks the key store
  // and not a stale entry.
  known_.erase(std::string(name));
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 && !remove_all(name)) return unexpected(std::string(kUnreachable));
    if (auto stored = store(name, text); !stored) {
      log::debug("corvelin_app::key_store", fmt::format("{} couldn't be stored: {}", name, stored.error().message));
      return unexpected(std::string(kUnreachable));
    }
    auto back = read(name);
    if (!back) return unexpected(std::string(kUnreachable));
    if (*back == text) {
      known_.insert_or_assign(std::string(name), std::string(text));
      return {};
    }
  }
  // Reached only when both attempts stored and read without an error but the text that came back
  // differed each time.
  return unexpected(std::string(kNotKept));
}

}  // namespace corvelin::app

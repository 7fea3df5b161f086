/*
 * Checks how keys are validated, saved, cached, moved and scrubbed, mostly against backends held
 * in memory. FakeKeyBackend stands behind KeychainSecretStore and can refuse or spoil what it is
 * given, while KeyClock lets a test move time by hand. Tests often change the backend's items
 * directly, which leaves the process-wide count of writes alone and so shows what the cache alone
 * does. That count and the set of held keys are shared by all tests in the process, so tests
 * compare differences or use names of their own. The last test alone uses the real key store, and
 * only when an environment variable asks for it.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/keys/held_secrets.h"
#include "assets/keys/keychain_secret_store.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/keys/stored_key.h"
#include "core/files/suite_names.h"

namespace corvelin {
namespace {

constexpr const char* kPlainAscii =
    "That can't be an API key: it has line breaks, control characters or letters outside plain ASCII.";

// A key store in memory that counts its calls and can be told to lose what it is given.
struct FakeKeyBackend : KeyStoreBackend {
  std::map<std::string, std::string, std::less<>> items;
  // Counts calls that get through to the backend, which is how tests tell a cached answer from a
  // fresh one.
  int look_ups = 0;
  bool reachable = true;
  // When false, store() still reports success but saves another text, so only reading the key back
  // can reveal the loss.
  bool keeps = true;

  std::optional<std::string> look_up(std::string_view name) override {
    ++look_ups;
    auto found = items.find(name);
    if (found == items.end()) return std::nullopt;
    return found->second;
  }
  bool store(std::string_view name, std::string_view key) override {
    if (!reachable) return false;
    items.insert_or_assign(std::string(name), keeps ? std::string(key) : std::string("mangled"));
    return true;
  }
  bool delete_one(std::string_view name) override { return items.erase(std::string(name)) > 0; }
};

// The number lives behind a shared pointer that the returned clock also holds, so setting it in a
// test moves time for a store already built.
struct KeyClock {
  std::shared_ptr<double> now = std::make_shared<double>(0);
  DateClock clock() const {
    return [now = now] { return Date{*now}; };
  }
};

TEST(KeyValidation, OnlyPrintableAsciiOfOneTo1024Bytes) {
  // The lengths sit on both sides of the bound, 1024 accepted and 1025 refused. The last key is
  // built with an explicit length of 4, because a plain literal would end at its zero byte and
  // pass as "nul".
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {std::string(1024, 'k'), std::nullopt},
      {"with inner spaces", std::nullopt},
      {std::string(1025, 'k'), "That's too long to be an API key."},
      {"", "An empty key can't be saved."},
      {"tab\there", kPlainAscii},
      {"line\nbreak", kPlainAscii},
      {"caf\xc3\xa9", kPlainAscii},
      {"del\x7f", kPlainAscii},
      {std::string("nul\0", 4), kPlainAscii},
  };
  for (const auto& [key, refusal] : cases) {
    auto answer = refusing_an_unstorable_key(key);
    // Turns the answer into an optional message, so accepted and refused keys go through one
    // comparison; the key's size is printed to identify the failing case.
    EXPECT_EQ(answer ? std::nullopt : std::optional(answer.error().message), refusal) << key.size();
    // Both stores refuse alike, and a refusal changes nothing.
    MemorySecretStore memory;
    EXPECT_EQ(memory.set_secret("corvelin-test-k", key).has_value(), !refusal.has_value());
    EXPECT_EQ(memory.secret("corvelin-test-k").has_value(), !refusal.has_value());
    auto backend = std::make_shared<FakeKeyBackend>();
    KeychainSecretStore keychain(backend);
    // The count runs on across the whole process, so only the difference means anything: one for
    // an accepted key, and none for a refused one, which returns before the count is raised.
    std::uint64_t before = KeychainSecretStore::writes();
    EXPECT_EQ(keychain.set_secret("corvelin-test-k", key).has_value(), !refusal.has_value());
    EXPECT_EQ(KeychainSecretStore::writes() - before, refusal ? 0u : 1u);
  }
}

TEST(KeyChanges, SaveTrimsAndLookAndRemoveReport) {
  MemorySecretStore store;
  EXPECT_EQ(stored_key(store, "corvelin-test-a", {KeyChange::Look{}}).value(), KeyState::Missing);
  EXPECT_EQ(stored_key(store, "corvelin-test-a", {KeyChange::Save{"  \n abc-123 \r\n"}}).value(), KeyState::Stored);
  EXPECT_EQ(store.secret("corvelin-test-a"), "abc-123");
  // White space alone is trimmed to nothing and gets its own sentence, not the one set_secret()
  // has for an empty key. The key saved before stays.
  EXPECT_EQ(stored_key(store, "corvelin-test-a", {KeyChange::Save{"   "}}).error().message, "Paste a key first.");
  EXPECT_EQ(store.secret("corvelin-test-a"), "abc-123");
  // Only the ends are trimmed; the tab inside remains and makes the key unstorable.
  EXPECT_EQ(stored_key(store, "corvelin-test-a", {KeyChange::Save{" tab\tinside "}}).error().message, kPlainAscii);
  // The answer is the state after the change, so a successful removal reports Missing.
  EXPECT_EQ(stored_key(store, "corvelin-test-a", {KeyChange::Remove{}}).value(), KeyState::Missing);
}

// A store that can only be read, as an offline run hands out.
struct ReadOnlyKeyStore final : SecretStore {
  std::optional<std::string> key;
  std::optional<std::string> secret(std::string_view) override { return key; }
  SecretWriter* as_writer() override { return nullptr; }
};

TEST(KeyChanges, AStoreWithoutAWriterOnlyLooks) {
  ReadOnlyKeyStore store;
  store.key = "k";
  EXPECT_EQ(stored_key(store, "x", {KeyChange::Look{}}).value(), KeyState::Stored);
  // Both kinds of change are refused with the same sentence, while Look above works without a
  // writer.
  for (const KeyChange& change : {KeyChange{KeyChange::Save{"new"}}, KeyChange{KeyChange::Remove{}}}) {
    EXPECT_EQ(stored_key(store, "x", change).error().message, "Keys can't be changed in this run.");
  }
  store.key.reset();
  EXPECT_EQ(stored_key(store, "x", {KeyChange::Look{}}).value(), KeyState::Missing);
  // Moving needs a writer: the older key is answered and left where it is.
  store.key = "older";
  EXPECT_EQ(secret_moving_from(store, "new", "old"), "older");
}

// The absence found at second 0 is served at 29 and has run out at 30. The key found at 30 is
// served at 629, when it is 599 seconds old, and has run out at 630. Three look-ups in all reach
// the backend.
TEST(KeychainSecretStore, CachesHitsTenMinutesAndMissesThirtySeconds) {
  auto backend = std::make_shared<FakeKeyBackend>();
  KeyClock clock;
  KeychainSecretStore store(backend, clock.clock());
  EXPECT_EQ(store.secret("corvelin-test-m"), std::nullopt);
  // Put in behind the store's back, so no write is counted and the cached absence stays in force
  // until its time is up.
  backend->items["corvelin-test-m"] = "added elsewhere";
  *clock.now = 29;
  EXPECT_EQ(store.secret("corvelin-test-m"), std::nullopt);
  EXPECT_EQ(backend->look_ups, 1);
  *clock.now = 30;
  EXPECT_EQ(store.secret("corvelin-test-m"), "added elsewhere");
  EXPECT_EQ(backend->look_ups, 2);
  backend->items.clear();
  *clock.now = 629;
  EXPECT_EQ(store.secret("corvelin-test-m"), "added elsewhere");
  *clock.now = 630;
  EXPECT_EQ(store.secret("corvelin-test-m"), std::nullopt);
  EXPECT_EQ(backend->look_ups, 3);
}

TEST(KeychainSecretStore, AChangeThroughAnotherStoreEmptiesEveryCache) {
  auto backend = std::make_shared<FakeKeyBackend>();
  KeychainSecretStore reader(backend);
  KeychainSecretStore writer(backend);
  ASSERT_TRUE(writer.set_secret("corvelin-test-w", "first"));
  EXPECT_EQ(reader.secret("corvelin-test-w"), "first");
  // The reader has "first" in its cache by now and would serve it for ten minutes; the raised
  // count makes it ask again.
  ASSERT_TRUE(writer.set_secret("corvelin-test-w", "second"));
  EXPECT_EQ(reader.secret("corvelin-test-w"), "second");
  ASSERT_TRUE(writer.remove_secret("corvelin-test-w"));
  EXPECT_EQ(reader.secret("corvelin-test-w"), std::nullopt);
}

TEST(KeychainSecretStore, FailuresAreSentencesNamingTheKeyStore) {
  auto backend = std::make_shared<FakeKeyBackend>();
  KeychainSecretStore store(backend);
  backend->reachable = false;
  EXPECT_EQ(store.set_secret("corvelin-test-f", "key").error().message, "The key store couldn't be reached.");
  backend->reachable = true;
  backend->keeps = false;
  // The key reads back as "mangled", is deleted, stored a second time, reads back wrong again and
  // is deleted once more, which is why nothing is left afterwards.
  EXPECT_EQ(store.set_secret("corvelin-test-f", "key").error().message, "The key store didn't keep the key.");
  EXPECT_TRUE(backend->items.empty()) << "what was stored wrongly is deleted";

  // A delete that leaves a readable key behind.
  struct Stubborn final : FakeKeyBackend {
    bool delete_one(std::string_view) override { return false; }
  };
  auto stubborn = std::make_shared<Stubborn>();
  stubborn->items["corvelin-test-f"] = "stays";
  KeychainSecretStore held(stubborn);
  // The first delete returns false and ends the loop, but the look-up still finds "stays", so the
  // removal is reported as failed.
  EXPECT_EQ(held.remove_secret("corvelin-test-f").error().message, "The key store wouldn't remove the key.");
}

TEST(KeychainSecretStore, TestsTouchOnlyTestNames) {
  // Stops the test at once outside a test process, where names aren't restricted and the refusals
  // below wouldn't happen.
  ASSERT_TRUE(suite_names::is_test_process()) << "run under CTest or with CORVELIN_TESTING set";
  auto backend = std::make_shared<FakeKeyBackend>();
  backend->items["nimbrello-auphonic"] = "a real user's key";
  KeychainSecretStore store(backend);
  EXPECT_EQ(store.secret("nimbrello-auphonic"), std::nullopt);
  // Zero look-ups show that the name is turned away before the cache or the backend is asked.
  EXPECT_EQ(backend->look_ups, 0);
  const char* refusal =
      "A test tried to change the key stored under nimbrello-auphonic. Tests use names starting corvelin-test-.";
  EXPECT_EQ(store.set_secret("nimbrello-auphonic", "x").error().message, refusal);
  EXPECT_EQ(store.remove_secret("nimbrello-auphonic").error().message, refusal);
  EXPECT_EQ(backend->items.at("nimbrello-auphonic"), "a real user's key");
  // The final hyphen belongs to the prefix, so this name doesn't start with it.
  EXPECT_FALSE(store.set_secret("corvelin-test", "x")) << "shorter than the prefix";
}

TEST(SecretMovingFrom, MovesWhenTheCopyReadsBackElseLeavesTheOlder) {
  MemorySecretStore store;
  ASSERT_TRUE(store.set_secret("corvelin-test-old", "k1"));
  EXPECT_EQ(secret_moving_from(store, "corvelin-test-new", "corvelin-test-old"), "k1");
  EXPECT_EQ(store.secret("corvelin-test-new"), "k1");
  EXPECT_EQ(store.secret("corvelin-test-old"), std::nullopt);
  // The older name is already gone, so this answer comes from the new one: repeating a move does
  // no harm.
  EXPECT_EQ(secret_moving_from(store, "corvelin-test-new", "corvelin-test-old"), "k1");
  EXPECT_EQ(secret_moving_from(store, "corvelin-test-none", "corvelin-test-nothing"), std::nullopt);

  auto backend = std::make_shared<FakeKeyBackend>();
  backend->items["corvelin-test-old"] = "k2";
  // The copy under the new name will read back wrong, so the move has to be given up: the older
  // key is still answered, the spoiled copy is gone and the older item stays.
  backend->keeps = false;
  KeychainSecretStore keychain(backend);
  EXPECT_EQ(secret_moving_from(keychain, "corvelin-test-new", "corvelin-test-old"), "k2");
  EXPECT_EQ(backend->items.count("corvelin-test-new"), 0u);
  EXPECT_EQ(backend->items.at("corvelin-test-old"), "k2");
}

// Held keys are never dropped, so those of tests that ran earlier in the same process are scrubbed
// here as well. The sentences below must not contain such keys, for example "key" or "first".
TEST(HeldSecrets, KeysReadOrStoredAreScrubbedFromTexts) {
  MemorySecretStore store;
  ASSERT_TRUE(store.set_secret("corvelin-test-h", "sk-live-ABCDEF"));
  EXPECT_EQ(scrub_held_secrets("sent sk-live-ABCDEF twice: sk-live-ABCDEF."), "sent [redacted] twice: [redacted].");
  auto backend = std::make_shared<FakeKeyBackend>();
  backend->items["corvelin-test-h2"] = "read-from-store-XYZ";
  KeychainSecretStore keychain(backend);
  // Reading is enough to have a key held: it was put straight into the backend and never went
  // through set_secret().
  ASSERT_TRUE(keychain.secret("corvelin-test-h2"));
  EXPECT_EQ(scrub_held_secrets("x read-from-store-XYZ"), "x [redacted]");
}

// Against a real Secret Service in a throwaway keyring on a private bus (its own CTest entry).
TEST(KeyStoreBackendSession, StoresReadsAndRemovesThroughTheSecretService) {
  if (!std::getenv("CORVELIN_KEYRING_TEST")) GTEST_SKIP() << "no throwaway key store set up";
  KeychainSecretStore store;
  // Quotes and backslashes would come back changed if a step on the way escaped or unescaped the
  // text.
  const std::string key = R"(quote" and back\slash \" key)";
  ASSERT_TRUE(store.set_secret("corvelin-test-session", key));
  // A new store starts with empty maps, so this answer has to come from the key store itself.
  EXPECT_EQ(KeychainSecretStore().secret("corvelin-test-session"), key);
  ASSERT_TRUE(store.set_secret("corvelin-test-session", "replaced"));
  EXPECT_EQ(KeychainSecretStore().secret("corvelin-test-session"), "replaced");
  ASSERT_TRUE(store.remove_secret("corvelin-test-session"));
  EXPECT_EQ(KeychainSecretStore().secret("corvelin-test-session"), std::nullopt);
}

}  // namespace
}  // namespace corvelin

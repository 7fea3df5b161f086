/*
 * Plays one fixed script of calls through the CredentialStore interface and compares each answer,
 * flattened to a line of text, with the text the script expects. The memory store runs it every
 * time; the desktop store runs it only when an environment variable is set and a first read
 * succeeds. The steps share the state they leave in the store, so their order matters and the
 * store must hold neither test URL at the start. Separate tests check the error texts and the
 * desktop store's failures when the session bus address leads nowhere.
 */
#include "ui/platform/credential_store.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "ui/platform/memory_credential_store.h"
#include "ui/platform/secret_service_credential_store.h"

namespace corvelin::ui {
namespace {

using namespace std::string_literals;

// Built from pointer and size, so a secret with NUL bytes is compared whole instead of ending at
// the first one.
std::string text_of(const SecretBytes& secret) {
  return std::string(reinterpret_cast<const char*>(secret.bytes().data()), secret.size());
}

// Flattens each result type to one string, so a single table can hold every expectation. A failure
// gives its message whatever T is; the last branch is for an optional item, where the first
// dereference opens the Result and the second the optional.
template <class T>
std::string outcome(const Result<T, KeyStoreError>& result) {
  if (!result) return result.error().to_string();
  if constexpr (std::is_same_v<T, void>) {
    return "ok";
  } else if constexpr (std::is_same_v<T, bool>) {
    return *result ? "true" : "false";
  } else {
    if (!*result) return "none";
    return (*result)->user + ":" + text_of((*result)->secret);
  }
}

enum class Op { read, write, write_if_absent, remove };

// One call and its expected outcome() text. Fields the operation does not take stay empty.
struct Step {
  Op op;
  std::string url;
  std::string user;
  std::string secret;
  std::string expected;
};

// One life of a few items, under the rules every store keeps. The URLs are the test's own, so a real
// key store is not touched beyond them.
const std::string kA = "corvelin-test://service.example";
// Built from kA at start-up, as kScript is from both; constants in one file are initialised top to
// bottom, so this order must stay.
const std::string kSlash = kA + "/";
// Each step relies on those before it. Literals with an embedded NUL need the s suffix, which
// keeps the full length. The last removal fails because the rejected write before it created
// nothing, and the script ends with both items gone.
const std::vector<Step> kScript = {
    {Op::read, kA, "", "", "none"},
    {Op::write, kA, "alice", "first", "ok"},
    {Op::read, kA, "", "", "alice:first"},
    {Op::write, kA, "bob", "second", "ok"},  // in place: one item, new user and secret
    {Op::read, kA, "", "", "bob:second"},
    {Op::write_if_absent, kA, "carol", "third", "false"},
    {Op::read, kA, "", "", "bob:second"},
    {Op::read, kSlash, "", "", "none"},  // a trailing slash names another item
    {Op::write_if_absent, kSlash, "dan", "fourth", "true"},
    {Op::read, kSlash, "", "", "dan:fourth"},
    {Op::write, kSlash, "", "nul\0and \xff bytes"s, "ok"},
    {Op::read, kSlash, "", "", ":nul\0and \xff bytes"s},
    {Op::remove, kA, "", "", "ok"},
    {Op::remove, kA, "", "", "key store Delete failed: no item is stored for this URL"},
    {Op::read, kA, "", "", "none"},
    {Op::read, kSlash, "", "", ":nul\0and \xff bytes"s},
    {Op::remove, kSlash, "", "", "ok"},
    {Op::read, "corvelin-test://\xc3(", "", "",
     "key store Read failed: the URL is not UTF-8 text without NUL characters"},
    {Op::write, kA, "nul\0user"s, "x",
     "key store Update failed: the user name is not UTF-8 text without NUL characters"},
    {Op::write_if_absent, "a\0b"s, "u", "x",
     "key store Create failed: the URL is not UTF-8 text without NUL characters"},
    {Op::remove, kA, "", "", "key store Delete failed: no item is stored for this URL"},
};

// The secret is built for every step but reaches the store only in the two writing operations.
std::string run(CredentialStore& store, const Step& step) {
  SecretBytes secret(step.secret);
  switch (step.op) {
    case Op::read: return outcome(store.read(step.url));
    case Op::write: return outcome(store.write(step.url, step.user, secret));
    case Op::write_if_absent: return outcome(store.write_if_absent(step.url, step.user, secret));
    case Op::remove: return outcome(store.remove(step.url));
  }
  // Reached only if op holds no listed value; it gives every path a return.
  return "";
}

// A mismatch does not stop the script, so one wrong step can make later ones fail too; look at the
// lowest step number, counted from 0, first.
void run_script(CredentialStore& store) {
  for (std::size_t i = 0; i < kScript.size(); ++i) {
    EXPECT_EQ(run(store, kScript[i]), kScript[i].expected) << "step " << i;
  }
}

TEST(MemoryCredentialStore, KeepsOneItemPerExactUrl) {
  MemoryCredentialStore store;
  run_script(store);
}

// The cancelled text leaves the operation out, while the failed text names it.
TEST(KeyStoreError, Texts) {
  EXPECT_EQ(KeyStoreError::user_canceled(KeyStoreOperation::Update).to_string(), "Key store access was cancelled.");
  EXPECT_EQ(KeyStoreError::failed(KeyStoreOperation::Create, "Cannot autolaunch D-Bus").to_string(),
            "key store Create failed: Cannot autolaunch D-Bus");
  EXPECT_EQ(KeyStoreError::invalid_response("account was missing from key store item").to_string(),
            "invalid key store response: account was missing from key store item");
}

// Points the session bus at a socket that does not exist for the life of the test.
class NoSessionBus {
 public:
  // The old value is copied into a string before setenv, because the pointer getenv returned may
  // not survive the change.
  NoSessionBus() {
    if (const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = value;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvelin-test/bus", 1);
  }
  // A variable that was unset is removed again, not set to an empty string, so later tests see the
  // environment as it was.
  ~NoSessionBus() {
    if (saved_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

 private:
  // Empty when the variable was not set at all.
  std::optional<std::string> saved_;
};

// no_bus is declared before the store, so the address is already changed when the store is built
// and is restored only after the store is destroyed.
TEST(SecretServiceCredentialStore, WithoutASessionBusEveryOperationFailsPromptly) {
  NoSessionBus no_bus;
  SecretServiceCredentialStore store;
  SecretBytes secret("s");
  struct Case {
    std::string name;
    std::function<std::optional<KeyStoreError>()> call;
    KeyStoreOperation operation;
  };
  // Reduces the differing Result types to an optional error, which lets all four calls share one
  // function signature in the table.
  auto error_of = [](const auto& result) -> std::optional<KeyStoreError> {
    if (result) return std::nullopt;
    return result.error();
  };
  std::vector<Case> cases = {
      {"read", [&] { return error_of(store.read(kA)); }, KeyStoreOperation::Read},
      {"write", [&] { return error_of(store.write(kA, "u", secret)); }, KeyStoreOperation::Update},
      {"write if absent", [&] { return error_of(store.write_if_absent(kA, "u", secret)); }, KeyStoreOperation::Create},
      {"delete", [&] { return error_of(store.remove(kA)); }, KeyStoreOperation::Delete},
  };
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    auto error = c.call();
    // Well inside the 25 s a D-Bus call may wait: nothing here should wait at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    ASSERT_TRUE(error) << c.name;
    // get_if gives null for the other alternatives, so a cancelled or invalid-response error fails
    // the next check with its text shown.
    auto* failed = std::get_if<KeyStoreError::Failed>(&error->value);
    ASSERT_TRUE(failed) << c.name << ": " << error->to_string();
    EXPECT_EQ(failed->operation, c.operation) << c.name;
    EXPECT_FALSE(failed->reason.empty()) << c.name;
  }
}

// Against a real key store. Runs only where a throwaway keyring was set up for it (the "keyring" test
// label does that); anywhere else it is skipped, so a developer's own key store is never touched.
TEST(SecretServiceCredentialStore, KeepsOneItemPerExactUrlInTheKeyStore) {
  if (!std::getenv("CORVELIN_KEYRING_TEST")) GTEST_SKIP() << "no throwaway key store set up";
  SecretServiceCredentialStore store;
  // This read only finds out whether a key store answers. The two removals after it clear items
  // left by an interrupted run; they fail when there is nothing to remove, so their results are
  // dropped.
  auto probe = store.read(kA);
  if (!probe) GTEST_SKIP() << "no Secret Service reachable: " << probe.error().to_string();
  (void)store.remove(kA);
  (void)store.remove(kSlash);
  run_script(store);
}

}  // namespace
}  // namespace corvelin::ui

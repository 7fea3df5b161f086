/*
 * Runs the key steps against a local HTTP service and an in-memory store, so requests, replies and
 * stored values can be compared exactly without a real account. Tests script the reply to
 * /auphonic/user.json, run a step, then look at both the answer and what the service was asked,
 * since an absent or refused key must cause no request.
 */
#include "app/library_tabs/keys/auphonic_key_check.h"

#include <vector>

#include <gtest/gtest.h>

#include "assets/auphonic/auphonic_client.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/providers/testing/loopback_service.h"

namespace corvelin::app::library_tabs::keys {
namespace {

using testing_support::LoopbackService;

struct CheckBench {
  testing_support::ScratchFolder folder{"auphonic-key-check"};
  corvelin::online::Held privacy{[](std::string_view) {}};
  LoopbackService service;
  MemorySecretStore store;

  CheckBench() { privacy.follow_file(folder / "privacy.json"); }
  // The result points at this bench's privacy switches, so it mustn't be used after the bench is
  // gone.
  AuphonicService at(const std::string& base) { return {base, URLSessionTransport::create(), &privacy}; }
  AuphonicService loopback() { return at(service.url("/auphonic")); }
};

TEST(AuphonicKeyCheck, AnswersOfTheAccount) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    AuphonicCheck check;
  };
  // A 200 reply isn't enough, as the body must parse too. Credits are hours, so 1.5 reads as 1 h
  // 30 min. The 401 sentence quotes the service's error_message, while the HTML body of the 500 is
  // left out.
  const std::vector<Case> cases = {
      {"works",
       200,
       R"({"data":{"username":"ada","credits":1.5}})",
       {true, "Key works (ada): 1 h 30 min of credits left."}},
      {"refused key",
       401,
       R"({"error_message":"Invalid token"})",
       {false,
        "Auphonic didn't accept this key (HTTP 401: Invalid token). Copy it again from https://auphonic.com > "
        "Account > API key."}},
      {"server failure", 500, "<html>oops</html>", {false, "Auphonic refused it: HTTP 500"}},
      {"not JSON", 200, "{\"data\":", {false, "Auphonic sent back something that isn't JSON."}},
  };
  for (const Case& c : cases) {
    CheckBench bench;
    ASSERT_TRUE(bench.store.set_secret(kAuphonicKeyName, "KEY-1234"));
    bench.service.answer("/auphonic/user.json", c.status, c.body);
    EXPECT_EQ(check_key(bench.store, bench.loopback()), c.check) << c.name;
    // Exactly one target, so a failed check isn't retried either.
    EXPECT_EQ(bench.service.targets(), std::vector<std::string>{"/auphonic/user.json"}) << c.name;
  }
}

TEST(AuphonicKeyCheck, NoKeyAsksNothingAndAnUnreachableServiceSaysSo) {
  CheckBench bench;
  EXPECT_EQ(check_key(bench.store, bench.loopback()), (AuphonicCheck{false, "No key saved."}));
  EXPECT_TRUE(bench.service.targets().empty());

  ASSERT_TRUE(bench.store.set_secret(kAuphonicKeyName, "KEY-1234"));
  // A port nobody listens on: the loopback service's own, once it is gone.
  std::string closed;
  {
    // Its address is taken while it runs and used after the scope has ended it.
    LoopbackService gone;
    closed = gone.url("/auphonic");
  }
  const AuphonicCheck unreachable = check_key(bench.store, bench.at(closed));
  EXPECT_FALSE(unreachable.works);
  EXPECT_TRUE(unreachable.message.starts_with("Couldn't reach Auphonic")) << unreachable.message;
}

TEST(AuphonicKeyCheck, SaveStoresTheTrimmedKeyThenChecks) {
  CheckBench bench;
  bench.service.answer("/auphonic/user.json", 401, R"({"error_message":"Invalid token"})");
  auto saved = run_auphonic_save(bench.store, "  KEY-1234\t\n", bench.loopback());
  ASSERT_TRUE(saved);
  // A key the service refuses is still saved.
  EXPECT_EQ(saved->state, KeyState::Stored);
  EXPECT_FALSE(saved->check.works);
  EXPECT_EQ(bench.store.secret(kAuphonicKeyName), "KEY-1234");
  const auto asked = bench.service.server.requests();
  ASSERT_EQ(asked.size(), 1u);
  // The header carries the trimmed key, which shows that the check uses the stored value.
  EXPECT_EQ(net::header_value(asked[0].headers, "Authorization"), "bearer KEY-1234");

  EXPECT_EQ(run_auphonic_look(bench.store), KeyState::Stored);
  EXPECT_EQ(run_auphonic_remove(bench.store), KeyState::Missing);
  EXPECT_EQ(run_auphonic_look(bench.store), KeyState::Missing);
}

// The refusals cover blank keys, one of 1025 characters, an inner line break, a control character
// and non-ASCII letters. Each must leave the store empty and send nothing.
TEST(AuphonicKeyCheck, RefusedKeysAreNeverCheckedNorEchoed) {
  const std::vector<std::string> refused = {
      "",
      "    ",
      std::string(1025, 'k'),
      "KEY\nSECOND",
      "KEY\x01"
      "CTRL",
      "KEY-\xc3\xa9t\xc3\xa9",
  };
  for (const std::string& key : refused) {
    CheckBench bench;
    auto saved = run_auphonic_save(bench.store, key, bench.loopback());
    ASSERT_FALSE(saved) << key.size();
    EXPECT_TRUE(bench.service.targets().empty());
    EXPECT_EQ(bench.store.secret(kAuphonicKeyName), std::nullopt);
    // Blank keys are left out: an empty string is found at position 0 of any text, so the echo
    // test would fail for it.
    if (key.find_first_not_of(' ') != std::string::npos) {
      EXPECT_EQ(saved.error().find(key), std::string::npos);
    }
  }
  CheckBench blank;
  EXPECT_EQ(run_auphonic_save(blank.store, "   ", blank.loopback()).error(), "Paste a key first.");
}

TEST(AuphonicKeyCheck, WipeClearsTheBytes) {
  std::string typed = "KEY-1234";
  const char* bytes = typed.data();
  wipe_key(typed);
  EXPECT_TRUE(typed.empty());
  // clear() puts a terminator over just the first byte, so the other seven zeros come from the
  // overwrite before it.
  EXPECT_EQ(std::string(bytes, 8), std::string(8, '\0'));
}

}  // namespace
}  // namespace corvelin::app::library_tabs::keys

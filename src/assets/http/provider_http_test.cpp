/*
 * Runs `ProviderHTTP` against a `ScriptedHttpServer` in the process, with real transport, files
 * and cache but an invented clock. `ProviderFixture` supplies the scratch folder, the privacy
 * switches and the time, and its `make` builds a provider from them. Tests move the clock by hand
 * to age cache entries and limiter windows, then check the result, the recorded sleeps and the
 * number of requests that reached the server. The redaction and message tests call the static
 * methods directly and need neither server nor fixture.
 */
#include "assets/http/provider_http.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "assets/keys/held_secrets.h"
#include "core/files/read_whole_file.h"
#include "core/json/json_codec.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

// A clock the test moves; sleeping moves it too, so no test waits for real.
struct ProviderTestTime {
  // Both values are shared pointers because the functions handed to the provider hold copies: a
  // change through `*time.now` is seen by the provider at its next look at the clock.
  std::shared_ptr<double> now = std::make_shared<double>(1000);
  std::shared_ptr<std::vector<double>> slept = std::make_shared<std::vector<double>>();

  DateClock clock() const {
    return [now = now] { return Date{*now}; };
  }
  SleepFor sleep() const {
    // Records the wait and moves the clock by it, so a limiter that looks at the time after
    // sleeping finds the wait over.
    return [now = now, slept = slept](double seconds) {
      slept->push_back(seconds);
      *now += seconds;
    };
  }
};

// The provider keeps a plain pointer to `privacy`, so a fixture must outlive the providers it
// makes. The tests declare it first for that reason. Each fixture has its own folder and switches,
// so no test changes the process's settings or reads another's cache.
struct ProviderFixture {
  ScratchFolder folder{"provider-http"};
  ProviderTestTime time;
  online::Held privacy{[](std::string_view) {}};
  std::shared_ptr<HTTPTransport> transport = URLSessionTransport::create();

  ProviderFixture() { privacy.follow_file(folder / "privacy.json"); }

  // Each call builds a provider with new limiters. Providers of one fixture share the clock, the
  // switches and the cache folder, in which the service name gives each its own subfolder.
  ProviderHTTP make(ProviderRules rules, std::string service = "pixabay") {
    ProviderEnvironment environment;
    environment.cache_folder = folder / "cache";
    environment.transport = transport;
    environment.clock = time.clock();
    return ProviderHTTP(std::move(service), std::move(rules), environment, {&privacy, time.sleep()});
  }
};

ProviderRules provider_cached_for(double seconds) {
  ProviderRules rules;
  rules.cache_lifetime = seconds;
  return rules;
}

TEST(ProviderHTTP, FreshCacheAnswersWhilePrivacyIsOffAndStaleDoesNot) {
  ProviderFixture f;
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, "answer"); });
  // The entry is written at clock 1000 with a lifetime of 60. At 1059 it still answers although
  // search is off; at 1061 it is stale, so `get` goes on to `send` and meets the privacy refusal.
  ProviderHTTP http = f.make(provider_cached_for(60));
  ASSERT_EQ(http.get(server.url("/search?q=x"), {}, std::nullopt, true).value(), "answer");
  ASSERT_TRUE(f.privacy.set(online::Online::asset_search, false));

  *f.time.now += 59;
  EXPECT_EQ(http.get(server.url("/search?q=x"), {}, std::nullopt, true).value(), "answer");
  *f.time.now += 2;
  auto stale = http.get(server.url("/search?q=x"), {}, std::nullopt, true);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(),
            AssetError::unavailable("pixabay", "Online search is off in Privacy settings. Your library still works."));
  // The one request is the first; neither the cached answer nor the refusal reached the server.
  EXPECT_EQ(server.requests().size(), 1u);

  // fal has a switch of its own.
  ProviderHTTP fal = f.make(provider_cached_for(60), "fal");
  // Search is still off here, and the cache is left out so that the answer must come through the
  // privacy check.
  EXPECT_TRUE(fal.get(server.url("/model"), {}, std::nullopt, false));
  ASSERT_TRUE(f.privacy.set(online::Online::fal, false));
  EXPECT_EQ(fal.get(server.url("/model"), {}, std::nullopt, false).error(),
            AssetError::unavailable("fal", "fal is off in Privacy settings."));
}

TEST(ProviderHTTP, CacheKeysNeverHoldTheUsersKey) {
  ProviderFixture f;
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, "[]"); });
  ProviderHTTP http = f.make(provider_cached_for(60));
  ASSERT_TRUE(http.get(server.url("/api?key=SECRET123&q=cat"), {}, std::nullopt, true));
  // The same search under another key is the same entry: the key is not part of it.
  EXPECT_TRUE(std::filesystem::exists(http.cache().file(server.url("/api?key=[redacted]&q=cat"))));
  // Both addresses blank to the same key, so this call is answered from the entry of the first
  // one.
  ASSERT_TRUE(http.get(server.url("/api?key=OTHER456&q=cat"), {}, std::nullopt, true));
  EXPECT_EQ(server.requests().size(), 1u);
  // A caller's own key wins.
  ASSERT_TRUE(http.get(server.url("/x"), {}, std::string("my-key"), true));
  EXPECT_TRUE(std::filesystem::exists(http.cache().file("my-key")));
}

TEST(ProviderHTTP, RateLimiterWaitsUpToFiveSecondsAndRefusesLonger) {
  ProviderFixture f;
  ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, "ok"); });
  ProviderRules rules;
  rules.requests_per_window = 3;
  rules.window = 60;
  ProviderHTTP http = f.make(rules);
  // The three starts are at 1000, 1001 and 1002, which fills the window.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
    *f.time.now += 1;
  }
  // The oldest start (at 1000) leaves the window at 1060; at 1050 the wait would be 10 s.
  *f.time.now = 1050;
  auto refused = http.get(server.url("/"), {}, std::nullopt, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AssetError::rate_limited("pixabay", 10));
  // A wait over the limit is refused at once, without sleeping part of it first.
  EXPECT_TRUE(f.time.slept->empty());
  EXPECT_EQ(server.requests().size(), 3u);
  // At 1058 it waits the 2 s and goes; the refusal above left no start behind.
  *f.time.now = 1058;
  ASSERT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
  // The recorded 2 s bring the clock to 1060, when the start at 1000 leaves the window.
  EXPECT_EQ(*f.time.slept, std::vector<double>{2});
  EXPECT_EQ(server.requests().size(), 4u);
}

TEST(ProviderHTTP, RetryAfterBlocksEveryRequestOfTheProvider) {
  ProviderFixture f;
  // Shared by the server's handler and the test body, hence atomic.
  std::atomic<int> mode{0};
  ScriptedHttpServer server([&](const auto&, auto& connection) {
    if (mode == 0)
      connection.reply(429, "", "Retry-After: 120\r\n");
    else if (mode == 1)
      connection.reply(429, "");
    else
      connection.reply(200, "ok");
  });
  ProviderHTTP http = f.make({});
  // The block runs until 1120, as the clock stands at 1000.
  EXPECT_EQ(http.get(server.url("/"), {}, std::nullopt, false).error(), AssetError::rate_limited("pixabay", 120));
  mode = 2;
  *f.time.now += 100;
  // At 1100 there are 20 s left, more than the 5 s a request may wait. The server would now answer
  // 200, so the error can only come from the gate.
  EXPECT_EQ(http.get(server.url("/"), {}, std::nullopt, false).error(), AssetError::rate_limited("pixabay", 20));
  EXPECT_EQ(server.requests().size(), 1u);
  *f.time.now += 16;  // 4 s left: waits them, then goes
  EXPECT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
  EXPECT_EQ(*f.time.slept, std::vector<double>{4});

  // Neither header: the rules' window, and no block.
  mode = 1;
  EXPECT_EQ(http.get(server.url("/"), {}, std::nullopt, false).error(), AssetError::rate_limited("pixabay", 60));
  mode = 2;
  // Had the 429 without headers set a block of 60 s, this request would be refused.
  EXPECT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
}

TEST(ProviderHTTP, RetryAfterThatIsNoWaitTable) {
  struct Case {
    const char* headers;
    double retry_after;
    bool blocks;
  };
  // A wait that can't be used still has to give the error a number: -5 becomes 0, a date and "nan"
  // fall back to the window of 60, and "abc" falls back to X-RateLimit-Reset. Just the last row, a
  // finite positive number, also blocks the gate, however large it is.
  const Case cases[] = {
      {"Retry-After: -5\r\n", 0, false},     {"Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n", 60, false},
      {"Retry-After: nan\r\n", 60, false},   {"Retry-After: abc\r\nX-RateLimit-Reset: 7\r\n", 7, false},
      {"Retry-After: 1e12\r\n", 1e12, true},
  };
  for (const Case& c : cases) {
    // A new fixture and provider for each row, so that a block from one can't reach the next.
    ProviderFixture f;
    ScriptedHttpServer server([&](const auto&, auto& connection) { connection.reply(429, "", c.headers); });
    ProviderHTTP http = f.make({});
    EXPECT_EQ(http.get(server.url("/"), {}, std::nullopt, false).error(),
              AssetError::rate_limited("pixabay", c.retry_after))
        << c.headers;
    EXPECT_EQ(http.retry_gate().blocked_until().has_value(), c.blocks) << c.headers;
  }
}

TEST(ProviderHTTP, QuotaHeadersBlockTheRateLimiter) {
  struct Case {
    const char* headers;
    std::optional<double> blocked_until;
  };
  // Only the first two rows block: 30 counts from the clock at 1000, and 1700000000 is read as a
  // Unix time. The others fail on one condition each: requests left, no reset, a reset that isn't
  // a number, one that isn't finite, and a count with characters other than digits.
  const Case cases[] = {
      {"X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: 30\r\n", 1030},
      {"X-RateLimit-Remaining: +0\r\nX-RateLimit-Reset: 1700000000\r\n", 1700000000 - Date::unix_offset},
      {"X-RateLimit-Remaining: 3\r\nX-RateLimit-Reset: 30\r\n", std::nullopt},
      {"X-RateLimit-Remaining: 0\r\n", std::nullopt},
      {"X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: soon\r\n", std::nullopt},
      {"X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: inf\r\n", std::nullopt},
      {"X-RateLimit-Remaining: 0x0\r\nX-RateLimit-Reset: 30\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    ProviderFixture f;
    ScriptedHttpServer server([&](const auto&, auto& connection) { connection.reply(200, "ok", c.headers); });
    ProviderRules rules;
    // The limiter must exist for the headers to matter; 100 is high enough that the rate itself
    // never holds the request back.
    rules.requests_per_window = 100;
    ProviderHTTP http = f.make(rules);
    ASSERT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
    auto blocked = http.rate_limiter()->blocked_until();
    EXPECT_EQ(blocked ? std::optional(blocked->seconds) : std::nullopt, c.blocked_until) << c.headers;
  }
  // Without a rate limiter the headers change nothing.
  ProviderFixture f;
  ScriptedHttpServer server([&](const auto&, auto& connection) {
    connection.reply(200, "ok", "X-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: 30\r\n");
  });
  ProviderHTTP http = f.make({});
  ASSERT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
  // A second request shows that the headers of the first left no block behind.
  EXPECT_TRUE(http.get(server.url("/"), {}, std::nullopt, false));
  EXPECT_FALSE(http.retry_gate().blocked_until());
}

TEST(ProviderHTTP, ErrorBodiesBecomeReadableErrors) {
  struct Case {
    int status;
    std::string body;
    AssetError expected;
  };
  // The rows follow the branches of `describe` and `message`. {"loc":1} has no "msg" and is
  // skipped, the number in "errors" is passed over, {"code":5} holds no text and is shown raw, and
  // a body that isn't UTF-8 gives an empty text. 401 and 403 become refusals, the other statuses
  // plain HTTP errors.
  const std::vector<Case> cases = {
      {403, R"({"error":{"message":"Key suspended"}})", AssetError::refused("pixabay", "Key suspended")},
      {400, R"({"detail":[{"msg":"q too long"},{"loc":1},{"msg":"bad page"}]})",
       AssetError::http("pixabay", 400, "q too long; bad page")},
      {401, "", AssetError::refused("pixabay", "HTTP 401")},
      {422, R"({"detail":{"status":"invalid","message":"no prompt"}})",
       AssetError::http("pixabay", 422, "invalid: no prompt")},
      {500, R"({"errors":["one",2,"two"]})", AssetError::http("pixabay", 500, "one; two")},
      {500, R"({"detail":"plain detail"})", AssetError::http("pixabay", 500, "plain detail")},
      {503, "  <html>down</html>\n", AssetError::http("pixabay", 503, "<html>down</html>")},
      {500, "\xff\xfe not text", AssetError::http("pixabay", 500, "")},
      {500, R"({"code":5})", AssetError::http("pixabay", 500, R"({"code":5})")},
      {404, "no such page: /api?key=abc123&q=x",
       AssetError::http("pixabay", 404, "no such page: /api?key=[redacted]&q=x")},
  };
  for (const Case& c : cases) {
    ProviderFixture f;
    ScriptedHttpServer server([&](const auto&, auto& connection) { connection.reply(c.status, c.body); });
    ProviderHTTP http = f.make({});
    EXPECT_EQ(http.get(server.url("/"), {}, std::nullopt, false).error(), c.expected) << c.body;
  }
}

TEST(ProviderHTTP, RedactionBlanksKeysTokensAndHeldSecrets) {
  // The bytes e3 80 80 are U+3000, a space of three bytes that must end the value and stay whole.
  // The Authorization row keeps its line break and the text after it.
  const std::pair<std::string, std::string> cases[] = {
      {"GET /a?key=abc&token=def ok", "GET /a?key=[redacted]&token=[redacted] ok"},
      {"key= empty stays", "key= empty stays"},
      {"\"key=abc\" then key=x\xe3\x80\x80rest", "\"key=[redacted]\" then key=[redacted]\xe3\x80\x80rest"},
      {"Authorization: Bearer abc.def\r\nnext", "Authorization: [redacted]\r\nnext"},
      {"apikey=zz", "apikey=[redacted]"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ProviderHTTP::redact(text), expected) << text;

  // The secret has no marker in front of it, so only the list of held secrets can catch it.
  hold_secret("held-key-0123456789");
  EXPECT_EQ(ProviderHTTP::redact("echo held-key-0123456789!"), "echo [redacted]!");
  // Held keys go before the 400-character cut, so no piece of one survives it.
  std::string body = std::string(395, 'a') + "held-key-0123456789";
  std::string cut = ProviderHTTP::message(body);
  // Scrubbing first makes the text 395 letters and "[redacted]"; the cut at 400 keeps 5 characters
  // of that word. Cutting first would have left "held-" in the message.
  EXPECT_EQ(cut, std::string(395, 'a') + "[reda");
  EXPECT_EQ(cut.find("held-"), std::string::npos);
}

TEST(ProviderHTTP, MessagesAreCutTo400CharactersBeforeRedaction) {
  // The 390 letters and " key=" take 395 characters, so the cut leaves "abcde" as the value.
  // `redact` then replaces it, which makes the result 405 characters long.
  std::string body = std::string(390, 'x') + " key=abcdefghijklmnop";
  std::string expected = std::string(390, 'x') + " key=[redacted]";
  EXPECT_EQ(ProviderHTTP::message(body), expected);
  EXPECT_EQ(ProviderHTTP::message(std::string(500, 'y')), std::string(400, 'y'));
  // Characters, not bytes: "é" is one.
  std::string accented;
  for (int i = 0; i < 450; ++i) accented += "é";
  // 450 characters are cut to 400, at two bytes each.
  EXPECT_EQ(ProviderHTTP::message(accented).size(), 800u);
}

TEST(ProviderHTTP, DownloadLandsThroughAStagingFile) {
  ProviderFixture f;
  std::atomic<int> status{200};
  ScriptedHttpServer server([&](const auto&, auto& connection) { connection.reply(status, "the whole body"); });
  ProviderHTTP http = f.make({});
  auto destination = f.folder / "files" / "photo.jpg";
  std::filesystem::create_directories(destination.parent_path());
  // The old file shows that a finished download replaces what was there.
  std::ofstream(destination) << "old";
  ASSERT_TRUE(http.download(server.url("/p.jpg"), destination, {}));
  EXPECT_EQ(read_whole_file(destination).value(), "the whole body");

  status = 404;
  auto missing = f.folder / "files" / "missing.jpg";
  // The error page was downloaded like any body, so its text turns up as the message of the error.
  EXPECT_EQ(http.download(server.url("/gone.jpg"), missing, {}).error(),
            AssetError::http("pixabay", 404, "the whole body"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(destination.parent_path()))
    left.push_back(entry.path().filename().string());
  // Neither "missing.jpg" nor a staging file remains, from the failed download or from the
  // successful one before it.
  EXPECT_EQ(left, std::vector<std::string>{"photo.jpg"});

  // A body larger than the caller said it would be never reaches the destination.
  status = 200;
  // The body has 14 bytes, more than the 4 announced.
  auto answer = http.download(server.url("/p.jpg"), destination, {}, 4);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), AssetError::network("pixabay", "The download is larger than expected."));
  EXPECT_EQ(read_whole_file(destination).value(), "the whole body");
}

struct SearchPage {
  std::int64_t total = 0;
};

}  // namespace

// A specialisation can't stand in the unnamed namespace, so that one is closed above and opened
// again below. It must also come before the test that calls `get_json<SearchPage>`, which needs
// it.
template <>
struct JsonCodec<SearchPage> {
  static Result<SearchPage, DecodeError> read(const Json& json) {
    const Object* object = json.as_object();
    if (!object) return unexpected(DecodeError::create("expected an object"));
    // A missing "total" is read as a default `Json`, so the integer codec handles absence and a
    // wrong type alike, and `at` adds the member's name to its error.
    auto total = TRY(JsonCodec<std::int64_t>::read(object->find("total") ? *object->find("total") : Json())
                         .transform_error([](DecodeError e) { return std::move(e).at("total"); }));
    return SearchPage{total};
  }
};

namespace {

TEST(ProviderHTTP, AnAnswerThatDoesNotDecodeLeavesTheCache) {
  ProviderFixture f;
  std::atomic<int> calls{0};
  ScriptedHttpServer server([&](const auto&, auto& connection) {
    // The first answer is a 200 that isn't JSON, the later ones decode.
    connection.reply(200, calls++ == 0 ? "<html>not json</html>" : R"({"total":7})");
  });
  ProviderHTTP http = f.make(provider_cached_for(600));
  auto bad = http.get_json<SearchPage>(server.url("/q"), {}, std::nullopt);
  ASSERT_FALSE(bad);
  ASSERT_TRUE(std::holds_alternative<AssetError::Http>(bad.error().value));
  // The request itself succeeded, so the error keeps the status 200 and explains itself in its
  // text.
  EXPECT_EQ(std::get<AssetError::Http>(bad.error().value).status, 200);
  EXPECT_TRUE(std::get<AssetError::Http>(bad.error().value).body.starts_with("unexpected response: "));
  // `get` had stored the body before `get_json` tried to decode it. Left in place, it would fail
  // every call for the 600 s of its lifetime.
  EXPECT_FALSE(std::filesystem::exists(http.cache().file(server.url("/q"))));
  EXPECT_EQ(http.get_json<SearchPage>(server.url("/q"), {}, std::nullopt).value().total, 7);
  // Comes from the cache: the server saw the bad answer and one good one, two requests for three
  // calls.
  EXPECT_EQ(http.get_json<SearchPage>(server.url("/q"), {}, std::nullopt).value().total, 7);
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace corvelin

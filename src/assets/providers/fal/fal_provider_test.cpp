#include "assets/providers/fal/fal_provider.h"

#include <gtest/gtest.h>

#include "assets/providers/fal/testing/fal_fake_service.h"

namespace corvelin {
namespace {

using testing_support::FalFixture;

// The refusal body scripted below repeats this exact text, so the test can prove that the key
// doesn't reach the error message.
constexpr std::string_view kKey = "fal-test-key-0123456789abcdef";
// Scripts and recorded requests are matched on the path alone; the query naming the model shows up
// only in the recorded target.
const std::string kPricing = "/api/v1/models/pricing";

// The length is deliberately not checked here: tests pass values such as 5 or 3 seconds to see the
// provider round them to a length the model offers.
GenerationRequest veo_clip(double seconds, std::int64_t takes) {
  GenerationRequest r = GenerationRequest::create(AssetKind::video, "a storm over the sea");
  r.model = "fal-ai/veo3.1";
  r.duration = seconds;
  r.variations = takes;
  return r;
}

// Doubled braces are literal ones in a format string, so the entries, already joined by commas,
// land inside {"prices":[...]}.
std::string price_list(std::string_view entries) { return fmt::format(R"({{"prices":[{}]}})", entries); }

TEST(FalAddress, ChecksSchemeHostPortAndPathPrefix) {
  const std::string base = "https://queue.host.test/";
  // The passing cases differ from the base only in ways that don't matter: letter case in the
  // host, the scheme's default port written out, or an empty path standing for "/". The failing
  // ones include hosts that merely begin like the base, and one where the familiar host is really
  // user information before the "@".
  const std::pair<const char*, bool> cases[] = {
      {"https://queue.host.test/fal-ai/flux/requests/1/status", true},
      {"https://QUEUE.host.test:443/x", true},
      {"https://queue.host.test", true},
      {"https://queue.host.evil.test/x", false},
      {"https://queue.host.test.evil.test/x", false},
      {"https://queue.host.test@evil.test/x", false},
      {"http://queue.host.test/x", false},
      {"https://queue.host.test:8443/x", false},
      {"data:image/png;base64,AAAA", false},
      {"", false},
      {"queue.host.test/x", false},
  };
  for (const auto& [address, passes] : cases) EXPECT_EQ(address_is_under(address, base), passes) << address;
  // With a base that has a path, its closing "/" matters: "/apix/v1" begins with "/api" but not
  // with "/api/", so it fails.
  EXPECT_TRUE(address_is_under("http://127.0.0.1:9/api/v1/x", "http://127.0.0.1:9/api/"));
  EXPECT_FALSE(address_is_under("http://127.0.0.1:9/apix/v1", "http://127.0.0.1:9/api/"));
  EXPECT_FALSE(address_is_under("http://127.0.0.1:9/queue/x", "http://127.0.0.1:9/api/"));
}

TEST(FalProvider, StatusFollowsTheKeyAndItsRefusal) {
  FalFixture none(std::nullopt);
  EXPECT_EQ(none.provider->status().kind, ProviderStatus::Kind::NeedsKey);
  auto refused = none.provider->quote(veo_clip(6, 1));
  ASSERT_FALSE(refused);
  // A missing key is reported as unavailable, unlike a key that fal turned down, which is reported
  // as refused further down.
  EXPECT_TRUE(std::holds_alternative<AssetError::Unavailable>(refused.error().value));
  EXPECT_TRUE(none.fal.requests().empty()) << "nothing is sent without a key";

  FalFixture f;
  EXPECT_EQ(f.provider->status(), (ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}));
  // The two answers are used in order: the first quote meets the 401, the second gets a price.
  f.fal.script(kPricing,
               {{401, R"({"detail":"Invalid key fal-test-key-0123456789abcdef"})", ""},
                {200, price_list(R"({"endpoint_id":"fal-ai/veo3.1","unit_price":0.4,"unit":"seconds"})"), ""}});
  auto bad = f.provider->quote(veo_clip(6, 1));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string().find(kKey), std::string::npos);
  EXPECT_TRUE(std::holds_alternative<AssetError::Refused>(bad.error().value)) << bad.error().to_string();
  EXPECT_EQ(f.provider->status().kind, ProviderStatus::Kind::KeyRejected);
  // A remembered refusal must not block later calls. The second quote still goes out with the same
  // key, and its success clears the refusal, so the status recovers without the key being entered
  // again.
  ASSERT_TRUE(f.provider->quote(veo_clip(6, 1)));
  EXPECT_EQ(f.provider->status().kind, ProviderStatus::Kind::Ready) << "fal accepted the key again";
}

TEST(FalProvider, QuotePricesTakesFromThePriceListAndSendsTheKeyHeader) {
  FalFixture f;
  // The first entry is a decoy with another model, price, unit and currency. Taking the first
  // entry instead of matching the endpoint would give 9 EUR per image.
  f.fal.script(kPricing, {{200, price_list(R"({"endpoint_id":"other","unit_price":9,"unit":"images","currency":"EUR"},
                                         {"endpoint_id":"fal-ai/veo3.1","unit_price":0.4,"unit":"seconds"})"),
                           ""}});
  auto q = f.provider->quote(veo_clip(5, 2));
  ASSERT_TRUE(q) << q.error().to_string();
  EXPECT_EQ(q->provider, "fal");
  EXPECT_EQ(q->model_name, "Veo 3.1");
  // Five seconds were asked for and six are priced, so the total below is 0.4 x 6 seconds x 2
  // takes = 4.80.
  EXPECT_EQ(q->request.duration, 6) << "the normalised request is the one priced";
  EXPECT_EQ(q->fingerprint, GenerationQuote::fingerprint_of(q->request));
  EXPECT_EQ(q->currency, "USD") << "an entry without a currency is in dollars";
  EXPECT_EQ(q->unit, "seconds");
  EXPECT_EQ(q->units_per_take, 6);
  ASSERT_TRUE(q->total);
  EXPECT_NEAR(*q->total, 4.8, 1e-9);
  // The quote itself lasts 900 seconds, longer than the 300 for which the fetched price is reused.
  EXPECT_EQ(q->expires_at.seconds - q->made_at.seconds, 900);
  EXPECT_EQ(GenerationQuote::summary(*q), "2 clips with Veo 3.1: $4.80 ($0.4 per second, 6 seconds each)");

  const auto sent = f.fal.requests_to(kPricing);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/api/v1/models/pricing?endpoint_id=fal-ai/veo3.1");
  EXPECT_EQ(net::header_value(sent[0].headers, "Authorization"), "Key " + std::string(kKey));

  // Within five minutes the price comes from the cache; after them it is asked again.
  *f.now += 299;
  // Length and number of takes differ from the first quote, yet no request is sent: what is cached
  // is the model's unit price, not the finished quote. At 299 seconds it still counts; two more
  // make 301, past the limit of 300.
  ASSERT_TRUE(f.provider->quote(veo_clip(4, 1)));
  EXPECT_EQ(f.fal.requests_to(kPricing).size(), 1u);
  *f.now += 2;
  ASSERT_TRUE(f.provider->quote(veo_clip(4, 1)));
  EXPECT_EQ(f.fal.requests_to(kPricing).size(), 2u);
}

// An unreadable or unusable price is not a failed quote: the quote succeeds without a total and
// carries the reason, unlike a refused key or a used-up balance. The cases cover error statuses,
// broken JSON, an empty list, a price given as text, a list of the wrong shape, and a unit that
// can't be counted ahead.
TEST(FalProvider, UnknownPricesSayWhy) {
  const struct {
    int status;
    std::string body;
    std::string why;
  } cases[] = {
      {404, "{}", "fal's price list has no entry for fal-ai/veo3.1: check the model ID"},
      {500, R"({"detail":"boom"})", "fal's price list couldn't be read (HTTP 500: boom)"},
      {200, "not json", "fal's price list has no price for fal-ai/veo3.1"},
      {200, R"({"prices":[]})", "fal's price list has no price for fal-ai/veo3.1"},
      {200, R"({"prices":[{"endpoint_id":"fal-ai/veo3.1","unit_price":"0.4","unit":"seconds"}]})",
       "fal's price list has no price for fal-ai/veo3.1"},
      {200, R"({"prices":{"unit_price":1}})", "fal's price list has no price for fal-ai/veo3.1"},
      {200, price_list(R"({"endpoint_id":"fal-ai/veo3.1","unit_price":0.05,"unit":"tokens"})"),
       "fal prices Veo 3.1 per tokens ($0.05), which can't be worked out ahead"},
  };
  for (const auto& c : cases) {
    FalFixture f;
    f.fal.script(kPricing, {{c.status, c.body, ""}});
    auto q = f.provider->quote(veo_clip(6, 1));
    ASSERT_TRUE(q) << c.body << ": " << q.error().to_string();
    EXPECT_EQ(q->total, std::nullopt) << c.body;
    EXPECT_EQ(q->why_unknown, c.why) << c.body;
  }
}

TEST(FalProvider, UsedUpBalanceFailsTheQuote) {
  FalFixture f;
  // A 403 can mean a bad key or an empty account; the words "locked" and "balance" in the message
  // make this one a matter of money.
  f.fal.script(kPricing, {{403, R"({"detail":"User is locked. Reason: Exhausted balance."})", ""}});
  auto q = f.provider->quote(veo_clip(6, 1));
  ASSERT_FALSE(q);
  const auto* unavailable = std::get_if<AssetError::Unavailable>(&q.error().value);
  ASSERT_NE(unavailable, nullptr) << q.error().to_string();
  EXPECT_EQ(unavailable->reason,
            "your fal balance is used up (fal said: User is locked. Reason: Exhausted balance.). Top up at "
            "https://fal.example/dashboard/billing and try again; nothing more was spent.");
  EXPECT_EQ(f.provider->status().kind, ProviderStatus::Kind::Ready) << "a used-up balance isn't a bad key";
}

TEST(FalProvider, NoRequestLeavesOnABadRequestOrAnOffSwitch) {
  FalFixture f;
  GenerationRequest empty = veo_clip(6, 1);
  // A prompt of blanks alone counts as empty and fails the quote before any price is looked up.
  empty.prompt = "   ";
  EXPECT_FALSE(f.provider->quote(empty));
  // With fal switched off the quote still succeeds, but its price is unknown and the service sees
  // no request.
  ASSERT_TRUE(f.privacy.set(online::Online::fal, false));
  auto q = f.provider->quote(veo_clip(6, 1));
  ASSERT_TRUE(q) << q.error().to_string();
  ASSERT_TRUE(q->why_unknown);
  // Searching backwards from position 0 makes this a test for the beginning of the text, leaving
  // the reason in brackets open.
  EXPECT_EQ(q->why_unknown->rfind("fal's price list couldn't be read (", 0), 0u) << *q->why_unknown;
  EXPECT_TRUE(f.fal.requests().empty());
}

TEST(FalProvider, CallRefusesAddressesOffFalsBasesBeforeSendingTheKey) {
  FalFixture f;
  // A host that only begins like fal's, a path outside both the queue and the platform bases, and
  // an address with no host at all.
  for (const std::string& address :
       {std::string("https://queue.fal.run.evil.test/x"), f.fal.url("/elsewhere/x"), std::string("data:,x")}) {
    auto answer = f.provider->call("GET", address, std::nullopt, kKey);
    ASSERT_FALSE(answer) << address;
    EXPECT_NE(answer.error().to_string().find("the key isn't sent there"), std::string::npos)
        << answer.error().to_string();
  }
  EXPECT_TRUE(f.fal.requests().empty());
}

TEST(FalProvider, SlotsAndLicence) {
  FalFixture f;
  EXPECT_TRUE(f.provider->charges());
  EXPECT_EQ(f.provider->info().kinds, (std::vector<std::string>{"image", "video"}));
  // Three seconds become four, as five became six in the quote test.
  EXPECT_EQ(f.provider->normalise_generation(veo_clip(3, 1)).duration, 4);
  Asset asset;
  asset.name = "Take 1";
  asset.remote = {{"model", "fal-ai/veo3.1"}, {"modelName", "Veo 3.1"}};
  EXPECT_FALSE(f.provider->fetch_original(asset, f.folder.path()));
  auto licence = f.provider->licence(asset);
  ASSERT_TRUE(licence);
  EXPECT_EQ(licence->name, "Veo 3.1 on fal");
  EXPECT_EQ(licence->licence_class, LicenceClass::aiGenerated);
  EXPECT_EQ(licence->url, "https://fal.example/models/fal-ai/veo3.1");
  // Without a stored display name the licence falls back to the model ID.
  asset.remote = {{"model", "someone/model"}};
  EXPECT_EQ(f.provider->licence(asset)->name, "someone/model on fal");
  EXPECT_NE(f.provider->licence(asset)->text->find("Check this model's licence on fal"), std::string::npos);
}

}  // namespace
}  // namespace corvelin

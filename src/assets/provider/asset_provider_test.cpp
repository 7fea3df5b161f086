/*
 * Checks what a provider gets for free and how its records travel. A minimal subclass overrides
 * only the pure virtual methods, so each remaining call reaches a base class default. The request
 * tests go through JSON text and back, covering the smallest form, the fullest form, and input
 * that must be refused.
 */
#include "assets/provider/asset_provider.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "assets/generation/generation_quote.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// The value must be a JSON object, since the pointer is dereferenced unchecked.
std::set<std::string> provider_keys_of(const Json& json) {
  std::set<std::string> keys;
  for (const Member& m : *json.as_object()) keys.insert(m.key);
  return keys;
}

// A provider that supplies only what every provider must.
class PlainProvider : public AssetProvider {
 public:
  std::string id() const override { return "plain"; }
  std::string display_name() const override { return "Plain stock"; }
  // Two kinds whose words are out of text order as written, which gives the snapshot test
  // something to sort.
  std::set<AssetKind> kinds() const override { return {AssetKind::video, AssetKind::image}; }
  const ProviderRules& rules() const override { return rules_; }
  // Search is claimed but not overridden, so a search still answers with the base class's empty
  // page.
  ProviderCapabilities capabilities() const override { return {true, false}; }
  ProviderStatus status() const override { return {ProviderStatus::Kind::NeedsKey, "Add a key."}; }
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override {
    // Only builds a path; no file is read or written.
    return FetchedOriginal::create(asset, destination / "original.png");
  }
  Result<AssetLicence, AssetError> licence(const Asset&) const override { return AssetLicence(); }
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

 private:
  // Filled by position, so it depends on the field order of ProviderRules: 100 requests per 60
  // seconds, no limit on requests in flight, one note, and responses fresh for 86400 seconds,
  // which is one day.
  ProviderRules rules_{100, 60, std::nullopt, {"Cached for a day."}, 86400};
};

// Any other kind of error comes back as marked text instead of a failed access, so a mismatch
// shows what the error really was.
std::string unsupported_text(const AssetError& error) {
  const auto* unsupported = std::get_if<AssetError::Unsupported>(&error.value);
  return unsupported ? unsupported->message : "(not unsupported) " + error.to_string();
}

TEST(AssetProviderTest, OptionalSlotsAnswerWithTheirDefaults) {
  const PlainProvider provider;
  const GenerationRequest request = GenerationRequest::create(AssetKind::music, "calm piano");

  EXPECT_EQ(unsupported_text(provider.similar(Asset()).error()), "Plain stock can't find similar assets");
  EXPECT_EQ(unsupported_text(provider.generate(request, "/staging").error()), "Plain stock can't generate assets");
  EXPECT_EQ(unsupported_text(provider.quote(request).error()), "Plain stock doesn't price its generations");
  EXPECT_FALSE(provider.charges());
  EXPECT_TRUE(provider.generation_progress().empty());
  EXPECT_EQ(provider.normalise_generation(request), request);
  EXPECT_TRUE(provider.search(ProviderQuery::create("cats")).value().empty());
  EXPECT_EQ(provider.website(), std::nullopt);
  EXPECT_EQ(provider.as_import_folder(), nullptr);
  EXPECT_EQ(provider.as_shared_library(), nullptr);
  // There is nothing to compare; the call just has to return when no generation is running.
  provider.cancel_generation();

  Asset asset = Asset::create("plain", "1", AssetKind::image, "cat");
  // The default passes on the asset's own field, so it is empty until the address is set below.
  EXPECT_EQ(provider.preview_url(asset), std::nullopt);
  asset.preview_url = "https://example.org/p.jpg";
  EXPECT_EQ(provider.preview_url(asset), "https://example.org/p.jpg");
}

TEST(AssetProviderTest, InfoIsASnapshotWithKindsInTextOrder) {
  const PlainProvider provider;
  const ProviderInfo info = provider.info();
  EXPECT_EQ(info.kinds, (std::vector<std::string>{"image", "video"}));
  EXPECT_EQ(info.id, "plain");
  EXPECT_EQ(info.display_name, "Plain stock");
  // The snapshot holds a copy of the rules, hence a comparison by value.
  EXPECT_EQ(info.rules, provider.rules());
  EXPECT_EQ(info.status, (ProviderStatus{ProviderStatus::Kind::NeedsKey, "Add a key."}));
  EXPECT_EQ(info.capabilities, (ProviderCapabilities{true, false}));
}

TEST(ProviderRecordsTest, NewQueryAndFetchedOriginal) {
  const ProviderQuery query = ProviderQuery::create("");
  EXPECT_EQ(query.text, "");
  EXPECT_TRUE(query.kinds.empty());
  EXPECT_EQ(query.page, 1);
  EXPECT_EQ(query.per_page, 30);

  const Asset asset = Asset::create("p", "1", AssetKind::font, "f");
  const FetchedOriginal fetched = FetchedOriginal::create(asset, "/a/original.ttf");
  EXPECT_EQ(fetched.asset, asset);
  EXPECT_EQ(fetched.file, std::filesystem::path("/a/original.ttf"));
  EXPECT_TRUE(fetched.extra_files.empty());
}

TEST(GenerationRequestTest, JsonBothWays) {
  const GenerationRequest image = GenerationRequest::create(AssetKind::image, "a red fox");
  const Json written = to_json(image);
  // Exactly the five keys that are always written; an unset optional must be left out, not written
  // as null. Comparing with parsed JSON keeps text layout out of the test.
  EXPECT_EQ(written,
            parse(R"({"instrumental":true,"kind":"image","loop":false,"prompt":"a red fox","variations":1})").value());
  EXPECT_EQ(from_json<GenerationRequest>(written).value(), image);

  // Every field gets a value other than its default, including instrumental, which starts as true.
  // A key lost in either direction would then show up as a difference in the round trip.
  GenerationRequest full = GenerationRequest::create(AssetKind::video, "waves");
  full.duration = 2.5;
  full.loop = true;
  full.prompt_influence = 0.3;
  full.instrumental = false;
  full.variations = 4;
  full.model = "m1";
  full.negative_prompt = "blur";
  full.aspect_ratio = "16:9";
  full.width = 1920;
  full.height = 1080;
  full.seed = -7;
  const Json full_json = to_json(full);
  // Five keys that are always written plus eight optional ones.
  EXPECT_EQ(provider_keys_of(full_json).size(), 13u);
  EXPECT_EQ(to_compact(*full_json.as_object()->find("width")), "1920") << "integers stay integers";
  EXPECT_EQ(from_json<GenerationRequest>(full_json).value(), full);

  // With the prompt alone, the rest must equal what create gives, and the kind falls back to sfx.
  const GenerationRequest only_prompt = from_json<GenerationRequest>(parse(R"({"prompt":"boom"})").value()).value();
  EXPECT_EQ(only_prompt, GenerationRequest::create(AssetKind::sfx, "boom"));
}

TEST(GenerationRequestTest, ReadingStopsAtTheFirstBadField) {
  struct Case {
    const char* json;
    const char* key;  // expected in the error's text
  };
  // The first row gets past the absent "kind", which has a default, and fails at "prompt". A null
  // prompt counts as bad too. The fourth row has two bad fields and must name "duration", which is
  // read first. The others show that types aren't converted: 1.5 is no integer, 1 is no boolean
  // and "1" is no number.
  const Case cases[] = {
      {"{}", "prompt"},
      {R"({"prompt":null})", "prompt"},
      {R"({"kind":"song","prompt":"x"})", "kind"},
      {R"({"prompt":"x","duration":"long","variations":"many"})", "duration"},
      {R"({"prompt":"x","variations":1.5})", "variations"},
      {R"({"prompt":"x","loop":1})", "loop"},
      {R"({"prompt":"x","seed":"1"})", "seed"},
  };
  for (const Case& c : cases) {
    const auto read = from_json<GenerationRequest>(parse(c.json).value());
    ASSERT_FALSE(read) << c.json;
    // Looks for the key anywhere in the message, so the wording around it may change freely.
    EXPECT_NE(read.error().to_string().find(c.key), std::string::npos) << c.json << ": " << read.error().to_string();
  }
  // An array fails before any field is read, even though it contains the word "prompt".
  EXPECT_FALSE(from_json<GenerationRequest>(parse(R"(["prompt"])").value()));
}

}  // namespace
}  // namespace corvelin

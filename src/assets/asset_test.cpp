/*
 * Checks an asset's id rules, its decoding from JSON and its encoding back. Dates pass through
 * functions the caller hands in, so the tests use the ISO pair, and the last one also uses the
 * numeric pair to compare what each keeps. decode_iso() takes the decoding tests from text to a
 * Result, while full_asset() gives the encoding tests a record with its optional fields set.
 */
#include "assets/asset.h"

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

// A parse failure is recorded with EXPECT_TRUE, which does not stop the test, so a default Json is
// returned to let the caller go on; the message shows the text at fault.
Json json_of(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Json();
}

// Returns the Result unopened, so tests can look at an error's path and message as well as at a
// decoded value.
Result<Asset, DecodeError> decode_iso(std::string_view text) {
  return Asset::decode(json_of(text), Date::from_iso_json);
}

// json must be an object. The set drops order and values, so a comparison checks which keys exist
// and nothing else.
std::set<std::string> keys_of(const Json& json) {
  std::set<std::string> keys;
  for (const Member& m : *json.as_object()) keys.insert(m.key);
  return keys;
}

// A record with every field set, its addresses already in the reader's form.
Asset full_asset() {
  // The second part holds a ":" itself, the harder case for ids that ParseId also covers.
  Asset a = Asset::create("fal", "gen-1:2", AssetKind::sticker, "Party popper");
  a.tags = {"party", "\U0001F389"};
  a.summary = "A popper";
  a.duration = 2.5;
  a.bpm = 120;
  a.musical_key = "C minor";
  a.has_alpha = true;
  a.width = 1920;
  a.height = 1080;
  // 2^40 needs more than 32 bits, so a narrower type anywhere on the way would lose it.
  a.size = std::int64_t{1} << 40;
  a.sha256 = std::string(64, 'a');
  a.state = AssetState::normalised;
  a.licence_class = LicenceClass::aiGenerated;
  a.credit_line = "Made with fal";
  // Already holds %20: decoding turns a blank into that form, so an address with a raw blank would
  // not come back equal.
  a.preview_url = "https://fal.example/p%20review.mp4";
  a.thumbnail_url = "https://fal.example/t.png?size=2";
  a.page_url = "https://fal.example/page#top";
  a.remote = {{"model", "fast"}, {"prompt", "a popper"}};
  a.files = AssetFiles{"fal-gen", "original.gif", "normalised.mov", "thumbnail.png", "peaks.bin"};
  // These fractions and those of the dates below are sums of powers of two, which a double holds
  // exactly, so the round trips can compare with plain equality.
  a.loudness = Loudness{-14.5, -1.25, 6};
  a.popularity = 0.75;
  a.added_at = Date{760000000.75};
  a.updated_at = Date{760000100.5};
  a.is_favourite = true;
  a.last_used = Date{760000200.25};
  return a;
}

// An id splits at its first ":", so "fal:gen-1:2" gives "fal" and "gen-1:2". An empty half on
// either side, or no ":" at all, gives no parts.
TEST(Asset, ParseId) {
  EXPECT_EQ(Asset::make_id("pixabay", "123"), "pixabay:123");
  const struct {
    std::string id;
    std::optional<std::pair<std::string, std::string>> parts;
  } cases[] = {
      {"pixabay:123", std::pair{"pixabay", "123"}},
      {Asset::make_id("fal", "gen-1:2"), std::pair{"fal", "gen-1:2"}},
      {":123", std::nullopt},
      {"pixabay:", std::nullopt},
      {"pixabay", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Asset::parse_id(c.id), c.parts) << c.id;
}

TEST(Asset, DecodeFillsTheDefaults) {
  // A record without "addedAt" is stamped with the current time, so the clock is read on both
  // sides of the decode and the stamp must fall between the two readings.
  const Date before = Date::now();
  const auto a = decode_iso(R"({"provider":"pixabay","providerID":"123","kind":"music"})");
  const Date after = Date::now();
  // ASSERT ends the test on failure, because the lines below dereference the result.
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->id, "pixabay:123");
  // With no name given, the provider's id stands in for it.
  EXPECT_EQ(a->name, "123");
  EXPECT_TRUE(a->tags.empty());
  EXPECT_EQ(a->state, AssetState::remote);
  EXPECT_EQ(a->licence_class, LicenceClass::unknown);
  EXPECT_FALSE(a->has_alpha);
  EXPECT_FALSE(a->is_favourite);
  EXPECT_EQ(a->files, AssetFiles());
  EXPECT_EQ(a->page_url, std::nullopt);
  EXPECT_EQ(a->last_used, std::nullopt);
  // Exactly equal, so one stamp must fill both; two separate clock readings could differ.
  EXPECT_EQ(a->added_at, a->updated_at);
  EXPECT_LE(before, a->added_at);
  EXPECT_LE(a->added_at, after);

  // A null reads like a missing key: the page address stays absent, and "updatedAt" takes the
  // value of "addedAt", not the current time.
  const auto dated = decode_iso(
      R"({"provider":"p","providerID":"1","kind":"sfx","addedAt":"2025-03-07T09:05:00Z","pageURL":null,
          "updatedAt":null})");
  ASSERT_TRUE(dated.has_value()) << dated.error().to_string();
  EXPECT_EQ(dated->updated_at, dated->added_at);
  EXPECT_EQ(dated->added_at, *Date::parse_iso8601("2025-03-07T09:05:00Z"));
  EXPECT_EQ(dated->page_url, std::nullopt);
}

// Each row gives a record and the place where its failure must be reported. The path leads from
// the outer key inwards, with list positions counted from zero: in ["a",1] the number is at
// "tags", "[1]". A nested object that lacks a required key fails at that key, as "truePeakDBTP"
// does under "loudness". The width 9223372036854775808 is 2^63, one more than a signed 64-bit
// integer can hold.
TEST(Asset, DecodeFailures) {
  const struct {
    const char* json;
    std::vector<std::string> path;
    std::string message;  // empty: the reader's own text, not checked here
  } cases[] = {
      {R"([1])", {}, "expected an object"},
      {R"({"providerID":"1","kind":"music"})", {"provider"}, "no value for key \"provider\""},
      {R"({"provider":"p","providerID":"1"})", {"kind"}, "no value for key \"kind\""},
      {R"({"provider":"p","providerID":"1","kind":"Music"})",
       {"kind"},
       "cannot initialize AssetKind from invalid String value Music"},
      {R"({"provider":"p","providerID":"1","kind":7})", {"kind"}, "expected a string"},
      {R"({"provider":"p","providerID":"1","kind":"music","state":"done"})",
       {"state"},
       "cannot initialize AssetState from invalid String value done"},
      {R"({"provider":"p","providerID":"1","kind":"music","licenceClass":"free"})",
       {"licenceClass"},
       "cannot initialize LicenceClass from invalid String value free"},
      {R"({"provider":"p","providerID":"1","kind":"music","pageURL":"https://two words.example/page"})",
       {"pageURL"},
       "Invalid URL string for key \"pageURL\""},
      {R"({"provider":"p","providerID":"1","kind":"music","previewURL":""})",
       {"previewURL"},
       "Invalid URL string for key \"previewURL\""},
      {R"({"provider":"p","providerID":"1","kind":"music","thumbnailURL":5})", {"thumbnailURL"}, ""},
      {R"({"provider":"p","providerID":"1","kind":"music","width":9223372036854775808})", {"width"}, ""},
      {R"({"provider":"p","providerID":"1","kind":"music","size":1.5})", {"size"}, ""},
      {R"({"provider":"p","providerID":"1","kind":"music","tags":["a",1]})", {"tags", "[1]"}, ""},
      {R"({"provider":"p","providerID":"1","kind":"music","files":{"folder":"f","peaks":false}})",
       {"files", "peaks"},
       ""},
      {R"({"provider":"p","providerID":"1","kind":"music","remote":{"a":1}})", {"remote", "a"}, ""},
      {R"({"provider":"p","providerID":"1","kind":"music","loudness":{"integratedLUFS":-14}})",
       {"loudness", "truePeakDBTP"},
       ""},
      {R"({"provider":"p","providerID":"1","kind":"music","addedAt":"yesterday"})",
       {"addedAt"},
       "Expected date string to be ISO8601-formatted."},
      {R"({"provider":"p","providerID":"1","kind":"music","lastUsed":12})", {"lastUsed"}, ""},
      // The first failure in reading order is the one reported: "addedAt" comes before "kind".
      {R"({"provider":"p","providerID":"1","kind":"Music","addedAt":3})", {"addedAt"}, ""},
  };
  for (const auto& c : cases) {
    const auto a = decode_iso(c.json);
    // ASSERT, because error() below needs a failed result.
    ASSERT_FALSE(a.has_value()) << c.json;
    EXPECT_EQ(a.error().path, c.path) << c.json;
    if (!c.message.empty()) {
      EXPECT_EQ(a.error().message, c.message) << c.json;
    }
  }
}

TEST(Asset, AddressesKeepTheReadersForm) {
  // The first address has a blank in its path and another in its query, and both become %20; a
  // blank in the host is an error, as DecodeFailures shows. The second shows that an address need
  // not be absolute.
  const auto a = decode_iso(
      R"({"provider":"p","providerID":"1","kind":"image","previewURL":"https://h.example/a b?q=1 2",
          "pageURL":"relative page"})");
  ASSERT_TRUE(a.has_value()) << a.error().to_string();
  EXPECT_EQ(a->preview_url, "https://h.example/a%20b?q=1%202");
  EXPECT_EQ(a->page_url, "relative%20page");
}

TEST(Asset, EncodeWritesTheRequiredKeysAndOnlyPresentOptionalOnes) {
  // Written even for a bare record: "tags", "remote" and "files" appear when they are empty,
  // unlike the optional fields.
  const std::set<std::string> always = {"id",    "provider", "providerID", "kind",         "name",
                                        "tags",  "hasAlpha", "state",      "licenceClass", "remote",
                                        "files", "addedAt",  "updatedAt",  "isFavourite"};
  const Json bare = Asset::encode(Asset::create("p", "1", AssetKind::font, "Inter"), iso_date_json);
  EXPECT_EQ(keys_of(bare), always);
  EXPECT_TRUE(bare.as_object()->find("files")->as_object()->empty());

  // Builds on the required set, so the keys added here are the ones that depend on a value being
  // present.
  std::set<std::string> every = always;
  every.insert({"summary", "duration", "bpm", "musicalKey", "width", "height", "size", "sha256", "creditLine",
                "previewURL", "thumbnailURL", "pageURL", "loudness", "popularity", "lastUsed"});
  const Json full = Asset::encode(full_asset(), iso_date_json);
  EXPECT_EQ(keys_of(full), every);
  EXPECT_EQ(*full.as_object()->find("kind"), Json("sticker"));
  EXPECT_EQ(*full.as_object()->find("licenceClass"), Json("aiGenerated"));
  // The date is 760000000.75 seconds from the start of 2001 in UTC: 8796 days lead to 31 January
  // 2025, the other 25600 seconds make 07:06:40, and the fraction is dropped.
  EXPECT_EQ(*full.as_object()->find("addedAt"), Json("2025-01-31T07:06:40Z"));

  // With one file name set, the inner object must have that one key and no empty entries for the
  // rest.
  Asset partial = Asset::create("p", "1", AssetKind::font, "Inter");
  partial.files.original = "original.ttf";
  EXPECT_EQ(keys_of(*Asset::encode(partial, iso_date_json).as_object()->find("files")),
            std::set<std::string>{"original"});
}

TEST(Asset, IsoRoundTripKeepsEverythingButFractionsOfSeconds) {
  const Asset original = full_asset();
  const auto back = Asset::decode(Asset::encode(original, iso_date_json), Date::from_iso_json);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  // The ISO text holds whole seconds, so the expected dates are rounded down, 760000100.5 to
  // 760000100. Every other field must come back unchanged.
  Asset expected = original;
  expected.added_at.seconds = std::floor(expected.added_at.seconds);
  expected.updated_at.seconds = std::floor(expected.updated_at.seconds);
  expected.last_used->seconds = std::floor(expected.last_used->seconds);
  EXPECT_EQ(*back, expected);

  // The engine's wire form writes dates as numbers and keeps them whole.
  const auto wire = Asset::decode(Asset::encode(original, JsonCodec<Date>::write), JsonCodec<Date>::read);
  ASSERT_TRUE(wire.has_value()) << wire.error().to_string();
  // Compared with the original and not the floored copy: 760000200.25 must return with its
  // fraction.
  EXPECT_EQ(*wire, original);
}

}  // namespace
}  // namespace corvelin

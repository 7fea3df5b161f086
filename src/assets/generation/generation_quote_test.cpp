/*
 * Checks the ids, fingerprints, texts and JSON of generation quotes. Most tests start from one
 * helper that builds a quote without any price details and then set the optional fields they need.
 * The expected texts are written out in full, so a change in wording, rounding or plurals shows up
 * here.
 */
#include "assets/generation/generation_quote.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Unit, prices, total and reason stay unset and the currency stays at its default. The dates lie
// 900 seconds apart, the lifetime of a quote, and their quarter second has an exact binary value,
// so a round trip can be compared for equality.
GenerationQuote quote_of(AssetKind kind, std::int64_t takes) {
  GenerationQuote q;
  q.id = "quote-0a1b2c3d";
  q.provider = "fal";
  q.model = "fal-ai/some-model";
  q.model_name = "Some Model";
  q.kind = kind;
  q.takes = takes;
  q.request = GenerationRequest::create(kind, "a red kite over hills");
  q.fingerprint = GenerationQuote::fingerprint_of(q.request);
  q.made_at = Date{800'000'000.25};
  q.expires_at = Date{800'000'900.25};
  return q;
}

TEST(GenerationQuote, NewIdsAreLowerHexAndDistinct) {
  const std::regex shape("quote-[0-9a-f]{8}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = GenerationQuote::new_id();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    // The set drops duplicates, so its final size shows whether any id came twice.
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(GenerationQuote, FingerprintFollowsEveryFieldOfTheRequest) {
  const GenerationRequest base = GenerationRequest::create(AssetKind::video, "waves");
  const std::string print = GenerationQuote::fingerprint_of(base);
  EXPECT_TRUE(std::regex_match(print, std::regex("[0-9a-f]{24}"))) << print;
  // The same request must give the same fingerprint again.
  EXPECT_EQ(GenerationQuote::fingerprint_of(base), print);

  // Each variant differs from the base in one field, so a fingerprint that ignored that field
  // would equal the base's.
  GenerationRequest prompt = base;
  prompt.prompt = "waves.";
  GenerationRequest takes = base;
  takes.variations = 2;
  GenerationRequest size = base;
  size.width = 1280;
  GenerationRequest seed = base;
  // A seed of 0 has to count as a change from a request where no seed was set.
  seed.seed = 0;
  for (const auto& changed : {prompt, takes, size, seed}) EXPECT_NE(GenerationQuote::fingerprint_of(changed), print);
}

TEST(GenerationQuote, MoneyRoundsUpToTheCent) {
  struct Case {
    const char* currency;
    double amount;
    const char* text;
  };
  // 0.1 + 0.2 is a little above 0.3 and must not become $0.31, while 12.345 is 1234.5 cents and
  // goes up to $12.35. Lower-case "usd" gets no dollar sign.
  const Case cases[] = {
      {"USD", 0.123, "$0.13"}, {"USD", 0.12, "$0.12"},    {"USD", -1, "$0.00"},   {"USD", 0.1 + 0.2, "$0.30"},
      {"EUR", 1.5, "€1.50"},   {"GBP", 2, "£2.00"},       {"CHF", 2, "CHF 2.00"}, {"usd", 1, "usd 1.00"},
      {"USD", 0, "$0.00"},     {"USD", 12.345, "$12.35"},
  };
  for (const Case& c : cases) EXPECT_EQ(money(c.currency, c.amount), c.text) << c.currency << " " << c.amount;
}

TEST(GenerationQuote, TrimNumber) {
  // 0.00001 disappears at four decimals and leaves "0", while the zeros of 100 must survive the
  // trimming.
  const std::pair<double, const char*> cases[] = {{0.04, "0.04"}, {5, "5"},     {0.00001, "0"},     {0.05, "0.05"},
                                                  {12.5, "12.5"}, {100, "100"}, {1.23456, "1.2346"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(trim_number(value), text) << value;
}

TEST(GenerationQuote, WhatCountsTakesWithTheKindsNoun) {
  // Zero takes use the plural, like any count other than one.
  const std::tuple<AssetKind, std::int64_t, const char*> cases[] = {
      {AssetKind::image, 1, "1 image"}, {AssetKind::video, 3, "3 clips"}, {AssetKind::music, 2, "2 music cues"},
      {AssetKind::sfx, 2, "2 sounds"},  {AssetKind::video, 0, "0 clips"},
  };
  for (const auto& [kind, takes, text] : cases) EXPECT_EQ(GenerationQuote::what(quote_of(kind, takes)), text);
}

TEST(GenerationQuote, WorkingAndSummary) {
  GenerationQuote q = quote_of(AssetKind::video, 2);
  EXPECT_EQ(GenerationQuote::working(q), std::nullopt);
  q.unit = "seconds";
  // A unit alone isn't enough for the working.
  EXPECT_EQ(GenerationQuote::working(q), std::nullopt) << "no unit price";
  q.unit_price = 0.05;
  EXPECT_EQ(GenerationQuote::working(q), "$0.05 per second");
  q.units_per_take = 5;
  EXPECT_EQ(GenerationQuote::working(q), "$0.05 per second, 5 seconds each");
  // One unit per take drops the plural s.
  q.units_per_take = 1;
  EXPECT_EQ(GenerationQuote::working(q), "$0.05 per second, 1 second each");

  q.units_per_take = 5;
  // 2 takes of 5 seconds at 0.05 make 0.50; the test sets this total itself, as the summary
  // doesn't compute it.
  q.total = 0.5;
  EXPECT_EQ(GenerationQuote::summary(q), "2 clips with Some Model: $0.50 ($0.05 per second, 5 seconds each)");

  // The unit price is still set, yet the working must vanish with the total and the reason follows
  // instead.
  q.total.reset();
  q.why_unknown = "the price list has no entry for this model";
  EXPECT_EQ(GenerationQuote::summary(q),
            "2 clips with Some Model: price unknown. the price list has no entry for this model");
}

TEST(GenerationQuote, JsonRoundTripKeepsEveryFieldAndLeavesOutAbsentOnes) {
  GenerationQuote bare = quote_of(AssetKind::image, 1);
  const Json written = JsonCodec<GenerationQuote>::write(bare);
  // Absent fields must have no key at all, rather than a null value.
  for (const char* key : {"unit", "unitPrice", "unitsPerTake", "total", "whyUnknown"}) {
    EXPECT_EQ(written.as_object()->find(key), nullptr) << key;
  }
  GenerationQuote full = bare;
  full.unit = "images";
  full.unit_price = 0.04;
  full.units_per_take = 2;
  full.total = 0.08;
  full.why_unknown = "because";
  full.currency = "EUR";
  for (const GenerationQuote& q : {bare, full}) {
    // Goes through real text and the parser, so the written form of numbers and dates is tested
    // too.
    auto back = JsonCodec<GenerationQuote>::read(*parse(to_pretty(JsonCodec<GenerationQuote>::write(q))));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, q);
  }
}

TEST(GenerationQuote, ReadingStopsAtTheFirstBadKey) {
  // Each text is good up to the named key. The first three also lack later required keys, which
  // must not be reported in place of the earlier one.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"provider":"fal"})", "id"},
      {R"({"id":"quote-1","provider":"fal","model":"m","modelName":"M","kind":"image","takes":"2"})", "takes"},
      {R"({"id":"quote-1","provider":"fal","model":"m","modelName":"M","kind":"image","takes":1,"unitPrice":"x",
          "currency":"USD"})",
       "unitPrice"},
      {R"({"id":"quote-1","provider":"fal","model":"m","modelName":"M","kind":"image","takes":1,"currency":"USD",
          "request":{"prompt":"p"},"fingerprint":"f","madeAt":"yesterday","expiresAt":"2026-01-01T00:00:00Z"})",
       "madeAt"},
  };
  for (const auto& [text, key] : cases) {
    auto json = parse(text);
    ASSERT_TRUE(json) << text;
    auto read = JsonCodec<GenerationQuote>::read(*json);
    ASSERT_FALSE(read) << text;
    // Stops the test before front() is called on an empty path.
    ASSERT_FALSE(read.error().path.empty()) << read.error().to_string();
    // The front of the path is the outermost key, the field of the quote itself.
    EXPECT_EQ(read.error().path.front(), key) << read.error().to_string();
  }
}

}  // namespace
}  // namespace corvelin

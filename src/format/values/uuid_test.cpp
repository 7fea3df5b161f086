/*
 * Checks the identifier's text form from each way of making one: parsing, raw bytes, random
 * generation and JSON. The comparisons are made on the canonical upper-case text, so a change in
 * letter case or hyphen placement shows up here. Equality and order are tested on parsed values.
 */
#include "format/values/uuid.h"

#include <set>

#include <gtest/gtest.h>

#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::format {
namespace {

// Each rejected text departs from the accepted form in a single respect, so a failing row points
// to the check that was lost.
TEST(Uuid, ParseAcceptsOnlyTheHyphenatedFormAndUpperCasesIt) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> canonical;
  } cases[] = {
      {"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"},
      {"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D", "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"},
      {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},  // any version
      {"0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d", std::nullopt},                                // no hyphens
      {"{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", std::nullopt},                          // braces
      {"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d0", std::nullopt},                           // 37 characters
      {"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5", std::nullopt},                             // 35 characters
      {"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5g", std::nullopt},                            // not a digit
      {"0a1b2c3d-4e5f-6a7b-8c9d+0e1f2a3b4c5d", std::nullopt},                            // wrong separator
      {"0a1b2c3d4-e5f-6a7b-8c9d-0e1f2a3b4c5d", std::nullopt},                            // misplaced hyphen
      {"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c\xC3\xA9", std::nullopt},                      // 36 bytes, not ASCII
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto id = Uuid::parse(c.text);
    // Both must be set or both empty; stopping here keeps the dereference of c.canonical below
    // valid.
    ASSERT_EQ(id.has_value(), c.canonical.has_value()) << c.text;
    if (id) {
      EXPECT_EQ(id->text(), *c.canonical);
    }
  }
}

TEST(Uuid, FromBytesSpellsThemInGroups) {
  std::array<std::uint8_t, 16> bytes{};
  // Each byte holds its own index, so a swapped or skipped byte is visible in the expected text.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(Uuid::from_bytes(bytes).text(), "00010203-0405-0607-0809-0A0B0C0D0E0F");
  // All bits set checks that both halves of a byte are spelled and that the letters are capitals.
  bytes.fill(0xFF);
  EXPECT_EQ(Uuid::from_bytes(bytes).text(), "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

TEST(Uuid, NewV4CarriesVersionAndVariantAndDiffers) {
  // The set orders by text, so its final size counts distinct identifiers.
  std::set<Uuid> seen;
  for (int i = 0; i < 200; ++i) {
    const Uuid id = Uuid::new_v4();
    ASSERT_EQ(id.text().size(), 36u);
    // Offset 14 starts the third group, after 8 + 1 + 4 + 1 characters, and holds the version.
    EXPECT_EQ(id.text()[14], '4');
    // Offset 19 starts the fourth group; top bits 10 leave 1000 to 1011, the digits 8 to B.
    EXPECT_NE(std::string_view("89AB").find(id.text()[19]), std::string_view::npos) << id.text();
    // A round trip through parse shows that the generated text is already canonical, since parse
    // would have raised any lower-case letter.
    EXPECT_EQ(Uuid::parse(id.text()), id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, JsonReadAndWrite) {
  auto id = Uuid::from_json(Json("0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"));
  ASSERT_TRUE(id);
  EXPECT_EQ(to_compact(to_json(*id)), "\"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D\"");

  // The first text fails in parse on its length; the null value never gets that far because it is
  // not a string.
  EXPECT_EQ(Uuid::from_json(Json("nope")).error().to_string(), "Attempted to decode UUID from invalid UUID string.");
  EXPECT_EQ(Uuid::from_json(Json(nullptr)).error().to_string(), "expected a string");
  // Inside a record the field reader adds the key.
  const Json doc = parse(R"({"id":"x"})").value();
  auto field = Obj::of(doc).value().req<Uuid>("id");
  EXPECT_EQ(field.error().to_string(), "id: Attempted to decode UUID from invalid UUID string.");

  EXPECT_EQ(debug_text(*id), "Uuid(\"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D\")");
}

TEST(Uuid, OrderIsThatOfTheNumber) {
  const Uuid a = *Uuid::parse("0000000A-0000-0000-0000-000000000000");
  // Parsed from a lower-case letter on purpose: the comparison below sees "B", which is also why
  // the equality holds.
  const Uuid b = *Uuid::parse("0000000b-0000-0000-0000-000000000000");
  EXPECT_LT(a, b);
  EXPECT_EQ(b, *Uuid::parse("0000000B-0000-0000-0000-000000000000"));
}

}  // namespace
}  // namespace corvelin::format

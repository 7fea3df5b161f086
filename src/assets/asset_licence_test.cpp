/*
 * Checks the name rules with a table that runs both policy functions on each name, then the
 * record's comparison and its JSON form. The record tests build on full_licence(), which sets
 * every field, so a comparison that fails can be traced to the one field a test changed. Key sets
 * are compared whole, which catches an extra key as well as a missing one.
 */
#include "assets/asset_licence.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Gathers just the keys, so a test can check which fields were written without fixing their values
// or order. json must be an object, because the result of as_object() is dereferenced.
std::set<std::string> licence_keys_of(const Json& json) {
  std::set<std::string> keys;
  for (const Member& m : *json.as_object()) keys.insert(m.key);
  return keys;
}

// Near misses mark where each rule ends. "MIT-0" passes as a prefix match but
// "zlib-acknowledgement" does not, since "ZLIB" must be the whole name; "APACH" falls one letter
// short of "APACHE"; "CC BY 4.0" has a blank where the "CC-BY" prefix needs a hyphen. Excluded
// names must be unknown too, but an unknown class alone does not mean excluded.
TEST(LicencePolicyTest, NamesAreLeftOutAndClassedByTheirUpperCase) {
  struct Case {
    const char* name;
    bool excluded;
    LicenceClass cls;
  };
  const Case cases[] = {
      {"cc0-1.0", false, LicenceClass::noCredit},
      {"CC0", false, LicenceClass::noCredit},
      {"Unlicense", false, LicenceClass::noCredit},
      {"Public Domain", false, LicenceClass::noCredit},
      {"Public Domain Mark", false, LicenceClass::unknown},
      {"pddl-1.0", false, LicenceClass::noCredit},
      {"CC-BY-4.0", false, LicenceClass::creditNeeded},
      {"cc-by", false, LicenceClass::creditNeeded},
      {"CC BY 4.0", false, LicenceClass::unknown},
      {"CC-BY-SA-4.0", true, LicenceClass::unknown},
      {"CC-BY-NC-4.0", true, LicenceClass::unknown},
      {"CC-BY-ND-4.0", true, LicenceClass::unknown},
      {"cc-by-nc-sa", true, LicenceClass::unknown},
      {"Creative Commons NonCommercial", true, LicenceClass::unknown},
      {"Attribution ShareAlike", true, LicenceClass::unknown},
      {"GPL-3.0-only", true, LicenceClass::unknown},
      {"LGPL-2.1", true, LicenceClass::unknown},
      {"AGPL-3.0", true, LicenceClass::unknown},
      {"GPL", true, LicenceClass::unknown},
      {"GP", false, LicenceClass::unknown},
      {"", false, LicenceClass::unknown},
      {"Apache-2.0", false, LicenceClass::noCredit},
      {"APACH", false, LicenceClass::unknown},
      {"MIT", false, LicenceClass::noCredit},
      {"MIT-0", false, LicenceClass::noCredit},
      {"BSD-3-Clause", false, LicenceClass::noCredit},
      {"ISC", false, LicenceClass::noCredit},
      {"OFL-1.1", false, LicenceClass::noCredit},
      {"MPL-2.0", false, LicenceClass::noCredit},
      {"Zlib", false, LicenceClass::noCredit},
      {"zlib-acknowledgement", false, LicenceClass::unknown},
      // Full case mapping: "ß" upper-cases to "SS", so "ßharealike" holds "SHAREALIKE" while "-ßa" is
      // "-SSA", which holds no "-SA".
      {"ßharealike", true, LicenceClass::unknown},
      {"cc-by-ßa", false, LicenceClass::creditNeeded},
      {"x-ßa", false, LicenceClass::unknown},
  };
  // The two functions upper-case the name separately, so each is asked on its own; the streamed
  // name tells which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(LicencePolicy::is_excluded(c.name), c.excluded) << c.name;
    EXPECT_EQ(LicencePolicy::licence_class(c.name), c.cls) << c.name;
  }
}

AssetLicence full_licence() {
  AssetLicence l;
  l.name = "CC BY 4.0";
  l.spdx = "CC-BY-4.0";
  l.licence_class = LicenceClass::creditNeeded;
  l.url = "https://example.org/licence";
  l.text = "text";
  l.holder = "holder";
  l.credit_line = "Photo by someone";
  l.certificate = "cert";
  l.source_url = "https://example.org/a";
  l.notes = "notes";
  l.captured_at = Date{100};
  return l;
}

TEST(AssetLicenceTest, SameTermsIgnoresOnlyTheCaptureDate) {
  const AssetLicence base = full_licence();
  AssetLicence later = base;
  later.captured_at = Date{9999};
  EXPECT_TRUE(base.has_same_terms(later));

  AssetLicence no_credit = base;
  no_credit.credit_line.reset();
  EXPECT_FALSE(base.has_same_terms(no_credit));
  // Asked both ways round, because has_same_terms() copies its argument and compares that copy
  // with the object it is called on.
  EXPECT_FALSE(no_credit.has_same_terms(base));

  AssetLicence empty_credit = base;
  empty_credit.credit_line = "";
  EXPECT_FALSE(empty_credit.has_same_terms(no_credit)) << "an empty text is not an absent one";

  AssetLicence other_class = base;
  other_class.licence_class = LicenceClass::noCredit;
  EXPECT_FALSE(base.has_same_terms(other_class));

  AssetLicence other_notes = base;
  // Differs from "notes" in case alone, so the comparison must not fold case.
  other_notes.notes = "Notes";
  EXPECT_FALSE(base.has_same_terms(other_notes));
}

TEST(AssetLicenceTest, EncodesOnlyPresentFieldsWithTheCallersDates) {
  AssetLicence bare;
  bare.name = "MIT";
  bare.licence_class = LicenceClass::noCredit;
  // Zero is a date like any other here, so "capturedAt" must still be written.
  bare.captured_at = Date{0};
  const Json encoded = bare.encode(iso_date_json);
  EXPECT_EQ(licence_keys_of(encoded), (std::set<std::string>{"capturedAt", "licenceClass", "name"}));
  EXPECT_EQ(*encoded.as_object()->find("capturedAt"), Date{0}.to_iso_json());
  EXPECT_EQ(*encoded.as_object()->find("licenceClass"), Json(std::string("noCredit")));

  const Json full = full_licence().encode(iso_date_json);
  EXPECT_EQ(licence_keys_of(full),
            (std::set<std::string>{"capturedAt", "certificate", "creditLine", "holder", "licenceClass", "name", "notes",
                                   "sourceURL", "spdx", "text", "url"}));
  EXPECT_EQ(*full.as_object()->find("creditLine"), Json(std::string("Photo by someone")));
}

}  // namespace
}  // namespace corvelin

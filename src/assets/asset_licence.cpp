/*
 * Classes licence names, and compares and serialises licence records. A name is upper-cased once,
 * then tested against the refused families and marks before any accepting rule runs, so a refused
 * name never reaches the prefix checks that might accept it. Records stand apart from that path:
 * encode() writes the class stored in the record and does not derive it from the name.
 */
#include "assets/asset_licence.h"

#include <array>

#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// substr() clamps to the text's length, so a text shorter than the prefix compares unequal: "GP"
// does not start with "GPL".
bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool excluded_upper(std::string_view upper) {
  if (starts(upper, "GPL")) return true;
  if (starts(upper, "AGPL") || starts(upper, "LGPL")) return true;
  // These may stand anywhere in the name, as "-NC" does in "CC-BY-NC-4.0"; the hyphen keeps the
  // "NC" inside a word such as "LICENCE" from matching.
  constexpr std::array kMarks = {std::string_view("-NC"), std::string_view("NONCOMMERCIAL"), std::string_view("-SA"),
                                 std::string_view("SHAREALIKE"), std::string_view("-ND")};
  for (std::string_view mark : kMarks) {
    if (upper.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool AssetLicence::has_same_terms(const AssetLicence& other) const {
  // Levelling the date on a copy leaves the rest to the defaulted operator==, so a field added to
  // the struct is compared without a change here.
  AssetLicence copy = other;
  copy.captured_at = captured_at;
  return copy == *this;
}

Json AssetLicence::encode(AssetDateWriter write_date) const {
  return Json::from(ObjOut()
                        .put("name", name)
                        .put_opt("spdx", spdx)
                        .put("licenceClass", licence_class)
                        .put_opt("url", url)
                        .put_opt("text", text)
                        .put_opt("holder", holder)
                        .put_opt("creditLine", credit_line)
                        .put_opt("certificate", certificate)
                        .put_opt("sourceURL", source_url)
                        .put_opt("notes", notes)
                        .put_json("capturedAt", write_date(captured_at)));
}

bool LicencePolicy::is_excluded(std::string_view name) { return excluded_upper(to_upper(name)); }

LicenceClass LicencePolicy::licence_class(std::string_view name) {
  const std::string upper = to_upper(name);
  const std::string_view u = upper;
  // Must come first: "CC-BY-SA-4.0" also starts with "CC-BY" and would otherwise be creditNeeded.
  if (excluded_upper(u)) return LicenceClass::unknown;
  if (u.size() < 3) return LicenceClass::unknown;
  if (starts(u, "CC0")) return LicenceClass::noCredit;
  // Whole names, so "PUBLIC DOMAIN MARK" falls through to unknown.
  if (u == "PDDL-1.0" || u == "PUBLIC DOMAIN" || u == "UNLICENSE") return LicenceClass::noCredit;
  if (starts(u, "CC-BY")) return LicenceClass::creditNeeded;
  constexpr std::array kPermissive = {std::string_view("MIT"), std::string_view("ISC"), std::string_view("BSD"),
                                      std::string_view("OFL"), std::string_view("MPL"), std::string_view("APACHE")};
  for (std::string_view prefix : kPermissive) {
    if (starts(u, prefix)) return LicenceClass::noCredit;
  }
  if (u == "ZLIB") return LicenceClass::noCredit;
  return LicenceClass::unknown;
}

}  // namespace corvelin

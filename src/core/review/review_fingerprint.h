#pragma once
// A review fingerprint names the exact state of one clip or transition of a project revision: the
// lower-case hexadecimal FNV-1a 64 hash (no padding) of its compact JSON with every "/" written "\/",
// and for a clip showing media with a look, the look's text appended. Equal fingerprints mean equal JSON
// (up to a collision); any stored change to a clip, its place and keyframes included, or to its media's
// look gives another. Layout and zoom clips have none.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/review/review_records.h"

namespace corvelin {

class Json;
struct Effect;

namespace review_fingerprint {

// Whether every double inside the value is finite. Integers and numbers kept as read text count as finite.
bool finite(const Json& value);
// The canonical text of a value: compact, keys in byte order, "/" written "\/". None when a double
// inside is not finite.
std::optional<std::string> encode(const Json& value);
// The fingerprint of a canonical text.
std::string of_text(std::string_view canonical);

}  // namespace review_fingerprint

// The lookup tables of one project revision, built once and then asked by id. Borrows from the
// project, which must outlive it unchanged.
struct ReviewFingerprintObjects {
  ClipsAndTransitions objects;
  // The look of every media item that has one, by media id (a later item of a repeated id wins).
  std::map<std::string_view, const std::vector<Effect>*> looks;

  static ReviewFingerprintObjects create(const Project& project);
  // With `objects` in place of every clip and transition of the project: for a caller that only asks for
  // the ids it gathered them for.
  static ReviewFingerprintObjects create(const Project& project, ClipsAndTransitions objects);

  // The fingerprint of the clip with this id, else of the transition with it; none when there is no
  // such object or its JSON holds a non-finite number. A look that holds one is left out of a clip's text.
  std::optional<std::string> fingerprint(std::string_view id) const;
};

}  // namespace corvelin

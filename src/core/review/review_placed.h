#pragma once
// Clips and transitions as they sit in one revision, with the id of the track holding them, and the
// indexes of a revision by id that the review diff compares. They borrow from the project, which must
// outlive them unchanged: a comparison indexes two projects once and reads them many times.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/clip.h"
#include "core/model/transition.h"

namespace corvelin {

struct ReviewDiffPlaced {
  const Clip* clip = nullptr;
  std::string_view track;
};

struct ReviewDiffPlacedTransition {
  const Transition* transition = nullptr;
  std::string_view track;
};

using ReviewClipIndex = std::map<std::string_view, ReviewDiffPlaced, std::less<>>;
using ReviewTransitionIndex = std::map<std::string_view, ReviewDiffPlacedTransition, std::less<>>;
// Maps and sets of ids, looked up by any text.
using ReviewIdMap = std::map<std::string, std::string, std::less<>>;
using ReviewIdSet = std::set<std::string, std::less<>>;
using ReviewPieces = std::map<std::string, std::vector<const Clip*>, std::less<>>;

}  // namespace corvelin

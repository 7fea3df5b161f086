#pragma once
// Clips and transitions as they sit in one revision, with the id of the track holding them, and the
// indexes of a revision by id that the review diff compares.

#include <functional>
#include <map>
#include <string>

#include "core/model/clip.h"
#include "core/model/transition.h"

namespace corvelin {

struct ReviewDiffPlaced {
  Clip clip;
  std::string track;

  friend bool operator==(const ReviewDiffPlaced&, const ReviewDiffPlaced&) = default;
};

struct ReviewDiffPlacedTransition {
  Transition transition;
  std::string track;

  friend bool operator==(const ReviewDiffPlacedTransition&, const ReviewDiffPlacedTransition&) = default;
};

using ReviewClipIndex = std::map<std::string, ReviewDiffPlaced, std::less<>>;
using ReviewTransitionIndex = std::map<std::string, ReviewDiffPlacedTransition, std::less<>>;

}  // namespace corvelin

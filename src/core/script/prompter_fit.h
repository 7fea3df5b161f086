#pragma once
// Prompter calibration: where the prompter stood (its scroll progress) against the script word the
// presenter was heard reading, and the straight line from progress to script word index through
// those points.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/production/production_take.h"
#include "core/production/script_alignment.h"
#include "core/script/script_aligner.h"

namespace corvelin {

// A prompter sample's progress and the script word heard last before it.
struct PrompterPair {
  double progress = 0.0;
  std::int64_t word = 0;

  friend bool operator==(const PrompterPair&, const PrompterPair&) = default;
};

// word index = intercept + slope * progress.
struct PrompterFit {
  double intercept = 0.0;
  double slope = 0.0;

  friend bool operator==(const PrompterFit&, const PrompterFit&) = default;
};

namespace script_aligner {

// Pairs each sample with the script word of the last aligned transcript word that started at or
// before it, when that word started at most 3 s earlier. Samples are taken in time order (sorted
// stably first, so samples stored out of order lose nothing).
std::vector<PrompterPair> prompter_pairs(const std::vector<ProductionTakePrompterSample>& samples,
                                         const std::vector<ScriptAlignerWord>& words, const ScriptAlignment& alignment);

// Least-squares line through the pairs; none for fewer than 4 pairs, a single progress value, or a
// line that does not rise.
std::optional<PrompterFit> fit(const std::vector<PrompterPair>& pairs);

}  // namespace script_aligner
}  // namespace corvelin

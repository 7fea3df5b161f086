#include "core/production/take_removal.h"

#include <string_view>
#include <unordered_set>

namespace corvelin {

void remove_takes(std::vector<ProductionTake>& takes, std::span<const std::string> ids) {
  if (ids.empty() || takes.empty()) return;
  // A set keeps a long removal list from turning this into takes times ids comparisons.
  const std::unordered_set<std::string_view> doomed(ids.begin(), ids.end());
  std::erase_if(takes, [&](const ProductionTake& t) { return doomed.contains(t.id); });
}

}  // namespace corvelin

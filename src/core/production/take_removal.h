#pragma once
// Dropping takes by id, the step of the production update that runs before new scripts and takes
// are merged in.

#include <span>
#include <string>
#include <vector>

#include "core/production/production_take.h"

namespace corvelin {

// Removes every take whose id equals one of `ids` byte for byte (every take sharing such an id
// included); the others keep their order. Nothing but the id is looked at.
void remove_takes(std::vector<ProductionTake>& takes, std::span<const std::string> ids);

}  // namespace corvelin

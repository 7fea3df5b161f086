#pragma once
// Which of a project's production takes recorded a media item.

#include <string_view>

namespace corvelin {

struct Project;
struct ProductionTake;

// The first production take holding the media item among its files or as its voice; none without a production
// block or when no take holds it.
const ProductionTake* take_holding(const Project& project, std::string_view media_id);

}  // namespace corvelin

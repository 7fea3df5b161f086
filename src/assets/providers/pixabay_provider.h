#pragma once
// Stock photos and videos: not in this build yet. Until its module lands the provider holds its place in the library's list and
// reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class PixabayProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "pixabay";

  static std::shared_ptr<PixabayProvider> create(const ProviderEnvironment& environment);

  PixabayProvider();
};

}  // namespace corvelin

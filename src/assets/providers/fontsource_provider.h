#pragma once
// Open font families: not in this build yet. Until its module lands the provider holds its place in the library's list and
// reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class FontsourceProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "fontsource";

  static std::shared_ptr<FontsourceProvider> create(const ProviderEnvironment& environment);

  FontsourceProvider();
};

}  // namespace corvelin

#pragma once
// Icons from open icon sets, drawn in the library's icon colour: not in this build yet. Until its module lands the provider holds its place in the library's list and
// reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class IconifyProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "iconify";

  static std::shared_ptr<IconifyProvider> create(const ProviderEnvironment& environment, std::string icon_colour);

  IconifyProvider();
};

}  // namespace corvelin

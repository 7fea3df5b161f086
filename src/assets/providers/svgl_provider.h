#pragma once
// Brand logos: not in this build yet. Until its module lands the provider holds its place in the library's list and
// reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class SVGLProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "svgl";

  static std::shared_ptr<SVGLProvider> create(const ProviderEnvironment& environment);

  SVGLProvider();
};

}  // namespace corvelin

#include "assets/providers/fal/fal_provider.h"

namespace corvelin {

std::shared_ptr<FalProvider> FalProvider::with_timing(const ProviderEnvironment&, double, double, double) {
  return std::make_shared<FalProvider>();
}

FalProvider::FalProvider()
    : PlaceholderProvider(std::string(kId), "fal", {AssetKind::image, AssetKind::video},
                          ProviderCapabilities{false, true}) {}

}  // namespace corvelin

#include "assets/providers/pixabay_provider.h"

namespace corvelin {

std::shared_ptr<PixabayProvider> PixabayProvider::create(const ProviderEnvironment&) { return std::make_shared<PixabayProvider>(); }

PixabayProvider::PixabayProvider() : PlaceholderProvider(std::string(kId), "Pixabay", {AssetKind::image, AssetKind::video}, ProviderCapabilities{true, false}) {}

}  // namespace corvelin

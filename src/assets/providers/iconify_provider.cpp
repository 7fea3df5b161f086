#include "assets/providers/iconify_provider.h"

namespace corvelin {

std::shared_ptr<IconifyProvider> IconifyProvider::create(const ProviderEnvironment&, std::string) { return std::make_shared<IconifyProvider>(); }

IconifyProvider::IconifyProvider() : PlaceholderProvider(std::string(kId), "Iconify", {AssetKind::icon}, ProviderCapabilities{true, false}) {}

}  // namespace corvelin

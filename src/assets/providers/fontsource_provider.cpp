#include "assets/providers/fontsource_provider.h"

namespace corvelin {

std::shared_ptr<FontsourceProvider> FontsourceProvider::create(const ProviderEnvironment&) { return std::make_shared<FontsourceProvider>(); }

FontsourceProvider::FontsourceProvider() : PlaceholderProvider(std::string(kId), "Google Fonts (Fontsource)", {AssetKind::font}, ProviderCapabilities{true, false}) {}

}  // namespace corvelin

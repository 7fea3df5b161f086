#include "assets/providers/svgl_provider.h"

namespace corvelin {

std::shared_ptr<SVGLProvider> SVGLProvider::create(const ProviderEnvironment&) { return std::make_shared<SVGLProvider>(); }

SVGLProvider::SVGLProvider() : PlaceholderProvider(std::string(kId), "SVGL logos", {AssetKind::logo}, ProviderCapabilities{true, false}) {}

}  // namespace corvelin

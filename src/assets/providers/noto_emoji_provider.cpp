#include "assets/providers/noto_emoji_provider.h"

namespace corvelin {

std::shared_ptr<NotoEmojiProvider> NotoEmojiProvider::create(const ProviderEnvironment&) { return std::make_shared<NotoEmojiProvider>(); }

NotoEmojiProvider::NotoEmojiProvider() : PlaceholderProvider(std::string(kId), "Noto animated emoji", {AssetKind::sticker}, ProviderCapabilities{true, false}) {}

}  // namespace corvelin

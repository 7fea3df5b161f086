#pragma once
// Animated emoji: not in this build yet. Until its module lands the provider holds its place in the library's list and
// reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class NotoEmojiProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "noto";

  static std::shared_ptr<NotoEmojiProvider> create(const ProviderEnvironment& environment);

  NotoEmojiProvider();
};

}  // namespace corvelin

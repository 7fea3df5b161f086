#pragma once
// Paid generation of pictures and clips: not in this build yet. Until its module lands the provider holds its
// place in the library's list and reports the status "stub".

#include <memory>
#include <string>

#include "assets/provider/placeholder_provider.h"

namespace corvelin {

class FalProvider final : public PlaceholderProvider {
 public:
  static constexpr std::string_view kId = "fal";

  // The poll interval and the time limits of a picture and of a clip, in seconds.
  static std::shared_ptr<FalProvider> with_timing(const ProviderEnvironment& environment, double poll_interval,
                                                  double picture_limit, double clip_limit);

  FalProvider();
};

}  // namespace corvelin

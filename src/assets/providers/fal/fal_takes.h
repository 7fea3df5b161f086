#pragma once
// How the fal provider reads a failed answer of fal's, and the failure text of one take that ended badly.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset_error.h"
#include "media/io/net/url_session.h"

namespace corvelin {

struct FalTrouble {
  struct BadKey {};
  struct NoCredit {
    std::string detail;
  };
  struct ContentFilter {
    std::string detail;
  };
  struct TimedOut {
    std::string detail;
  };
  struct Cancelled {};
  struct Other {
    AssetError error;
  };
  std::variant<BadKey, NoCredit, ContentFilter, TimedOut, Cancelled, Other> value;
};

// Classifies an answer outside 200 to 299. The key never survives into any text of it.
FalTrouble fal_trouble(std::int64_t status, std::string_view body, const net::HeaderFields& headers,
                       std::string_view key);

// The refusal of a used-up balance; `billing_page` is where to top up.
AssetError fal_no_credit(std::string_view detail, std::string_view billing_page);

// Every occurrence of the key blanked, then the provider layer's redaction.
std::string fal_redacted(std::string_view text, std::string_view key);

}  // namespace corvelin

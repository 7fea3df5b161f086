#pragma once
// How the fal provider reads a failed answer of fal's, and the failure text of one take that ended badly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset.h"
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

// The seconds of a "Retry-After" header that reads as a finite number of at least 0; none otherwise.
std::optional<double> fal_retry_after(const net::HeaderFields& headers);

// What is wrong with a downloaded result file: empty, or not of the kind its content type says (the request's kind
// when the type names neither pictures nor clips). None when it will do.
std::optional<std::string> fal_result_problem(const std::filesystem::path& file,
                                              std::optional<std::string_view> content_type, AssetKind kind);

// The refusal of a used-up balance; `billing_page` is where to top up.
AssetError fal_no_credit(std::string_view detail, std::string_view billing_page);

// Every occurrence of the key blanked, then the provider layer's redaction.
std::string fal_redacted(std::string_view text, std::string_view key);

}  // namespace corvelin

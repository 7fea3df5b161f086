#pragma once
// The quotes folder of the asset library: one JSON file a quote and, once a quote was spent, an empty marker
// beside it. Nothing is held in memory, so several threads and processes may share one folder: the marker's
// exclusive creation decides which of two racing spends wins.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_error.h"
#include "assets/generation/generation_quote.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

// What a caller brings to spend a quote: the price the person confirmed, or their acceptance of an unknown one.
struct QuoteConfirmation {
  std::optional<double> price;
  std::string quote_id;
  bool accept_unknown_price = false;

  friend bool operator==(const QuoteConfirmation&, const QuoteConfirmation&) = default;
};

struct QuoteBook {
  std::filesystem::path folder;

  // None for an id that could name anything but a file inside the folder.
  std::optional<std::filesystem::path> file(std::string_view id) const;
  // Written atomically; also sweeps out quotes and markers older than a day.
  Result<void, AssetError> save(const GenerationQuote& quote) const;
  // None for a missing, unreadable or malformed quote.
  std::optional<GenerationQuote> quote(std::string_view id) const;
  bool is_spent(std::string_view id) const;
  // The quote, now spent; every refusal leaves it unspent.
  Result<GenerationQuote, AssetError> spend(const QuoteConfirmation& confirmation, std::string_view provider,
                                            const GenerationRequest& request, Date now) const;
};

}  // namespace corvelin

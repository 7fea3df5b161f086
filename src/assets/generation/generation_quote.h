#pragma once
// The price of one paid generation as the person sees it before confirming, its texts, and the progress
// record of one take while a generation runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "assets/provider/asset_provider.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

struct GenerationQuote {
  // Quotes last this long after they were made; the spend refusal names it in minutes.
  static constexpr double kLifetimeSeconds = 900;

  std::string id;  // "quote-" and 8 lower-case hexadecimal digits
  std::string provider;
  std::string model;
  std::string model_name;
  AssetKind kind = AssetKind::image;
  std::int64_t takes = 1;
  std::optional<std::string> unit;  // plural, e.g. "seconds"
  std::optional<double> unit_price;
  std::optional<double> units_per_take;
  std::string currency = "USD";
  std::optional<double> total;
  std::optional<std::string> why_unknown;
  GenerationRequest request;
  std::string fingerprint;  // fingerprint_of(request)
  Date made_at;
  Date expires_at;

  static std::string new_id();
  // 24 lower-case hexadecimal digits over the request's compact JSON: any change to it changes them.
  static std::string fingerprint_of(const GenerationRequest& request);

  // "$0.13", or "price unknown" without a total.
  static std::string price_text(const GenerationQuote& quote);
  // "3 clips", "1 image".
  static std::string what(const GenerationQuote& quote);
  // "$0.05 per second, 5 seconds each"; none without both a unit and a unit price.
  static std::optional<std::string> working(const GenerationQuote& quote);
  // The one line shown before the person confirms the price.
  static std::string summary(const GenerationQuote& quote);

  friend bool operator==(const GenerationQuote&, const GenerationQuote&) = default;
};

// "gen-" and 10 lower-case hexadecimal digits: names the takes of one generation together.
std::string new_generation_group_id();

// "$", "€", "£", or the code and a space for any other currency.
std::string symbol(std::string_view currency);
// Rounded up to the cent (what is shown is never less than what is charged), negatives as 0.00.
std::string money(std::string_view currency, double amount);
// Four decimals at most, trailing zeros and point dropped: 0.04, 5.
std::string trim_number(double value);

// Dates as ISO-8601 texts; optional fields left out when absent; reading stops at the first bad key.
template <>
struct JsonCodec<GenerationQuote> {
  static Result<GenerationQuote, DecodeError> read(const Json& j);
  static Json write(const GenerationQuote& quote);
};

enum class TakeStage { Sending, Queued, Making, Downloading, Done, Failed, Cancelled };

// One take of a running generation.
struct TakeProgress {
  std::optional<std::int64_t> position;  // place in the service's queue while waiting
  std::int64_t take = 1;                 // from 1
  TakeStage stage = TakeStage::Sending;

  friend bool operator==(const TakeProgress&, const TakeProgress&) = default;
};

}  // namespace corvelin

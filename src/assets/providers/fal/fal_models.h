#pragma once
// The generation models the fal provider knows, the rules a request must meet for each, and the pricing
// arithmetic that turns a price-list entry into units per take.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/provider/asset_provider.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin {

enum class FalFamily { FluxDev, FluxPro, Kling, Veo, Wan };

struct FalModel {
  std::string_view id;
  std::string_view name;
  std::string_view note;  // what fal says about commercial use, for licences
  AssetKind kind = AssetKind::image;
  FalFamily family = FalFamily::FluxDev;

  // Matched on the whole id, exactly.
  static std::optional<FalModel> known(std::string_view id);
  static std::span<const FalModel> all();

  static constexpr std::string_view kDefaultImageModel = "fal-ai/flux/dev";
  static constexpr std::string_view kDefaultVideoModel = "kling/v4/text-to-video";
  static constexpr std::string_view kUnknownModelNote =
      "Check this model's licence on fal before using it commercially.";
};

// One price-list entry.
struct FalPrice {
  std::string unit;
  std::string currency = "USD";
  double unit_price = 0;

  friend bool operator==(const FalPrice&, const FalPrice&) = default;
};

// The ratio w / h of a shape such as "16:9" or "4 : 3"; none unless both sides are positive decimals and the
// ratio lies strictly between 0.2 and 5.
std::optional<double> parse_aspect(std::string_view text);

// The request as fal will run it: defaults filled in, durations and sizes moved to what the model makes, and
// every rule checked. Nothing is sent anywhere.
Result<GenerationRequest, AssetError> fal_normalised(const GenerationRequest& request);

// The units one take of a normalised request uses in the price list's unit, when that can be known ahead.
std::optional<double> fal_units_per_take(const GenerationRequest& request, std::string_view unit);

// The text as a query value: unreserved characters as they are, every other byte as %XX.
std::string percent(std::string_view text);

// The number under the key when the value is an object and the member is a number.
std::optional<double> number_of(const Json& value, std::string_view key);

// 16 lower-case hexadecimal digits from the SHA-256 of the key: names a key in caches without keeping it.
std::string key_hash(std::string_view key);

}  // namespace corvelin

#pragma once
// Paid pictures and clips from fal, on the user's own fal key. Requests are checked and filled in by the model's
// rules and priced from fal's price list before anything is spent; the key is only ever sent to fal's own
// queue and platform addresses.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/generation/generation_quote.h"
#include "assets/http/provider_http.h"
#include "assets/keys/stored_key.h"
#include "assets/provider/asset_provider.h"
#include "assets/providers/fal/fal_models.h"
#include "assets/providers/fal/fal_takes.h"

namespace corvelin {

// Where fal's three services live. Each address ends in "/".
struct FalAddresses {
  std::string queue = "https://queue.fal.run/";
  std::string platform = "https://api.fal.ai/";
  std::string website = "https://fal.ai/";

  // Below one base ("http://127.0.0.1:port", no trailing "/"): the queue at "/queue/", the platform at "/api/",
  // the site at "/".
  static FalAddresses at(std::string_view base);

  std::string terms_page() const { return website + "terms"; }
  std::string keys_page() const { return website + "dashboard/keys"; }
  std::string billing_page() const { return website + "dashboard/billing"; }
};

// Seconds between polling rounds, and how long a picture and a clip may take in all.
struct FalTiming {
  double poll_interval = 2;
  double image_limit = 300;
  double video_limit = 1200;
  SleepFor sleep;                  // a real sleep when empty
  std::function<double()> steady;  // seconds on a monotonic clock; the system's when empty
};

// One submitted take still in flight.
struct FalPending {
  std::int64_t take = 1;
  std::optional<std::int64_t> seed;
  std::string request_id;
  std::string status_url;
  std::string response_url;
  std::string cancel_url;
};

// Whether the address lies under the base: same scheme, host and port, and a path beginning with the base's
// path (which ends in "/"). An address with user information never passes.
bool address_is_under(std::string_view address, std::string_view base);

class FalProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "fal";
  static constexpr std::string_view kKeyItem = "nimbrello-fal";
  static constexpr std::string_view kOlderKeyItem = "corvelin-fal";
  static constexpr double kPriceLifetime = 300;
  static constexpr double kRequestTimeout = 60;

  static std::shared_ptr<FalProvider> create(const ProviderEnvironment& environment, FalTiming timing,
                                             FalAddresses addresses = {}, ProviderPacing pacing = {});
  // The poll interval and the time limits of a picture and of a clip, in seconds.
  static std::shared_ptr<FalProvider> with_timing(const ProviderEnvironment& environment, double poll_interval,
                                                  double picture_limit, double clip_limit);

  FalProvider(const ProviderEnvironment& environment, FalTiming timing, FalAddresses addresses, ProviderPacing pacing);

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return "fal"; }
  std::set<AssetKind> kinds() const override { return {AssetKind::image, AssetKind::video}; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return ProviderCapabilities{false, true}; }
  std::optional<std::string> website() const override { return addresses_.website; }
  ProviderStatus status() const override;
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  bool charges() const override { return true; }
  GenerationRequest normalise_generation(const GenerationRequest& request) const override;
  Result<GenerationQuote, AssetError> quote(const GenerationRequest& request) const override;
  Result<GeneratedTakes, AssetError> generate(const GenerationRequest& request,
                                              const std::filesystem::path& staging) const override;
  std::vector<TakeProgress> generation_progress() const override;
  void cancel_generation() const override;
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

  // The user's key, or the refusal that asks for one.
  Result<std::string, AssetError> require_key() const;
  // fal accepted the key: it is no longer remembered as refused.
  void key_works(std::string_view key) const;
  // fal refused the key: it is remembered, and the refusal the user sees is answered.
  AssetError bad_key(std::string_view key) const;
  // The one path of every request that carries the key: only to fal's queue and platform addresses.
  Result<net::DataAnswer, AssetError> call(std::string_view method, std::string_view address,
                                           const std::optional<Json>& body, std::string_view key) const;

  // The JSON body of one take (index from 0) of a normalised request.
  static Json input(const GenerationRequest& request, std::int64_t index);

  const FalAddresses& addresses() const { return addresses_; }
  const FalTiming& timing() const { return timing_; }

 private:
  struct CachedPrice {
    Date fetched;
    FalPrice price;
  };
  // The price of the model, or why it stays unknown; a refused key or used-up balance fails the whole quote.
  Result<std::variant<FalPrice, std::string>, AssetError> price_of(const std::string& model, const std::string& key,
                                                                   Date now) const;

  void set_stage(std::int64_t take, TakeStage stage, std::optional<std::int64_t> position = std::nullopt) const;
  AssetError take_error(const FalTrouble& trouble, std::int64_t take, std::int64_t takes, std::string_view key) const;
  // A completed take's result: downloaded into its own folder under `staging` and described as an asset.
  Result<FetchedOriginal, AssetError> read_take(const Result<net::DataAnswer, AssetError>& answer,
                                                const GenerationRequest& request, const FalPending& pending,
                                                std::int64_t takes, const std::string& group,
                                                const std::filesystem::path& staging, std::string_view key) const;

  ProviderRules rules_;
  mutable std::unique_ptr<ProviderHTTP> http_;
  std::shared_ptr<HTTPTransport> transport_;
  std::shared_ptr<SecretStore> secrets_;
  DateClock clock_;
  FalTiming timing_;
  FalAddresses addresses_;

  mutable std::mutex key_lock_;
  mutable std::optional<std::string> rejected_key_;
  mutable std::mutex price_lock_;
  mutable std::map<std::pair<std::string, std::string>, CachedPrice> prices_;
  mutable std::mutex progress_lock_;
  mutable std::vector<TakeProgress> progress_;
  mutable std::atomic<bool> cancel_requested_{false};
};

// The person's fal key under fal's item name: saved, looked at or removed.
Result<KeyState, SecretError> fal_key(SecretStore& store, const KeyChange& change);

}  // namespace corvelin

#pragma once
// The one interface every source of assets implements (the import folders, the shared library, the built-in
// sounds, the stock, icon, logo, font and emoji services and the generation service), and the plain records
// that cross it. Operations are const and may run on any thread at once; a provider keeps whatever state it
// changes (a rejected key, a generation's progress) behind its own lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/asset_licence.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

class HTTPTransport;
class SecretStore;
class ImportFolderProvider;
class SharedLibraryProvider;

// A generation's price and one take's progress (assets/generation/generation_quote.h).
struct GenerationQuote;
struct TakeProgress;

// One search request to one provider.
struct ProviderQuery {
  std::string text;           // as typed
  std::set<AssetKind> kinds;  // empty: any kind
  std::int64_t page = 1;      // from 1
  std::int64_t per_page = 30;

  // The text, any kind, page 1 of 30.
  static ProviderQuery create(std::string text);

  friend bool operator==(const ProviderQuery&, const ProviderQuery&) = default;
};

// What the user asks a generating provider to make.
struct GenerationRequest {
  AssetKind kind = AssetKind::sfx;
  std::string prompt;
  std::optional<double> duration;  // seconds
  bool loop = false;
  std::optional<double> prompt_influence;
  bool instrumental = true;
  std::int64_t variations = 1;  // takes
  std::optional<std::string> model;
  std::optional<std::string> negative_prompt;
  std::optional<std::string> aspect_ratio;
  std::optional<std::int64_t> width;  // pixels
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> seed;

  static GenerationRequest create(AssetKind kind, std::string prompt);

  friend bool operator==(const GenerationRequest&, const GenerationRequest&) = default;
};

// Read field by field, the first bad one failing ("prompt" is required, everything else takes the defaults
// of create); written with "kind", "prompt", "loop", "instrumental" and "variations" always and the rest only
// when present, keys in sorted order (price fingerprints are taken over this form).
template <>
struct JsonCodec<GenerationRequest> {
  static Result<GenerationRequest, DecodeError> read(const Json& j);
  static Json write(const GenerationRequest& request);
};

// An asset's original file as fetched.
struct FetchedOriginal {
  Asset asset;  // as the provider describes it after fetching
  std::filesystem::path file;
  std::vector<std::filesystem::path> extra_files;  // written beside the original

  static FetchedOriginal create(Asset asset, std::filesystem::path file);

  friend bool operator==(const FetchedOriginal&, const FetchedOriginal&) = default;
};

struct GeneratedTakes {
  std::vector<FetchedOriginal> takes;  // one per take that succeeded
  std::vector<std::string> failures;   // one sentence per take that failed

  friend bool operator==(const GeneratedTakes&, const GeneratedTakes&) = default;
};

// How a provider's service must be treated; set when the provider is made.
struct ProviderRules {
  std::optional<std::int64_t> requests_per_window;  // at least 1 when present
  double window = 60;                               // seconds
  std::optional<std::int64_t> max_in_flight;
  std::vector<std::string> notes;  // the service's terms, in the words shown to the user
  double cache_lifetime = 0;       // seconds a cached response stays fresh

  friend bool operator==(const ProviderRules&, const ProviderRules&) = default;
};

struct ProviderStatus {
  // Stub: a source this build doesn't have yet; like NeedsKey and Unavailable it can't be searched or fetched.
  enum class Kind { Ready, NeedsKey, Unavailable, KeyRejected, Stub };
  Kind kind = Kind::Ready;
  std::optional<std::string> message;  // a whole sentence; always present but for Ready

  friend bool operator==(const ProviderStatus&, const ProviderStatus&) = default;
};

struct ProviderCapabilities {
  bool search = false;
  bool generate = false;

  friend bool operator==(const ProviderCapabilities&, const ProviderCapabilities&) = default;
};

class AssetProvider;

// A snapshot of one provider for views and the engine service.
struct ProviderInfo {
  ProviderRules rules;
  std::string id;
  std::string display_name;
  std::vector<std::string> kinds;  // the kinds' words in text order
  ProviderStatus status;
  std::optional<std::string> website;
  ProviderCapabilities capabilities;

  // The provider's answers now; what providers return from info.
  static ProviderInfo of(const AssetProvider& provider);

  friend bool operator==(const ProviderInfo&, const ProviderInfo&) = default;
};

// What the library hands every provider it makes.
struct ProviderEnvironment {
  std::filesystem::path cache_folder;      // the root's "cache/http"
  std::filesystem::path providers_folder;  // the root's "providers"
  std::shared_ptr<HTTPTransport> transport;
  std::shared_ptr<SecretStore> secrets;
  DateClock clock = Date::clock();
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;

  // The stable identifier used in asset ids and settings.
  virtual std::string id() const = 0;
  virtual std::string display_name() const = 0;
  virtual std::set<AssetKind> kinds() const = 0;
  virtual const ProviderRules& rules() const = 0;
  virtual ProviderCapabilities capabilities() const = 0;
  // An absolute address; none by default.
  virtual std::optional<std::string> website() const;
  virtual ProviderStatus status() const = 0;
  // One page in the provider's order; none by default.
  virtual Result<std::vector<Asset>, AssetError> search(const ProviderQuery& query) const;
  // The asset's own preview address by default.
  virtual std::optional<std::string> preview_url(const Asset& asset) const;
  virtual Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                             const std::filesystem::path& destination) const = 0;
  virtual Result<AssetLicence, AssetError> licence(const Asset& asset) const = 0;
  // Refused by default: "{display name} can't find similar assets".
  virtual Result<std::vector<Asset>, AssetError> similar(const Asset& asset) const;
  // Refused by default: "{display name} can't generate assets". The takes are written into `staging`.
  virtual Result<GeneratedTakes, AssetError> generate(const GenerationRequest& request,
                                                      const std::filesystem::path& staging) const;
  // Whether every generation costs the user money and so needs a confirmed quote first; no by default.
  virtual bool charges() const;
  // The request exactly as the provider will run it; unchanged by default.
  virtual GenerationRequest normalise_generation(const GenerationRequest& request) const;
  // Refused by default: "{display name} doesn't price its generations".
  virtual Result<GenerationQuote, AssetError> quote(const GenerationRequest& request) const;
  // Of the generation now running; none by default.
  virtual std::vector<TakeProgress> generation_progress() const;
  // Asks the running generation to stop; nothing by default.
  virtual void cancel_generation() const;
  // The provider itself when it is one of these; none by default.
  virtual const ImportFolderProvider* as_import_folder() const;
  virtual const SharedLibraryProvider* as_shared_library() const;
  virtual ProviderInfo info() const = 0;
};

}  // namespace corvelin

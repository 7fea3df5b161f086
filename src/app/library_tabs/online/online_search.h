#pragma once
// The model behind the Library's online tabs (Stock, Fonts, Icons, Stickers): what is searched, the
// catalogue's answer (asked on every change) and the providers' answers (asked only after a pause in typing,
// one background task each), kept per generation so that a late answer to an older query is dropped, and the
// titled groups the panel draws. Lives on the UI thread; the two background steps at the end run anywhere
// with a shared handle to the asset library.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/library_tabs/items.h"
#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/provider/asset_provider.h"
#include "core/result.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::library_tabs::online {

using Instant = std::chrono::steady_clock::time_point;

// Provider requests wait this long after the last change of the query.
inline constexpr std::chrono::milliseconds kTypingPause{400};
// The catalogue answers with at most this many assets.
inline constexpr std::int64_t kCatalogueLimit = 100;

// What one online tab searches. The four tabs' specs are constants below; the panel passes one of them.
struct OnlineSpec {
  std::string_view name;
  std::span<const AssetKind> kinds;
  std::span<const std::string_view> providers;  // in the order of their groups
  Tab rail_group = Tab::Media;
  bool restrict_providers = false;  // the catalogue keeps to the tab's providers
  bool starter = false;             // the tab has a starter set
  bool fonts = false;               // the tab lists fonts

  friend bool operator==(const OnlineSpec& a, const OnlineSpec& b);
};

namespace specs {
inline constexpr std::array kStockKinds = {AssetKind::image, AssetKind::video};
inline constexpr std::array kFontKinds = {AssetKind::font};
inline constexpr std::array kIconKinds = {AssetKind::icon, AssetKind::logo};
inline constexpr std::array kStickerKinds = {AssetKind::sticker};
inline constexpr std::array<std::string_view, 1> kStockProviders = {"pixabay"};
inline constexpr std::array<std::string_view, 1> kFontProviders = {"fontsource"};
inline constexpr std::array<std::string_view, 2> kIconProviders = {"svgl", "iconify"};
inline constexpr std::array<std::string_view, 1> kStickerProviders = {"noto"};
}  // namespace specs

inline constexpr OnlineSpec kStock{"Stock", specs::kStockKinds, specs::kStockProviders, Tab::Media, true, false, false};
inline constexpr OnlineSpec kFonts{"Fonts", specs::kFontKinds, specs::kFontProviders, Tab::Text, false, false, true};
inline constexpr OnlineSpec kIcons{"Icons", specs::kIconKinds, specs::kIconProviders, Tab::Graphics, false, true,
                                   false};
inline constexpr OnlineSpec kStickers{
    "Stickers", specs::kStickerKinds, specs::kStickerProviders, Tab::Graphics, false, true, false};

// The display name of a provider the tabs know ("Noto animated emoji", "SVGL logos", "Iconify", "Pixabay",
// "Google Fonts (Fontsource)"); any other id is its own name.
std::string provider_name(std::string_view id);

struct Tile {
  Asset asset;
  std::string provider_name;

  // Named by the library's registered provider of the asset, else by the provider's id.
  static Tile of(const AssetLibrary& library, Asset asset);

  friend bool operator==(const Tile&, const Tile&) = default;
};

// One provider's answer.
struct Answer {
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Searching {
    friend bool operator==(const Searching&, const Searching&) = default;
  };
  struct Found {
    std::vector<Tile> tiles;
    friend bool operator==(const Found&, const Found&) = default;
  };
  struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
  };
  // The provider can't be searched until something is set up; the reason alone.
  struct NeedsFix {
    std::string reason;
    friend bool operator==(const NeedsFix&, const NeedsFix&) = default;
  };
  struct KeyRefused {
    std::string text;
    friend bool operator==(const KeyRefused&, const KeyRefused&) = default;
  };
  struct Offline {
    std::string text;
    friend bool operator==(const Offline&, const Offline&) = default;
  };
  struct RateLimited {
    std::string text;
    friend bool operator==(const RateLimited&, const RateLimited&) = default;
  };
  struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Waiting, Searching, Found, Nothing, NeedsFix, KeyRefused, Offline, RateLimited, Failed> value;

  // The answer a provider's search comes to, its texts naming the provider by `name`.
  static Answer of(const Result<std::vector<Tile>, AssetError>& result, std::string_view name);
  // The line under the provider's group; none while waiting and when something was found.
  static std::optional<std::string> note(const Answer& answer, std::string_view name);
  // "waiting", "searching", "found", "nothing", "needsFix", "keyRefused", "offline", "rateLimited", "failed".
  std::string_view word() const;

  friend bool operator==(const Answer&, const Answer&) = default;
};

// One provider of the tab with its answer so far.
struct ProviderEntry {
  std::string provider;  // id
  std::string name;      // display name
  Answer answer;

  friend bool operator==(const ProviderEntry&, const ProviderEntry&) = default;
};

// One provider search to run in the background.
struct ProviderRequest {
  ProviderQuery query;  // the text, first page of 30
  std::set<AssetKind> kinds;
  std::string provider;
  std::uint64_t generation = 0;

  friend bool operator==(const ProviderRequest&, const ProviderRequest&) = default;
};

// The catalogue search a change of query or tab asks for.
struct CatalogueRequest {
  std::string query;
  OnlineSpec spec;
  std::uint64_t generation = 0;

  friend bool operator==(const CatalogueRequest&, const CatalogueRequest&) = default;
};

// One group the panel draws. Its tiles are borrowed from the search and valid until the search changes.
struct OnlineGroup {
  std::string title;
  std::vector<const Tile*> tiles;
  std::optional<std::string> note;
};

// What a background provider search comes back with.
struct ProviderResult {
  std::string name;  // the provider's display name
  Answer answer;

  friend bool operator==(const ProviderResult&, const ProviderResult&) = default;
};

struct OnlineSearch {
  std::string query;  // trimmed
  std::vector<Tile> catalogue;
  std::vector<ProviderEntry> answers;  // one per provider of the spec while the query has two letters or more
  std::optional<std::string> catalogue_note;
  std::optional<Instant> due;  // when the provider requests are to be sent
  std::optional<OnlineSpec> spec;
  std::uint64_t generation = 0;

  // Called on every draw of the panel with its search text (no spec: no online tab shown). A change of tab or
  // query starts a new generation and answers with the catalogue search to run; the providers follow `now`
  // plus the typing pause, for two letters or more. The same tab and query (spaces aside) change nothing.
  std::optional<CatalogueRequest> show(std::optional<OnlineSpec> spec, std::string_view query, Instant now);
  // The providers searched again from `now` (after the person saved or removed a key); the catalogue stays.
  void again(Instant now);
  // The catalogue search of what is shown, asked again in the same generation (the catalogue learnt of more
  // assets); none while no online tab is shown.
  std::optional<CatalogueRequest> catalogue_again() const;
  // The requests to send once `due` has come; each entry then reads as searching.
  std::vector<ProviderRequest> due_requests(Instant now);
  // Stores one provider's answer; false when it is stale or its provider isn't listed.
  bool finish_provider(std::uint64_t generation, std::string_view provider, std::string name, Answer answer);
  // Stores the catalogue's tiles, or keeps them and notes the error; false when stale.
  bool finish_catalogue(std::uint64_t generation, Result<std::vector<Tile>, std::string> result);
  // Puts the newer record of the asset in every tile that shows it (a download finished).
  void update(const Asset& asset);

  // Downloaded and favourites first, then each provider in the spec's order with its note, then the starter
  // set and earlier searches; each asset once.
  std::vector<OnlineGroup> groups() const;
  // What the panel says when there are no groups.
  std::optional<std::string> empty_note() const;
  // One line for the driver's dump, with the asset-search privacy switch as given or as the process has it.
  std::string describe(bool search_switch_on) const;
  std::string describe() const;
};

// The background steps. `library` is never null.
ProviderResult run_provider(const std::shared_ptr<AssetLibrary>& library, const ProviderRequest& request);
// Installs the starter content first on a tab that has a starter set and lacks it.
Result<std::vector<Tile>, std::string> run_catalogue(const std::shared_ptr<AssetLibrary>& library,
                                                     const CatalogueRequest& request);

}  // namespace corvelin::app::library_tabs::online

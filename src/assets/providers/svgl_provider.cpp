/*
 * Offers brand logos from a web service that gives its whole list in one JSON answer. The decoders
 * accept the different shapes a category or a route may have, and each logo then becomes one asset
 * per usable file, for plain, light, dark and wordmark versions. A search gets the full list,
 * drops repeated ids, and ranks and pages it locally instead of sending the text to the service.
 * Fetching and the licence work from the values a search left in the asset's remote map, with
 * fallbacks when they are absent.
 */
#include "assets/providers/svgl_provider.h"

#include <fmt/format.h>
#include <set>

#include "assets/catalog/asset_catalog.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/text/path_parts.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

// The asset of one file, or none when the address isn't one.
std::optional<Asset> file_asset(const SVGLProviderLogo& logo, const std::string& address,
                                std::optional<std::string_view> variant, bool wordmark) {
  std::optional<std::string> accepted = net::url_from_string(address);
  if (!accepted) return std::nullopt;
  std::string name = url_last_path_component(*accepted);
  // A component that is empty can't name a file in the asset's folder or an asset.
  if (name.empty()) return std::nullopt;
  // The id is the file name without its ending: "/library/react.svg" gives "react". fetch_original
  // can rebuild the library address from it, so the two must stay in step.
  std::string provider_id = name == "/" ? name : media_scanner::deleting_path_extension(name);
  if (provider_id.empty()) return std::nullopt;

  std::string title = logo.title;
  // The suffixes keep versions apart for the user, as in "React wordmark (for dark backgrounds)".
  if (wordmark) title += " wordmark";
  if (variant) title += fmt::format(" (for {} backgrounds)", *variant);
  Asset a = Asset::create(std::string(SVGLProvider::kId), std::move(provider_id), AssetKind::logo, std::move(title));
  // The title is kept here without the suffixes, because licence() names the brand by it.
  a.remote = {{"svg", address}, {"title", logo.title}};
  if (logo.brand_url) a.remote["brandURL"] = *logo.brand_url;
  a.tags = {logo.title, "logo"};
  if (logo.category) a.tags.insert(a.tags.end(), logo.category->names.begin(), logo.category->names.end());
  if (wordmark) a.tags.emplace_back("wordmark");
  if (variant) a.tags.emplace_back(*variant);
  a.summary = fmt::format("{} logo, a trademark of its owner", logo.title);
  a.has_alpha = true;
  a.licence_class = LicenceClass::noCredit;
  a.preview_url = accepted;
  a.thumbnail_url = accepted;
  if (logo.url) a.page_url = net::url_from_string(*logo.url);
  return a;
}

// Appends up to two assets, light before dark. An address that makes no asset is dropped silently,
// so one bad file doesn't cost the logo its other versions.
void add_route(std::vector<Asset>& out, const SVGLProviderLogo& logo, const SVGLProviderRoute& route, bool wordmark) {
  auto add = [&](std::optional<Asset> a) {
    if (a) out.push_back(std::move(*a));
  };
  if (const auto* single = std::get_if<std::string>(&route.value))
    return add(file_asset(logo, *single, std::nullopt, wordmark));
  const auto& themed = std::get<SVGLProviderRoute::Themed>(route.value);
  add(file_asset(logo, themed.light, "light", wordmark));
  add(file_asset(logo, themed.dark, "dark", wordmark));
}

// The host name of an address ("svgl.app" of "https://svgl.app:443/x"), without user or port.
std::string host_of(std::string_view address) {
  std::size_t start = address.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  // Searches from behind the scheme, or its own slashes would end the host at once.
  std::size_t end = address.find_first_of("/?#", start);
  std::string_view host = address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // A "]" after the last colon means that the colon is inside an IPv6 address: "[::1]" stays
  // whole, while "[::1]:80" loses its port.
  if (std::size_t colon = host.rfind(':');
      colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos)
    host = host.substr(0, colon);
  return std::string(host);
}

}  // namespace

// The base must not end in "/", or the paths built on it would get a double slash.
SVGLAddresses SVGLAddresses::at(std::string_view base) { return {std::string(base) + "/api", std::string(base)}; }

// A single string is taken as a list of one, so the rest of the code sees only lists.
Result<SVGLProviderCategories, DecodeError> JsonCodec<SVGLProviderCategories>::read(const Json& j) {
  if (const auto* one = j.as_string()) return SVGLProviderCategories{{*one}};
  if (!j.is_array()) return unexpected(DecodeError::create("expected an array"));
  return SVGLProviderCategories{TRY(JsonCodec<std::vector<std::string>>::read(j))};
}

// A string is one file for every background; otherwise an object with "light" and "dark" is
// expected. Other names in it are ignored, and a missing one leaves its address empty for
// file_asset to judge.
Result<SVGLProviderRoute, DecodeError> JsonCodec<SVGLProviderRoute>::read(const Json& j) {
  if (const auto* one = j.as_string()) return SVGLProviderRoute{*one};
  auto files = TRY((JsonCodec<std::map<std::string, std::string>>::read(j)));
  SVGLProviderRoute::Themed themed;
  if (auto light = files.find("light"); light != files.end()) themed.light = light->second;
  if (auto dark = files.find("dark"); dark != files.end()) themed.dark = dark->second;
  return SVGLProviderRoute{themed};
}

// Only the title and the route are required, as no asset can be made without them.
Result<SVGLProviderLogo, DecodeError> JsonCodec<SVGLProviderLogo>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  SVGLProviderLogo logo;
  logo.id = TRY(o.opt<std::int64_t>("id"));
  logo.title = TRY(o.req<std::string>("title"));
  logo.category = TRY(o.opt<SVGLProviderCategories>("category"));
  logo.route = TRY(o.req<SVGLProviderRoute>("route"));
  logo.wordmark = TRY(o.opt<SVGLProviderRoute>("wordmark"));
  logo.url = TRY(o.opt<std::string>("url"));
  logo.brand_url = TRY(o.opt<std::string>("brandUrl"));
  return logo;
}

std::shared_ptr<SVGLProvider> SVGLProvider::create(const ProviderEnvironment& environment) {
  return create(environment, SVGLAddresses{});
}

std::shared_ptr<SVGLProvider> SVGLProvider::create(const ProviderEnvironment& environment, SVGLAddresses addresses,
                                                   ProviderPacing pacing) {
  return std::make_shared<SVGLProvider>(environment, std::move(addresses), std::move(pacing));
}

SVGLProvider::SVGLProvider(const ProviderEnvironment& environment, SVGLAddresses addresses, ProviderPacing pacing)
    : addresses_(std::move(addresses)), clock_(environment.clock) {
  // The rules are filled in before http_ is built, since ProviderHTTP is handed them there.
  rules_.window = 60;
  rules_.cache_lifetime = 86400;
  rules_.notes = {
      "Logos are trademarks of their owners: use them to refer to the product, never to suggest endorsement. Check "
      "the brand guidelines when there are any."};
  http_ = std::make_unique<ProviderHTTP>(std::string(kId), rules_, environment, std::move(pacing));
}

// The address of a logo whose asset carries no usable one of its own.
std::string SVGLProvider::library_file(const SVGLAddresses& addresses, std::string_view name) {
  return fmt::format("{}/library/{}.svg", addresses.site, name);
}

std::optional<std::string> SVGLProvider::website() const { return net::url_from_string(addresses_.site); }

// Gives up to four assets. The logo comes before its wordmark, so if both name the same file,
// all() keeps the logo.
std::vector<Asset> SVGLProvider::assets_for(const SVGLProviderLogo& logo) {
  std::vector<Asset> out;
  add_route(out, logo, logo.route, false);
  if (logo.wordmark) add_route(out, logo, *logo.wordmark, true);
  return out;
}

Result<std::vector<Asset>, AssetError> SVGLProvider::all() const {
  const auto logos = TRY(http_->get_json<std::vector<SVGLProviderLogo>>(addresses_.api, {}, std::nullopt));
  std::vector<Asset> out;
  // Ids come from file names alone, so files of the same name in different folders collide; the
  // first in the service's order wins.
  std::set<std::string, std::less<>> seen;
  for (const SVGLProviderLogo& logo : logos)
    for (Asset& a : assets_for(logo))
      if (seen.insert(a.provider_id).second) out.push_back(std::move(a));
  return out;
}

Result<std::vector<Asset>, AssetError> SVGLProvider::search(const ProviderQuery& query) const {
  // Empty kinds mean no filter. A query that excludes logos returns before the list is requested.
  if (!query.kinds.empty() && !query.kinds.contains(AssetKind::logo)) return std::vector<Asset>{};
  std::vector<Asset> found = TRY(all());
  LocalMatcher matcher;
  matcher.words = LocalMatcher::tokens(query.text);
  matcher.emoji = AssetCatalog::emoji_in(query.text);
  // Text without words or emoji leaves the list unranked, in the service's order, so a blank
  // search browses every logo.
  if (!matcher.words.empty() || !matcher.emoji.empty()) found = matcher.rank(found);
  // Paging comes after ranking; a page cut earlier would rank only its own entries and miss better
  // matches.
  return LocalMatcher::page(found, query.page, query.per_page);
}

Result<FetchedOriginal, AssetError> SVGLProvider::fetch_original(const Asset& asset,
                                                                 const std::filesystem::path& destination) const {
  std::optional<std::string> address;
  if (auto svg = asset.remote.find("svg"); svg != asset.remote.end()) address = net::url_from_string(svg->second);
  // Reached when the asset has no "svg" entry or its address isn't usable: the id "react" then
  // gives "/library/react.svg" on the site.
  if (!address) address = net::url_from_string(library_file(addresses_, asset.provider_id));
  if (!address)
    return unexpected(AssetError::invalid(fmt::format("Can't download {}: its logo makes no URL", asset.id)));
  const std::filesystem::path file = ProviderFiles::original(destination, "svg");
  // A failed download, or one over kSvgLimit, returns its error here, so a FetchedOriginal is made
  // only after success.
  TRY(http_->download(*address, file, {}, kSvgLimit));
  return FetchedOriginal::create(asset, file);
}

// Needs no request: the text is built from the asset and the site's address. The url is set only
// when the logo came with brand guidelines.
Result<AssetLicence, AssetError> SVGLProvider::licence(const Asset& asset) const {
  auto title_entry = asset.remote.find("title");
  // The asset's name is the second choice, since it may carry "wordmark" or a background suffix.
  const std::string title = title_entry != asset.remote.end() ? title_entry->second : asset.name;
  AssetLicence licence;
  licence.name = fmt::format("Trademark of {}'s owner", title);
  licence.licence_class = LicenceClass::noCredit;
  if (auto brand = asset.remote.find("brandURL"); brand != asset.remote.end())
    licence.url = net::url_from_string(brand->second);
  licence.holder = title;
  licence.source_url = net::url_from_string(addresses_.site);
  licence.notes =
      fmt::format("Logo from {}. Use it to refer to {} only; follow the brand guidelines where there are any.",
                  host_of(addresses_.site), title);
  // Taken from the environment's clock, so the date follows whatever clock the provider was given.
  licence.captured_at = clock_();
  return licence;
}

}  // namespace corvelin

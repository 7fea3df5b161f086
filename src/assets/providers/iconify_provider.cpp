/*
 * Turns an icon search service's answers into icon assets and downloads the SVG behind one.
 * `search` asks for a page of "set:icon" names along with their sets, drops icons whose set has no
 * licence identifier or an excluded one, and builds the rest with `asset_with_colour`. That
 * function stores the set's author, licence and SVG address in the asset's `remote` map, and
 * `fetch_original` and `licence` read them back from there without asking for the set again. The
 * keys written and the keys read therefore have to stay in step.
 */
#include "assets/providers/iconify_provider.h"

#include <fmt/format.h>
#include <algorithm>

#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "assets/text/characters.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

// Gives a copy of the stored value, or none when the key is absent. A key stored with an empty
// value gives an empty string, so a caller's `value_or` fallback doesn't apply to it.
std::optional<std::string> entry(const Asset& asset, std::string_view name) {
  auto found = asset.remote.find(std::string(name));
  if (found == asset.remote.end()) return std::nullopt;
  return found->second;
}

}  // namespace

IconifyAddresses IconifyAddresses::at(std::string_view base) {
  // The API base has no trailing "/" because `svg_url` and `search` add their own, while the site
  // ends in one because the page address appends the set straight after it.
  return {std::string(base) + "/api", std::string(base) + "/sets/"};
}

Result<IconifyProviderIconSetPerson, DecodeError> JsonCodec<IconifyProviderIconSetPerson>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  IconifyProviderIconSetPerson person;
  person.name = TRY(o.opt<std::string>("name"));
  person.url = TRY(o.opt<std::string>("url"));
  return person;
}

Result<IconifyProviderIconSetLicence, DecodeError> JsonCodec<IconifyProviderIconSetLicence>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  IconifyProviderIconSetLicence licence;
  licence.title = TRY(o.opt<std::string>("title"));
  licence.spdx = TRY(o.opt<std::string>("spdx"));
  licence.url = TRY(o.opt<std::string>("url"));
  return licence;
}

Result<IconifyProviderIconSet, DecodeError> JsonCodec<IconifyProviderIconSet>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  IconifyProviderIconSet set;
  // The name is the one required field of a set, and it also stands in for a missing author. A set
  // without it fails the whole answer, not just its own icons.
  set.name = TRY(o.req<std::string>("name"));
  set.author = TRY(o.opt<IconifyProviderIconSetPerson>("author"));
  set.license = TRY(o.opt<IconifyProviderIconSetLicence>("license"));
  set.category = TRY(o.opt<std::string>("category"));
  set.palette = TRY(o.opt<bool>("palette"));
  set.tags = TRY(o.opt<std::vector<std::string>>("tags"));
  return set;
}

Result<IconifyProviderSearchResponse, DecodeError> JsonCodec<IconifyProviderSearchResponse>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  IconifyProviderSearchResponse response;
  response.total = TRY(o.opt<std::int64_t>("total"));
  // An answer without "icons" is an error, but one without "collections" decodes and then yields
  // no assets, since no icon's licence can be looked up.
  response.icons = TRY(o.req<std::vector<std::string>>("icons"));
  using Sets = std::map<std::string, IconifyProviderIconSet>;
  response.collections = TRY(o.opt<Sets>("collections"));
  return response;
}

std::shared_ptr<IconifyProvider> IconifyProvider::create(const ProviderEnvironment& environment,
                                                         std::string icon_colour) {
  return create(environment, std::move(icon_colour), IconifyAddresses{});
}

std::shared_ptr<IconifyProvider> IconifyProvider::create(const ProviderEnvironment& environment,
                                                         std::string icon_colour, IconifyAddresses addresses,
                                                         ProviderPacing pacing) {
  return std::make_shared<IconifyProvider>(environment, std::move(icon_colour), std::move(addresses),
                                           std::move(pacing));
}

IconifyProvider::IconifyProvider(const ProviderEnvironment& environment, std::string icon_colour,
                                 IconifyAddresses addresses, ProviderPacing pacing)
    : addresses_(std::move(addresses)), icon_colour_(std::move(icon_colour)), clock_(environment.clock) {
  rules_.window = 60;
  rules_.cache_lifetime = 86400;
  rules_.notes = {"Each icon set has its own licence; GPL, share-alike and non-commercial sets are left out.",
                  "CC BY sets need a credit line in the description."};
  // The rules are filled in before this line because the HTTP layer is built from them.
  http_ = std::make_unique<ProviderHTTP>(std::string(kId), rules_, environment, std::move(pacing));
}

std::optional<std::string> IconifyProvider::website() const { return net::url_from_string(addresses_.site); }

std::optional<std::string> IconifyProvider::svg_url(const IconifyAddresses& addresses, std::string_view set,
                                                    std::string_view icon, std::string_view colour) {
  auto address = net::url_from_string(fmt::format("{}/{}/{}.svg", addresses.api, set, icon));
  if (!address) return std::nullopt;
  // The colour goes in as a query item so that its "#" is escaped: "#FF0000" becomes
  // "color=%23FF0000". Left bare, the "#" would start the URL's fragment and the colour would
  // never reach the service.
  return appending_query_items(*address, {{"color", std::string(colour)}});
}

Asset IconifyProvider::asset_with_colour(std::string_view set, std::string_view icon,
                                         const IconifyProviderIconSet& icon_set, std::string_view colour) {
  return asset_with_colour(IconifyAddresses{}, set, icon, icon_set, colour);
}

// Never fails: what the set leaves out is replaced or omitted, and an address that doesn't parse
// leaves the URL fields empty. Licences aren't filtered here; `search` does that before calling.
Asset IconifyProvider::asset_with_colour(const IconifyAddresses& addresses, std::string_view set, std::string_view icon,
                                         const IconifyProviderIconSet& icon_set, std::string_view colour) {
  const std::string spdx = icon_set.license ? icon_set.license->spdx.value_or("") : "";
  const LicenceClass licence_class = LicencePolicy::licence_class(spdx);
  // Falls back to the set's name only when the author or the author's name is missing; a name that
  // is present but empty is kept.
  const std::string author = icon_set.author && icon_set.author->name ? *icon_set.author->name : icon_set.name;
  const std::string licence_title = icon_set.license && icon_set.license->title ? *icon_set.license->title : spdx;
  const std::optional<std::string> file = svg_url(addresses, set, icon, colour);

  Asset a =
      Asset::create(std::string(kId), fmt::format("{}:{}", set, icon), AssetKind::icon, ProviderFiles::title(icon));
  // These seven keys are always written. `remote` holds strings, so the palette flag becomes "1"
  // or "0", with a missing flag counted as "0".
  a.remote = {{"set", std::string(set)},
              {"setName", icon_set.name},
              {"author", author},
              {"spdx", spdx},
              {"licenceTitle", licence_title},
              {"colour", std::string(colour)},
              {"palette", icon_set.palette.value_or(false) ? "1" : "0"}};
  // These keys are left out when there is no value, so that `entry` reports none and the readers
  // take their fallback instead of an empty address.
  if (file) a.remote["svg"] = *file;
  if (icon_set.license && icon_set.license->url) a.remote["licenceURL"] = *icon_set.license->url;
  if (icon_set.author && icon_set.author->url) a.remote["authorURL"] = *icon_set.author->url;

  // Tags go from the set's name and category to the icon's words and then the set's own tags.
  // Repeats are not removed.
  a.tags.push_back(icon_set.name);
  if (icon_set.category) a.tags.push_back(*icon_set.category);
  for (std::string& word : LocalMatcher::tokens(icon)) a.tags.push_back(std::move(word));
  if (icon_set.tags) a.tags.insert(a.tags.end(), icon_set.tags->begin(), icon_set.tags->end());

  a.summary = fmt::format("{} by {}, {}", icon_set.name, author, licence_title);
  a.has_alpha = true;
  a.licence_class = licence_class;
  // For other classes the credit line stays unset. With a set "Credited Icons" by Jo under CC BY
  // 4.0 it reads "Credited Icons icons by Jo, CC BY 4.0".
  if (licence_class == LicenceClass::creditNeeded)
    a.credit_line = fmt::format("{} icons by {}, {}", icon_set.name, author, licence_title);
  a.preview_url = file;
  a.thumbnail_url = file;
  a.page_url = net::url_from_string(fmt::format("{}{}/{}/", addresses.site, set, icon));
  return a;
}

Result<std::vector<Asset>, AssetError> IconifyProvider::search(const ProviderQuery& query) const {
  if (!query.kinds.empty() && !query.kinds.contains(AssetKind::icon)) return std::vector<Asset>{};
  // Trimming serves this check alone; the text is sent as typed, outer blanks included.
  if (trimming_whitespace(query.text).empty()) return std::vector<Asset>{};
  // A request for 30 icons is raised to 32 and one for 5000 is cut to 999.
  const std::int64_t limit = std::clamp<std::int64_t>(query.per_page, 32, 999);
  // Pages count from 1: page 3 with a limit of 50 starts at (3 - 1) * 50 = 100, and pages below 1
  // start at 0. Capping the page at INT64_MAX / 1000 keeps the product in range, because the limit
  // is at most 999.
  const std::int64_t start = query.page < 1 ? 0 : (std::min<std::int64_t>(query.page, INT64_MAX / 1000) - 1) * limit;
  const std::string address = appending_query_items(
      addresses_.api + "/search",
      {{"query", query.text}, {"limit", std::to_string(limit)}, {"start", std::to_string(start)}});
  const auto answer = TRY(http_->get_json<IconifyProviderSearchResponse>(address, {}, std::nullopt));

  std::vector<Asset> out;
  for (const std::string& name : answer.icons) {
    // Only the first ":" splits, and both sides must be non-empty. Names that don't split, or
    // whose set isn't in the answer, are skipped without an error.
    const auto pieces = split_first_nonempty(name, ":");
    if (pieces.size() != 2 || !answer.collections) continue;
    auto set = answer.collections->find(pieces[0]);
    if (set == answer.collections->end()) continue;
    const auto& licence = set->second.license;
    // This filter runs after the service has cut the page, so a result can hold fewer assets than
    // the limit, or none, while later pages still have some.
    if (!licence || !licence->spdx || licence->spdx->empty() || LicencePolicy::is_excluded(*licence->spdx)) continue;
    out.push_back(asset_with_colour(addresses_, pieces[0], pieces[1], set->second, icon_colour_));
  }
  return out;
}

Result<FetchedOriginal, AssetError> IconifyProvider::fetch_original(const Asset& asset,
                                                                    const std::filesystem::path& destination) const {
  // The ID is checked before the stored address is looked at, so a malformed ID fails even on an
  // asset that carries a usable "svg".
  const auto pieces = split_first_nonempty(asset.provider_id, ":");
  if (pieces.size() != 2)
    return unexpected(AssetError::invalid(fmt::format("Iconify IDs look like set:icon, not {}", asset.provider_id)));
  std::optional<std::string> address;
  // The stored address comes first, which keeps the colour the icon was found in. The provider's
  // current colour is used only when no address is stored or the stored one doesn't parse.
  if (auto svg = entry(asset, "svg")) address = net::url_from_string(*svg);
  if (!address) address = svg_url(addresses_, pieces[0], pieces[1], icon_colour_);
  if (!address)
    return unexpected(AssetError::invalid(fmt::format("Can't download {}: its icon makes no URL", asset.id)));
  const std::filesystem::path file = ProviderFiles::original(destination, "svg");
  // A failed download returns here, so a `FetchedOriginal` always stands for a finished one.
  TRY(http_->download(*address, file, {}, kSvgLimit));
  return FetchedOriginal::create(asset, file);
}

Result<AssetLicence, AssetError> IconifyProvider::licence(const Asset& asset) const {
  AssetLicence licence;
  const auto spdx = entry(asset, "spdx");
  licence.name = entry(asset, "licenceTitle").value_or(spdx.value_or("unknown licence"));
  licence.spdx = spdx;
  licence.licence_class = spdx ? LicencePolicy::licence_class(*spdx) : LicenceClass::unknown;
  if (auto url = entry(asset, "licenceURL")) licence.url = net::url_from_string(*url);
  licence.holder = entry(asset, "author");
  // The asset's credit line counts only when the licence class asks for credit; one left on any
  // other asset is ignored.
  if (licence.licence_class == LicenceClass::creditNeeded) licence.credit_line = asset.credit_line;
  licence.source_url = asset.page_url;
  // The set is named by its display name, else by its key, else by "Iconify".
  licence.notes = fmt::format("Icon from the {} set on Iconify.",
                              entry(asset, "setName").value_or(entry(asset, "set").value_or("Iconify")));
  licence.captured_at = clock_();
  return licence;
}

}  // namespace corvelin

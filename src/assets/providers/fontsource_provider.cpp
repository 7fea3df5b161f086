/*
 * Lists font families as assets, searches them locally and downloads a chosen family's files. A
 * search fetches the whole family list, turns each entry into an Asset through asset_for, then
 * ranks and pages the result here. Fetching an original asks for the family's detail, picks one
 * file per weight and style, sorts them so the most regular face leads, and downloads them in
 * small batches of threads. The licence id that asset_for stores in the asset's remote map is what
 * licence() reads back later, so that step needs no request.
 */
#include "assets/providers/fontsource_provider.h"

#include <fmt/format.h>
#include <algorithm>
#include <limits>
#include <thread>

#include "assets/catalog/asset_catalog.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/params/debug_text.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

constexpr std::string_view kDefaultLicence = "OFL-1.1";

// An absent list and an empty one both give ""; weights 400 and 700 give "400,700".
template <class T>
std::string joined(const std::optional<std::vector<T>>& items) {
  if (!items) return "";
  return fmt::format("{}", fmt::join(*items, ","));
}

// A decimal signed 64-bit integer with an optional sign; 400 for anything else.
std::int64_t weight_of(std::string_view key) {
  bool negative = false;
  if (!key.empty() && (key[0] == '+' || key[0] == '-')) {
    negative = key[0] == '-';
    key.remove_prefix(1);
  }
  // Catches an empty key and a lone sign alike.
  if (key.empty()) return 400;
  std::uint64_t magnitude = 0;
  // The negative side reaches one further, to 2^63, so the smallest 64-bit value can still be
  // read.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (char c : key) {
    if (c < '0' || c > '9') return 400;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the magnitude never passes the limit. With the positive limit
    // 9223372036854775807 and 922337203685477580 read so far, a 7 still fits, but an 8 lowers the
    // quotient to 922337203685477579 and the key falls back to 400.
    if (magnitude > (limit - digit) / 10) return 400;
    magnitude = magnitude * 10 + digit;
  }
  // 2^63 has no positive signed counterpart to negate, so the minimum is returned directly.
  if (negative)
    return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

// Only ASCII letters, digits, "-" and "_" reach a file name, so no "/", ".." or NUL can.
std::string name_safe(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
  return out;
}

// One file to download, for one weight and style. The path stays empty until the list has been
// sorted.
struct FontFile {
  std::int64_t weight = 400;
  std::string style;
  std::string address;
  std::filesystem::path path;
};

// Works in unsigned arithmetic so that extreme weights can't overflow: -100 wraps on conversion,
// and the subtraction wraps back to 500. Weights 300 and 500 both give 100.
std::uint64_t distance_from_regular(std::int64_t weight) {
  return weight >= 400 ? static_cast<std::uint64_t>(weight) - 400 : 400 - static_cast<std::uint64_t>(weight);
}

}  // namespace

// The base should come without a trailing slash, as "/v1/fonts" and later "/fonts/{id}" are
// appended as they stand.
FontsourceAddresses FontsourceAddresses::at(std::string_view base) {
  FontsourceAddresses addresses;
  addresses.fonts = std::string(base) + "/v1/fonts";
  addresses.site = std::string(base);
  return addresses;
}

Result<FontsourceProviderFamily, DecodeError> JsonCodec<FontsourceProviderFamily>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  FontsourceProviderFamily family;
  family.id = TRY(o.req<std::string>("id"));
  family.family = TRY(o.req<std::string>("family"));
  family.subsets = TRY(o.opt<std::vector<std::string>>("subsets"));
  family.weights = TRY(o.opt<std::vector<std::int64_t>>("weights"));
  family.styles = TRY(o.opt<std::vector<std::string>>("styles"));
  family.variable = TRY(o.opt<bool>("variable"));
  family.category = TRY(o.opt<std::string>("category"));
  family.license = TRY(o.opt<std::string>("license"));
  family.type = TRY(o.opt<std::string>("type"));
  return family;
}

Result<FontsourceProviderDetailFiles, DecodeError> JsonCodec<FontsourceProviderDetailFiles>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  using Formats = std::map<std::string, std::string>;
  return FontsourceProviderDetailFiles{TRY(o.req<Formats>("url"))};
}

Result<FontsourceProviderDetail, DecodeError> JsonCodec<FontsourceProviderDetail>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  FontsourceProviderDetail detail;
  detail.id = TRY(o.req<std::string>("id"));
  detail.family = TRY(o.req<std::string>("family"));
  detail.license = TRY(o.opt<std::string>("license"));
  using Variants = decltype(detail.variants);
  // Decodes all three map levels in one go, down to the format-to-address map of each subset.
  detail.variants = TRY(o.req<Variants>("variants"));
  return detail;
}

std::shared_ptr<FontsourceProvider> FontsourceProvider::create(const ProviderEnvironment& environment) {
  return create(environment, FontsourceAddresses{});
}

std::shared_ptr<FontsourceProvider> FontsourceProvider::create(const ProviderEnvironment& environment,
                                                               FontsourceAddresses addresses, ProviderPacing pacing) {
  return std::make_shared<FontsourceProvider>(environment, std::move(addresses), std::move(pacing));
}

FontsourceProvider::FontsourceProvider(const ProviderEnvironment& environment, FontsourceAddresses addresses,
                                       ProviderPacing pacing)
    : addresses_(std::move(addresses)), clock_(environment.clock) {
  // The rules are filled in before http_ is built from them.
  rules_.window = 60;
  rules_.cache_lifetime = 604800;
  rules_.notes = {"Open font licences (OFL, Apache): free to use in videos, no credit needed."};
  http_ = std::make_unique<ProviderHTTP>(std::string(kId), rules_, environment, std::move(pacing));
}

std::optional<std::string> FontsourceProvider::website() const { return net::url_from_string(addresses_.site); }

Asset FontsourceProvider::asset_for(const FontsourceProviderFamily& family) const {
  const std::string licence = family.license.value_or(std::string(kDefaultLicence));
  Asset a = Asset::create(std::string(kId), family.id, AssetKind::font, family.family);
  if (family.category) a.tags.push_back(*family.category);
  if (family.type == "google") a.tags.emplace_back("google");
  if (family.variable.value_or(false)) a.tags.emplace_back("variable");
  if (family.subsets) a.tags.insert(a.tags.end(), family.subsets->begin(), family.subsets->end());
  // Reads like "serif, 2 weights, OFL-1.1"; a family with neither category nor weights gives
  // "font, 0 weights, OFL-1.1".
  a.summary = fmt::format("{}, {} weights, {}", family.category.value_or("font"),
                          family.weights ? family.weights->size() : 0, licence);
  a.licence_class = LicencePolicy::licence_class(licence);
  // A licence id the policy can't place is treated as needing no credit, which matches the fixed
  // class in licence().
  if (a.licence_class == LicenceClass::unknown) a.licence_class = LicenceClass::noCredit;
  a.page_url = net::url_from_string(fmt::format("{}/fonts/{}", addresses_.site, family.id));
  a.remote = {{"spdx", licence}, {"styles", joined(family.styles)}, {"weights", joined(family.weights)}};
  return a;
}

Result<std::vector<Asset>, AssetError> FontsourceProvider::search(const ProviderQuery& query) const {
  // An empty set of kinds means no restriction. A query for other kinds only is answered without a
  // request.
  if (!query.kinds.empty() && !query.kinds.contains(AssetKind::font)) return std::vector<Asset>{};
  const auto families = TRY(http_->get_json<std::vector<FontsourceProviderFamily>>(addresses_.fonts, {}, std::nullopt));
  std::vector<Asset> found;
  found.reserve(families.size());
  for (const auto& family : families) found.push_back(asset_for(family));
  LocalMatcher matcher;
  matcher.words = LocalMatcher::tokens(query.text);
  matcher.emoji = AssetCatalog::emoji_in(query.text);
  // Without words or emoji there is nothing to rank by, so the families keep the service's order.
  if (!matcher.words.empty() || !matcher.emoji.empty()) found = matcher.rank(found);
  return LocalMatcher::page(found, query.page, query.per_page);
}

Result<FetchedOriginal, AssetError> FontsourceProvider::fetch_original(const Asset& asset,
                                                                       const std::filesystem::path& destination) const {
  const std::string detail_text = fmt::format("{}/{}", addresses_.fonts, asset.provider_id);
  const std::optional<std::string> detail_address = net::url_from_string(detail_text);
  if (!detail_address)
    return unexpected(
        AssetError::invalid(fmt::format("Can't download {}: {} isn't a URL", asset.id, debug_quoted(detail_text))));
  const auto detail = TRY(http_->get_json<FontsourceProviderDetail>(*detail_address, {}, std::nullopt));

  std::vector<FontFile> files;
  // The map is ordered by the weight's text, where "1000" precedes "400", so the sort below sets
  // the real order.
  for (const auto& [weight_key, styles] : detail.variants) {
    for (const auto& [style, subsets] : styles) {
      // A style without a Latin subset, without ttf or woff2, or with an unusable address is
      // skipped; the others still count.
      auto latin = subsets.find("latin");
      if (latin == subsets.end()) continue;
      const auto& formats = latin->second.url;
      auto chosen = formats.find("ttf");
      if (chosen == formats.end()) chosen = formats.find("woff2");
      if (chosen == formats.end()) continue;
      auto address = net::url_from_string(chosen->second);
      if (!address) continue;
      files.push_back({weight_of(weight_key), style, std::move(*address), {}});
    }
  }
  const AssetError none = AssetError::not_found(fmt::format("font files for {}", asset.name));
  if (files.empty()) return unexpected(none);
  // Upright faces come first, then those nearest 400, with the lighter one winning a tie. Normal
  // 300, 400, 500 and 700 plus italic 400 end up as 400, 300, 500, 700, then the italic.
  std::stable_sort(files.begin(), files.end(), [](const FontFile& a, const FontFile& b) {
    const bool a_other = a.style != "normal";
    const bool b_other = b.style != "normal";
    if (a_other != b_other) return !a_other;
    const auto da = distance_from_regular(a.weight);
    const auto db = distance_from_regular(b.weight);
    if (da != db) return da < db;
    return a.weight < b.weight;
  });
  // Paths are set before any thread starts, so the threads only read this list. The id and style
  // come from the service's answer, hence name_safe.
  for (FontFile& file : files)
    file.path = destination / fmt::format("{}-{}-{}.{}", name_safe(detail.id), file.weight, name_safe(file.style),
                                          ProviderFiles::ext(file.address, "ttf"));

  // Each batch finishes before the next begins: ten files go as four, four and two.
  for (std::size_t start = 0; start < files.size(); start += kDownloadsAtOnce) {
    const std::size_t end = std::min(files.size(), start + kDownloadsAtOnce);
    // Each thread writes only its own slot and the vector never grows, so no lock is needed. A
    // slot still empty after the joins means its thread never started.
    std::vector<std::optional<Result<void, AssetError>>> outcomes(end - start);
    std::vector<std::thread> threads;
    for (std::size_t i = start; i < end; ++i) {
      // An exception escaping here would destroy threads that are still joinable, which ends the
      // program.
      try {
        threads.emplace_back([this, &files, &outcomes, i, start] {
          outcomes[i - start] = http_->download(files[i].address, files[i].path, {}, kFontLimit);
        });
      } catch (...) {
        // The system refused a thread: that file fails like one whose download stopped.
      }
    }
    // The threads hold references to files and outcomes, so all must be joined before a result is
    // read or the function returns.
    for (std::thread& thread : threads) thread.join();
    // The first failure in file order ends the fetch and later batches never start. Files already
    // downloaded are not removed here.
    for (auto& outcome : outcomes) {
      if (!outcome) return unexpected(AssetError::invalid("a font download stopped unexpectedly"));
      if (!*outcome) return unexpected(std::move(*outcome).error());
    }
  }
  // The front exists because an empty list has returned earlier; after the sort it is the face
  // closest to regular upright.
  FetchedOriginal fetched = FetchedOriginal::create(asset, files.front().path);
  for (std::size_t i = 1; i < files.size(); ++i) fetched.extra_files.push_back(files[i].path);
  return fetched;
}

Result<AssetLicence, AssetError> FontsourceProvider::licence(const Asset& asset) const {
  auto entry = asset.remote.find("spdx");
  const std::string id = entry != asset.remote.end() ? entry->second : std::string(kDefaultLicence);
  AssetLicence licence;
  licence.name = id;
  licence.spdx = id;
  licence.licence_class = LicenceClass::noCredit;
  // Matches on the prefix, so "OFL-1.1" and "Apache-2.0" get an address whatever their version;
  // other ids leave the url unset.
  if (id.starts_with("OFL"))
    licence.url = net::url_from_string(addresses_.ofl);
  else if (id.starts_with("Apache"))
    licence.url = net::url_from_string(addresses_.apache);
  licence.holder = asset.name;
  licence.source_url = asset.page_url;
  licence.notes = "Font from Fontsource (Google Fonts).";
  licence.captured_at = clock_();
  return licence;
}

}  // namespace corvelin

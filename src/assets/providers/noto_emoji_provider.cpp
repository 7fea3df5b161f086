/*
 * Offers animated emoji as sticker assets, all under one fixed licence. `index` fetches a single
 * JSON document of icons, turns each into an asset and sorts them by popularity; `search` then
 * matches and pages that list locally instead of sending the query out. An asset's ID is its
 * codepoint text, from which the emoji characters and the file addresses are derived.
 * `fetch_original` downloads the WebP from the stored address, or from one rebuilt out of that ID.
 * Assets, rules and licence share the credit wording of `credit_line`.
 */
#include "assets/providers/noto_emoji_provider.h"

#include <fmt/format.h>
#include <algorithm>

#include "assets/catalog/asset_catalog.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "assets/text/characters.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/utf8.h"
#include "core/params/debug_text.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

// A tag such as ":grinning-face:" as the words "grinning face".
std::string word_of(std::string_view tag) {
  while (!tag.empty() && tag.front() == ':') tag.remove_prefix(1);
  while (!tag.empty() && tag.back() == ':') tag.remove_suffix(1);
  // A tag made only of colons has nothing left by now and gives an empty word.
  std::string out;
  for (std::string_view c : characters(tag)) out += c == "-" ? std::string_view(" ") : c;
  return out;
}

// A hexadecimal number with an optional "+", letters in either case; none past U+10FFFF.
std::optional<char32_t> hex_scalar(std::string_view piece) {
  // One "+" is dropped at most: "+1f600" is read like "1f600", while "+" alone and "++1f600" give
  // none.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : piece) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    // Checking after every digit keeps the value small enough that the next multiplication by 16
    // can't overflow 32 bits, however long the piece is. Leading zeros do no harm.
    if (value > 0x10FFFF) return std::nullopt;
  }
  // U+D800 to U+DFFF are surrogates, not scalar values, and have no valid UTF-8 form.
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

NotoEmojiAddresses NotoEmojiAddresses::at(std::string_view base) {
  // Starts from the defaults so that what isn't replaced below, such as the licence address in the
  // credit line, keeps its usual value.
  NotoEmojiAddresses addresses;
  addresses.project = std::string(base) + "/noto-emoji-animation/";
  // Built on the project address, which must be set first.
  addresses.index = addresses.project + "data/api.json";
  addresses.files = std::string(base) + "/s/e/notoemoji/latest/";
  return addresses;
}

Result<NotoEmojiProviderIndexIcon, DecodeError> JsonCodec<NotoEmojiProviderIndexIcon>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  NotoEmojiProviderIndexIcon icon;
  // The codepoint is required because the asset's ID and its file addresses are made from it.
  // Missing tags or categories become empty lists, and a missing popularity stays unset.
  icon.codepoint = TRY(o.req<std::string>("codepoint"));
  icon.tags = TRY(o.opt<std::vector<std::string>>("tags")).value_or(std::vector<std::string>{});
  icon.categories = TRY(o.opt<std::vector<std::string>>("categories")).value_or(std::vector<std::string>{});
  icon.popularity = TRY(o.opt<double>("popularity"));
  return icon;
}

Result<NotoEmojiProviderIndex, DecodeError> JsonCodec<NotoEmojiProviderIndex>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  return NotoEmojiProviderIndex{TRY(o.req<std::vector<NotoEmojiProviderIndexIcon>>("icons"))};
}

std::shared_ptr<NotoEmojiProvider> NotoEmojiProvider::create(const ProviderEnvironment& environment) {
  return create(environment, NotoEmojiAddresses{});
}

std::shared_ptr<NotoEmojiProvider> NotoEmojiProvider::create(const ProviderEnvironment& environment,
                                                             NotoEmojiAddresses addresses, ProviderPacing pacing) {
  return std::make_shared<NotoEmojiProvider>(environment, std::move(addresses), std::move(pacing));
}

NotoEmojiProvider::NotoEmojiProvider(const ProviderEnvironment& environment, NotoEmojiAddresses addresses,
                                     ProviderPacing pacing)
    : addresses_(std::move(addresses)), clock_(environment.clock) {
  rules_.window = 60;
  rules_.cache_lifetime = 604800;
  // `credit_line` can be called here because `addresses_` is already set by the initializer list.
  rules_.notes = {fmt::format("CC BY 4.0: put {} in the video description.", credit_line(addresses_))};
  http_ = std::make_unique<ProviderHTTP>(std::string(kId), rules_, environment, std::move(pacing));
}

std::string NotoEmojiProvider::credit_line(const NotoEmojiAddresses& addresses) {
  return fmt::format("Animated Noto Emoji by Google, CC BY 4.0 ({})", addresses.licence);
}

std::optional<std::string> NotoEmojiProvider::website() const { return net::url_from_string(addresses_.project); }

// Turns codepoints joined by "_" into the characters themselves: "1f468_200d_1f373" gives U+1F468,
// U+200D and U+1F373, which are shown as one emoji. Pieces that aren't valid numbers are skipped,
// so the result may be incomplete or empty.
std::string NotoEmojiProvider::emoji(std::string_view codepoint) {
  std::string out;
  while (true) {
    const std::size_t cut = codepoint.find('_');
    // On the last piece `cut` is npos, and `substr` then takes all that remains; the break below
    // ends the loop after it has been used.
    if (auto scalar = hex_scalar(codepoint.substr(0, cut))) utf8::append(out, *scalar);
    if (cut == std::string_view::npos) break;
    codepoint.remove_prefix(cut + 1);
  }
  return out;
}

Asset NotoEmojiProvider::asset(std::string_view codepoint, const std::vector<std::string>& tags,
                               const std::vector<std::string>& categories, std::optional<double> popularity) {
  return asset(NotoEmojiAddresses{}, codepoint, tags, categories, popularity);
}

// Builds the asset from its arguments alone, without a request. The first tag supplies the name,
// and the codepoint text stands in when there are no tags.
Asset NotoEmojiProvider::asset(const NotoEmojiAddresses& addresses, std::string_view codepoint,
                               const std::vector<std::string>& tags, const std::vector<std::string>& categories,
                               std::optional<double> popularity) {
  std::vector<std::string> words;
  words.reserve(tags.size());
  for (const std::string& tag : tags) words.push_back(word_of(tag));
  std::string name = words.empty() ? std::string(codepoint) : ProviderFiles::title(words.front());
  const std::string folder = fmt::format("{}{}/", addresses.files, codepoint);
  const std::string characters_of = emoji(codepoint);

  Asset a = Asset::create(std::string(kId), std::string(codepoint), AssetKind::sticker, std::move(name));
  // Tags are the cleaned words, then the categories, then the emoji itself if the codepoint gave
  // one.
  a.tags = words;
  a.tags.insert(a.tags.end(), categories.begin(), categories.end());
  if (!characters_of.empty()) a.tags.push_back(characters_of);
  std::vector<std::string> summary;
  if (!characters_of.empty()) summary.push_back(characters_of);
  if (!categories.empty() && !categories.front().empty()) summary.push_back(categories.front());
  // The summary is the emoji and the first category with a blank between them. If both are missing
  // it isn't set at all.
  if (!summary.empty()) a.summary = fmt::format("{}", fmt::join(summary, " "));
  a.has_alpha = true;
  a.width = 1024;
  a.height = 1024;
  a.licence_class = LicenceClass::creditNeeded;
  a.credit_line = credit_line(addresses);
  a.popularity = popularity;
  a.preview_url = net::url_from_string(folder + "512.webp");
  a.thumbnail_url = net::url_from_string(folder + "emoji.svg");
  a.page_url = net::url_from_string(addresses.project);
  // Addresses are stored as plain text, unlike the URL fields above, which stay empty when the
  // text doesn't parse. `fetch_original` reads "webp" and does its own parsing.
  a.remote = {{"gif", folder + "512.gif"}, {"lottie", folder + "lottie.json"}, {"webp", folder + "512.webp"}};
  return a;
}

Result<std::vector<Asset>, AssetError> NotoEmojiProvider::index() const {
  const auto document = TRY(http_->get_json<NotoEmojiProviderIndex>(addresses_.index, {}, std::nullopt));
  std::vector<Asset> out;
  out.reserve(document.icons.size());
  for (const auto& icon : document.icons)
    out.push_back(asset(addresses_, icon.codepoint, icon.tags, icon.categories, icon.popularity));
  // Highest popularity first, with a missing one counted as 0. The sort is stable, so icons of
  // equal popularity keep the document's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Asset& a, const Asset& b) { return a.popularity.value_or(0) > b.popularity.value_or(0); });
  return out;
}

Result<std::vector<Asset>, AssetError> NotoEmojiProvider::search(const ProviderQuery& query) const {
  // A query that excludes stickers ends here, before the index is asked for.
  if (!query.kinds.empty() && !query.kinds.contains(AssetKind::sticker)) return std::vector<Asset>{};
  std::vector<Asset> found = TRY(index());
  LocalMatcher matcher;
  matcher.words = LocalMatcher::tokens(query.text);
  matcher.emoji = AssetCatalog::emoji_in(query.text);
  // Without words or emoji in the text, ranking is skipped and the popularity order from `index`
  // stands, so an empty query browses the whole list.
  if (!matcher.words.empty() || !matcher.emoji.empty()) found = matcher.rank(found);
  // Paging comes after ranking, so pages are cut from the ranked matches and not from the raw
  // index.
  return LocalMatcher::page(found, query.page, query.per_page);
}

Result<FetchedOriginal, AssetError> NotoEmojiProvider::fetch_original(const Asset& asset,
                                                                      const std::filesystem::path& destination) const {
  // An asset without a "webp" entry can still be fetched, because its provider ID is the
  // codepoint: "1f600" leads to "1f600/512.webp" below the files address.
  auto webp = asset.remote.find("webp");
  const std::string text =
      webp != asset.remote.end() ? webp->second : fmt::format("{}{}/512.webp", addresses_.files, asset.provider_id);
  const std::optional<std::string> address = net::url_from_string(text);
  if (!address)
    return unexpected(
        AssetError::invalid(fmt::format("Can't download {}: {} isn't a URL", asset.id, debug_quoted(text))));
  std::error_code error;
  // A folder that already exists is no error. The `error_code` overload reports a failure through
  // `error` instead of throwing, so it can be returned like the others.
  std::filesystem::create_directories(destination, error);
  if (error) return unexpected(AssetError::invalid(error.message()));
  const std::filesystem::path file = destination / "original-512.webp";
  // The folder has to exist before this writes into it. A failed download returns here, without a
  // result.
  TRY(http_->download(*address, file, {}, kWebPLimit));
  return FetchedOriginal::create(asset, file);
}

// The asset isn't looked at, since the same licence covers everything this provider offers; it
// works for assets with no `remote` entries too.
Result<AssetLicence, AssetError> NotoEmojiProvider::licence(const Asset&) const {
  AssetLicence licence;
  licence.name = "CC BY 4.0";
  licence.spdx = "CC-BY-4.0";
  licence.licence_class = LicenceClass::creditNeeded;
  // The same address that `credit_line` prints, so the licence and its credit line can't point to
  // different places.
  licence.url = addresses_.licence;
  licence.text = "Animated Noto Emoji is licensed under CC BY 4.0. Credit Google and link the licence.";
  licence.holder = "Google";
  licence.credit_line = credit_line(addresses_);
  licence.source_url = net::url_from_string(addresses_.project);
  licence.captured_at = clock_();
  return licence;
}

}  // namespace corvelin

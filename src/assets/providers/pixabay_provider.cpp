/*
 * Searches Pixabay for stock images and videos with the user's key and downloads the chosen file.
 * search() sends its requests through hits(), which image_asset() and video_asset() turn into
 * assets whose remote map holds the download link and the cache key of the answer it came from.
 * fetch_original() relies on both: links run out, so it looks old or failing ones up again by id
 * and merges the new ones in. The key is read from the secret store on each use, and the last one
 * the service turned down is kept in rejected_key_ under rejected_mutex_, where hits() writes it
 * and status() reads it.
 */
#include "assets/providers/pixabay_provider.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>

#include "assets/keys/secret_store.h"
#include "assets/provider/provider_files.h"
#include "assets/text/characters.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace {

// Saving, status(), search() and look_up() all go by this name, so changing it would lose sight of
// keys already saved.
constexpr std::string_view kSecretName = "pixabay";
// In seconds: 86400 - 3600. It is tied to rules_.cache_lifetime by hand, so a change to one calls
// for a change to the other.
constexpr double kRelookAfter = 82800;  // one hour inside the cache lifetime

// The text when url_from_string accepts it and it isn't empty.
std::optional<std::string> usable(const std::optional<std::string>& text) {
  // Callers chain their fallbacks on nullopt alone, so an empty string has to count as missing
  // here.
  if (!text || text->empty()) return std::nullopt;
  return net::url_from_string(*text);
}

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which bytes above 0x7F would be where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// An empty `what` is found at every position and would keep the loop going for ever, hence the
// early return. The search resumes behind the inserted text, so a replacement that contains `what`
// isn't replaced again.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The first `count` code points of well-formed UTF-8 (the text comes from the query, already UTF-8).
std::string first_code_points(std::string_view text, std::size_t count) {
  // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so a character
  // is never cut in half. With "é1" and a count of 1, `at` goes to 1, then past 0xA9 to 2, and
  // both bytes of "é" are returned.
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

}  // namespace

// The values are matched by position: image search, video search, website, terms.
PixabayAddresses PixabayAddresses::at(std::string_view base) {
  std::string b(base);
  return {b + "/api/", b + "/api/videos/", b + "/", b + "/service/terms/"};
}

// Only the id is required, since it becomes part of the asset's own id. Other fields may be
// absent, and image_asset() decides whether enough is left to use the hit.
Result<PixabayImageHit, DecodeError> JsonCodec<PixabayImageHit>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  PixabayImageHit hit;
  hit.id = TRY(o.req<std::int64_t>("id"));
  hit.page_url = TRY(o.opt<std::string>("pageURL"));
  hit.tags = TRY(o.opt<std::string>("tags"));
  hit.preview_url = TRY(o.opt<std::string>("previewURL"));
  hit.webformat_url = TRY(o.opt<std::string>("webformatURL"));
  hit.webformat_width = TRY(o.opt<std::int64_t>("webformatWidth"));
  hit.webformat_height = TRY(o.opt<std::int64_t>("webformatHeight"));
  hit.large_image_url = TRY(o.opt<std::string>("largeImageURL"));
  hit.downloads = TRY(o.opt<double>("downloads"));
  hit.user = TRY(o.opt<std::string>("user"));
  return hit;
}

Result<PixabayVideoSize, DecodeError> JsonCodec<PixabayVideoSize>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  PixabayVideoSize size;
  size.url = TRY(o.opt<std::string>("url"));
  size.width = TRY(o.opt<std::int64_t>("width"));
  size.height = TRY(o.opt<std::int64_t>("height"));
  size.size = TRY(o.opt<std::int64_t>("size"));
  size.thumbnail = TRY(o.opt<std::string>("thumbnail"));
  return size;
}

Result<PixabayVideoHit, DecodeError> JsonCodec<PixabayVideoHit>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  PixabayVideoHit hit;
  hit.id = TRY(o.req<std::int64_t>("id"));
  hit.page_url = TRY(o.opt<std::string>("pageURL"));
  hit.tags = TRY(o.opt<std::string>("tags"));
  hit.duration = TRY(o.opt<double>("duration"));
  using Renditions = std::map<std::string, PixabayVideoSize>;
  // Without renditions the map is empty rather than an error; video_asset() then finds nothing to
  // pick and skips the hit.
  hit.videos = TRY(o.opt<Renditions>("videos")).value_or(Renditions{});
  hit.downloads = TRY(o.opt<double>("downloads"));
  hit.user = TRY(o.opt<std::string>("user"));
  return hit;
}

// Only the list of hits is kept from the answer, and an answer without one fails to decode instead
// of passing for an empty result.
Result<PixabaySearch<PixabayImageHit>, DecodeError> JsonCodec<PixabaySearch<PixabayImageHit>>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  return PixabaySearch<PixabayImageHit>{TRY(o.req<std::vector<PixabayImageHit>>("hits"))};
}

Result<PixabaySearch<PixabayVideoHit>, DecodeError> JsonCodec<PixabaySearch<PixabayVideoHit>>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  return PixabaySearch<PixabayVideoHit>{TRY(o.req<std::vector<PixabayVideoHit>>("hits"))};
}

Result<KeyState, SecretError> pixabay_key(SecretStore& store, const KeyChange& change) {
  return stored_key(store, kSecretName, change);
}

std::shared_ptr<PixabayProvider> PixabayProvider::create(const ProviderEnvironment& environment) {
  return create(environment, PixabayAddresses{});
}

std::shared_ptr<PixabayProvider> PixabayProvider::create(const ProviderEnvironment& environment,
                                                         PixabayAddresses addresses, ProviderPacing pacing) {
  return std::make_shared<PixabayProvider>(environment, std::move(addresses), std::move(pacing));
}

// http_ is made in the body, not in the initialiser list, because it takes rules_ after the limits
// below have been filled in. secrets_ may be null, which the other methods treat like a missing
// key.
PixabayProvider::PixabayProvider(const ProviderEnvironment& environment, PixabayAddresses addresses,
                                 ProviderPacing pacing)
    : addresses_(std::move(addresses)), secrets_(environment.secrets), clock_(environment.clock) {
  // 100 requests in 60 seconds; the lifetime of 86400 seconds is the 24 hours promised in the
  // notes.
  rules_.requests_per_window = 100;
  rules_.window = 60;
  rules_.cache_lifetime = 86400;
  rules_.notes = {"Responses are cached for 24 hours, as Pixabay requires.",
                  "Files are downloaded before use; Pixabay's links aren't for keeping.",
                  "Results are shown as coming from Pixabay. No credit is needed in videos."};
  http_ = std::make_unique<ProviderHTTP>(std::string(kId), rules_, environment, std::move(pacing));
}

std::optional<std::string> PixabayProvider::website() const { return net::url_from_string(addresses_.website); }

// Makes no request, so Ready means only that a key is saved and isn't the one last turned down.
ProviderStatus PixabayProvider::status() const {
  std::optional<std::string> key = secrets_ ? secrets_->secret(kSecretName) : std::nullopt;
  if (!key) return {ProviderStatus::Kind::NeedsKey, "Add a Pixabay key to search its stock images and videos."};
  std::lock_guard lock(rejected_mutex_);
  // Compares with the key saved now, so saving a different key ends the rejected state without any
  // reset.
  if (rejected_key_ == key)
    return {ProviderStatus::Kind::KeyRejected, "Pixabay didn't accept the saved key. Check it and save it again."};
  return {ProviderStatus::Kind::Ready, std::nullopt};
}

// Splits the comma-separated tags and builds a name from the first three. "cat, ,dog" gives the
// tags "cat" and "dog", the blank piece being dropped, and a name made from "cat, dog". The
// fallback is used only when no tag is left.
std::pair<std::vector<std::string>, std::string> PixabayProvider::tags_and_name(
    const std::optional<std::string>& tags_text, std::string fallback) {
  std::vector<std::string> tags;
  if (tags_text) {
    std::string_view rest = *tags_text;
    while (true) {
      std::size_t comma = rest.find(',');
      std::string_view piece = trimming_whitespace(rest.substr(0, comma));
      if (!piece.empty()) tags.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (tags.empty()) return {std::move(tags), std::move(fallback)};
  std::string joined;
  for (std::size_t i = 0; i < std::min<std::size_t>(3, tags.size()); ++i) joined += (i ? ", " : "") + tags[i];
  return {tags, ProviderFiles::title(joined)};
}

// The key travels in the request's query, so an error text may repeat it. This blanks it in the
// three error kinds handled here and leaves others as they are; hits() calls it before an error
// can reach a caller.
AssetError PixabayProvider::scrubbed(AssetError error, std::string_view key) {
  if (auto* refused = std::get_if<AssetError::Refused>(&error.value)) replace_all(refused->reason, key, "[redacted]");
  if (auto* http = std::get_if<AssetError::Http>(&error.value)) replace_all(http->body, key, "[redacted]");
  if (auto* network = std::get_if<AssetError::Network>(&error.value)) replace_all(network->message, key, "[redacted]");
  return error;
}

// Decides from the error's wording, ignoring case: a 400 whose body mentions "key", or a refusal
// that mentions it or is exactly "HTTP 401". It runs on scrubbed errors, so a repeated key can't
// cause a match by its own letters, and the "[redacted]" put in its place doesn't contain the
// word.
bool PixabayProvider::is_a_bad_key(const AssetError& error) {
  if (const auto* http = std::get_if<AssetError::Http>(&error.value))
    return http->status == 400 && lower(http->body).find("key") != std::string::npos;
  if (const auto* refused = std::get_if<AssetError::Refused>(&error.value))
    return lower(refused->reason).find("key") != std::string::npos || refused->reason == "HTTP 401";
  return false;
}

template <class Hit>
Result<std::vector<Hit>, AssetError> PixabayProvider::hits(const std::string& address,
                                                           const std::vector<URLQueryItem>& items,
                                                           const std::string& key) const {
  // The key goes into the request but not into cache_key. Cached answers thus stay usable after a
  // change of key, and the cache key can be stored in an asset without giving the secret away.
  std::vector<URLQueryItem> request_items{{"key", key}};
  request_items.insert(request_items.end(), items.begin(), items.end());
  const std::string request = appending_query_items(address, request_items);
  // search() and look_up() build this same string to store or remove it, so address and items must
  // be joined in the same way there.
  const std::string cache_key = appending_query_items(address, items);
  auto answer = http_->get_json<PixabaySearch<Hit>>(request, {}, cache_key);
  if (answer) {
    std::lock_guard lock(rejected_mutex_);
    // Another thread may have marked a different key meanwhile; only a mark on the key used here
    // is lifted.
    if (rejected_key_ == key) rejected_key_.reset();
    return std::move(answer).value().hits;
  }
  AssetError error = scrubbed(std::move(answer).error(), key);
  // This 400 counts as no results, so paging past the end isn't a failure. It is tested before
  // is_a_bad_key(), which also looks at 400s.
  if (const auto* http = std::get_if<AssetError::Http>(&error.value);
      http && http->status == 400 && http->body.find("out of valid range") != std::string::npos)
    return std::vector<Hit>{};
  if (is_a_bad_key(error)) {
    {
      // The extra scope releases the lock before the error is built.
      std::lock_guard lock(rejected_mutex_);
      rejected_key_ = key;
    }
    return unexpected(
        AssetError::refused(std::string(kDisplayName), "the API key isn't valid. Check it and save it again."));
  }
  return unexpected(std::move(error));
}

// Fills in what images and videos share. The remote entries are read back later: "download" and
// "searchKey" by fetch_original(), "creator" by licence(). An empty contributor counts as none, so
// the summary is "Image by user7 from Pixabay" with a name and "Image from Pixabay" without, and
// only the first also sets a credit line.
Asset PixabayProvider::asset(std::string provider_id, AssetKind kind, std::string name, std::vector<std::string> tags,
                             const std::optional<std::string>& contributor, std::string download,
                             std::string search_key) const {
  Asset a = Asset::create(std::string(kId), std::move(provider_id), kind, std::move(name));
  a.remote["download"] = std::move(download);
  a.remote["searchKey"] = std::move(search_key);
  const bool credited = contributor && !contributor->empty();
  if (credited) a.remote["creator"] = *contributor;
  a.tags = std::move(tags);
  a.licence_class = LicenceClass::noCredit;
  const std::string_view word = kind == AssetKind::video ? "Video" : "Image";
  if (credited) a.credit_line = fmt::format("{} by {} from Pixabay", word, *contributor);
  a.summary = credited ? *a.credit_line : fmt::format("{} from Pixabay", word);
  return a;
}

// Takes the first usable link, from the large image down to the preview. A hit with none gives
// nullopt, and search() leaves it out.
std::optional<Asset> PixabayProvider::image_asset(const PixabayImageHit& hit, const std::string& search_key) const {
  std::optional<std::string> download = usable(hit.large_image_url);
  if (!download) download = usable(hit.webformat_url);
  if (!download) download = usable(hit.preview_url);
  if (!download) return std::nullopt;
  auto [tags, name] = tags_and_name(hit.tags, fmt::format("Pixabay image {}", hit.id));
  Asset a = asset(fmt::format("image-{}", hit.id), AssetKind::image, std::move(name), std::move(tags), hit.user,
                  std::move(*download), search_key);
  a.width = hit.webformat_width;
  a.height = hit.webformat_height;
  a.thumbnail_url = usable(hit.preview_url);
  a.preview_url = usable(hit.webformat_url);
  if (!a.preview_url) a.preview_url = usable(hit.preview_url);
  a.page_url = usable(hit.page_url);
  a.popularity = hit.downloads;
  return a;
}

// Picks one rendition in the order of kPick, with "large" as the last resort. If "medium" has an
// empty address and "small" a good one, "small" is picked and supplies the link, dimensions and
// size. `picked` points into hit.videos, so it is valid only while the hit is.
std::optional<Asset> PixabayProvider::video_asset(const PixabayVideoHit& hit, const std::string& search_key) const {
  static constexpr std::string_view kPick[] = {"medium", "small", "tiny", "large"};
  const PixabayVideoSize* picked = nullptr;
  std::optional<std::string> download;
  for (std::string_view name : kPick) {
    auto found = hit.videos.find(std::string(name));
    if (found == hit.videos.end()) continue;
    if ((download = usable(found->second.url))) {
      picked = &found->second;
      break;
    }
  }
  if (!picked) return std::nullopt;
  auto [tags, name] = tags_and_name(hit.tags, fmt::format("Pixabay video {}", hit.id));
  Asset a = asset(fmt::format("video-{}", hit.id), AssetKind::video, std::move(name), std::move(tags), hit.user,
                  std::move(*download), search_key);
  a.duration = hit.duration;
  a.width = picked->width;
  a.height = picked->height;
  // Has to belong to the same rendition as the link, because download() uses it as the byte limit.
  a.size = picked->size;
  a.thumbnail_url = usable(picked->thumbnail);
  // The picked rendition's own thumbnail comes first; this loop runs only when it has none and
  // takes the first usable one in the order of kPick.
  for (std::string_view name_of : kPick) {
    if (a.thumbnail_url) break;
    auto found = hit.videos.find(std::string(name_of));
    if (found != hit.videos.end()) a.thumbnail_url = usable(found->second.thumbnail);
  }
  // Previews use the small renditions only. The assignment inside the condition leaves preview_url
  // empty when neither has a usable address.
  for (std::string_view name_of : {"tiny", "small"}) {
    auto found = hit.videos.find(std::string(name_of));
    if (found == hit.videos.end()) continue;
    if ((a.preview_url = usable(found->second.url))) break;
  }
  a.page_url = usable(hit.page_url);
  a.popularity = hit.downloads;
  return a;
}

// Checks kinds, then text, then the key, so a query that can't match anything gives an empty list
// even without a key. Images and videos are separate requests, and an error in either one ends the
// whole search.
Result<std::vector<Asset>, AssetError> PixabayProvider::search(const ProviderQuery& query) const {
  const bool images = query.kinds.empty() || query.kinds.contains(AssetKind::image);
  const bool videos = query.kinds.empty() || query.kinds.contains(AssetKind::video);
  if (!images && !videos) return std::vector<Asset>{};
  std::string_view text = trimming_whitespace(query.text);
  if (text.empty()) return std::vector<Asset>{};
  std::optional<std::string> key = secrets_ ? secrets_->secret(kSecretName) : std::nullopt;
  if (!key) return unexpected(AssetError::unavailable(std::string(kDisplayName), "add a Pixabay key"));

  // Out-of-range values are moved to the nearest limit: page 0 becomes 1, per_page 1 becomes 3 and
  // 500 becomes 200. The text is cut by code points, not bytes. With both kinds wanted, per_page
  // is asked of each, so 20 can bring 40 assets.
  const std::vector<URLQueryItem> items{
      {"q", first_code_points(text, 100)},
      {"safesearch", "true"},
      {"page", std::to_string(std::max<std::int64_t>(query.page, 1))},
      {"per_page", std::to_string(std::clamp<std::int64_t>(query.per_page, 3, 200))},
  };
  std::vector<Asset> image_assets;
  std::vector<Asset> video_assets;
  if (images) {
    const std::string search_key = appending_query_items(addresses_.search, items);
    for (const auto& hit : TRY(hits<PixabayImageHit>(addresses_.search, items, *key)))
      if (auto a = image_asset(hit, search_key)) image_assets.push_back(std::move(*a));
  }
  if (videos) {
    const std::string search_key = appending_query_items(addresses_.video_search, items);
    for (const auto& hit : TRY(hits<PixabayVideoHit>(addresses_.video_search, items, *key)))
      if (auto a = video_asset(hit, search_key)) video_assets.push_back(std::move(*a));
  }
  std::vector<Asset> out;
  out.reserve(image_assets.size() + video_assets.size());
  // Alternates the two lists and lets the longer one run on: three images and one video come out
  // as image, video, image, image.
  for (std::size_t i = 0; i < std::max(image_assets.size(), video_assets.size()); ++i) {
    if (i < image_assets.size()) out.push_back(std::move(image_assets[i]));
    if (i < video_assets.size()) out.push_back(std::move(video_assets[i]));
  }
  return out;
}

// Asks for a single hit by its id. "video-12" is split at the first dash into the endpoint and the
// id 12; a prefix other than "video" goes to the image endpoint. A missing key, a failed request
// and an empty answer all give nullopt, so callers can't tell them apart and carry on with what
// they have.
std::optional<Asset> PixabayProvider::look_up(std::string_view provider_id, bool refresh) const {
  std::optional<std::string> key = secrets_ ? secrets_->secret(kSecretName) : std::nullopt;
  if (!key) return std::nullopt;
  const std::size_t dash = provider_id.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const bool video = provider_id.substr(0, dash) == "video";
  const std::string& address = video ? addresses_.video_search : addresses_.search;
  const std::vector<URLQueryItem> items{{"id", std::string(provider_id.substr(dash + 1))}};
  const std::string look_up_key = appending_query_items(address, items);
  // Must come before the request, or hits() could return the cached answer with the link that has
  // just failed.
  if (refresh) http_->cache().remove(look_up_key);
  if (video) {
    auto found = hits<PixabayVideoHit>(address, items, *key);
    if (!found || found->empty()) return std::nullopt;
    return video_asset(found->front(), look_up_key);
  }
  auto found = hits<PixabayImageHit>(address, items, *key);
  if (!found || found->empty()) return std::nullopt;
  return image_asset(found->front(), look_up_key);
}

// Takes over only the remote entries and the two picture addresses; name, tags, size and the rest
// stay as stored. Entries that `fresh` lacks are kept, while "searchKey" becomes the key of the
// look-up.
Asset PixabayProvider::with_links_of(const Asset& stored, const Asset& fresh) {
  Asset out = stored;
  for (const auto& [name, value] : fresh.remote) out.remote[name] = value;
  if (fresh.preview_url) out.preview_url = fresh.preview_url;
  if (fresh.thumbnail_url) out.thumbnail_url = fresh.thumbnail_url;
  return out;
}

// Tries one link once. StaleLink tells fetch_original() that a new link may help, while an
// AssetError is final. A missing or unreadable link, a refusal and any 4xx status count as stale:
// a 404 leads to another look-up, a 503 is returned as it is.
PixabayProvider::Download PixabayProvider::download(const Asset& asset, const std::filesystem::path& folder) const {
  auto entry = asset.remote.find("download");
  if (entry == asset.remote.end()) return StaleLink{};
  std::optional<std::string> address = net::url_from_string(entry->second);
  if (!address) return StaleLink{};
  const bool video = asset.kind == AssetKind::video;
  const std::filesystem::path file =
      ProviderFiles::original(folder, ProviderFiles::ext(*address, video ? "mp4" : "jpg"));
  std::optional<std::uint64_t> limit = video ? kVideoLimit : kImageLimit;
  // A known size replaces the general limit for the kind. image_asset() sets none, so images from
  // a search keep kImageLimit.
  if (asset.size && *asset.size > 0) limit = static_cast<std::uint64_t>(*asset.size);
  auto done = http_->download(*address, file, {}, limit);
  if (done) return FetchedOriginal::create(asset, file);
  AssetError error = std::move(done).error();
  if (std::holds_alternative<AssetError::Refused>(error.value)) return StaleLink{};
  if (const auto* http = std::get_if<AssetError::Http>(&error.value);
      http && http->status >= 400 && http->status <= 499)
    return StaleLink{};
  return error;
}

// Goes from cheap to costly: the stored link, looked up first if the asset is old, then a look-up
// that bypasses the cache and a second try. Errors other than a stale link end it at once.
Result<FetchedOriginal, AssetError> PixabayProvider::fetch_original(const Asset& asset,
                                                                    const std::filesystem::path& destination) const {
  Asset copy = asset;
  // This look-up may be answered from the cache. If it fails, the stored link is still tried.
  if (clock_().seconds - asset.updated_at.seconds > kRelookAfter)
    if (auto fresh = look_up(asset.provider_id, false)) copy = with_links_of(copy, *fresh);
  auto outcome = download(copy, destination);
  if (auto* fetched = std::get_if<FetchedOriginal>(&outcome)) return std::move(*fetched);
  if (auto* error = std::get_if<AssetError>(&outcome)) return unexpected(std::move(*error));

  if (auto fresh = look_up(asset.provider_id, true)) {
    Asset merged = with_links_of(copy, *fresh);
    auto tried = copy.remote.find("download");
    auto now = merged.remote.find("download");
    const bool tried_has = tried != copy.remote.end();
    const bool now_has = now != merged.remote.end();
    // Tries again only if the look-up brought a different link or one where there was none; the
    // same link has just failed.
    if (tried_has != now_has || (tried_has && tried->second != now->second)) {
      auto again = download(merged, destination);
      if (auto* fetched = std::get_if<FetchedOriginal>(&again)) return std::move(*fetched);
      if (auto* error = std::get_if<AssetError>(&again)) return unexpected(std::move(*error));
    }
  }
  // Drops the cached search answer that held the dead link, so searching again, as the message
  // asks, fetches new ones. The key is read from `asset`, not `copy`, whose "searchKey" may by now
  // be that of a look-up.
  if (auto search_key = asset.remote.find("searchKey"); search_key != asset.remote.end())
    http_->cache().remove(search_key->second);
  return unexpected(AssetError::invalid(
      fmt::format("Pixabay's download link for {} has run out. Search for it again to download it.", asset.name)));
}

// Built from the asset and fixed texts without a request. The holder stays unset when no creator
// was stored, and captured_at is the time of this call, not of the search.
Result<AssetLicence, AssetError> PixabayProvider::licence(const Asset& asset) const {
  AssetLicence licence;
  licence.name = "Pixabay Content License";
  licence.licence_class = LicenceClass::noCredit;
  licence.url = net::url_from_string(addresses_.terms);
  licence.text =
      "Free to use without attribution. Don't sell or distribute unaltered copies, don't imply endorsement, don't "
      "use identifiable people or brands in a misleading way.";
  if (auto creator = asset.remote.find("creator"); creator != asset.remote.end()) licence.holder = creator->second;
  licence.credit_line = asset.credit_line;
  licence.source_url = asset.page_url;
  licence.captured_at = clock_();
  return licence;
}

}  // namespace corvelin

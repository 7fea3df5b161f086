// The stock, icon, logo, font and emoji services' answers come from outside: any bytes as a search page, a
// collection list, a logo list, a family list, a family's files or an emoji index give a decode error or
// assets, never a crash, and making assets of them writes no file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/providers/fontsource_provider.h"
#include "assets/providers/iconify_provider.h"
#include "assets/providers/noto_emoji_provider.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/svgl_provider.h"
#include "core/json/containers.h"
#include "core/json/parse.h"

namespace {

using namespace corvelin;

template <class T>
std::optional<T> decoded(const Json& json) {
  auto r = JsonCodec<T>::read(json);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

const ProviderEnvironment& environment() {
  // No transport and no folders: the providers are asked only to describe, never to send or write.
  static const ProviderEnvironment made;
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto json = parse_bytes(bytes);
  if (!json) return 0;

  static const auto pixabay = PixabayProvider::create(environment());
  if (auto page = decoded<PixabaySearch<PixabayImageHit>>(*json))
    for (const auto& hit : page->hits) (void)pixabay->image_asset(hit, "search");
  if (auto page = decoded<PixabaySearch<PixabayVideoHit>>(*json))
    for (const auto& hit : page->hits) (void)pixabay->video_asset(hit, "search");

  if (auto answer = decoded<IconifyProviderSearchResponse>(*json); answer && answer->collections)
    for (const auto& [prefix, set] : *answer->collections)
      for (const auto& icon : answer->icons) (void)IconifyProvider::asset_with_colour(prefix, icon, set, "#FFFFFF");

  if (auto logos = decoded<std::vector<SVGLProviderLogo>>(*json))
    for (const auto& logo : *logos)
      for (const Asset& a : SVGLProvider::assets_for(logo))
        if (a.provider_id.empty() || a.provider_id.find('/') != std::string::npos) std::abort();

  static const auto fontsource = FontsourceProvider::create(environment());
  if (auto families = decoded<std::vector<FontsourceProviderFamily>>(*json))
    for (const auto& family : *families) (void)fontsource->asset_for(family);
  (void)decoded<FontsourceProviderDetail>(*json);

  if (auto index = decoded<NotoEmojiProviderIndex>(*json))
    for (const auto& icon : index->icons)
      (void)NotoEmojiProvider::asset(icon.codepoint, icon.tags, icon.categories, icon.popularity);
  return 0;
}

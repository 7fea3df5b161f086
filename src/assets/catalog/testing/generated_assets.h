/*
 * Makes each asset from its index and the seed alone, with nothing kept between calls, so one made
 * by itself equals the one at that place in a list. Some fields follow the index by remainders and
 * have fixed shares in a set, while the rest are drawn from a generator started anew for each
 * asset. The draws form one sequence, so adding, removing or moving one changes the fields drawn
 * after it.
 */
#pragma once
// For tests and benchmarks: a catalogue's worth of made-up assets, the same for the same seed. Names and tags
// come from a fixed word list; every second asset has kCommonWord in its name, one in kRareEvery has
// kRareWord, one in ten carries an emoji tag. Header only, so benchmarks built without tests can use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace corvelin::testing_assets {

// Neither this word nor kRareWord is in kWords, so a name holds them only where the index asks for
// it, and the number of matches can be worked out.
inline constexpr std::string_view kCommonWord = "loop";
inline constexpr std::string_view kRareWord = "zephyr";
inline constexpr std::size_t kRareEvery = 10'000;

// The size is written out: with fewer words than 96 the rest would be empty, and names would get
// blank words.
inline constexpr std::array<std::string_view, 96> kWords = {
    "ambient", "anthem", "arcade",  "autumn", "ballad",  "banner",  "bass",   "beat",   "bell",    "bloom",  "blue",
    "bounce",  "brass",  "breeze",  "bright", "calm",    "candle",  "chase",  "chill",  "chime",   "cinema", "city",
    "click",   "cloud",  "comet",   "coral",  "crowd",   "crystal", "dance",  "dawn",   "desert",  "dream",  "drift",
    "drum",    "dusk",   "echo",    "ember",  "epic",    "fade",    "field",  "flame",  "flash",   "flute",  "forest",
    "frost",   "funk",   "glass",   "glow",   "groove",  "guitar",  "harbor", "harp",   "horizon", "hush",   "island",
    "jazz",    "jungle", "kick",    "lake",   "lantern", "light",   "lounge", "meadow", "metal",   "mist",   "moon",
    "motion",  "night",  "ocean",   "orbit",  "piano",   "pulse",   "rain",   "retro",  "river",   "rock",   "shadow",
    "shine",   "sky",    "snare",   "snow",   "soft",    "spark",   "spring", "storm",  "string",  "summer", "sunset",
    "swing",   "synth",  "thunder", "tide",   "urban",   "velvet",  "wave",   "wind",
};

inline constexpr std::array<std::string_view, 8> kEmoji = {"🎷", "👍🏽", "🇫🇷", "🎉", "❤️", "🥁", "🌊", "🔥"};

inline constexpr std::array<std::string_view, 5> kProviders = {"pixabay", "iconify", "import", "shared", "sounds"};

// Asset `index` of the generated set: its id is "{provider}:g{index}".
inline Asset generated_asset(std::size_t index, std::uint64_t seed) {
  // The multiplier keeps seeds apart: with a plain sum, seed 0 at index 1 would start like seed 1
  // at index 0.
  std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ULL + index);
  // A plain remainder gives the same number with any standard library, which
  // std::uniform_int_distribution doesn't promise.
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto word = [&] { return std::string(kWords[below(kWords.size())]); };

  std::string name = word();
  const std::size_t more = 1 + below(3);
  for (std::size_t i = 0; i < more; ++i) name += " " + word();
  if (index % 2 == 0) name += " " + std::string(kCommonWord);
  // The first one is index 5000, so a set of 5000 assets or fewer has none.
  if (index % kRareEvery == kRareEvery / 2) name += " " + std::string(kRareWord);

  static constexpr AssetKind kinds[] = {AssetKind::music, AssetKind::sfx,  AssetKind::sticker,
                                        AssetKind::image, AssetKind::icon, AssetKind::video};
  // Six kinds in turn mean that even indexes, the ones with kCommonWord, are only music, stickers
  // and icons.
  const AssetKind kind = kinds[index % std::size(kinds)];
  Asset a = Asset::create(std::string(kProviders[index % kProviders.size()]), "g" + std::to_string(index), kind,
                          std::move(name));
  const std::size_t tags = 1 + below(3);
  // Words are drawn independently, so an asset can have the same tag twice.
  for (std::size_t i = 0; i < tags; ++i) a.tags.push_back(word());
  if (index % 10 == 3) a.tags.emplace_back(kEmoji[below(kEmoji.size())]);
  if (kind == AssetKind::music || kind == AssetKind::sfx) {
    // From 1.0 to 300.9 in steps of a tenth.
    a.duration = 1.0 + static_cast<double>(below(3000)) / 10.0;
    if (kind == AssetKind::music) a.bpm = static_cast<double>(60 + below(120));
  } else {
    a.width = static_cast<std::int64_t>(64 + below(4000));
    a.height = static_cast<std::int64_t>(64 + below(4000));
    a.has_alpha = kind == AssetKind::sticker || kind == AssetKind::icon;
  }
  if (below(3) != 0) a.popularity = static_cast<double>(below(1'000'000)) / 1000.0;
  a.licence_class = static_cast<LicenceClass>(below(5));
  a.state = static_cast<AssetState>(below(4));
  a.preview_url = "https://example.com/preview/" + std::to_string(index);
  a.remote = {{"download", "https://example.com/file/" + std::to_string(index)}};
  // One second per index, so no two assets tie when sorted by date.
  a.added_at = Date{7.0e8 + static_cast<double>(index)};
  a.updated_at = a.added_at;
  return a;
}

// Assets 0 to count - 1 of the set.
inline std::vector<Asset> generated_assets(std::size_t count, std::uint64_t seed) {
  std::vector<Asset> assets;
  assets.reserve(count);
  for (std::size_t i = 0; i < count; ++i) assets.push_back(generated_asset(i, seed));
  return assets;
}

}  // namespace corvelin::testing_assets

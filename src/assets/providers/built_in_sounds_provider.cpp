/*
 * Offers a fixed table of three sounds as assets and copies their audio out of a resource bundle
 * on disk. Searching uses the table alone, so it answers even when the bundle is absent. status
 * and fetch_original both go through folder, which looks for the bundle again on each call, from
 * the environment and the executable's place. The provider_id of an asset leads fetch_original
 * back to the row of the table, and so to the file.
 */
#include "assets/providers/built_in_sounds_provider.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "media/text/fonts/resource_folders.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBundle = "Engine_EngineAssets.bundle";
constexpr std::string_view kMissingBundle =
    "The engine's resource bundle (Engine_EngineAssets.bundle) isn't beside this build.";

// Structurally valid UTF-8: no stray continuation bytes, no truncated or overlong sequences, no surrogates.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form, and bytes from
    // 0xF5 up would pass 0x10FFFF.
    if (c >= 0xC2 && c < 0xE0)
      length = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c < 0xF0)
      length = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c < 0xF5)
      length = 4, code = c & 0x07;
    else
      return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 3 * 64 + 41 = 233,
      // which is 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    // Two-byte forms need no check, since a first byte of 0xC2 already gives at least 0x80.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

// An unset variable and one that isn't UTF-8 both give none, but a variable set to nothing gives
// an empty string, which callers have to tell apart. The text is copied because a later change to
// the environment may overwrite what getenv points to.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_utf8(value)) return std::nullopt;
  return std::string(value);
}

// One file stands for the whole set. The error_code form makes a folder that can't be read count
// as a miss instead of throwing.
bool holds_probe(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder / BuiltInSoundsProvider::kProbeFile, error) && !error;  // follows links
}

// Takes the bare id, such as "swoosh", not the prefixed one that asset_id makes. The pointer leads
// into the static table, so it stays valid; null means no such sound.
const BuiltInSoundsProviderSound* sound_of(std::string_view id) {
  for (const auto& sound : BuiltInSoundsProvider::kSounds)
    if (sound.id == id) return &sound;
  return nullptr;
}

}  // namespace

// An empty tag only fills a spare place, and assets() drops it. The id is what fetch_original
// searches by and the file must be a name in the Sounds folder, so a change to either must be
// matched elsewhere. Another row also needs a larger count in the type.
const std::array<BuiltInSoundsProviderSound, 3> BuiltInSoundsProvider::kSounds = {{
    {"card-whoosh-in",
     "Section card whoosh in",
     "card-whoosh-in.wav",
     {"whoosh", "swish", "transition", "section card", ""},
     "A soft, airy swell that sweeps upward, loudest 0.46 s in: the section card's wipe in."},
    {"card-whoosh-out",
     "Section card whoosh out",
     "card-whoosh-out.wav",
     {"whoosh", "swish", "transition", "section card", ""},
     "The wipe in's sibling, a touch brighter and lighter, loudest 0.40 s in: the section card's wipe out."},
    {"swoosh",
     "Light swoosh",
     "swoosh.wav",
     {"swoosh", "whoosh", "transition", "push", "slide"},
     "A quick light swoosh, loudest 0.39 s in and gone by 0.65 s: what a push, slide or wipe plays."},
}};

BuiltInSoundsSearch BuiltInSoundsSearch::here() {
  BuiltInSoundsSearch search;
  search.sounds = variable("CORVELIN_SOUNDS");
  search.package_bundle = variable("PACKAGE_RESOURCE_BUNDLE_PATH");
  search.executable = text::resource_folders::executable();
  return search;
}

BuiltInSoundsProvider::BuiltInSoundsProvider() {
  rules_.window = 60;
  rules_.cache_lifetime = 0;
  rules_.notes = {"Made for the engine with Sonvarel; free to use, no credit."};
}

std::optional<fs::path> BuiltInSoundsProvider::folder() { return folder(BuiltInSoundsSearch::here()); }

// Tries the places in order of precedence and returns the first folder that holds the probe file:
// the chosen sounds folder, the place of the package bundle, then the places beside the
// executable.
std::optional<fs::path> BuiltInSoundsProvider::folder(const BuiltInSoundsSearch& search) {
  // A chosen folder is final: if the probe file isn't in it the answer is none, so a mistyped path
  // isn't hidden by a bundle found elsewhere. An empty value counts as not chosen.
  if (search.sounds && !search.sounds->empty()) {
    const fs::path chosen(*search.sounds);
    if (holds_probe(chosen)) return chosen;
    return std::nullopt;
  }
  std::vector<fs::path> bases;
  if (search.package_bundle) {
    const fs::path bundle(*search.package_bundle);
    // Only the parent is kept, because the loop below adds the bundle's name itself:
    // "/p/Other.bundle" leads to a search in "/p" for kBundle.
    const fs::path parent = bundle.parent_path();
    // No parent (empty, or the root itself): the working directory.
    bases.push_back(bundle.has_relative_path() ? parent : fs::path());
  }
  for (fs::path& base : text::resource_folders::beside_executable(search.executable)) bases.push_back(std::move(base));
  const fs::path bundle(kBundle);
  for (const fs::path& base : bases) {
    // The bundle is either flat or has its own Contents/Resources, and it lies either in the base
    // or in the base's Contents/Resources, which makes four layouts. All four are tried before the
    // next base.
    for (const fs::path& candidate : {base / bundle / "Sounds", base / bundle / "Contents/Resources/Sounds",
                                      base / "Contents/Resources" / bundle / "Sounds",
                                      base / "Contents/Resources" / bundle / "Contents/Resources/Sounds"}) {
      if (holds_probe(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::string BuiltInSoundsProvider::asset_id(std::string_view sound_id) { return fmt::format("{}:{}", kId, sound_id); }

// Compares against the full form with the prefix, so a bare "swoosh" is not built in here,
// although sound_of would find it.
bool BuiltInSoundsProvider::is_built_in(std::string_view id) {
  for (const auto& sound : kSounds)
    if (id == asset_id(sound.id)) return true;
  return false;
}

std::string BuiltInSoundsProvider::id() const { return std::string(kId); }
std::string BuiltInSoundsProvider::display_name() const { return std::string(kDisplayName); }
std::set<AssetKind> BuiltInSoundsProvider::kinds() const { return {AssetKind::sfx}; }
const ProviderRules& BuiltInSoundsProvider::rules() const { return rules_; }
ProviderCapabilities BuiltInSoundsProvider::capabilities() const { return {.search = true, .generate = false}; }

ProviderStatus BuiltInSoundsProvider::status() const {
  // Nothing is remembered, so a bundle that turns up later makes the provider ready without a
  // restart.
  if (folder()) return {ProviderStatus::Kind::Ready, std::nullopt};
  return {ProviderStatus::Kind::Unavailable, std::string(kMissingBundle)};
}

std::vector<Asset> BuiltInSoundsProvider::assets() {
  std::vector<Asset> made;
  for (const auto& sound : kSounds) {
    Asset asset = Asset::create(std::string(kId), std::string(sound.id), AssetKind::sfx, std::string(sound.name));
    for (std::string_view tag : sound.tags)
      if (!tag.empty()) asset.tags.emplace_back(tag);
    asset.summary = std::string(sound.summary);
    asset.licence_class = LicenceClass::noCredit;
    // fetch_original doesn't read this entry; it takes the file name from the table.
    asset.remote = {{"file", std::string(sound.file)}};
    made.push_back(std::move(asset));
  }
  return made;
}

Result<std::vector<Asset>, AssetError> BuiltInSoundsProvider::search(const ProviderQuery& query) const {
  // An empty set of kinds means no restriction. A query for other kinds only is answered with an
  // empty list, not an error.
  if (!query.kinds.empty() && !query.kinds.contains(AssetKind::sfx)) return std::vector<Asset>{};
  std::vector<Asset> found = assets();
  LocalMatcher matcher;
  matcher.words = LocalMatcher::tokens(query.text);
  matcher.emoji = AssetCatalog::emoji_in(query.text);
  // A query without words or emoji skips the ranking and keeps the table's order.
  if (!matcher.words.empty() || !matcher.emoji.empty()) found = matcher.rank(found);
  // Cut last, so that a page is a slice of the ranked list.
  return LocalMatcher::page(found, query.page, query.per_page);
}

Result<FetchedOriginal, AssetError> BuiltInSoundsProvider::fetch_original(const Asset& asset,
                                                                          const fs::path& destination) const {
  const BuiltInSoundsProviderSound* sound = sound_of(asset.provider_id);
  // Decided before the disk is searched, so an unknown id is reported as not found even when the
  // bundle is absent too.
  if (sound == nullptr) return unexpected(AssetError::not_found(fmt::format("built-in sound {}", asset.provider_id)));
  const auto sounds = folder();
  if (!sounds)
    return unexpected(
        AssetError::unavailable(std::string(kDisplayName), "the engine's resource bundle isn't beside this build"));
  const fs::path source = *sounds / sound->file;
  // Fixed, because every file in the table is a .wav; a row with another format would be copied
  // under the wrong extension.
  const fs::path target = ProviderFiles::original(destination, "wav");
  std::error_code error;
  // copy_file refuses an existing target, so an earlier copy has to go first. The outcome here
  // isn't looked at: copy_file sets the error again, and only its result counts. The destination
  // folder must already exist, as neither call makes it.
  fs::remove(target, error);
  fs::copy_file(source, target, error);
  if (error) return unexpected(AssetError::invalid(error.message()));
  return FetchedOriginal{asset, target, {}};
}

// The same for every asset, known or not, apart from the time, which is that of the call.
Result<AssetLicence, AssetError> BuiltInSoundsProvider::licence(const Asset&) const {
  AssetLicence licence;
  licence.name = "Built in";
  // Must stay the same class that assets() puts on each asset, or search results and the licence
  // would disagree.
  licence.licence_class = LicenceClass::noCredit;
  licence.text =
      "Synthesized for the engine with Sonvarel (SV's sound palette). Free to use in any video, no credit "
      "needed.";
  licence.holder = "Scrivala";
  licence.captured_at = Date::now();
  return licence;
}

ProviderInfo BuiltInSoundsProvider::info() const { return ProviderInfo::of(*this); }

}  // namespace corvelin

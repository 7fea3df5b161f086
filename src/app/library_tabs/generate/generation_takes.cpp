/*
 * Reads fal's assets from the library and arranges them for display. `run_takes` searches the
 * catalogue and pairs each asset with a picture that exists on disk; `generations` then gathers
 * those takes by their remote "group" and sorts each group by `take_number`. Group order comes
 * purely from the input order, so the takes must arrive newest first. Nothing is kept between
 * calls.
 */
#include "app/library_tabs/generate/generation_takes.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "assets/catalog/catalog_search.h"
#include "assets/library/asset_library.h"
#include "assets/library_folders/library_folders.h"
#include "assets/providers/fal/fal_provider.h"

namespace corvelin::app::library_tabs::generate {

namespace {

constexpr std::int64_t kTakesShown = 80;

std::string remote_or(const Asset& asset, const std::string& field, const std::string& fallback) {
  const auto found = asset.remote.find(field);
  return found == asset.remote.end() ? fallback : found->second;
}

// The overload with an error code doesn't throw, so a path that can't be examined counts as having
// no picture.
bool exists(const std::optional<std::filesystem::path>& file) {
  std::error_code ignored;
  return file && std::filesystem::is_regular_file(*file, ignored);
}

}  // namespace

std::optional<std::int64_t> take_number(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Checked before parsing because only one sign was taken off: "+-1" leaves "-1" here and is
  // turned down, as is a lone sign.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Read with the sign so that the most negative number still fits.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Digits alone can still overflow: 9223372036854775808 is one above the largest value and reads
  // as none.
  if (error != std::errc{} || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::vector<Generation> generations(const std::vector<Take>& takes) {
  std::vector<Generation> found;
  for (const Take& take : takes) {
    // A take without a group is keyed by its own asset id, so it stands alone.
    const std::string key = remote_or(take.asset, "group", take.asset.id);
    auto existing = std::find_if(found.begin(), found.end(), [&](const Generation& g) { return g.group == key; });
    if (existing != found.end()) {
      existing->takes.push_back(take);
      continue;
    }
    // The first take seen for a key, its newest, supplies the summary and model name for the whole
    // group.
    found.push_back(Generation{key, take.asset.summary.value_or(""), remote_or(take.asset, "modelName", ""), {take}});
  }
  for (Generation& generation : found) {
    // Stable, so takes with equal or unreadable numbers keep their newest-first order.
    std::stable_sort(generation.takes.begin(), generation.takes.end(), [](const Take& a, const Take& b) {
      const auto number = [](const Take& t) -> std::optional<std::int64_t> {
        const auto field = t.asset.remote.find("take");
        return field == t.asset.remote.end() ? std::nullopt : take_number(field->second);
      };
      const std::optional<std::int64_t> left = number(a);
      const std::optional<std::int64_t> right = number(b);
      // An unreadable number sorts before a readable one, and two unreadable ones are equal. The
      // sort needs this consistency to be well defined.
      if (!left || !right) return !left && right;
      return *left < *right;
    });
  }
  return found;
}

std::vector<Take> run_takes(const std::shared_ptr<AssetLibrary>& library) {
  AssetQuery query;
  query.providers = {std::string(FalProvider::kId)};
  query.sort = AssetSort::newest;
  query.limit = kTakesShown;
  auto assets = library->search(query);
  if (!assets) return {};
  std::vector<Take> takes;
  takes.reserve(assets->size());
  for (Asset& asset : *assets) {
    std::optional<std::filesystem::path> picture = library->url(asset, AssetFileKind::thumbnail);
    // Without a thumbnail on disk, an image can stand in as its own picture; other kinds go
    // without.
    if (!exists(picture)) {
      picture.reset();
      if (asset.kind == AssetKind::image) {
        picture = library_folders::playable_url(library->root(), asset);
        if (!exists(picture)) picture.reset();
      }
    }
    // The asset is moved only now, after the picture look-ups that read it.
    takes.push_back(Take{std::move(asset), std::move(picture)});
  }
  return takes;
}

}  // namespace corvelin::app::library_tabs::generate

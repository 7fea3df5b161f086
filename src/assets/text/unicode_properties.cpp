#include "assets/text/unicode_properties.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace corvelin::unicode17 {

namespace {

struct PropertyRun {
  std::uint32_t first;
  std::uint16_t bits;
};

#include "assets/text/unicode17_tables.inc"

// Most names are Latin, Greek, Cyrillic, Hebrew or Arabic: their code points (below U+0800, one or two UTF-8
// bytes) are read from a flat table instead of a search.
constexpr char32_t kFlatLimit = 0x800;

constexpr std::array<std::uint16_t, kFlatLimit> flat_properties() {
  std::array<std::uint16_t, kFlatLimit> flat{};
  std::size_t run = 0;
  for (char32_t c = 0; c < kFlatLimit; ++c) {
    while (run + 1 < kPropertyRunCount && kPropertyRuns[run + 1].first <= c) ++run;
    flat[c] = kPropertyRuns[run].bits;
  }
  return flat;
}

constexpr std::array<std::uint16_t, kFlatLimit> kFlat = flat_properties();

}  // namespace

CharacterProperties properties_of(char32_t c) {
  if (c < kFlatLimit) return {kFlat[c]};
  if (c > 0x10FFFF) return {};
  const PropertyRun* end = kPropertyRuns + kPropertyRunCount;
  const PropertyRun* after =
      std::upper_bound(kPropertyRuns, end, c, [](char32_t v, const PropertyRun& run) { return v < run.first; });
  return {after[-1].bits};
}

std::span<const FoldEntry> fold_map() { return {kFoldMap, kFoldMapSize}; }

std::optional<char32_t> fold_replacement(char32_t c) {
  if (c < kFoldMap[0].key || c > kFoldMap[kFoldMapSize - 1].key) return std::nullopt;
  const FoldEntry* end = kFoldMap + kFoldMapSize;
  const FoldEntry* found =
      std::lower_bound(kFoldMap, end, c, [](const FoldEntry& entry, char32_t v) { return entry.key < v; });
  if (found == end || found->key != c) return std::nullopt;
  return found->replacement;
}

}  // namespace corvelin::unicode17

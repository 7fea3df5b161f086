// Catalogue searches take what the user typed and the filters of the engine's callers: any text and any
// filters build a statement whose "?" and bound values agree, and search and count run on a small real
// catalogue without a catalogue error (the text reaches SQLite only as bound words), returning at most the
// page and never more than the count.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/catalog/testing/generated_assets.h"

namespace {

using namespace corvelin;

// Built on the first call and shared by every later input, so the cost of filling 200 assets is
// paid once per process. The process id in the folder name keeps parallel fuzzing processes off
// each other's database.
AssetCatalog& catalogue() {
  static const std::shared_ptr<AssetCatalog> catalog = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvelin-catalogue-fuzz-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by a killed run could otherwise bring its old rows
    // along.
    std::filesystem::remove_all(folder);
    auto opened = AssetCatalog::create(folder / "catalog.sqlite");
    if (!opened || !(*opened)->upsert_many(testing_assets::generated_assets(200, 9))) std::abort();
    // Registered while the static is still being initialised, so at exit the static's pointer is
    // released before this handler removes the folder. std::atexit takes a plain function, hence
    // no capture and the path built again.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("corvelin-catalogue-fuzz-" + std::to_string(::getpid())), ignored);
    });
    return std::move(opened).value();
  }();
  return *catalog;
}

// Takes fixed-size values off the front of the input; zeros once it runs out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class T>
  T take() {
    // Zeroed first because a short input fills only the leading bytes of the value.
    T value{};
    const std::size_t n = std::min(sizeof(T), size_);
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  std::string_view rest() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Bit i of the mask picks words[i]: 0b101 gives the first and third values, 0 an empty set. Bits
// past the last word are ignored.
template <class E, std::size_t N>
std::set<E> chosen(std::uint16_t mask, const std::array<EnumWord<E>, N>& words) {
  std::set<E> out;
  for (std::size_t i = 0; i < N; ++i)
    if (mask & (1u << i)) out.insert(words[i].value);
  return out;
}

// Only the lowest bit of the flag counts, so callers shift the bit they want into place.
std::optional<double> maybe(std::uint8_t flag, double value) {
  return flag & 1 ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  AssetQuery q;
  q.kinds = chosen(in.take<std::uint16_t>(), EnumWords<AssetKind>::words);
  q.licence_classes = chosen(in.take<std::uint8_t>(), EnumWords<LicenceClass>::words);
  const auto providers = in.take<std::uint8_t>();
  for (std::size_t i = 0; i < testing_assets::kProviders.size(); ++i)
    if (providers & (1u << i)) q.providers.insert(std::string(testing_assets::kProviders[i]));
  if (providers & 0x80) q.providers.insert("'; DROP TABLE assets; --");
  const auto flags = in.take<std::uint8_t>();
  // Three outcomes: flags 1 asks for false, 3 for true, and 2 leaves the filter unset.
  if (flags & 1) q.has_alpha = (flags & 2) != 0;
  q.favourites_only = flags & 4;
  q.used_only = flags & 8;
  if (flags & 16) q.used_in_project = "p\"1";
  if (flags & 32) q.min_state = static_cast<AssetState>((flags >> 6) & 3);
  const auto bounds = in.take<std::uint8_t>();
  // Each double is consumed even when its bit is off, so flipping a bit never shifts the fields
  // after it. The raw bytes may be NaN, infinite or a minimum above the maximum.
  q.min_duration = maybe(bounds, in.take<double>());
  q.max_duration = maybe(bounds >> 1, in.take<double>());
  q.min_bpm = maybe(bounds >> 2, in.take<double>());
  q.max_bpm = maybe(bounds >> 3, in.take<double>());
  q.sort = static_cast<AssetSort>(in.take<std::uint8_t>() % 5);
  q.limit = in.take<std::int64_t>();
  q.offset = in.take<std::int64_t>();
  // Taken last: the fields above use 55 bytes, so shorter inputs search with empty text.
  q.text = std::string(in.rest());

  for (const asset_catalog::CatalogStatement& statement :
       {asset_catalog::build_query(q, false), asset_catalog::build_query(q, true),
        asset_catalog::build_page_query(q)}) {
    // Typed text pasted into the SQL would show here as soon as it held a "?".
    if (static_cast<std::size_t>(std::count(statement.sql.begin(), statement.sql.end(), '?')) !=
        statement.bindings.size())
      std::abort();
  }
  AssetCatalog& catalog = catalogue();
  const auto found = catalog.search(q);
  const auto counted = catalog.count(q);
  if (!found || !counted) std::abort();
  // The limit is any 64-bit value; a negative one must return no rows, like zero.
  if (static_cast<std::int64_t>(found->size()) > std::max<std::int64_t>(q.limit, 0)) std::abort();
  if (static_cast<std::int64_t>(found->size()) > *counted) std::abort();
  return 0;
}

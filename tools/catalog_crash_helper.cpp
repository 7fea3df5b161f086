// Test-only program: the other processes of the asset catalogue's crash test.
//   corvelin_catalog_crash_helper writer <catalog.sqlite> <first batch>
//     commits batches of 100 assets, one transaction each, until it is killed, and after each commit writes
//     the batch's number as one line to descriptor 3;
//   corvelin_catalog_crash_helper reader <catalog.sqlite>
//     searches the catalogue until it is killed.
// Either ends with status 2 at its first catalogue error, the error on standard error.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/catalog/testing/generated_assets.h"
#include "core/json/number_text.h"

namespace {

using namespace corvelin;

constexpr int kReportDescriptor = 3;
constexpr std::size_t kBatchSize = 100;

int failed(const AssetError& error) {
  std::fprintf(stderr, "corvelin_catalog_crash_helper: %s\n", error.to_string().c_str());
  return 2;
}

// Asset `i` of batch `batch`: provider "crash", provider id "{batch}-{i}".
Asset batch_asset(std::int64_t batch, std::size_t i) {
  Asset a = testing_assets::generated_asset(static_cast<std::size_t>(batch) * kBatchSize + i, 3);
  a.provider = "crash";
  a.provider_id = fmt::format("{}-{}", batch, i);
  a.id = Asset::make_id(a.provider, a.provider_id);
  return a;
}

int write_batches(AssetCatalog& catalog, std::int64_t first) {
  for (std::int64_t batch = first;; ++batch) {
    std::vector<Asset> assets;
    assets.reserve(kBatchSize);
    for (std::size_t i = 0; i < kBatchSize; ++i) assets.push_back(batch_asset(batch, i));
    if (auto written = catalog.upsert_many(assets); !written) return failed(written.error());
    const std::string line = fmt::format("{}\n", batch);
    if (::write(kReportDescriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
  }
}

int search_forever(AssetCatalog& catalog) {
  for (std::size_t n = 0;; ++n) {
    AssetQuery query;
    query.text = std::string(testing_assets::kWords[n % testing_assets::kWords.size()]);
    if (n % 3 == 0) query.text += " " + std::string(testing_assets::kCommonWord);
    query.limit = 30;
    if (auto found = catalog.search(query); !found) return failed(found.error());
    if (auto counted = catalog.count(query); !counted) return failed(counted.error());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool writer = args.size() == 3 && args[0] == "writer";
  const bool reader = args.size() == 2 && args[0] == "reader";
  const std::optional<std::int64_t> first = writer ? parse_decimal_i64(args[2], false) : std::nullopt;
  if ((!writer && !reader) || (writer && !first)) {
    std::fprintf(stderr, "usage: corvelin_catalog_crash_helper writer <catalog> <first batch> | reader <catalog>\n");
    return 64;
  }
  auto catalog = AssetCatalog::create(std::string(args[1]));
  if (!catalog) return failed(catalog.error());
  return writer ? write_batches(**catalog, *first) : search_forever(**catalog);
}

// Catalogue searches over 100,000 generated assets (names and tags from a word list, one in ten with an emoji
// tag), each against a plain scan of the same table with the same limit, in the same run. Goal: `search`
// (relevance, limit 30) at most 0.1x the scan's time for a rare word (10 assets), a common word (half the
// assets) and a two-word prefix query. The scan is timed twice: as written (`name LIKE ? OR tags LIKE ?
// LIMIT 30`, which may stop after the first 30 rows it meets) and in the order a search without words gives,
// which has to visit every match. Also: `upsert_many` of the 100,000 in one transaction.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/catalog/testing/generated_assets.h"
#include "benchmark_main.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

constexpr std::size_t kAssets = 100'000;

const fs::path& scratch() {
  static const fs::path folder = fs::temp_directory_path() / ("corvelin-catalogue-bench-" + std::to_string(::getpid()));
  return folder;
}

const std::vector<Asset>& assets() {
  static const std::vector<Asset> made = testing_assets::generated_assets(kAssets, 1);
  return made;
}

// The catalogue every search runs on, filled once.
AssetCatalog& catalogue() {
  static const std::shared_ptr<AssetCatalog> catalog = [] {
    fs::remove_all(scratch() / "search");
    auto opened = AssetCatalog::create(scratch() / "search" / "catalog.sqlite");
    if (!opened || !(*opened)->upsert_many(assets())) std::abort();
    return std::move(opened).value();
  }();
  return *catalog;
}

struct Case {
  const char* label;
  std::string text;  // the search's text
  std::string like;  // the scan's pattern
};

const Case kCases[] = {
    {"rare word", std::string(testing_assets::kRareWord), "%" + std::string(testing_assets::kRareWord) + "%"},
    {"common word", std::string(testing_assets::kCommonWord), "%" + std::string(testing_assets::kCommonWord) + "%"},
    {"two-word prefix", "sh gl", "%sh%gl%"},
};

void BM_Search(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  AssetCatalog& catalog = catalogue();
  AssetQuery query;
  query.text = c.text;
  query.limit = 30;
  std::size_t found = 0;
  for (auto _ : state) {
    auto result = catalog.search(query);
    if (!result) {
      state.SkipWithError(result.error().to_string().c_str());
      return;
    }
    found = result->size();
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(c.label);
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void scan(benchmark::State& state, std::string_view sql) {
  const Case& c = kCases[state.range(0)];
  catalogue();
  auto connection = SQLiteConnection::create((scratch() / "search" / "catalog.sqlite").string());
  if (!connection) {
    state.SkipWithError(connection.error().to_string().c_str());
    return;
  }
  const std::vector<SQLValue> values = {SQLValue::text(c.like), SQLValue::text(c.like), SQLValue::integer(30)};
  std::size_t found = 0;
  for (auto _ : state) {
    auto rows = connection->query(sql, values);
    if (!rows) {
      state.SkipWithError(rows.error().to_string().c_str());
      return;
    }
    found = rows->size();
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(c.label);
  state.counters["found"] = static_cast<double>(found);
}

// The yardstick as written: stops once it has 30 rows.
void BM_LikeScan(benchmark::State& state) {
  scan(state, "SELECT * FROM assets WHERE name LIKE ? OR tags LIKE ? LIMIT ?");
}
BENCHMARK(BM_LikeScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same scan returning the search's columns in the order of a search without words.
void BM_LikeScanOrdered(benchmark::State& state) {
  static const std::string sql =
      std::string(asset_catalog::kSelectList) +
      " FROM assets a WHERE a.name LIKE ? OR a.tags LIKE ? ORDER BY a.popularity IS NULL, a.popularity DESC, "
      "a.added_at DESC, a.name COLLATE NOCASE LIMIT ?";
  scan(state, sql);
}
BENCHMARK(BM_LikeScanOrdered)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_UpsertMany(benchmark::State& state) {
  const std::vector<Asset>& all = assets();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = scratch() / ("upsert-" + std::to_string(run++));
    fs::remove_all(folder);
    auto opened = AssetCatalog::create(folder / "catalog.sqlite");
    if (!opened) {
      state.SkipWithError(opened.error().to_string().c_str());
      return;
    }
    state.ResumeTiming();
    if (auto written = (*opened)->upsert_many(all); !written) {
      state.SkipWithError(written.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    opened->reset();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_UpsertMany)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}

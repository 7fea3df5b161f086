// Searching nine providers at once against the slowest one alone. Each made-up provider answers 50 assets of
// its own after 20 ms. Goal: `search_providers` over the nine at most 1.3x the yardstick, which is one provider's
// search plus one `merge_remote` of its 50 assets (what parallel threads and nine merges may add), in one run.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/catalog/asset_catalog.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "benchmark_main.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

constexpr int kProviders = 9;
constexpr int kAssets = 50;
constexpr auto kLatency = std::chrono::milliseconds(20);

// The path is fixed on the first call and carries the process id, so two runs at the same time
// don't share a folder. Nothing is created here; library() empties the folder and fills it.
const fs::path& scratch() {
  static const fs::path folder =
      fs::temp_directory_path() / ("corvelin-library-search-bench-" + std::to_string(::getpid()));
  return folder;
}

// A provider whose answer is built once in the constructor, so a timed search pays for the wait
// and a copy of 50 assets, not for making them.
class SlowProvider final : public AssetProvider {
 public:
  explicit SlowProvider(std::string id) : id_(std::move(id)) {
    // The numbers 0 to 49 repeat in each provider; id_ in the first argument, the tags and the URL
    // keeps the nine answers apart.
    for (int i = 0; i < kAssets; ++i) {
      Asset asset = Asset::create(id_, std::to_string(i), AssetKind::sfx, id_ + " sound " + std::to_string(i));
      asset.tags = {"whoosh", "impact", id_};
      asset.preview_url = "https://example.invalid/" + id_ + "/" + std::to_string(i) + ".mp3";
      asset.popularity = i;
      answer_.push_back(std::move(asset));
    }
  }
  std::string id() const override { return id_; }
  std::string display_name() const override { return id_; }
  std::set<AssetKind> kinds() const override { return {AssetKind::sfx}; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return {true, false}; }
  ProviderStatus status() const override { return {}; }
  // The query is ignored. The sleep blocks the calling thread, so nine searches in turn would take
  // at least 180 ms, while nine in parallel can end soon after 20 ms.
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery&) const override {
    std::this_thread::sleep_for(kLatency);
    return answer_;
  }
  Result<FetchedOriginal, AssetError> fetch_original(const Asset&, const fs::path&) const override {
    return unexpected(AssetError::unsupported("not here"));
  }
  Result<AssetLicence, AssetError> licence(const Asset&) const override {
    return unexpected(AssetError::unsupported("not here"));
  }
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

 private:
  std::string id_;
  ProviderRules rules_;
  std::vector<Asset> answer_;
};

AssetLibrary& library() {
  // Built on the first call and shared by both benchmarks, so what one merges into the catalog is
  // still there when the other runs.
  static const std::shared_ptr<AssetLibrary> opened = [] {
    fs::remove_all(scratch());
    AssetLibraryOptions options;
    // The list has to exist before the loop pushes into it, since an empty optional holds no
    // vector to push to.
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{};
    for (int i = 0; i < kProviders; ++i)
      options.providers->push_back(std::make_shared<SlowProvider>("slow" + std::to_string(i)));
    options.previews = scratch() / "previews";
    options.secrets = std::make_shared<MemorySecretStore>();
    auto made = AssetLibrary::create(scratch() / "library", std::move(options));
    if (!made) std::abort();
    return std::move(made).value();
  }();
  return *opened;
}

void BM_SearchProviders(benchmark::State& state) {
  AssetLibrary& assets = library();
  const ProviderQuery query = ProviderQuery::create("whoosh");
  std::size_t found = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter shows the finds of one search and not a sum: 9 x 50 = 450
    // when each provider's answer comes back whole.
    found = 0;
    for (const ProviderResults& results : assets.search_providers(query)) {
      if (results.error) {
        state.SkipWithError(results.error->c_str());
        return;
      }
      found += results.assets.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["assets"] = static_cast<double>(found);
}
// Measured in wall time, because a sleeping thread uses next to no CPU time and the latency would
// not show.
BENCHMARK(BM_SearchProviders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the slowest provider alone, then one merge of its answer.
void BM_OneProviderAndOneMerge(benchmark::State& state) {
  AssetLibrary& assets = library();
  // The name must match one made in library(). All nine share kLatency, so slow0 serves as the
  // slowest as well as another would.
  const std::shared_ptr<AssetProvider> slowest = assets.provider("slow0");
  const ProviderQuery query = ProviderQuery::create("whoosh");
  for (auto _ : state) {
    auto found = slowest->search(query);
    auto merged = assets.catalog()->merge_remote(*found);
    if (!merged) {
      state.SkipWithError(merged.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(merged->size());
  }
}
BENCHMARK(BM_OneProviderAndOneMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}

// The online tabs' read-outs as the Library panel and the driver's dump ask for them on every frame: groups and
// describe of an Icons search holding 100 catalogue tiles (a quarter downloaded or favourites, some starter
// logos) and two provider answers of 30 tiles each, a third of them also in the catalogue. Goal: each median at
// most 0.1x BM_WindowFrame (the toolkit's 2,000-element window, drawn the same way in this run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/library_tabs/online/online_search.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::library_tabs::online;

Tile icon_tile(std::string provider, int n) {
  Asset asset = Asset::create(provider, fmt::format("mdi:icon-{}", n), AssetKind::icon, fmt::format("Icon {}", n));
  asset.tags = {"arrow", "outline", fmt::format("set-{}", n % 7)};
  asset.thumbnail_url = fmt::format("https://api.iconify.test/mdi/icon-{}.svg", n);
  if (n % 4 == 0) asset.state = AssetState::normalised;
  if (n % 9 == 0) asset.is_favourite = true;
  if (n % 10 == 3) asset.tags.push_back("starter");
  return Tile{std::move(asset), provider_name(provider)};
}

OnlineSearch filled_search() {
  OnlineSearch search;
  const Instant now{};
  search.show(kIcons, "arrow", now);
  (void)search.due_requests(now + std::chrono::seconds(1));
  std::vector<Tile> catalogue;
  for (int n = 0; n < 100; ++n) catalogue.push_back(icon_tile(n % 2 ? "iconify" : "svgl", n));
  search.finish_catalogue(search.generation, std::move(catalogue));
  for (std::string provider : {"svgl", "iconify"}) {
    std::vector<Tile> found;
    // Every third find is a catalogue tile of the same provider (SVGL's are the even numbers).
    const int parity = provider == "svgl" ? 0 : 1;
    for (int n = 0; n < 30; ++n) found.push_back(icon_tile(provider, n % 3 == 0 ? n * 2 + parity : 1000 + n));
    search.finish_provider(search.generation, provider, provider_name(provider), {Answer::Found{std::move(found)}});
  }
  return search;
}

void BM_OnlineGroups(benchmark::State& state) {
  const OnlineSearch search = filled_search();
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::vector<OnlineGroup> groups = search.groups();
    shown = 0;
    for (const OnlineGroup& group : groups) shown += group.tiles.size();
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["tiles"] = static_cast<double>(shown);
}
BENCHMARK(BM_OnlineGroups)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_OnlineDescribe(benchmark::State& state) {
  const OnlineSearch search = filled_search();
  for (auto _ : state) {
    const std::string line = search.describe();
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_OnlineDescribe)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }

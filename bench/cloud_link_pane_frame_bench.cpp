// One frame of the main window with the Export sheet showing the Cloud Link pane over an account of 5,000
// links, at 1340 x 860, scale 1: the editor's render, layout, prepaint and paint, once with the list at its top
// and once scrolled to its middle. Goal: a median at most 2x that of BM_WindowFrame, the toolkit's
// 2,000-element window drawn the same way in this run. The list builds only the rows in its view, so the
// frame's cost does not grow with the number of links.

#include <benchmark/benchmark.h>

#include <string>

#include "app/cloud_link/client.h"
#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

constexpr int kLinks = 5000;

struct PaneWindow : ::bench::editor_window::EditorWindow {
  PaneWindow() {
    open_package();
    h.with([](Editor& e) {
      e.show_first_run = false;
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      app::editor::ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
    h.with([](Editor& e) {
      e.cloud_link.ui.open = true;
      for (int i = 0; i < kLinks; ++i) {
        app::cloud_link::LinkItem item;
        item.id = "link_" + std::to_string(i);
        item.title = "Walkthrough take " + std::to_string(i + 1);
        item.state = "ready";
        item.link = "https://example.invalid/v/" + std::to_string(i);
        item.created_at = 1.7e12 + i * 60'000.0;
        e.cloud_link.ui.links.push_back(std::move(item));
      }
    });
    show();
    settle();
    settle();
  }

  bool showing() {
    return h.with([](Editor& e) { return e.marks->contains("cloud-links"); });
  }
  void scroll_to_middle() {
    h.with([](Editor& e) {
      e.cloud_link.links_scroll.set_offset({0, -e.cloud_link.links_scroll.max_offset().height / 2});
    });
    settle();
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_CloudLinkPaneFrame(benchmark::State& state) {
  PaneWindow w;
  if (!w.showing()) return state.SkipWithError("the Cloud Link pane did not show its links");
  if (state.range(0) != 0) w.scroll_to_middle();
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_CloudLinkPaneFrame)
    ->ArgName("scrolled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }

// The Export sheet's part of the editor's 50 ms poll with the sheet open over an opened project and nothing
// due: the take spans read for this revision, the check facts read less than 5 s ago, so it only compares a
// few numbers. Goal: a median at most 0.02x BM_WindowFrame (the toolkit's 2,000-element window, drawn the same
// way in this run), so keeping the sheet open never shows in the poll.

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "editor_window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ExportPollNothingDue(benchmark::State& state) {
  ::bench::editor_window::EditorWindow w;
  w.open_package();
  w.show();
  w.settle();
  // The sheet opens and its first reads come back; the test clock then stands still, so nothing falls due.
  w.h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    app::editor::ExportSheetHostOf host(e, cx);
    e.export_sheet.toggle(nullptr, host);
  });
  w.settle();
  const bool read = w.h.with([](Editor& e) {
    const app::editor::OpenProject* open = e.state.open_project();
    return e.export_sheet.ui.sheet.open && open && open->export_facts && open->take_spans_revision;
  });
  if (!read) return state.SkipWithError("the sheet's first reads did not come back");
  const ui::WeakEntity<Editor> editor = w.h.weak();
  for (auto _ : state) {
    (void)editor.update([](Editor& e, ui::Context<Editor>& cx) {
      app::editor::ExportSheetHostOf host(e, cx);
      e.export_sheet.poll(host);
    });
  }
  const bool idle = w.h.with(
      [](Editor& e) { return !e.state.open_project()->take_spans_busy && !e.state.open_project()->export_facts_busy; });
  if (!idle) state.SkipWithError("a read fell due while measuring");
}
BENCHMARK(BM_ExportPollNothingDue)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }

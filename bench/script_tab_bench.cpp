// One frame of the Editing room at 1340 x 860 with the library panel showing the Script tab: with a
// 50,000-word transcript scrolled to its middle and one corrected word under the pointer
// (BM_ScriptTabFrame), against the same frame with no words (BM_ScriptTabFrameEmpty). Goals: a median
// under 8 ms and at most 1.5x the empty frame's, in one run. BM_ScriptTabHoverMove moves the pointer within
// one word and counts the frames a move costs ("frames_per_move"; goal 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "api/ops/transcript/transcript_tools.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/commands/edit_batch.h"
#include "editor_window.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using app::editor::OpenProject;

constexpr std::size_t kWords = 50'000;

struct ScriptWindow : ::bench::editor_window::EditorWindow {
  explicit ScriptWindow(std::size_t words) {
    open_package();
    if (words > 0) give_words(words);
    // The Library on the Script tab's words.
    h.with(
        [](Editor& e) { e.library_view.library.go_to(app::library_tabs::Tab::Script, "Words", ui::host_now(), true); });
    show();
    settle();
  }

  OpenProject* open() {
    return h.with([](Editor& e) { return e.state.open_project(); });
  }

  // A voice recording on the speech track, heard as `count` words of a tenth of a second each; every
  // hundredth word was fixed, so the pointer has corrected words to mark.
  void give_words(std::size_t count) {
    OpenProject* o = open();
    if (!o || !o->snapshot) return;
    const auto speech = transcript_tools::speech_tracks(*o->snapshot);
    if (speech.empty()) return;
    MediaItem voice = MediaItem::with_id("med_voice1", "voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    voice.duration = Time::from_seconds(static_cast<double>(count) * 0.1 + 10);
    Clip placed = Clip::create(ClipContent::media(voice.id), Time::from_seconds(0), *voice.duration);
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.apply_edit(EditBatch::create("Place", {AddMediaArgs{.item = voice},
                                               InsertClipArgs{.trackID = speech[0]->id, .clip = placed}}),
                   cx);
    });
    const Clip* clip = o->snapshot->clip(placed.id);
    if (!clip) return;
    const char* texts[] = {"so", "here", "is", "the", "plan", "for", "today", "and", "tomorrow", "morning"};
    Transcript said;
    said.words.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Time start = clip->sourceStart + Time::from_seconds(static_cast<double>(i) * 0.1);
      TranscriptWord word{texts[i % 10], start, start + Time::from_seconds(0.08), {}, {}};
      said.words.push_back(std::move(word));
    }
    app::transcript::Check check;
    check.transcripts.push_back(app::transcript::Delivery{voice.id, std::make_shared<const Transcript>(said), true});
    if (o->transcript.take_check(std::move(check))) o->transcript.read(*o->snapshot);
  }
};

void BM_ScriptTabFrameEmpty(benchmark::State& state) {
  ScriptWindow w(0);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_ScriptTabFrameEmpty)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ScriptTabFrame(benchmark::State& state) {
  ScriptWindow w(kWords);
  OpenProject* o = w.open();
  if (!o || o->transcript.words->words.size() != kWords) return state.SkipWithError("the words did not arrive");
  // The middle of the text, and a word under the pointer marked as hovered.
  o->transcript.scroll.offset = o->transcript.layout->height / 2;
  o->transcript.hover = app::transcript::Hover{kWords / 2, app::transcript::HoverState::reading};
  w.settle();
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["words"] = static_cast<double>(o->transcript.words->words.size());
}
BENCHMARK(BM_ScriptTabFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ScriptTabHoverMove(benchmark::State& state) {
  ScriptWindow w(kWords);
  OpenProject* o = w.open();
  if (!o || o->transcript.words->words.empty()) return state.SkipWithError("the words did not arrive");
  const ui::Bounds view = *w.h.with([](Editor& e) { return e.script_cells.bounds; });
  // Within the first word of the first line, moving by a pixel either way.
  const app::transcript::ReadingLayout& layout = *o->transcript.layout;
  if (layout.lines.empty()) return state.SkipWithError("the words were not laid out");
  const float x = view.origin.x + layout.xs[layout.lines[0].first] + 2;
  const float y = static_cast<float>(view.origin.y + layout.lines[0].y - o->transcript.scroll.offset + 10);
  (void)w.window->dispatch(ui::MouseMoveEvent{{x, y}, std::nullopt, {}});
  w.h.advance(std::chrono::milliseconds(100));
  w.count_frames_per_move(state, {x, y}, {x + 1, y});
}
BENCHMARK(BM_ScriptTabHoverMove)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }

// One frame of the main window in the Editing room at 1340 x 860, scale 1, with the timeline panel showing a
// generated project of 500 or 2,000 clips (the fixture's stock tracks) with a 2,000-word transcript and every
// picture and sound lane's thumbnails and peaks loaded: the editor's render, layout, prepaint and paint, fitted
// and at 60 px/s. Goals: a median under 8 ms and at most 1.1x BM_WindowFrame (the toolkit's 2,000-element
// window, drawn the same way in this run). BM_TimelinePointerMove moves the pointer over the surface where
// nothing under it changes and counts the frames a move costs ("frames_per_move"; goal 0).
// BM_TimelineRenderQueueFrame is the fitted frame of that project with a track of 200 web-rendered template
// clips more, composed by the player, their chips drawn from a stand-in render queue (one rendering, every
// seventh failed, the rest waiting), with the queue's popover open over their 200 rows ("open:1"; goals: a
// median under 8 ms and at most 2x BM_WindowFrame) and closed ("open:0", what the chips and the refresh alone
// cost).
// BM_TimelineFrameAgainstWindow is the ratio goal measured frame against frame: each iteration draws two frames
// of the yardstick and then two of the timeline and times the second of each, so that the machine's speed, which
// drifts between and within benchmarks, weighs on both alike. (The first of each pair is untimed because the
// toolkit keeps a frame's shaped text for the next one only: a frame that follows the other window's shapes its
// text afresh, as neither does when it draws alone.) It reports their medians ("window_ms", "timeline_ms") and
// the ratio of the two ("x_window"; goal at most 1.1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/player/player.h"
#include "app/render_view/render_pieces.h"
#include "app/shell/assets.h"
#include "app/timeline/lane_media.h"
#include "app/timeline/render_entries.h"
#include "app/transcript/words.h"
#include "core/files/project_folder.h"
#include "editor_window.h"
#include "median.h"
#include "project_fixture.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/window/window.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using app::editor::OpenProject;

using ::bench::editor_window::BM_WindowFrame;

std::shared_ptr<const app::transcript::Words> words_over(double seconds, int count) {
  auto words = std::make_shared<app::transcript::Words>();
  static const std::vector<std::string> texts = {"so", "here", "is", "the", "timeline", "panel", "with", "words"};
  for (int i = 0; i < count; ++i) {
    const double at = seconds * i / count;
    app::transcript::Word w;
    w.text = std::make_shared<const std::string>(texts[static_cast<std::size_t>(i) % texts.size()]);
    w.start = Time::from_seconds(at);
    w.end = Time::from_seconds(at + seconds / count * 0.8);
    w.index = static_cast<std::uint32_t>(i);
    words->words.push_back(std::move(w));
    words->starts.push_back(at);
  }
  words->transcribed = {TimeRange{Time{}, Time::from_seconds(seconds)}};
  return words;
}

// Peaks and a strip of thumbnails (files that are not there: they draw as far as they can) per media item.
std::shared_ptr<const app::timeline::LaneMedia> media_of(const Project& project) {
  auto media = std::make_shared<app::timeline::LaneMedia>();
  std::vector<float> peaks(4000);
  for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>((i * 37) % 100) / 100.0f;
  const auto wave = std::make_shared<const app::timeline::WavePeaks>(app::timeline::WavePeaks::make(peaks, 50));
  auto strip = std::make_shared<app::timeline::Thumbnails>();
  for (int i = 0; i < 40; ++i) {
    strip->files.push_back(
        std::make_shared<const std::filesystem::path>("/nonexistent/thumb-" + std::to_string(i) + ".jpg"));
  }
  strip->interval = 2;
  for (const MediaItem& item : project.media) {
    media->peaks[item.id] = wave;
    media->thumbnails[item.id] = strip;
  }
  return media;
}

constexpr int kGraphics = 200;

// A track of web-rendered template clips, a second each, every one with a title of its own so that no two
// share a cache key.
Project with_graphics(Project project, int count) {
  Track track;
  track.id = "trk_webgraphics";
  track.name = "Graphics";
  for (int i = 0; i < count; ++i) {
    GraphicContent graphic;
    graphic.template_name = "hyperframes";
    graphic.propsJSON = R"({"composition":"visuals/card.html","renderer":"webkit"})";
    graphic.props["title"] = ParamValue::string("Card " + std::to_string(i));
    Clip c = Clip::create(ClipContent::graphic(std::move(graphic)), Time::from_seconds(i * 1.1), Time::from_seconds(1));
    c.id = "clip_web" + std::to_string(i);
    c.name = "Card " + std::to_string(i);
    track.clips.push_back(std::move(c));
  }
  project.videoTracks.push_back(std::move(track));
  return project;
}

// The render queue as the stand-in tells it: the first graphic rendering, every seventh failed, the rest
// waiting; so no row is ready and every one is listed.
class StandInQueue final : public app::timeline::RenderQueueSeam {
 public:
  using State = app::timeline::GraphicEntryState;
  std::vector<State> entry_states(const std::vector<graphics::SceneGraphic>& graphics) override {
    std::vector<State> states;
    states.reserve(graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) {
      if (i == 0) {
        states.push_back(State{State::Rendering{12, 30, std::chrono::seconds(2)}});
      } else if (i % 7 == 0) {
        states.push_back(State{State::Failed{"exit 1"}});
      } else {
        states.push_back(State{State::Queued{}});
      }
    }
    return states;
  }
  void stop(const std::vector<std::string>&) override {}
  void retry(const std::vector<std::string>&) override {}
};

struct TimelineWindow : ::bench::editor_window::EditorWindow {
  // With `graphics`, the project gets that many template clips and the player composes it; `queue_open` opens
  // the render queue over their rows.
  explicit TimelineWindow(std::optional<double> zoom, int graphics = 0, bool queue_open = false, int clips = 500) {
    // Without the first-run sheet, which would lay its scrim over the room, as in the other room benchmarks.
    open_package([](Editor& e) { e.show_first_run = false; });
    show();
    (void)window->draw_now();
    h.with([&](Editor& e) {
      OpenProject* open = e.state.open_project();
      if (!open) return;
      Project made = corvelin::bench::generated_project(clips, 2);
      if (graphics > 0) made = with_graphics(std::move(made), graphics);
      auto project = std::make_shared<const Project>(std::move(made));
      // The same revision as the host's, so following the host keeps this project.
      open->timeline.set_project(project, open->timeline.revision, {});
      open->snapshot = project;
      open->lane_media = media_of(*project);
      open->transcript.words = words_over(open->timeline.lanes->end, 2000);
      open->timeline.viewport.zoom = zoom;
      if (graphics > 0) {
        if (!open->player || !open->host) return;
        Result<render::BuiltComposition, std::string> built = app::player::build(
            *project, project_folder::ProjectFolder::from_project_file(open->host->twin_url()), nullptr, open->live);
        if (!built) return;
        const std::uint64_t revision = open->player->revision();
        open->player = app::player::Player::rebuilt(std::move(*open->player), std::move(*built), revision);
        e.timeline_panel_state.render_queue = std::make_shared<StandInQueue>();
        e.render_queue.queue_open = queue_open;
      }
      opened = true;
    });
    settle();
  }

  // The rows the render queue lists, and whether its popover was drawn.
  std::pair<std::size_t, bool> queue_rows() {
    return h.with([](Editor& e) {
      return std::pair{app::render_view::queue_rows(e.render_queue).size(), e.marks->contains("render-queue")};
    });
  }

  ui::Bounds surface() {
    return h.with([](Editor& e) { return *e.timeline_panel_state.surface; });
  }

  bool opened = false;
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_TimelineFrame(benchmark::State& state) {
  TimelineWindow w(state.range(0) == 1 ? std::nullopt : std::optional<double>(60), 0, false,
                   static_cast<int>(state.range(1)));
  if (!w.opened) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_TimelineFrame)
    ->ArgNames({"fit", "clips"})
    ->ArgsProduct({{1, 0}, {500, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

void BM_TimelinePointerMove(benchmark::State& state) {
  TimelineWindow w(std::nullopt);
  if (!w.opened) return state.SkipWithError("the editor did not open the package");
  const ui::Bounds s = w.surface();
  // Over the empty band of the ruler's far right, where no hover, cursor or blade line changes.
  const ui::Point at{s.right() - 2, s.origin.y + 40};
  (void)w.window->dispatch(ui::MouseMoveEvent{at, std::nullopt, {}});
  w.h.advance(std::chrono::milliseconds(100));
  w.count_frames_per_move(state, {at.x - 1, at.y}, at);
}
void BM_TimelineRenderQueueFrame(benchmark::State& state) {
  const bool open = state.range(0) == 1;
  TimelineWindow w(std::nullopt, kGraphics, open);
  if (!w.opened) return state.SkipWithError("the editor did not open the package or compose its graphics");
  const auto [rows, drawn] = w.queue_rows();
  if (rows != kGraphics) return state.SkipWithError("the render queue does not list every graphic");
  if (drawn != open) return state.SkipWithError("the render queue's popover is not as asked");
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TimelineRenderQueueFrame)
    ->ArgName("open")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

BENCHMARK(BM_TimelinePointerMove)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// The application's icons for the editor and the yardstick's plus for the yardstick's own paths, which the
// application has none of: both windows live at once and draw their icons as they do alone.
struct BothWindowsIcons final : ui::AssetSource {
  std::optional<std::string> load(std::string_view path) const override {
    if (auto found = app.load(path)) return found;
    return yardstick.load(path);
  }
  std::vector<std::string> list(std::string_view prefix) const override { return app.list(prefix); }
  app::Assets app;
  ::bench::ui_frame::Icons yardstick;
};

void BM_TimelineFrameAgainstWindow(benchmark::State& state) {
  TimelineWindow w(state.range(0) == 1 ? std::nullopt : std::optional<double>(60), 0, false,
                   static_cast<int>(state.range(1)));
  if (!w.opened) return state.SkipWithError("the editor did not open the package");
  ::bench::ui_frame::BenchWindow yardstick;
  ui::set_asset_source(std::make_shared<BothWindowsIcons>());
  ui::clear_icon_cache();
  for (int i = 0; i < 3; ++i) {
    (void)yardstick.window->draw_now();
    (void)w.window->draw_now();
  }
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::vector<double> window_ms;
  std::vector<double> timeline_ms;
  for (auto _ : state) {
    (void)yardstick.window->draw_now();
    const Clock::time_point window_start = Clock::now();
    (void)yardstick.window->draw_now();
    const Clock::time_point window_end = Clock::now();
    (void)w.window->draw_now();
    const Clock::time_point timeline_start = Clock::now();
    (void)w.window->draw_now();
    const Clock::time_point timeline_end = Clock::now();
    window_ms.push_back(ms(window_end - window_start));
    timeline_ms.push_back(ms(timeline_end - timeline_start));
    state.SetIterationTime(std::chrono::duration<double>(timeline_end - timeline_start).count());
  }
  const double window = corvelin::bench::median(window_ms);
  const double timeline = corvelin::bench::median(timeline_ms);
  state.counters["window_ms"] = window;
  state.counters["timeline_ms"] = timeline;
  state.counters["x_window"] = window > 0 ? timeline / window : 0;
}
BENCHMARK(BM_TimelineFrameAgainstWindow)
    ->ArgNames({"fit", "clips"})
    ->ArgsProduct({{1, 0}, {500, 2000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }

// One frame of the main window in the Editing room with a camera clip picked, so the inspector column shows the
// largest panel of the edit mode (its tab strip, head and framing, bubble, crop and effect cards), at 1340 x 860,
// scale 1: the editor's render, layout, prepaint and paint into the window's own image. Goal: a median at most
// 1.3x that of BM_WindowFrame, the toolkit's 2,000-element window drawn the same way in this run. The counter
// "panel_rebuilds" is the readers' rebuilds per frame: 0, since a frame whose read key is unchanged takes the
// cached panel.
//
// BM_InspectorSliderDrag: a pointer move during a drag of the camera's left crop slider (a clip field previewed
// live, like Opacity) that changes the held value, and the frame it asks for. Goal: a median at most 1.5x that
// of BM_WindowFrame in the same run. The preview's picture is drawn in the background and shown by a later
// frame; "previews_per_move" counts the pictures taken per move (1 when every move's preview was drawn).
// BM_InspectorStillDrag: moves during the drag that stay on the same stepped value; goal "frames_per_move" 0.
// BM_SoundModeFrame: one frame of Sound mode with the voice card's chain of six steps on (de-reverb, denoise,
// de-ess, leveller, EQ, loudness) and the sound tick polled each frame. Goal: a median at most 1.3x that of
// BM_InspectorCameraFrame in the same run.
// BM_ColourModeFrame: one frame of Colour mode over a project whose "lut" folder holds 20 looks, so the Look card
// shows 20 look tiles (their pictures rendered in the background, never on this thread), the wheels and the
// scopes row, with the colour tick run by every frame. Goal: a median at most 1.3x that of
// BM_InspectorCameraFrame in the same run.
// BM_CaptionStylesFrame: one frame of the inspector whose captions card offers 8 caption styles as moving
// previews, the clock stepping 16 ms a frame so the spoken word moves along. Goal: a median at most 1.5x that
// of BM_InspectorCameraFrame in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/inspector/field_input.h"
#include "app/inspector/panel.h"
#include "app/inspector/sound_control.h"
#include "app/player/screen.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

struct CameraWindow : ::bench::editor_window::EditorWindow {
  CameraWindow() {
    open_package();
    show();
    settle();
    picked = h.with([](Editor& e) {
      app::editor::OpenProject* open = e.state.open_project();
      if (!open || !open->snapshot) return false;
      for (const Track& t : open->snapshot->videoTracks) {
        if (t.name != "Camera" || t.clips.empty()) continue;
        open->timeline.selection = {t.clips.front().id};
        open->timeline.primary = t.clips.front().id;
        return true;
      }
      return false;
    });
    settle();
  }
  std::uint64_t rebuilds() {
    return h.with([](Editor& e) { return e.state.open_project()->inspector.rebuilds; });
  }
  // Presses the left crop bar at the fraction of its width; false when the bar was not drawn.
  bool press_crop(double fraction) {
    const std::optional<corvelin::ui::Bounds> bar = h.with([](Editor& e) -> std::optional<corvelin::ui::Bounds> {
      const auto found = e.marks->find("slider-Crop(Left)");
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    if (!bar) return false;
    bar_at = *bar;
    (void)window->dispatch(corvelin::ui::MouseDownEvent{at(fraction), corvelin::ui::MouseButton::left, 1, {}});
    settle();
    return h.with([](Editor& e) { return e.state.open_project()->inspector.hold.has_value(); });
  }
  corvelin::ui::Point at(double fraction) const {
    return {static_cast<float>(bar_at.origin.x + bar_at.size.width * fraction),
            bar_at.origin.y + bar_at.size.height / 2};
  }
  // The frame the viewer's screen shows: a live preview drawn over the transport's frame, else that frame.
  corvelin::playback::FrameTexture shown_frame() {
    return h.with([](Editor& e) -> corvelin::playback::FrameTexture {
      const app::editor::OpenProject* open = e.state.open_project();
      if (!open || !open->player || !e.player_screen) return nullptr;
      const corvelin::playback::Shown* shown = e.player_screen->preview.on_show(open->player->transport());
      return shown ? shown->frame : nullptr;
    });
  }
  bool picked = false;
  corvelin::ui::Bounds bar_at{};
};

// Sound mode over a recording with sound, whose Mic track gets a voice chain of six steps through the
// voice card's own controls.
struct SoundWindow : ::bench::editor_window::EditorWindow {
  SoundWindow() {
    package.say(1, {"hello", "there"});
    open_package();
    show();
    settle();
    using corvelin::app::inspector::Field;
    using corvelin::app::inspector::FieldInput;
    using corvelin::app::inspector::voice::VoiceControl;
    const auto voice = [](VoiceControl control) {
      using corvelin::app::inspector::sound::SoundControl;
      return Field::sound(SoundControl{SoundControl::Voice{std::move(control)}});
    };
    const std::vector<std::pair<Field, FieldInput>> steps = {
        {voice(VoiceControl{VoiceControl::DeReverb{}}), FieldInput::text("auto")},
        {voice(VoiceControl{VoiceControl::Denoise{}}), FieldInput::text("auto")},
        {voice(VoiceControl{VoiceControl::On{VoiceStepKind::deEss}}), FieldInput::flag(true)},
        {voice(VoiceControl{VoiceControl::On{VoiceStepKind::leveler}}), FieldInput::flag(true)},
        {voice(VoiceControl{VoiceControl::Eq{}}), FieldInput::text("clear")},
        {voice(VoiceControl{VoiceControl::On{VoiceStepKind::loudness}}), FieldInput::flag(true)},
    };
    h.act([](Editor& e, corvelin::ui::Context<Editor>& cx) { e.set_mode(corvelin::app::editor::Mode::sound, cx); });
    settle();
    for (const auto& [field, value] : steps) {
      h.act([&](Editor& e, corvelin::ui::Context<Editor>& cx) {
        if (const auto panel = e.inspector_read()) e.inspector_commit(field, panel->targets, value, cx);
      });
      settle();
    }
    chained = h.with([](Editor& e) {
      const app::editor::OpenProject* open = e.state.open_project();
      if (!open || !open->snapshot || open->snapshot->audioTracks.empty()) return false;
      const auto& chain = open->snapshot->audioTracks.front().voiceChain;
      return chain && chain->steps.size() >= 6;
    });
  }
  bool chained = false;
};

// Colour mode over the recording, with 20 looks in the project's "lut" folder.
struct ColourWindow : ::bench::editor_window::EditorWindow {
  ColourWindow() {
    const std::filesystem::path luts =
        corvelin::project_folder::ProjectFolder::from_project_file(package.twin()).assets_folder() / "lut";
    std::filesystem::create_directories(luts);
    for (int n = 0; n < 20; ++n) {
      std::ofstream(luts / ("look " + std::to_string(n) + ".cube"))
          << "LUT_3D_SIZE 2\n0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n";
    }
    open_package();
    show();
    settle();
    h.act([](Editor& e, corvelin::ui::Context<Editor>& cx) { e.set_mode(corvelin::app::editor::Mode::colour, cx); });
    for (int i = 0; i < 20; ++i) settle();
    tiles = h.with([](Editor& e) {
      const corvelin::app::inspector::Panel* panel = e.state.open_project()->inspector.shown();
      std::size_t count = 0;
      if (panel) {
        for (const auto& card : panel->cards)
          for (const auto& row : card.rows)
            if (const auto* looks = std::get_if<corvelin::app::inspector::Row::Looks>(&row.value))
              count += looks->tiles.size();
      }
      return count;
    });
  }
  std::size_t tiles = 0;
};

// The project's panel with a captions card in front: 8 caption styles, a size slider and a words stepper.
struct CaptionStylesWindow : ::bench::editor_window::EditorWindow {
  CaptionStylesWindow() {
    open_package();
    show();
    settle();
    using corvelin::app::inspector::Choice;
    using corvelin::app::inspector::Field;
    using corvelin::app::inspector::Row;
    styles = h.with([](Editor& e) -> std::size_t {
      app::editor::OpenProject* open = e.state.open_project();
      if (!open || !open->inspector.cache) return 0;
      corvelin::app::inspector::Panel panel = *open->inspector.cache->second;
      std::vector<Choice> choices;
      for (const char* id :
           {"bold", "caption", "mono", "backdrop", "highlight", "mono-backdrop", "highlight-mono", "plain"})
        choices.push_back(Choice::create(id, id));
      corvelin::app::inspector::Slider size;
      size.value = 1;
      size.field = Field::CaptionSize;
      size.max = 2;
      size.step = 0.1;
      panel.cards.insert(panel.cards.begin(),
                         corvelin::app::inspector::Card{
                             "Captions",
                             {Row{Row::Chips{choices, std::string("bold"), Field::CaptionPreset}},
                              Row{Row::Slider{size}}, Row{Row::Stepper{4, "Words", Field::CaptionWords, 1, 8}}},
                             {},
                             {},
                             {}});
      open->inspector.cache->second = std::make_shared<const corvelin::app::inspector::Panel>(std::move(panel));
      return choices.size();
    });
    settle();
  }
  std::size_t styles = 0;
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_InspectorCameraFrame(benchmark::State& state) {
  CameraWindow w;
  if (!w.picked) return state.SkipWithError("the editor did not open the package with a camera clip");
  const std::uint64_t before = w.rebuilds();
  std::int64_t frames = 0;
  for (auto _ : state) {
    (void)w.window->draw_now();
    ++frames;
  }
  state.counters["panel_rebuilds"] =
      frames > 0 ? static_cast<double>(w.rebuilds() - before) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_InspectorCameraFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_InspectorSliderDrag(benchmark::State& state) {
  CameraWindow w;
  if (!w.picked || !w.press_crop(0.3)) return state.SkipWithError("the left crop bar was not drawn");
  std::int64_t moves = 0;
  std::int64_t previews = 0;
  corvelin::playback::FrameTexture last = w.shown_frame();
  for (auto _ : state) {
    (void)w.window->dispatch(
        corvelin::ui::MouseMoveEvent{w.at(moves++ % 2 == 0 ? 0.7 : 0.3), corvelin::ui::MouseButton::left, {}});
    (void)w.window->draw_now();
    // The preview's picture is drawn by the background executor, which in the application runs on threads of
    // its own while the UI thread goes on; here it runs on this thread, so it is left out of the time.
    state.PauseTiming();
    w.h.act([](Editor&, corvelin::ui::Context<Editor>&) {});
    corvelin::playback::FrameTexture now = w.shown_frame();
    if (now != last) ++previews;
    last = std::move(now);
    state.ResumeTiming();
  }
  state.counters["previews_per_move"] = moves > 0 ? static_cast<double>(previews) / static_cast<double>(moves) : 0;
}
BENCHMARK(BM_InspectorSliderDrag)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_InspectorStillDrag(benchmark::State& state) {
  CameraWindow w;
  if (!w.picked || !w.press_crop(0.5)) return state.SkipWithError("the left crop bar was not drawn");
  // A tenth of a pixel apart: the same half-percent step.
  const corvelin::ui::Point first = w.at(0.5);
  const corvelin::ui::Point second{first.x + 0.1f, first.y};
  w.count_frames_per_move(state, first, second, corvelin::ui::MouseButton::left);
}
BENCHMARK(BM_InspectorStillDrag)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

void BM_SoundModeFrame(benchmark::State& state) {
  SoundWindow w;
  if (!w.chained) return state.SkipWithError("the voice card did not put six steps on the Mic track");
  for (auto _ : state) {
    w.h.act([](Editor& e, corvelin::ui::Context<Editor>& cx) { e.sound_tick(cx); });
    (void)w.window->draw_now();
  }
}
BENCHMARK(BM_SoundModeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ColourModeFrame(benchmark::State& state) {
  ColourWindow w;
  if (w.tiles < 20) return state.SkipWithError("the Look card did not list the 20 looks");
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["look_tiles"] = static_cast<double>(w.tiles);
}
BENCHMARK(BM_ColourModeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_CaptionStylesFrame(benchmark::State& state) {
  CaptionStylesWindow w;
  if (w.styles < 8) return state.SkipWithError("the captions card did not offer the 8 styles");
  for (auto _ : state) {
    w.h.advance(std::chrono::milliseconds(16));
    (void)w.window->draw_now();
  }
  state.counters["style_tiles"] = static_cast<double>(w.styles);
}
BENCHMARK(BM_CaptionStylesFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }

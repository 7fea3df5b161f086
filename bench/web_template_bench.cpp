// A built-in template in the web view: a 3 s, 30 fps, 1920 x 1080 render of the pack's chapter card into a
// cache entry (`WebKitGraphic::render_file`: seek, snapshot, decode, place and encode every frame), against a
// bare loop of the same browser over the same page that only seeks and takes the screenshot. Goal: the
// render's frames a second ("fps") at 0.8x the bare loop's or better.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/json.h"
#include "core/time/time.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/web/browser.h"
#include "media/web/web_bridge.h"
#include "media/web/web_session.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

// Two benchmarks draw the same 90 frames and each reports a frame rate, so their "fps" counters
// can be compared directly. Both build their job with `chapter_job`, which writes the page into
// one scratch folder, and both give up with an error if no browser is found. The first hands the
// whole job to the renderer on a worker thread. The second drives the browser itself through
// blocking commands: open a page, attach to it, size it, load it, then seek and capture frame by
// frame.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::int64_t kFrames = 90;  // 3 s at 30 fps

// Made on the first call and kept for the whole run; the process id in the name keeps two runs at
// once out of each other's files.
const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-web-template-bench-{}", ::getpid());
    fs::create_directories(path);
    return path;
  }();
  return made;
}

// Writes the template's page and describes its render. The file name in the props must match the
// one written here, and the scene's folder is the one holding that file. Clip length, frame
// duration and `kFrames` have to agree: 90 frames of 1/30 s fill the 3 s clip.
graphics::GraphicJob chapter_job() {
  const graphic_templates::GraphicTemplate* chapter = packs::graphic("chapter-card");
  // The temporary stream closes at the end of this statement, so the page is fully on disk before
  // the job is used.
  std::ofstream(folder() / "chapter.html", std::ios::binary) << (chapter ? chapter->composition : std::string());
  GraphicContent graphic;
  graphic.template_name = "hyperframes";
  graphic.propsJSON = R"({"composition":"chapter.html","renderer":"webkit"})";
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{3 * Time::per_second});
  clip.clip.id = "clip_bench";
  graphics::SceneGraphic made;
  made.width = kWidth;
  made.height = kHeight;
  made.frame_duration = Time::per_second / 30;
  made.frames = kFrames;
  auto scene = std::make_shared<RenderScene>();
  scene->folder =
      std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(folder()));
  return graphics::GraphicJob{clip, made, scene};
}

void BM_RenderTemplate(benchmark::State& state) {
  if (auto missing = web::browser_missing()) return state.SkipWithError(missing->c_str());
  web::set_main_thread_serves(true);
  const graphics::GraphicJob job = chapter_job();
  double written = 0;
  for (auto _ : state) {
    // Starts as an error, and is read only after the join, so the worker's write to it needs no
    // lock.
    Result<void, std::string> made = unexpected(std::string("not run"));
    std::thread worker([&] {  // web views refuse the process's main thread
      made = graphics_cache::WebKitGraphic().render_file(job, folder() / "entry" / "frames.mov", {}, {});
    });
    worker.join();
    if (!made) return state.SkipWithError(made.error().c_str());
    written += static_cast<double>(kFrames);
  }
  // A rate counter is divided by the measured time: 90 frames in 4.5 s read as 20.
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

// One command, waited for.
Result<Json, std::string> ask(web::Browser& browser, std::string_view method, Json params, bool to_page = true) {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Result<Json, std::string>> answer;
  browser.send(method, params, to_page, [&](Result<Json, std::string> got) {
    // Held through the notify, so the waiting `ask` cannot return and destroy the condition
    // variable while it is still being signalled.
    const std::lock_guard hold(lock);
    answer.emplace(std::move(got));
    changed.notify_all();
  });
  std::unique_lock hold(lock);
  // The predicate covers an answer that came before the wait began as well as spurious wakeups.
  // There is no time limit: only the callback ends the wait.
  changed.wait(hold, [&] { return answer.has_value(); });
  return std::move(*answer);
}

Json object(std::initializer_list<std::pair<std::string, Json>> members) {
  Object out;
  for (const auto& [key, value] : members) out.set(key, value);
  return Json(std::move(out));
}

// A failed reply, one that is no object, and a missing or non-string member all give an empty
// string.
std::string text_at(const Result<Json, std::string>& reply, std::string_view key) {
  if (!reply || !reply->is_object()) return {};
  const Json* found = reply->as_object()->find(key);
  return found != nullptr && found->is_string() ? *found->as_string() : std::string();
}

void BM_BareDevToolsLoop(benchmark::State& state) {
  if (auto missing = web::browser_missing()) return state.SkipWithError(missing->c_str());
  const graphics::GraphicJob job = chapter_job();
  auto prepared = graphics_cache::prepare(job, folder() / "bare" / "composition");
  if (!prepared) return state.SkipWithError(prepared.error().c_str());
  fs::create_directories(folder() / "bare" / "profile");
  fs::permissions(folder() / "bare" / "profile", fs::perms::owner_all);
  auto launched = web::Browser::launch(folder() / "bare" / "profile", prepared->index.parent_path());
  if (!launched) return state.SkipWithError(launched.error().c_str());
  web::Browser& browser = **launched;
  // The target's id is needed to attach, and attaching yields the session id. Both commands go out
  // with `to_page` false because no page has been set yet.
  const std::string target =
      text_at(ask(browser, "Target.createTarget", object({{"url", Json("about:blank")}}), false), "targetId");
  const std::string page = text_at(
      ask(browser, "Target.attachToTarget", object({{"targetId", Json(target)}, {"flatten", Json(true)}}), false),
      "sessionId");
  // Must come before the commands below, which are addressed to the page by default. Size and
  // transparent background are set ahead of the navigation, so the page loads with them in place.
  browser.set_page(target, page);
  (void)ask(browser, "Emulation.setDeviceMetricsOverride",
            object({{"width", Json(std::int64_t{kWidth})},
                    {"height", Json(std::int64_t{kHeight})},
                    {"deviceScaleFactor", Json(1.0)},
                    {"mobile", Json(false)}}));
  (void)ask(browser, "Emulation.setDefaultBackgroundColorOverride",
            object({{"color", object({{"r", Json(0)}, {"g", Json(0)}, {"b", Json(0)}, {"a", Json(0)}})}}));
  (void)ask(browser, "Page.navigate", object({{"url", Json(web::file_url(prepared->index))}}));
  const auto evaluate = [&](std::string_view script) {
    return ask(browser, "Runtime.evaluate", object({{"expression", Json(script)}, {"returnByValue", Json(true)}}));
  };
  // Polls until the page reports itself loaded, for at most 2000 tries with 15 ms sleeps, about 30
  // s plus the round trips.
  for (int i = 0; i < 2000; ++i) {
    auto loaded = evaluate(web::load_check_script());
    // The script's value sits at result.value in the reply. An error or any other shape counts as
    // not loaded yet and is asked again.
    const Json* result = loaded && loaded->is_object() ? loaded->as_object()->find("result") : nullptr;
    const Json* value = result && result->is_object() ? result->as_object()->find("value") : nullptr;
    if (value && value->as_bool() && *value->as_bool()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  (void)evaluate(web::seek_setup_script());
  double shot = 0;
  for (auto _ : state) {
    // Frame i is sought at i / 30 s, so frame 45 is at 1.5 s. `ask` returns only once the seek is
    // answered, which keeps each capture behind its own seek.
    for (std::int64_t i = 0; i < kFrames; ++i) {
      (void)evaluate(web::seek_call(static_cast<double>(i) / 30, false));
      auto picture =
          ask(browser, "Page.captureScreenshot", object({{"format", Json("png")}, {"optimizeForSpeed", Json(true)}}));
      if (!picture) return state.SkipWithError(picture.error().c_str());
      benchmark::DoNotOptimize(picture);
    }
    shot += static_cast<double>(kFrames);
  }
  state.counters["fps"] = benchmark::Counter(shot, benchmark::Counter::kIsRate);
}

// Wall time is what counts, since the work happens outside the benchmark's own thread, whose CPU
// time would miss it. One iteration already covers 90 frames.
BENCHMARK(BM_RenderTemplate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareDevToolsLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}

// The timeline tools through the engine service as an agent calls them.
//
// Captions on the generated one-hour production of script_production.h (9,000 words heard through 600 clips):
// the dry run of "captions" against the yardstick of apply_ops::dry_run of its own batch (about 3,000 inserted
// clips) in the same run; goal at most 2x.
//
// Section cards ("cards" with insert, 40 section markers) and the 9:16 short in place, both as dry runs on the
// same one-hour production, each against apply_ops::dry_run of its own batch in the same run; goal at most 2x.
//
// Auto zoom on a one-hour screen take whose pointer log holds 3,600,000 events (1 kHz) and 2,000 clicks, played
// through 300 clips: the preview against the yardstick of the pointer log reader reading that log alone; goal at
// most 1.5x. The preview's log comes from the process's pointer log cache after its first read, as it does in the
// editor.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/ops/apply_ops.h"
#include "api/ops/timeline/captions_ops.h"
#include "api/ops/timeline/cards_ops.h"
#include "api/ops/timeline/short_ops.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "core/commands/edit_batch.h"
#include "core/project_store/project_file.h"
#include "media/render/pointer/pointer_log.h"
#include "script_production.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

constexpr int kEvents = 3'600'000;
constexpr int kClickEvery = kEvents / 2'000;
constexpr int kScreenClips = 300;

// A project saved in a folder of its own and served by an engine service; taken down when the run ends.
struct Served {
  fs::path folder;
  std::shared_ptr<ProjectSession> session;
  std::shared_ptr<EngineService> service;

  Served(const std::string& name, const Project& project, std::shared_ptr<seams::AnalysisSource> analysis)
      : folder(fs::temp_directory_path() / ("corvelin-" + name + "-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    const fs::path file = folder / "bench.vantle";
    if (!ProjectFile::save(project, 1, file)) return;
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    if (!opened) return;
    session = *opened;
    service = EngineService::create(session, true, std::move(analysis));
  }
  ~Served() {
    if (service) service->shutdown();
    if (session) (void)session->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

struct Captioned {
  bench::Fixture production = bench::script_production();
  Served served{"captions", production.project, std::make_shared<bench::BenchSource>(production.transcripts)};
  EditBatch planned;

  Captioned() {
    if (!served.service) return;
    auto plan = captions_ops::captions(*served.service, {}, CallContext::create("bench"));
    if (plan) planned = EditBatch::create("Captions", std::move(plan->commands));
  }
};

Captioned& captioned() {
  static Captioned c;
  return c;
}

// One hour of pointer moves at 1 kHz with a click every 1.8 s, and the screen take cut into 300 clips.
struct Zoomed {
  fs::path log = fs::temp_directory_path() / ("corvelin-zoom-log-" + std::to_string(::getpid()) + ".jsonl");
  std::string bytes;
  std::unique_ptr<Served> served;

  Zoomed() {
    std::string text;
    text.reserve(static_cast<std::size_t>(kEvents) * 64);
    char line[128];
    for (int i = 0; i < kEvents; ++i) {
      const double t = i / 1000.0;
      const char* kind = i % kClickEvery == 0 ? "down" : "move";
      const int n = std::snprintf(line, sizeof line, "{\"seg\":0,\"t\":%.3f,\"kind\":\"%s\",\"x\":%.4f,\"y\":%.4f}\n",
                                  t, kind, 0.3 + 0.2 * ((i / 7000) % 3), 0.4 + 0.1 * ((i / 11000) % 4));
      text.append(line, static_cast<std::size_t>(n));
    }
    std::ofstream(log, std::ios::binary) << text;
    bytes = std::move(text);

    Project project = Project::create("Zoom");
    MediaItem screen = MediaItem::with_id("med_screen", "screen.mov", MediaKind::video, MediaRole::screen);
    screen.hasVideo = true;
    screen.duration = Time::from_seconds(3600);
    screen.pointer = PointerSource{log.string(), std::nullopt, std::nullopt, Time{0}, false};
    project.media.push_back(screen);
    Track track;
    track.id = "trk_screen";
    track.name = "Screen";
    const double piece = 3600.0 / kScreenClips;
    for (int c = 0; c < kScreenClips; ++c) {
      // Every other piece leaves out its first second, as a cut take would.
      const double trim = c % 2 ? 1.0 : 0.0;
      Clip clip = Clip::create(ClipContent::media("med_screen"), Time::from_seconds(c * piece),
                               Time::from_seconds(piece - trim));
      clip.id = "clip_" + std::to_string(c);
      clip.sourceStart = Time::from_seconds(c * piece + trim);
      track.clips.push_back(std::move(clip));
    }
    project.videoTracks.push_back(std::move(track));
    served = std::make_unique<Served>("zoom", project, std::make_shared<seams::EmptyAnalysisSource>());
  }
  ~Zoomed() {
    served.reset();
    std::error_code ignored;
    fs::remove(log, ignored);
  }
};

Zoomed& zoomed() {
  static Zoomed z;
  return z;
}

void BM_DryRunOfTheCaptions(benchmark::State& state) {
  Captioned& c = captioned();
  if (c.planned.commands.empty()) return state.SkipWithError("captions planned nothing");
  for (auto _ : state) {
    auto result = apply_ops::dry_run(*c.served.service, c.planned);
    if (!result) return state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.counters["commands"] = double(c.planned.commands.size());
}
BENCHMARK(BM_DryRunOfTheCaptions)->Unit(benchmark::kMillisecond);

void BM_CaptionsDryRun(benchmark::State& state) {
  Captioned& c = captioned();
  if (!c.served.service) return state.SkipWithError("the project could not be served");
  const CallContext caller = CallContext::create("bench");
  for (auto _ : state) {
    auto reply = c.served.service->handle(ServiceOperation::captions, "{}", caller);
    if (!reply) return state.SkipWithError(reply.error().message.c_str());
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_CaptionsDryRun)->Unit(benchmark::kMillisecond);

void BM_ReadThePointerLog(benchmark::State& state) {
  Zoomed& z = zoomed();
  std::size_t events = 0;
  for (auto _ : state) {
    const auto read = pointer_log_reader::events(z.bytes);
    events = read.size();
    benchmark::DoNotOptimize(read);
  }
  state.counters["events"] = double(events);
}
BENCHMARK(BM_ReadThePointerLog)->Unit(benchmark::kMillisecond);

void BM_AutoZoomPreview(benchmark::State& state) {
  Zoomed& z = zoomed();
  if (!z.served || !z.served->service) return state.SkipWithError("the project could not be served");
  const CallContext caller = CallContext::create("bench");
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto reply = z.served->service->handle(ServiceOperation::autoZoom, "{}", caller);
    if (!reply) return state.SkipWithError(reply.error().message.c_str());
    bytes = reply->size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_AutoZoomPreview)->Unit(benchmark::kMillisecond);

}  // namespace

// The production with 40 section markers spread over its hour.
struct Sectioned {
  bench::Fixture production = [] {
    bench::Fixture f = bench::script_production();
    for (int i = 0; i < 40; ++i) {
      Marker m;
      m.id = "mk_section" + std::to_string(i);
      m.time = Time::from_seconds(45.0 + i * 89.0);
      m.kind = MarkerKind::section;
      m.name = "Section " + std::to_string(i + 1);
      f.project.markers.push_back(m);
    }
    return f;
  }();
  Served served{"cards", production.project, std::make_shared<bench::BenchSource>(production.transcripts)};
  EditBatch cards;
  EditBatch short_layout;

  Sectioned() {
    if (!served.service) return;
    const CallContext caller = CallContext::create("bench");
    CardsRequest request;
    request.insert = true;
    request.sounds = false;
    if (auto plan = cards_ops::cards(*served.service, request, caller))
      cards = EditBatch::create("Cards", std::move(plan->commands));
    if (auto plan = short_ops::short_(*served.service, {}, caller))
      short_layout = EditBatch::create("Short", std::move(plan->commands));
  }
};

Sectioned& sectioned() {
  static Sectioned s;
  return s;
}

void dry_run_of(benchmark::State& state, const EditBatch& batch) {
  Sectioned& s = sectioned();
  if (batch.commands.empty()) return state.SkipWithError("nothing was planned");
  for (auto _ : state) {
    auto result = apply_ops::dry_run(*s.served.service, batch);
    if (!result) return state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(result);
  }
}

void operation_dry_run(benchmark::State& state, ServiceOperation operation, std::string_view body) {
  Sectioned& s = sectioned();
  if (!s.served.service) return state.SkipWithError("the project could not be served");
  const CallContext caller = CallContext::create("bench");
  for (auto _ : state) {
    auto reply = s.served.service->handle(operation, body, caller);
    if (!reply) return state.SkipWithError(reply.error().message.c_str());
    benchmark::DoNotOptimize(reply);
  }
}

void BM_DryRunOfTheCards(benchmark::State& state) { dry_run_of(state, sectioned().cards); }
BENCHMARK(BM_DryRunOfTheCards)->Unit(benchmark::kMillisecond);

void BM_CardsInsertDryRun(benchmark::State& state) {
  operation_dry_run(state, ServiceOperation::cards, R"({"insert":true,"sounds":false})");
}
BENCHMARK(BM_CardsInsertDryRun)->Unit(benchmark::kMillisecond);

void BM_DryRunOfTheShort(benchmark::State& state) { dry_run_of(state, sectioned().short_layout); }
BENCHMARK(BM_DryRunOfTheShort)->Unit(benchmark::kMillisecond);

void BM_ShortInPlaceDryRun(benchmark::State& state) { operation_dry_run(state, ServiceOperation::short_, "{}"); }
BENCHMARK(BM_ShortInPlaceDryRun)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

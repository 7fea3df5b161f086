// The engine's loopback API against the same work in process, on the generated projects of 500, 2,000 and
// 8,000 clips:
// - `GET /v1/health` round trips on a fresh connection each: p99 under 2 ms;
// - one cheap command (a track's mute flipped) through the engine's apply in process: at most 3x the bare
//   coordinator commit of the same batch on the same project (coordinator_apply_bench's commit, with a journal
//   as the session's coordinator has one), and growing no faster than that commit from 500 to 8,000 clips;
// - the same through `POST /v1/apply`: at most 1.25x in process from a thread that sleeps between calls, as
//   the server's threads do (the benchmark's own thread, which has just run the same commit twice on the same
//   core, applies it up to 40% faster than a thread that wakes up for it, whatever that thread then does);
// - `BM_ApplyAgainstCommit` times them in turn in one loop, so a loaded machine slows them alike, and
//   reports their medians and ratios on one line per project size;
// - a batch of 300 cuts on the one-hour, 9,000-word production of script_production.h through
//   `POST /v1/apply`: under 300 ms (each iteration's batch is undone, untimed, before the next);
// - health round trips from 8 concurrent clients, as requests per second, and each client's p99 (under 2 ms);
// - `POST /v1/status` with the token on a server that 200 callers without the token keep busy, trickling heads
//   that never end and coming back as soon as they are cut, against the same call on a quiet server, taken in
//   turn: the busy server's p99 at most 1.5x the quiet one's (and under 2 ms).
// The client is a plain socket: one request per connection, the reply read until the server closes.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "api/host/api_host.h"
#include "api/ops/apply_ops.h"
#include "api/seams/stand_ins.h"
#include "api/session/project_session.h"
#include "api/testing/loopback_dial.h"
#include "api/testing/trickling_heads.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/parse.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"
#include "core/review/review_recorder.h"
#include "median.h"
#include "percentile.h"
#include "project_fixture.h"
#include "script_production.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

// A project saved in a folder of its own, held by a session serving its API on a port the system picks;
// taken down when the run ends.
struct Served {
  fs::path folder;
  std::shared_ptr<ProjectSession> session;
  std::unique_ptr<EngineAPIHost> host;

  Served(const std::string& name, const Project& project)
      : folder(fs::temp_directory_path() / ("corvelin-engine-api-bench-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    const fs::path file = folder / "bench.vantle";
    if (!ProjectFile::save(project, 1, file)) return;
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    if (!opened) return;
    session = *opened;
    auto started = EngineAPIHost::start(session, 0);
    if (started) host = std::move(*started);
  }
  ~Served() {
    if (host) host->stop(0.5);
    if (session) (void)session->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// The generated project of that many clips, served; made once per size.
Served& served(int clips = 2000) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<Served>> made;
  std::lock_guard lock(mutex);  // the concurrent clients' threads ask at once
  std::unique_ptr<Served>& slot = made[clips];
  if (!slot) slot = std::make_unique<Served>(std::to_string(clips), bench::generated_project(clips));
  return *slot;
}

using testing_support::round_trip;

bool is_ok(const std::string& reply) { return reply.rfind("HTTP/1.1 200 ", 0) == 0; }

const std::string health_request = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string mute_body(bool muted) {
  return std::string(R"({"commands":[{"updateTrack":{"trackID":"Camera","patch":{"muted":)") +
         (muted ? "true" : "false") + "}}}]}";
}

std::string apply_request(const std::string& token, const std::string& body) {
  return "POST /v1/apply HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ApplyRequest read_request(const std::string& body) {
  auto parsed = parse_bytes(body);
  if (!parsed) return {};
  auto request = JsonCodec<ApplyRequest>::read(*parsed);
  return request ? std::move(*request) : ApplyRequest{};
}

EditBatch mute_batch(bool muted) {
  JSONObject patch;
  patch.set("muted", JSONValue(muted));
  return EditBatch::create("Mute", {EditCommand{UpdateTrackArgs{"Camera", JSONValue(std::move(patch))}}});
}

using corvelin::bench::median;

double micros_since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

// A thread of its own that sleeps until it is given a call, then runs and times it.
class CallerThread {
 public:
  CallerThread() : thread_([this] { serve(); }) {}
  CallerThread(const CallerThread&) = delete;
  CallerThread& operator=(const CallerThread&) = delete;
  ~CallerThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // The call's microseconds on that thread; none when it failed.
  std::optional<double> time(std::function<bool()> call) {
    std::unique_lock lock(mutex_);
    call_ = std::move(call);
    wake_.notify_all();
    wake_.wait(lock, [this] { return !call_; });
    return result_;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return quit_ || call_; });
      if (quit_) return;
      const auto started = std::chrono::steady_clock::now();
      const bool ok = call_();
      result_ = ok ? std::optional<double>(micros_since(started)) : std::nullopt;
      call_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<bool()> call_;
  std::optional<double> result_;
  bool quit_ = false;
  std::thread thread_;
};

void BM_HealthRoundTrip(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = served().host->port();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const std::string reply = round_trip(port, health_request);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    if (!is_ok(reply)) return state.SkipWithError("health was not answered");
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_HealthRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_ApplyOverHttp(benchmark::State& state) {
  Served& s = served(static_cast<int>(state.range(0)));
  if (!s.host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = s.host->port();
  const std::string token = s.host->server().token();
  const std::string requests[2] = {apply_request(token, mute_body(false)), apply_request(token, mute_body(true))};
  bool flip = false;
  for (auto _ : state) {
    if (!is_ok(round_trip(port, requests[flip]))) return state.SkipWithError("apply was refused");
    flip = !flip;
  }
  state.counters["clips"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ApplyOverHttp)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ApplyInProcess(benchmark::State& state) {
  Served& s = served(static_cast<int>(state.range(0)));
  if (!s.host) return state.SkipWithError("the API could not be served");
  EngineService& service = *s.host->service();
  const ApplyRequest requests[2] = {read_request(mute_body(false)), read_request(mute_body(true))};
  bool flip = false;
  for (auto _ : state) {
    if (!apply_ops::apply(service, requests[flip], "agent:bench")) return state.SkipWithError("apply failed");
    flip = !flip;
  }
  state.counters["clips"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ApplyInProcess)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One iteration: the bare coordinator commit of the mute flip (with a journal of its own, and without one),
// then the same flip through the engine in process (on this thread, then from a caller thread), then over
// HTTP. The counters are the medians in microseconds and the ratios: in process on this thread to the commit
// with a journal (goal <= 3) and to the commit without one, over HTTP to in process from the caller thread
// (goal <= 1.25) and to in process on this thread.
void BM_ApplyAgainstCommit(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  Served& s = served(clips);
  if (!s.host) return state.SkipWithError("the API could not be served");
  const fs::path journal_file = s.folder / "bare.journal.jsonl";
  fs::remove(journal_file);
  ProjectCoordinator journalled(*s.host->service()->coordinator()->snapshot().project, 0,
                                ProjectJournal::create(journal_file));
  ProjectCoordinator bare(*s.host->service()->coordinator()->snapshot().project, 0, std::nullopt);
  std::int64_t seen = 0;
  for (ProjectCoordinator* c : {&journalled, &bare})
    c->observe([&](const ChangeEvent& event) { seen = event.revision; });
  const EditBatch batches[2] = {mute_batch(false), mute_batch(true)};
  EngineService& service = *s.host->service();
  if (state.range(1) != 0) {
    // An agent's earlier cut left an entry in the review log, which every later step then keeps up to date.
    const Project& project = *service.coordinator()->snapshot().project;
    const std::string cut = R"({"commands":[{"rippleDeleteRange":{"range":{"start":)" +
                            std::to_string(project.duration().seconds() / 2) + R"(,"duration":0.5}}}]})";
    if (!apply_ops::apply(service, read_request(cut), "agent:bench")) return state.SkipWithError("the cut failed");
    if (service.session()->review()->log().entries.empty()) return state.SkipWithError("the cut left no entry");
  }
  const ApplyRequest requests[2] = {read_request(mute_body(false)), read_request(mute_body(true))};
  const std::uint16_t port = s.host->port();
  const std::string token = s.host->server().token();
  const std::string http[2] = {apply_request(token, mute_body(false)), apply_request(token, mute_body(true))};

  CallerThread caller;
  std::vector<double> commit, commit_bare, in_process, from_caller, over_http;
  // Each call sets the mute the one before it did not, so every call changes the project.
  bool flip = true;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    if (!journalled.apply(batches[flip])) return state.SkipWithError("the commit failed");
    commit.push_back(micros_since(started));
    started = std::chrono::steady_clock::now();
    if (!bare.apply(batches[flip])) return state.SkipWithError("the commit failed");
    commit_bare.push_back(micros_since(started));
    started = std::chrono::steady_clock::now();
    if (!apply_ops::apply(service, requests[flip], "agent:bench")) return state.SkipWithError("apply failed");
    in_process.push_back(micros_since(started));
    const ApplyRequest& other = requests[!flip];
    const auto took = caller.time([&] { return apply_ops::apply(service, other, "agent:bench").has_value(); });
    if (!took) return state.SkipWithError("apply failed");
    from_caller.push_back(*took);
    started = std::chrono::steady_clock::now();
    if (!is_ok(round_trip(port, http[flip]))) return state.SkipWithError("apply was refused");
    over_http.push_back(micros_since(started));
    flip = !flip;
  }
  benchmark::DoNotOptimize(seen);
  const double m_commit = median(commit), m_bare = median(commit_bare), m_in = median(in_process),
               m_caller = median(from_caller), m_http = median(over_http);
  state.counters["clips"] = clips;
  state.counters["commit_us"] = m_commit;
  state.counters["commit_nojournal_us"] = m_bare;
  state.counters["in_process_us"] = m_in;
  state.counters["from_caller_us"] = m_caller;
  state.counters["http_us"] = m_http;
  state.counters["in_process_x_commit"] = m_commit > 0 ? m_in / m_commit : 0;
  state.counters["in_process_x_nojournal"] = m_bare > 0 ? m_in / m_bare : 0;
  state.counters["http_x_in_process"] = m_caller > 0 ? m_http / m_caller : 0;
  state.counters["http_x_this_thread"] = m_in > 0 ? m_http / m_in : 0;
}
// The second argument 1: with an agent's entry in the review log (last, as the entry stays).
BENCHMARK(BM_ApplyAgainstCommit)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({8000, 0})
    ->Args({2000, 1})
    ->Args({8000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// 300 cuts of a word's length (0.3 s), one every 12 s from the end back, so each lands where the earlier
// ones left it, as one batch over HTTP.
struct CutBatch {
  std::unique_ptr<Served> served;
  std::string request;

  CutBatch() {
    const bench::Fixture production = bench::script_production();
    served = std::make_unique<Served>("cuts", production.project);
    if (!served->host) return;
    std::string body = R"({"commands":[)";
    for (int k = 299; k >= 0; --k) {
      body += fmt::format(R"({{"rippleDeleteRange":{{"range":{{"start":{},"duration":0.3}}}}}})", 12.0 * k + 1.0);
      if (k > 0) body += ',';
    }
    body += R"(],"label":"Cut words"})";
    request = apply_request(served->host->server().token(), body);
  }
};

void BM_CutBatchOverHttp(benchmark::State& state) {
  static CutBatch batch;
  if (!batch.served->host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = batch.served->host->port();
  std::vector<double> millis;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (!is_ok(round_trip(port, batch.request))) return state.SkipWithError("the cuts were refused");
    const double took = micros_since(started) / 1000.0;
    millis.push_back(took);
    state.SetIterationTime(took / 1000.0);
    if (!batch.served->host->service()->coordinator()->undo()) return state.SkipWithError("the cuts were not undone");
  }
  state.counters["median_ms"] = median(millis);
}
BENCHMARK(BM_CutBatchOverHttp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_HealthConcurrentClients(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = served().host->port();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (!is_ok(round_trip(port, health_request))) return state.SkipWithError("health was not answered");
    micros.push_back(micros_since(started));
  }
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Each client's own p99, averaged over the clients (goal: under 2 ms).
  std::sort(micros.begin(), micros.end());
  const double p99 = micros.empty() ? 0 : micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["p99_us"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_HealthConcurrentClients)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StatusAmongStragglers(benchmark::State& state) {
  static Served quiet("status-quiet", bench::generated_project(500));
  static Served busy("status-busy", bench::generated_project(500));
  if (!quiet.host || !busy.host) return state.SkipWithError("the API could not be served");
  const auto status = [](const Served& s) {
    return "POST /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + s.host->server().token() +
           "\r\nContent-Length: 2\r\n\r\n{}";
  };
  const std::string quiet_request = status(quiet);
  const std::string busy_request = status(busy);
  // Callers without the token, each trickling a head a line every half second, back as soon as they are cut.
  const testing_support::TricklingHeads stragglers(busy.host->port(), 200, "POST /v1/status HTTP/1.1\r\n",
                                                   std::chrono::milliseconds(500));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all of them connected and trickling
  std::vector<double> quiet_micros;
  std::vector<double> busy_micros;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    if (!is_ok(round_trip(quiet.host->port(), quiet_request))) return state.SkipWithError("status was refused");
    quiet_micros.push_back(micros_since(started));
    started = std::chrono::steady_clock::now();
    if (!is_ok(round_trip(busy.host->port(), busy_request)))
      return state.SkipWithError("status was refused among the stragglers");
    busy_micros.push_back(micros_since(started));
  }
  state.counters["quiet_p99_us"] = bench::p99(quiet_micros);
  state.counters["busy_p99_us"] = bench::p99(busy_micros);
  state.counters["p99_ratio"] = bench::p99(busy_micros) / std::max(bench::p99(quiet_micros), 1.0);
  state.counters["stragglers_cut"] = static_cast<double>(stragglers.renewed());
}
BENCHMARK(BM_StatusAmongStragglers)->Unit(benchmark::kMicrosecond)->Iterations(4000);

}  // namespace

BENCHMARK_MAIN();

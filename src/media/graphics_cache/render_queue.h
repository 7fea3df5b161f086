#pragma once
// The one place in the process where graphics cache entries are made. Whoever needs entries submits a request
// of jobs with a priority; up to three worker threads pick jobs from every live request (export work first come
// first served, two at a time; render-ahead one at a time, nearest the playhead first), make each entry, keep the
// cache within its limits after each success and remember what is being made, how far it got, what failed and
// what the user stopped. Requests live until they are withdrawn; a make nobody wants any more is cancelled.
//
// Lock order: the queue's lock before the store's readiness lock. Nothing else is called under the queue's lock:
// makes, eviction, callbacks and trace lines run without it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

using graphics::GraphicPriority;
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
using Playhead = std::shared_ptr<std::atomic<std::int64_t>>;  // flicks
using OnReady = std::function<void(const GraphicJob&)>;
using RequestId = std::uint64_t;

// Where the queue makes, finds and evicts entries: the graphics cache store, or a test's stand-in.
class EntryStore {
 public:
  virtual ~EntryStore() = default;
  virtual bool is_ready(const std::filesystem::path& folder) = 0;
  virtual Result<MakeReport, std::string> make(const GraphicJob& job, unsigned threads,
                                               const graphics::Cancelled& cancelled,
                                               const graphics::Progress& progress) = 0;
  virtual std::vector<Evicted> evict_sparing(const std::filesystem::path& root, std::uint64_t cap,
                                             const std::set<std::string>& spare_keys,
                                             const std::set<std::string>& spare_stems) = 0;
  virtual void mark_used(const std::filesystem::path& folder) = 0;
  virtual bool housekeeping() = 0;

  // The process's graphics cache.
  static std::shared_ptr<EntryStore> cache();
};

// What the views are told about one graphic.
struct GraphicEntryState {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Queued {
    friend bool operator==(const Queued&, const Queued&) = default;
  };
  struct Rendering {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::chrono::nanoseconds elapsed{0};
    friend bool operator==(const Rendering&, const Rendering&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    std::string error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Stopped {
    std::int64_t done = 0;
    std::int64_t total = 0;
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };

  std::variant<Idle, Queued, Rendering, Ready, Failed, Stopped> value;

  // How far a make got, 0 to 1; only while rendering.
  std::optional<double> fraction() const;

  friend bool operator==(const GraphicEntryState&, const GraphicEntryState&) = default;
};

class GraphicRenderQueue {
 public:
  static constexpr std::size_t kWorkers = 3;
  static constexpr std::int64_t kNearFlicks = 7'056'000'000;  // ten seconds: closer render-ahead runs at utility
  static constexpr std::chrono::milliseconds kPoll{100};

  // The process-wide queue over the graphics cache and the steady clock; its workers never end.
  static GraphicRenderQueue& shared();

  // A queue of its own (tests): `processors` 0 asks the system. Dropping it ends its workers after their makes.
  GraphicRenderQueue(std::shared_ptr<EntryStore> store, SteadyClock clock, unsigned processors = 0);
  GraphicRenderQueue(const GraphicRenderQueue&) = delete;
  GraphicRenderQueue& operator=(const GraphicRenderQueue&) = delete;
  ~GraphicRenderQueue();

  RequestId submit(std::vector<GraphicJob> jobs, GraphicPriority priority, std::chrono::nanoseconds delay,
                   Playhead playhead, OnReady on_ready, std::set<std::string> keep);
  void withdraw(RequestId id);
  void spare(RequestId id, std::set<std::string> stems);
  // Whether the entry is ready, waiting while it is still wanted or being made, at most `timeout`.
  bool wait_for(const graphics::SceneGraphic& graphic, std::chrono::nanoseconds timeout);
  void stop(const std::vector<std::string>& keys);
  void retry(const std::vector<std::string>& keys);
  std::vector<GraphicEntryState> entry_states(const std::vector<graphics::SceneGraphic>& graphics);

  // Wakes every waiter (tests that moved their clock on).
  void wake();
  // Whether the calling thread holds this queue's lock (stores of tests check that they are never called so).
  static bool locked_here();
  // How many drawing threads a make of that priority gets.
  unsigned threads_for(GraphicPriority priority) const;

 private:
  struct Request {
    std::vector<std::shared_ptr<const GraphicJob>> jobs;
    std::chrono::steady_clock::time_point not_before;
    std::set<std::string> keep;
    std::set<std::string> spare;
    std::shared_ptr<const OnReady> on_ready;
    Playhead playhead;
    GraphicPriority priority = GraphicPriority::background;
  };
  struct Progress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::chrono::steady_clock::time_point start;
  };
  struct Choice {
    std::shared_ptr<const GraphicJob> job;
    GraphicPriority priority = GraphicPriority::background;
    std::int64_t distance = 0;
  };
  class Lock;

  void start_workers();  // queue locked
  void work();
  std::optional<Choice> choose(std::chrono::steady_clock::time_point now);  // queue locked
  bool wanted(const std::string& key) const;                                // queue locked
  bool wanted_live(const std::string& key) const;                           // queue locked
  void make(const Choice& choice);

  std::shared_ptr<EntryStore> store_;
  SteadyClock clock_;
  unsigned processors_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, GraphicPriority> rendering_;
  std::map<std::string, std::string> failed_;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> stopped_;
  std::set<std::string> stopping_;
  std::map<std::string, Progress> progress_;
  std::map<RequestId, Request> requests_;
  RequestId last_id_ = 0;
  std::size_t started_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

// The viewer's render-ahead: one Background request for the graphics of the composition being played, nearest
// the playhead first. Dropping it withdraws the request.
class GraphicRenderAhead {
 public:
  // Asked for a graphic's clip span once its entry is made, so the viewer prepares those frames.
  using PrepareRange = std::function<void(Time start, Time duration)>;
  static constexpr std::chrono::milliseconds kDelay{500};

  static GraphicRenderAhead start(const RenderScene& scene, Playhead playhead, PrepareRange prepare = {},
                                  GraphicRenderQueue* queue = nullptr);
  static GraphicRenderAhead start_after(const RenderScene& scene, Playhead playhead, std::chrono::nanoseconds delay,
                                        PrepareRange prepare = {}, GraphicRenderQueue* queue = nullptr);

  GraphicRenderAhead() = default;
  GraphicRenderAhead(GraphicRenderAhead&& other) noexcept;
  GraphicRenderAhead& operator=(GraphicRenderAhead&& other) noexcept;
  ~GraphicRenderAhead();

  const std::optional<RequestId>& request() const { return id_; }

 private:
  GraphicRenderQueue* queue_ = nullptr;
  std::optional<RequestId> id_;
};

// An export's Export request for the graphics of its range. Dropping it withdraws the request.
class ExportGraphics {
 public:
  static ExportGraphics start(const RenderScene& scene, Time start, Time duration, GraphicRenderQueue* queue = nullptr);

  ExportGraphics() = default;
  ExportGraphics(ExportGraphics&& other) noexcept;
  ExportGraphics& operator=(ExportGraphics&& other) noexcept;
  ~ExportGraphics();

  const std::optional<RequestId>& request() const { return id_; }

 private:
  GraphicRenderQueue* queue_ = nullptr;
  std::optional<RequestId> id_;
};

// A graphic an export frame needs: submitted alone at Export priority, waited for up to `timeout`, withdrawn.
bool make_for_export(const SceneClip& clip, const graphics::SceneGraphic& graphic, const RenderScene& scene,
                     std::chrono::nanoseconds timeout, GraphicRenderQueue* queue = nullptr);

}  // namespace corvelin::graphics_cache

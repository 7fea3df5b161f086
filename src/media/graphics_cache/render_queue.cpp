/*
 * Turns live requests into finished cache entries. submit files a request and starts the workers,
 * whose loop in work has choose pick a job under the queue's lock, then runs make without it; make
 * evicts, calls back and clears the key's marks before the worker chooses again. A request's
 * presence in the map keeps its jobs wanted, so withdrawing it is also how a running make gets
 * cancelled, and the guards at the end tie that to an object's lifetime. stop and retry mark keys,
 * not requests.
 */
#include "media/graphics_cache/render_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/json/enum_words.h"
#include "core/thread_name.h"
#include "media/graphics_cache/missing_jobs.h"
#include "media/jobs/thread_class.h"

namespace corvelin::graphics_cache {

namespace {

using std::chrono::steady_clock;

// One count per thread for all queues together, so locked_here is true while the thread holds any
// queue's lock.
thread_local int t_queue_locks = 0;

bool queue_traced() { return std::getenv("CORVELIN_GRAPHIC_TRACE") != nullptr; }

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

class CacheStore final : public EntryStore {
 public:
  bool is_ready(const std::filesystem::path& folder) override { return GraphicStore::is_ready(folder); }
  Result<MakeReport, std::string> make(const GraphicJob& job, unsigned threads, const graphics::Cancelled& cancelled,
                                       const graphics::Progress& progress) override {
    return GraphicStore::make(job, threads, cancelled, progress);
  }
  std::vector<Evicted> evict_sparing(const std::filesystem::path& root, std::uint64_t cap,
                                     const std::set<std::string>& spare_keys,
                                     const std::set<std::string>& spare_stems) override {
    return GraphicStore::evict_sparing(root, cap, spare_keys, spare_stems);
  }
  void mark_used(const std::filesystem::path& folder) override { GraphicStore::mark_used(folder); }
  bool housekeeping() override { return GraphicStore::housekeeping(); }
};

std::int64_t saturated(__int128 v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// How far a clip lies from the playhead; clips already passed count double.
std::int64_t distance(const SceneClip& clip, std::int64_t playhead) {
  // The sums are done in 128 bits, where doubling can't overflow. For a clip from 100 to 200, a
  // playhead at 150 gives 0, at 40 gives 60, and at 230 gives 2 * 30 = 60.
  const __int128 s = clip.clip.start.flicks;
  const __int128 e = end_of(clip.clip).flicks;
  const __int128 p = playhead;
  if (s <= p && p < e) return 0;
  if (e <= p) return saturated(2 * (p - e));
  return saturated(s - p);
}

Qos qos_class(std::uint8_t level) {
  return level >= 2 ? Qos::user_initiated : level == 1 ? Qos::utility : Qos::background;
}

}  // namespace

// The queue's lock, counted per thread so that stores of tests can tell they are called under it.
class GraphicRenderQueue::Lock {
 public:
  explicit Lock(std::mutex& mutex) : lock_(mutex) { ++t_queue_locks; }
  ~Lock() {
    if (lock_.owns_lock()) --t_queue_locks;
  }
  void unlock() {
    --t_queue_locks;
    lock_.unlock();
  }
  void lock() {
    lock_.lock();
    ++t_queue_locks;
  }
  // For waits on the condition variable. The count stays up while a wait has released the mutex,
  // which nothing sees, as the thread is blocked until it holds the mutex again.
  std::unique_lock<std::mutex>& inner() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

std::shared_ptr<EntryStore> EntryStore::cache() { return std::make_shared<CacheStore>(); }

// A total below 1 gives 0 instead of a division by zero; 30 of 120 gives 0.25, and a count past
// the total is held at 1.
std::optional<double> GraphicEntryState::fraction() const {
  const Rendering* rendering = std::get_if<Rendering>(&value);
  if (rendering == nullptr) return std::nullopt;
  if (rendering->total < 1) return 0.0;
  return std::clamp(static_cast<double>(rendering->done) / static_cast<double>(rendering->total), 0.0, 1.0);
}

GraphicRenderQueue& GraphicRenderQueue::shared() {
  // Lives for the whole process with its workers.
  static GraphicRenderQueue* queue = new GraphicRenderQueue(EntryStore::cache(), [] { return steady_clock::now(); });
  return *queue;
}

GraphicRenderQueue::GraphicRenderQueue(std::shared_ptr<EntryStore> store, SteadyClock clock, unsigned processors)
    : store_(std::move(store)),
      clock_(clock ? std::move(clock) : SteadyClock([] { return steady_clock::now(); })),
      processors_(processors != 0 ? processors : std::thread::hardware_concurrency()) {
  if (processors_ == 0) processors_ = 2;
}

// Running makes see closing_ through their cancelled function and may end early. The join must
// come before the members go, since the workers use them to the end.
GraphicRenderQueue::~GraphicRenderQueue() {
  {
    const std::lock_guard guard(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

bool GraphicRenderQueue::locked_here() { return t_queue_locks > 0; }

void GraphicRenderQueue::wake() { changed_.notify_all(); }

// For an export, 16 processors give 8 - 1 = 7 threads, and 4 give max(1, 2) = 2.
unsigned GraphicRenderQueue::threads_for(GraphicPriority priority) const {
  if (priority == GraphicPriority::background) return 2;
  return std::max(processors_ / 2 - 1, 2u);
}

// Called from submit, so a queue that is never asked for anything has no threads. started_ counts
// attempts, so later submits don't try again for a thread that couldn't be started.
void GraphicRenderQueue::start_workers() {
  while (started_ < kWorkers) {
    ++started_;
    try {
      workers_.emplace_back([this] {
        name_this_thread("ZevedoVurudi graphics cache");
        work();
      });
    } catch (const std::system_error&) {
      // Counted all the same: fewer workers run.
    }
  }
}

// Ids rise from 1 and the request map is ordered by them, which gives exports their first-come
// order. Remembered failures aren't cleared: a key that failed stays passed over until retry.
RequestId GraphicRenderQueue::submit(std::vector<GraphicJob> jobs, GraphicPriority priority,
                                     std::chrono::nanoseconds delay, Playhead playhead, OnReady on_ready,
                                     std::set<std::string> keep) {
  RequestId id = 0;
  {
    Lock lock(mutex_);
    id = ++last_id_;
    Request request;
    // Shared, so that a worker's Choice keeps its job alive when the request is withdrawn in the
    // middle of the make.
    for (GraphicJob& job : jobs) request.jobs.push_back(std::make_shared<const GraphicJob>(std::move(job)));
    request.not_before = clock_() + delay;
    request.keep = std::move(keep);
    if (on_ready) request.on_ready = std::make_shared<const OnReady>(std::move(on_ready));
    request.playhead = std::move(playhead);
    request.priority = priority;
    requests_.emplace(id, std::move(request));
    start_workers();
  }
  changed_.notify_all();
  GraphicStore::bump_generation();
  return id;
}

// A make that this request alone wanted is told so when it next asks its cancelled function; one
// that another live request also wants goes on. An unknown id erases nothing.
void GraphicRenderQueue::withdraw(RequestId id) {
  {
    Lock lock(mutex_);
    requests_.erase(id);
  }
  changed_.notify_all();
  GraphicStore::bump_generation();
}

void GraphicRenderQueue::spare(RequestId id, std::set<std::string> stems) {
  Lock lock(mutex_);
  if (const auto found = requests_.find(id); found != requests_.end()) found->second.spare = std::move(stems);
}

bool GraphicRenderQueue::wanted(const std::string& key) const {
  for (const auto& [id, request] : requests_)
    for (const auto& job : request.jobs)
      if (job->graphic.key == key) return true;
  return false;
}

// Like wanted, but for a stopped key only export requests count: a stop ends render-ahead, while
// an export still gets its graphic.
bool GraphicRenderQueue::wanted_live(const std::string& key) const {
  if (!stopped_.contains(key)) return wanted(key);
  for (const auto& [id, request] : requests_) {
    if (request.priority != GraphicPriority::export_) continue;
    for (const auto& job : request.jobs)
      if (job->graphic.key == key) return true;
  }
  return false;
}

// Exports are looked at first and the first match wins; render-ahead goes through all its
// candidates for the least distance. A key already being made is passed over whatever its
// priority, so an export that needs an entry render-ahead has begun waits for that make to end.
std::optional<GraphicRenderQueue::Choice> GraphicRenderQueue::choose(steady_clock::time_point now) {
  std::size_t exports = 0;
  std::size_t backgrounds = 0;
  for (const auto& [key, priority] : rendering_) (priority == GraphicPriority::export_ ? exports : backgrounds) += 1;

  // Two exports at most leave the third worker free for render-ahead.
  if (exports < 2) {
    for (const auto& [id, request] : requests_) {
      if (request.priority != GraphicPriority::export_) continue;
      for (const auto& job : request.jobs) {
        const std::string& key = job->graphic.key;
        if (rendering_.contains(key) || failed_.contains(key) || store_->is_ready(job->graphic.folder)) continue;
        return Choice{job, GraphicPriority::export_, 0};
      }
    }
  }
  if (backgrounds > 0) return std::nullopt;
  std::optional<Choice> best;
  for (const auto& [id, request] : requests_) {
    if (request.priority != GraphicPriority::background || now < request.not_before) continue;
    // Read afresh at each choice, so the order follows the playhead as it moves; a make already
    // running isn't interrupted by that. Without a playhead, distances count from 0.
    const std::int64_t playhead = request.playhead ? request.playhead->load() : 0;
    for (const auto& job : request.jobs) {
      const std::string& key = job->graphic.key;
      if (rendering_.contains(key) || failed_.contains(key) || stopped_.contains(key)) continue;
      const std::int64_t d = distance(job->clip, playhead);
      // A tie keeps the earlier job. The store is asked after this test, which spares the lookup
      // for jobs that couldn't win.
      if (best && d >= best->distance) continue;
      if (store_->is_ready(job->graphic.folder)) continue;
      best = Choice{job, GraphicPriority::background, d};
    }
  }
  return best;
}

// The lock is held from the choice until the key stands in rendering_, so two workers can't pick
// the same entry.
void GraphicRenderQueue::work() {
  Lock lock(mutex_);
  while (!closing_) {
    const std::optional<Choice> choice = choose(clock_());
    if (!choice) {
      // Submits and finished makes wake the worker, but nothing signals that a request's delay has
      // run out, so it looks again at least every 100 ms.
      changed_.wait_for(lock.inner(), kPoll);
      continue;
    }
    const std::string key = choice->job->graphic.key;
    rendering_[key] = choice->priority;
    progress_[key] = Progress{0, choice->job->graphic.frames, clock_()};
    lock.unlock();
    GraphicStore::bump_generation();
    make(*choice);
    lock.lock();
  }
}

// Runs with the key already marked in rendering_. The marks are cleared last, on success, failure
// and cancellation alike, so no other worker takes up the key before this one is done with it.
void GraphicRenderQueue::make(const Choice& choice) {
  const GraphicJob& job = *choice.job;
  const std::string& key = job.graphic.key;
  const GraphicPriority priority = choice.priority;
  const unsigned threads = threads_for(priority);
  // Set anew for each make, as a worker may take either kind. Clips already passed count double,
  // so one that starts in 6 s gets level 1, while one that ended 6 s ago counts as 12 s and gets
  // level 0.
  const std::uint8_t qos = priority == GraphicPriority::export_ ? 2 : choice.distance <= kNearFlicks ? 1 : 0;
  apply_qos(qos_class(qos));
  graphics::set_job_qos(qos);
  const bool trace = queue_traced();
  if (trace) {
    say(fmt::format("graphics cache: making {} ({} {}x{}, {}, {:.1f} s from the playhead, {}, {} threads)",
                    job.clip.clip.id, job.graphic.renderer ? job.graphic.renderer->name() : std::string_view("none"),
                    job.graphic.width, job.graphic.height, word_of(priority),
                    static_cast<double>(choice.distance) / static_cast<double>(Time::per_second),
                    word_of(qos_class(qos)), threads));
  }

  // Takes the lock itself, so it must not be called under it. A render-ahead make ends when its
  // key is stopped even if an export wants the entry; the export then has it made anew at its own
  // priority.
  const graphics::Cancelled cancelled = [this, key, priority] {
    Lock lock(mutex_);
    if (closing_ || !wanted_live(key)) return true;
    return priority == GraphicPriority::background && (stopped_.contains(key) || stopping_.contains(key));
  };
  const graphics::Progress progress = [this, key](std::int64_t done, std::int64_t total) {
    bool changed = false;
    {
      Lock lock(mutex_);
      const auto found = progress_.find(key);
      if (found != progress_.end() && (found->second.done != done || found->second.total != total)) {
        found->second.done = done;
        found->second.total = total;
        changed = true;
      }
    }
    if (changed) GraphicStore::bump_generation();
  };

  const steady_clock::time_point began = clock_();
  Result<MakeReport, std::string> made = store_->make(job, threads, cancelled, progress);

  // What live requests name is copied under the lock, because the eviction itself runs without it.
  if (made && store_->housekeeping() && job.graphic.folder.has_parent_path()) {
    std::set<std::string> spare_keys;
    std::set<std::string> spare_stems;
    {
      Lock lock(mutex_);
      for (const auto& [id, request] : requests_) {
        for (const auto& wanted_job : request.jobs) spare_keys.insert(wanted_job->graphic.key);
        spare_keys.insert(request.keep.begin(), request.keep.end());
        spare_stems.insert(request.spare.begin(), request.spare.end());
      }
    }
    for (const Evicted& evicted :
         store_->evict_sparing(job.graphic.folder.parent_path(), kCacheCap, spare_keys, spare_stems))
      say(GraphicStore::eviction_line(evicted));
  }
  if (made) {
    // Holding shared pointers lets the functions outlive a withdrawal and run without the lock.
    // One may therefore still run just after its request was withdrawn.
    std::vector<std::shared_ptr<const OnReady>> callbacks;
    {
      Lock lock(mutex_);
      for (const auto& [id, request] : requests_) {
        if (!request.on_ready) continue;
        const bool has = std::any_of(request.jobs.begin(), request.jobs.end(),
                                     [&](const auto& wanted_job) { return wanted_job->graphic.key == key; });
        if (has) callbacks.push_back(request.on_ready);
      }
    }
    for (const auto& callback : callbacks) (*callback)(job);
  }
  if (trace) {
    say(fmt::format("graphics cache: {} {} after {:.2f} s", job.clip.clip.id, made ? std::string("made") : made.error(),
                    std::chrono::duration<double>(clock_() - began).count()));
  }
  // The store has to report a cancellation with exactly this word. Any other error is remembered
  // and bars the key until retry, while a cancelled key can be chosen again.
  const bool failed = !made && made.error() != "cancelled";
  if (failed) say(fmt::format("corvelin: the graphics cache couldn't make {}: {}", job.clip.clip.id, made.error()));
  {
    Lock lock(mutex_);
    rendering_.erase(key);
    progress_.erase(key);
    stopping_.erase(key);
    if (failed) failed_[key] = made.error();
  }
  changed_.notify_all();
  GraphicStore::bump_generation();
}

bool GraphicRenderQueue::wait_for(const graphics::SceneGraphic& graphic, std::chrono::nanoseconds timeout) {
  const steady_clock::time_point deadline = clock_() + timeout;
  Lock lock(mutex_);
  for (;;) {
    // Asked before anything else, so a ready entry counts even with a failure remembered or a
    // timeout of zero.
    if (store_->is_ready(graphic.folder)) return true;
    if (failed_.contains(graphic.key)) return false;
    if (!rendering_.contains(graphic.key) && !wanted_live(graphic.key)) return store_->is_ready(graphic.folder);
    const steady_clock::time_point now = clock_();
    if (now >= deadline) return false;
    // Cut to 100 ms at most, because the deadline is kept by the queue's clock, which a test may
    // move apart from real time.
    changed_.wait_for(lock.inner(), std::min<std::chrono::nanoseconds>(deadline - now, kPoll));
  }
}

// Requests stay as they are; the marked keys are passed over by render-ahead. The numbers reached
// are kept for the views, 0 of 0 for a key that isn't being made.
void GraphicRenderQueue::stop(const std::vector<std::string>& keys) {
  {
    Lock lock(mutex_);
    for (const std::string& key : keys) {
      std::pair<std::int64_t, std::int64_t> reached{0, 0};
      if (const auto found = progress_.find(key); found != progress_.end())
        reached = {found->second.done, found->second.total};
      stopped_.emplace(key, reached);  // a key already stopped keeps what it had then
      const auto making = rendering_.find(key);
      // This mark outlasts a retry. If the key is retried before its make has noticed the stop,
      // stopped_ is already cleared, and stopping_ still ends the old make so that the key starts
      // afresh. Export makes aren't marked and go on.
      if (making != rendering_.end() && making->second == GraphicPriority::background) stopping_.insert(key);
    }
  }
  changed_.notify_all();
  GraphicStore::bump_generation();
}

// Makes nothing itself: a key cleared here is made again only if a live request has a job for it.
void GraphicRenderQueue::retry(const std::vector<std::string>& keys) {
  {
    Lock lock(mutex_);
    for (const std::string& key : keys) {
      failed_.erase(key);
      stopped_.erase(key);
    }
  }
  changed_.notify_all();
  GraphicStore::bump_generation();
}

std::vector<GraphicEntryState> GraphicRenderQueue::entry_states(const std::vector<graphics::SceneGraphic>& graphics) {
  std::vector<bool> ready;
  ready.reserve(graphics.size());
  // Looked up before the lock is taken, so that asking the store about many graphics doesn't hold
  // up the workers.
  for (const graphics::SceneGraphic& graphic : graphics) ready.push_back(store_->is_ready(graphic.folder));
  std::vector<GraphicEntryState> states;
  states.reserve(graphics.size());
  Lock lock(mutex_);
  const steady_clock::time_point now = clock_();
  for (std::size_t i = 0; i < graphics.size(); ++i) {
    const std::string& key = graphics[i].key;
    const auto making = rendering_.find(key);
    if (ready[i]) {
      states.push_back({GraphicEntryState::Ready{}});
      continue;
    }
    const auto stopped = stopped_.find(key);
    const bool exporting = making != rendering_.end() && making->second == GraphicPriority::export_;
    // An export request waiting for a stopped key shows as stopped until its make begins, then as
    // rendering.
    if (stopped != stopped_.end() && !exporting && wanted(key)) {
      states.push_back({GraphicEntryState::Stopped{stopped->second.first, stopped->second.second}});
      continue;
    }
    if (const auto reached = progress_.find(key); reached != progress_.end()) {
      states.push_back({GraphicEntryState::Rendering{
          reached->second.done, reached->second.total,
          std::chrono::duration_cast<std::chrono::nanoseconds>(now - reached->second.start)}});
      continue;
    }
    // Tested before queued, since a failed key may still be wanted by a request yet won't be
    // chosen until retry.
    if (const auto failure = failed_.find(key); failure != failed_.end()) {
      states.push_back({GraphicEntryState::Failed{failure->second}});
      continue;
    }
    if (making != rendering_.end() || wanted_live(key)) {
      states.push_back({GraphicEntryState::Queued{}});
      continue;
    }
    states.push_back({GraphicEntryState::Idle{}});
  }
  return states;
}

GraphicRenderAhead GraphicRenderAhead::start(const RenderScene& scene, Playhead playhead, PrepareRange prepare,
                                             GraphicRenderQueue* queue) {
  return start_after(scene, std::move(playhead), kDelay, std::move(prepare), queue);
}

GraphicRenderAhead GraphicRenderAhead::start_after(const RenderScene& scene, Playhead playhead,
                                                   std::chrono::nanoseconds delay, PrepareRange prepare,
                                                   GraphicRenderQueue* queue) {
  GraphicRenderQueue& q = queue != nullptr ? *queue : GraphicRenderQueue::shared();
  std::vector<GraphicJob> jobs = missing_jobs(scene);
  std::set<std::string> keys = all_keys(scene.clips);
  std::set<std::string> stems = all_stems(scene.clips);
  if (GraphicStore::housekeeping()) {
    for (const auto& [id, clip] : scene.clips)
      for (const graphics::SceneGraphic* graphic : clip.all_graphics())
        if (GraphicStore::is_ready(graphic->folder)) GraphicStore::mark_used(graphic->folder);
  }
  GraphicRenderAhead guard;
  // With keys but no jobs the request is still submitted: its keys spare the scene's entries from
  // eviction while the guard lives.
  if (keys.empty()) return guard;
  OnReady on_ready;
  if (prepare) {
    on_ready = [prepare = std::move(prepare)](const GraphicJob& job) {
      prepare(job.clip.clip.start, job.clip.clip.duration);
    };
  }
  guard.queue_ = &q;
  guard.id_ = q.submit(std::move(jobs), GraphicPriority::background, delay, std::move(playhead), std::move(on_ready),
                       std::move(keys));
  q.spare(*guard.id_, std::move(stems));
  return guard;
}

// Taking the id leaves the other guard nothing to withdraw. The queue is held by plain pointer, so
// it must outlive the guard.
GraphicRenderAhead::GraphicRenderAhead(GraphicRenderAhead&& other) noexcept
    : queue_(other.queue_), id_(std::exchange(other.id_, std::nullopt)) {}

// When the result of start is assigned over an old guard, the new request is already in the queue
// before the old one is withdrawn, so a make that both want isn't cancelled.
GraphicRenderAhead& GraphicRenderAhead::operator=(GraphicRenderAhead&& other) noexcept {
  if (this != &other) {
    if (id_ && queue_ != nullptr) queue_->withdraw(*id_);
    queue_ = other.queue_;
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

GraphicRenderAhead::~GraphicRenderAhead() {
  if (id_ && queue_ != nullptr) queue_->withdraw(*id_);
}

// The jobs come from the export's window, but the keys of the whole scene are kept from eviction.
ExportGraphics ExportGraphics::start(const RenderScene& scene, Time start, Time duration, GraphicRenderQueue* queue) {
  GraphicRenderQueue& q = queue != nullptr ? *queue : GraphicRenderQueue::shared();
  std::vector<GraphicJob> jobs = missing_jobs(scene, TimeWindow{start, duration});
  std::set<std::string> keys = all_keys(scene.clips);
  ExportGraphics guard;
  if (keys.empty()) return guard;
  guard.queue_ = &q;
  guard.id_ =
      q.submit(std::move(jobs), GraphicPriority::export_, std::chrono::nanoseconds{0}, nullptr, {}, std::move(keys));
  return guard;
}

ExportGraphics::ExportGraphics(ExportGraphics&& other) noexcept
    : queue_(other.queue_), id_(std::exchange(other.id_, std::nullopt)) {}

ExportGraphics& ExportGraphics::operator=(ExportGraphics&& other) noexcept {
  if (this != &other) {
    if (id_ && queue_ != nullptr) queue_->withdraw(*id_);
    queue_ = other.queue_;
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

ExportGraphics::~ExportGraphics() {
  if (id_ && queue_ != nullptr) queue_->withdraw(*id_);
}

// Blocks the caller. Withdrawing after a timeout lets the make be cancelled unless another request
// wants the entry. If the key failed earlier and the entry isn't ready, the answer is false at
// once.
bool make_for_export(const SceneClip& clip, const graphics::SceneGraphic& graphic, const RenderScene& scene,
                     std::chrono::nanoseconds timeout, GraphicRenderQueue* queue) {
  GraphicRenderQueue& q = queue != nullptr ? *queue : GraphicRenderQueue::shared();
  std::vector<GraphicJob> jobs{GraphicJob::for_graphic(clip, graphic, scene)};
  const RequestId id =
      q.submit(std::move(jobs), GraphicPriority::export_, std::chrono::nanoseconds{0}, nullptr, {}, {graphic.key});
  const bool ready = q.wait_for(graphic, timeout);
  q.withdraw(id);
  return ready;
}

}  // namespace corvelin::graphics_cache

/*
 * Holds a backend together with what has been prepared or set aside for it: pooled textures, spare
 * buffers, and caches of pipelines, blurs and fused programs. A frame first calls pool_for_frame,
 * which gathers returned textures and hands over the locked pool, then draws from it through
 * pooled_texture. The caches fill on first request, each under its own mutex. Fused programs are
 * the exception in being made outside their lock, and they can be prepared ahead in the
 * background.
 */
#include "media/image/context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/usable_cores.h"
#include "media/image/cpu/cpu_backend.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::image {
namespace {

// Gives each context in the process its own number; a frame stores it with the blurs it keeps, so
// a texture can be matched to its context.
std::atomic<std::uint64_t> next_number{0};
std::atomic<Context*> shared_context{nullptr};

// Only existence counts: a variable set to an empty string or to "0" is present too.
bool present(const char* name) { return std::getenv(name) != nullptr; }

// The trace line of a newly prepared fused program, with the number of fused programs prepared so far.
void trace_fused(std::size_t count, std::chrono::steady_clock::time_point start, const std::string& program,
                 const char* suffix) {
  if (!present("CORVELIN_CI_TRACE") && !present("CORVELIN_CI_PROGRAMS")) return;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::fputs(
      fmt::format("ci: fused program {} made{} in {:.1f} ms:\n{}\n", count, suffix, took.count(), program).c_str(),
      stderr);
}

}  // namespace

// Exactly "0" turns fusing off; unset, empty or any other text leaves it on.
bool fuse_allowed(const char* value) { return value == nullptr || std::strcmp(value, "0") != 0; }

std::shared_ptr<Context> Context::create(unsigned workers) {
  CpuOptions options;
  options.workers = std::max(workers, 1u);
  options.checked = present("CORVELIN_CI_CHECKED");
  return create(std::make_unique<CpuBackend>(options));
}

std::shared_ptr<Context> Context::create(std::unique_ptr<Backend> backend, Clock clock) {
  // The constructor calls the clock at once for last_used_, so an empty one must be replaced
  // first.
  if (!clock) clock = [] { return std::chrono::steady_clock::now(); };
  return std::shared_ptr<Context>(new Context(std::move(backend), std::move(clock)));
}

// last_used_ calls clock_, so clock_ must be declared before it in the class: members are
// initialised in declaration order. The fuse variable is read here once, and later changes to it
// do not affect this context.
Context::Context(std::unique_ptr<Backend> backend, Clock clock)
    : backend_(std::move(backend)),
      clock_(std::move(clock)),
      number_(next_number.fetch_add(1)),
      fuse_(fuse_allowed(std::getenv("CORVELIN_CI_FUSE"))),
      profile_(profile_switch() ? std::make_unique<Profile>() : nullptr),
      recycler_(std::make_shared<Recycler>()),
      last_used_(clock_()) {}

Context::~Context() = default;

Context& Context::shared() {
  // Made once and never destroyed: frames may still be drawn while the process exits.
  static const std::shared_ptr<Context>* const context = [] {
    auto* made = new std::shared_ptr<Context>(create(usable_cores()));
    // Stored only after creation has finished, so shared_if_made sees either null or a complete
    // context, and never causes one to be made.
    shared_context.store(made->get());
    return made;
  }();
  return **context;
}

Context* Context::shared_if_made() { return shared_context.load(); }

std::chrono::steady_clock::duration Context::idle_for() const {
  const std::lock_guard lock(last_used_mutex_);
  return clock_() - last_used_;
}

// The returned PoolLock carries the mutex, so another frame waits here until it is released. The
// time of last use is stamped after that wait.
Context::PoolLock Context::pool_for_frame() {
  std::unique_lock lock(pool_mutex_);
  {
    const std::lock_guard stamp(last_used_mutex_);
    last_used_ = clock_();
  }
  // Returned textures go in before the size is checked, so they count towards the cap. Beyond it
  // the whole pool is dropped, not just the excess.
  for (auto& [key, texture] : recycler_->take_all()) pool_.put(key, std::move(texture));
  if (pool_.bytes > kPoolCapBytes) pool_.clear();
  return PoolLock(std::move(lock), pool_);
}

// Asking for the PoolLock ties the call to a held mutex. The Tex is given the recycler, from which
// pool_for_frame later moves returned textures into the pool.
Tex Context::pooled_texture(PoolLock& lock, const TexKey& key) {
  std::shared_ptr<Texture> texture = lock.pool().take(key);
  if (texture == nullptr) texture = backend_->make_texture(key.width, key.height, key.format);
  return Tex::pooled(std::move(texture), key, recycler_);
}

// Takes pool_mutex_, so a thread holding a PoolLock must not call it. The parts are counted under
// separate locks, so the sum need not match any single moment.
Context::Held Context::pool_held() const {
  const auto [recycled, recycled_bytes] = recycler_->held();
  Held held;
  {
    const std::lock_guard lock(pool_mutex_);
    held = {recycled + pool_.count(), recycled_bytes + pool_.bytes};
  }
  const std::lock_guard lock(spares_mutex_);
  for (const Spare420& spare : spares_) {
    ++held.textures;
    held.bytes += texture_bytes(spare.width, spare.height, TextureFormat::ycbcr420);
  }
  for (const DecodedFrame& frame : spare_planes_) {
    ++held.textures;
    for (const Plane& plane : frame.planes) held.bytes += plane.data.size();
  }
  return held;
}

std::uint64_t Context::trim_pool() {
  // Measured before anything is dropped; textures returned in between are freed but not counted.
  const Held held = pool_held();
  recycler_->take_all();
  {
    const std::lock_guard lock(pool_mutex_);
    pool_.clear();
    dry_output_.reset();
  }
  // Swapped into locals so that the buffers are freed after the mutex is released.
  std::vector<Spare420> spares;
  std::vector<DecodedFrame> planes;
  {
    const std::lock_guard lock(spares_mutex_);
    spares.swap(spares_);
    planes.swap(spare_planes_);
  }
  return held.bytes;
}

Context::Plan Context::pipeline(ProgramKind kind, std::uint32_t op, TextureFormat format) {
  const bool op_counts = kind == ProgramKind::op || kind == ProgramKind::nv12_level || kind == ProgramKind::halve_level;
  // For the other kinds op is set to 0, so that requests differing only in op share one pipeline.
  const PipelineKey key{kind, op_counts ? op : 0, format};
  const std::lock_guard lock(pipelines_mutex_);
  Plan& plan = pipelines_[key];
  // Made under the lock, so two threads never build the same pipeline twice, though other lookups
  // wait meanwhile. The entry starts out null, and stays so for a later retry if making it throws.
  if (plan == nullptr) plan = backend_->make_program(key.kind, key.op, key.format);
  return plan;
}

Context::Plan Context::blur_pipeline(std::uint32_t axis, std::uint32_t taps) {
  const std::lock_guard lock(blurs_mutex_);
  Plan& plan = blurs_[{axis, taps}];
  if (plan == nullptr) plan = backend_->make_blur(axis, taps);
  return plan;
}

Context::Plan Context::fused_pipeline(const ProgramText& program, TextureFormat format) {
  {
    const std::lock_guard lock(fused_mutex_);
    if (const auto it = fused_.find({program, format}); it != fused_.end()) return it->second;
  }
  // The lock is already released: make_fused takes the same mutex, and other lookups need not wait
  // for it. Two threads that both miss may each make the program; the later one stored stays.
  return make_fused(program, format, "");
}

bool Context::has_fused(const ProgramText& program, TextureFormat format) const {
  const std::lock_guard lock(fused_mutex_);
  return fused_.contains({program, format});
}

void Context::make_fused_in_background(const ProgramText& program, TextureFormat format) {
  const FusedKey key{program, format};
  {
    const std::lock_guard lock(making_mutex_);
    // A second request for a program already being made returns at once, without waiting for it.
    if (!making_.insert(key).second) return;
  }
  if (!has_fused(program, format)) make_fused(program, format, " in the background");
  // The key leaves making_ only after the program is in fused_, so a later request finds one or
  // the other.
  const std::lock_guard lock(making_mutex_);
  making_.erase(key);
}

Context::Plan Context::make_fused(const ProgramText& program, TextureFormat format, const char* suffix) {
  // Reads the steady clock directly instead of clock_, so the traced time is real whatever clock
  // the context was given.
  const auto start = std::chrono::steady_clock::now();
  Plan plan = backend_->make_fused(*program, format);
  std::size_t count = 0;
  {
    const std::lock_guard lock(fused_mutex_);
    fused_[{program, format}] = plan;
    count = fused_.size();
  }
  trace_fused(count, start, *program, suffix);
  return plan;
}

}  // namespace corvelin::image

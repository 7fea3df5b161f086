#pragma once
// The engine's hold on what draws its pictures. One context, shared by the whole process, is made on first
// use and kept until the process ends; every picture goes through it. It owns the backend (here the
// processor), the caches of prepared programs, the pool that recycles intermediate textures between
// frames, the record of failures that read-back checks consult, and the optional timing profile. A frame
// borrows it for its length by taking the pool, which is the frame lock: frames are compiled one at a
// time, while their drawing and read-backs may overlap.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "media/image/backend/backend.h"
#include "media/image/profile.h"
#include "media/image/texture_pool.h"

namespace corvelin {
struct Rect;
struct DecodedFrame;
}  // namespace corvelin

namespace corvelin::image {

class Image;
class Canary;
struct Bitmap;
struct DrawnFrame;
struct FinishedFrame;
struct Pending420v;
struct RenderError;

// Whether fused passes are allowed for a value of CORVELIN_CI_FUSE (null when unset): all but exactly "0".
bool fuse_allowed(const char* value);

class Context {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Plan = std::shared_ptr<const ProgramPlan>;
  // A fused program's printed form, shared so that cache keys are cheap to copy; compared by content.
  using ProgramText = std::shared_ptr<const std::string>;

  // A context that draws on the processor with `workers` threads, the drawing thread included (0 counts
  // as 1). The processor is always there, so this cannot fail.
  static std::shared_ptr<Context> create(unsigned workers);
  // A context over the given backend; `clock` stands in for the steady clock.
  static std::shared_ptr<Context> create(std::unique_ptr<Backend> backend, Clock clock = {});

  // The process-wide context, made on first use with one worker per processor the process may run on. Any
  // thread may call it; only one creation ever runs. Renders reach it through idle_trim::shared_context(), which
  // also keeps the idle trimmer running.
  static Context& shared();
  // The shared context when it has been made, else null; never makes it.
  static Context* shared_if_made();

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Backend& backend() { return *backend_; }
  const AdapterInfo& adapter() const { return backend_->adapter(); }
  DeviceErrors& errors() { return backend_->errors(); }

  // This context's number from a process-wide count that starts at 0.
  std::uint64_t number() const { return number_; }
  // Raised by one for every frame that fails; uploaded sources made under an older generation are not
  // reused.
  std::uint64_t generation() const { return generation_.load(); }
  std::uint64_t raise_generation() { return generation_.fetch_add(1) + 1; }
  // The estimated texel reads after which the frame compiler starts a new work chunk.
  std::uint64_t chunk_budget() const { return chunk_budget_.load(); }
  // False only when CORVELIN_CI_FUSE was exactly "0" when the context was made.
  bool fuse() const { return fuse_; }
  // Present when CORVELIN_CI_PROFILE was set when the context was made.
  Profile* profile() { return profile_.get(); }

  // The time since a frame last took the pool (or since the context was made).
  std::chrono::steady_clock::duration idle_for() const;

  // The pool, locked for one frame.
  class PoolLock {
   public:
    Pool& pool() { return *pool_; }

   private:
    friend class Context;
    PoolLock(std::unique_lock<std::mutex> lock, Pool& pool) : lock_(std::move(lock)), pool_(&pool) {}
    std::unique_lock<std::mutex> lock_;
    Pool* pool_;
  };

  // Locks the pool, notes the time, moves the recycled textures into the pool and empties it when it
  // holds more than kPoolCapBytes.
  PoolLock pool_for_frame();

  // A texture of the key's size and format for the frame holding the pool: the pool's last of that key,
  // or a new one. It returns to the pool (through the recycler) when its last Tex is dropped. Origin 0,
  // one unit per texel.
  Tex pooled_texture(PoolLock& pool, const TexKey& key);

  struct Held {
    std::uint64_t textures = 0;
    std::uint64_t bytes = 0;
  };
  // The textures and bytes in the pool and the recycler, and the 4:2:0 outputs and planes kept for later frames
  // (reuse_420v), each output and each frame's planes counting as one texture.
  Held pool_held() const;
  // Lets go of every pooled and recycled texture, the dry runs' output and the kept 4:2:0 outputs and planes;
  // returns the bytes they held.
  std::uint64_t trim_pool();

  // Prepared programs, each made once and kept for the life of the context. For kinds other than op,
  // nv12_level and halve_level the op is ignored.
  Plan pipeline(ProgramKind kind, std::uint32_t op, TextureFormat format);
  Plan blur_pipeline(std::uint32_t axis, std::uint32_t taps);
  // A fused program, made now when missing.
  Plan fused_pipeline(const ProgramText& program, TextureFormat format);
  bool has_fused(const ProgramText& program, TextureFormat format) const;
  // Prepares a fused program for frames to come. The processor needs no compiling off the drawing thread,
  // so this prepares it at once; a program already prepared or being prepared is left alone.
  void make_fused_in_background(const ProgramText& program, TextureFormat format);

  // Drawing and reading back (readback.h). A new texture the size of output_size(extent), placed at the
  // extent's origin with one unit per texel; not pooled.
  Tex output(const Rect& extent, TextureFormat format);
  // The image over the extent compiled into a new output: fused unless the fuse switch is off; with
  // in_background, a frame that needs fused programs not made yet asks for them to be made for later
  // frames and is drawn with a plain pass at its root meanwhile. Nothing is submitted.
  DrawnFrame draw_with(const Image& image, const Rect& extent, TextureFormat format, bool canary, bool in_background);
  // draw_with with a canary, not in the background.
  DrawnFrame draw_checked(const Image& image, const Rect& extent, TextureFormat format);
  // Runs the frame's work (lowering its canary's flags) and, when profiled, leaves its pass times for
  // collecting; then publishes the sources' textures it uploaded and lets go of what it kept alive. Returns
  // the submission's number.
  std::uint64_t submit_frame(FinishedFrame& frame, bool profiled);
  // The number of errors recorded so far: a frame fails only for errors after its mark.
  std::size_t errors_mark();
  // Whether a submitted frame can be trusted: the failure text of a lost device, of errors recorded after
  // the mark, or of canary flags still raised.
  Result<void, std::string> check(const Canary& canary, std::size_t mark);
  // The image over the extent, drawn into an output of the format and read back top row first, drawn once
  // more when it fails. An extent that rounds to nothing gives an empty bitmap without drawing.
  Result<Bitmap, RenderError> read(const Image& image, const Rect& extent, TextureFormat format);
  Result<Bitmap, RenderError> render_rgba8(const Image& image, const Rect& extent);
  // Compiles the image as a dry run and makes every program it would need; returns how many fused programs
  // that made. Nothing with the fuse switch off.
  std::size_t prepare(const Image& image, const Rect& extent, TextureFormat format);

  // Video-range 4:2:0 output (ycbcr_output.h): submitting a frame, finishing it (possibly on another
  // thread), and both with one redraw.
  Pending420v submit_420v(const Image& image, const Rect& extent);
  Result<DecodedFrame, RenderError> finish_420v(Pending420v pending);
  Result<DecodedFrame, RenderError> try_render_420v(const Image& image, const Rect& extent);
  // A finished 4:2:0 frame its taker is done with: a later frame of its size is read back into its planes, so
  // that a steady run of frames neither allocates nor zero-fills them. Frames of other layouts or sizes are
  // let go.
  void reuse_420v(DecodedFrame frame);
  // A frame of packed video-range planes of the size, tagged as a finished frame is, to be filled by its
  // taker: one given back to reuse_420v when there is one of the size, else a new one. Its bytes are not set.
  DecodedFrame spare_420v(std::uint32_t width, std::uint32_t height);

 private:
  // A 4:2:0 frame's row lengths, size and tags, as every finished frame has them; its planes are there.
  static void tag_420v(DecodedFrame& frame, std::uint32_t width, std::uint32_t height);
  DrawnFrame draw_into(Tex output, const Image& image, const Rect& extent, TextureFormat format, bool canary,
                       bool in_background);

  struct FusedKey {
    ProgramText program;
    TextureFormat format;
    friend bool operator<(const FusedKey& a, const FusedKey& b) {
      if (const int c = a.program->compare(*b.program); c != 0) return c < 0;
      return a.format < b.format;
    }
  };
  struct PipelineKey {
    ProgramKind kind;
    std::uint32_t op;
    TextureFormat format;
    friend auto operator<=>(const PipelineKey&, const PipelineKey&) = default;
  };

  Context(std::unique_ptr<Backend> backend, Clock clock);
  Plan make_fused(const ProgramText& program, TextureFormat format, const char* suffix);

  std::unique_ptr<Backend> backend_;
  Clock clock_;
  std::uint64_t number_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::uint64_t> chunk_budget_{400'000'000};
  bool fuse_;
  std::unique_ptr<Profile> profile_;

  mutable std::mutex pool_mutex_;        // the frame lock; taken before any other
  Pool pool_;                            // guarded by pool_mutex_
  std::shared_ptr<Texture> dry_output_;  // what prepare compiles against; guarded by pool_mutex_
  std::shared_ptr<Recycler> recycler_;
  mutable std::mutex last_used_mutex_;
  std::chrono::steady_clock::time_point last_used_;  // guarded by last_used_mutex_

  std::mutex pipelines_mutex_;
  std::map<PipelineKey, Plan> pipelines_;
  std::mutex blurs_mutex_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Plan> blurs_;
  mutable std::mutex fused_mutex_;
  std::map<FusedKey, Plan> fused_;
  std::mutex making_mutex_;
  std::set<FusedKey> making_;

  std::atomic<std::uint64_t> submissions_{0};
  // Two-plane outputs of finished 4:2:0 frames by their size, for the next frame of that size.
  struct Spare420 {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<Texture> texture;
  };
  mutable std::mutex spares_mutex_;
  std::vector<Spare420> spares_;
  std::vector<DecodedFrame> spare_planes_;  // guarded by spares_mutex_
};

}  // namespace corvelin::image

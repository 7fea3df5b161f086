/*
 * Decodes pictures by path in the background, keeps them within a byte budget, and holds scaled
 * copies for drawing. `request` adds an entry under the lock, then gives a `Job` to the dispatcher
 * or runs it on the spot; the job decodes without the lock, and `finish` stores the result, makes
 * room and notifies whoever waits. Cache and jobs share the `State`, so a decoding that outlasts
 * the cache still has somewhere to report.
 */
#include "ui/image/image_cache.h"

#include <QImage>

#include <algorithm>
#include <utility>

#include "ui/core/dispatcher.h"

namespace corvelin::ui {
namespace {

// Sizes a picture keeps copies at: a resized view passes through many, and needs only the last.
constexpr std::size_t kCopiesPerImage = 2;

// Four bytes a pixel: a 100 by 50 picture counts 20,000. Entries without a picture count nothing,
// so they can be erased by the same path.
std::uint64_t pixel_bytes(const SharedImage& image) { return image ? image->pixels().size() * 4 : 0; }

}  // namespace

struct ImageCache::State {
  struct Waiter {
    // Identifies who waits; it is only compared, never dereferenced.
    const void* key = nullptr;
    std::function<void()> done;
  };
  struct Entry {
    ImageEntry value;
    // Tells this entry from an earlier one at the same path. If a path is removed and asked for
    // again while its first decoding runs, that decoding returns with the old number and is
    // ignored.
    std::uint64_t generation = 0;
    std::vector<Waiter> waiters;
    Dispatcher* dispatcher = nullptr;
    std::uint64_t asked = 0;  // when it was last asked for, as a count of requests
  };
  struct Copies {
    // Weak, so that holding copies does not keep the picture itself in memory.
    std::weak_ptr<const Image> image;
    std::vector<std::shared_ptr<const ScaledImage>> sizes;  // the newest last
  };

  State(Decoder decoder, std::uint64_t most_bytes) : decoder(std::move(decoder)), most_bytes(most_bytes) {}

  // Under the lock.
  void release_copies(const SharedImage& image) {
    if (image) copies.erase(image->id());
  }

  // Under the lock: takes the entry out with what it holds.
  void erase(std::map<std::string, Entry, std::less<>>::iterator at) {
    // Copies and byte count are settled first, since both need the picture that erasing the entry
    // lets go. Waiters still in the entry go with it and are not called.
    release_copies(at->second.value.image);
    bytes -= pixel_bytes(at->second.value.image);
    entries.erase(at);
  }

  // Under the lock: the loaded pictures asked for longest ago leave while the budget is exceeded; `kept`
  // stays whatever its size.
  void keep_to_budget(const std::string& kept) {
    // With a budget of 100, a picture of 60 asked for first and one of 50 just loaded make 110, so
    // the first leaves and 50 remain. When only `kept` is left there is nothing to choose and the
    // total may stay over; dropping it would make the next request decode it again.
    while (bytes > most_bytes) {
      auto oldest = entries.end();
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->second.value.state != ImageState::loaded || it->first == kept) continue;
        if (oldest == entries.end() || it->second.asked < oldest->second.asked) oldest = it;
      }
      if (oldest == entries.end()) return;
      erase(oldest);
    }
  }

  // Stores a decoding's result, unless its entry was removed meanwhile, and tells whoever waits.
  void finish(const std::string& path, std::uint64_t generation, Result<SharedImage, std::string> result) {
    std::vector<Waiter> waiters;
    Dispatcher* to = nullptr;
    {
      std::lock_guard hold(lock);
      const auto found = entries.find(path);
      if (found == entries.end() || found->second.generation != generation) return;
      Entry& entry = found->second;
      if (result) {
        entry.value = ImageEntry{ImageState::loaded, std::move(*result), {}};
        bytes += pixel_bytes(entry.value.image);
        // `entry` stays valid through this: its path is the one kept, and erasing other elements
        // of a map leaves references to it intact.
        keep_to_budget(path);
      } else {
        // A failure stays as the entry's answer and is not evicted, so asking again does not
        // decode the file again until `remove` is called.
        entry.value = ImageEntry{ImageState::failed, nullptr, std::move(result).error()};
      }
      waiters = std::exchange(entry.waiters, {});
      to = entry.dispatcher;
    }
    // Sent after the lock is released, so a callback that asks the cache again cannot block on a
    // lock its own thread holds. Without a dispatcher nothing is sent; that caller decoded in
    // place and has the result from `request`.
    for (Waiter& waiter : waiters) {
      if (waiter.done && to != nullptr) to->dispatch_on_main_thread(std::move(waiter.done));
    }
  }

  // A decoding dropped unrun (the pool shutting down) takes its entry with it, so asking again retries.
  void abandon(const std::string& path, std::uint64_t generation) {
    std::lock_guard hold(lock);
    const auto found = entries.find(path);
    // No byte count to correct: the decoding did not run, so the entry has no picture.
    if (found != entries.end() && found->second.generation == generation) entries.erase(found);
  }

  Decoder decoder;
  const std::uint64_t most_bytes;
  mutable std::mutex lock;
  std::map<std::string, Entry, std::less<>> entries;
  std::unordered_map<std::uint64_t, Copies> copies;  // by picture id
  std::uint64_t next_generation = 1;
  std::uint64_t requests = 0;
  std::uint64_t bytes = 0;  // of the loaded entries' pictures
};

// One decoding as a move-only task. Its destructor gives the entry up if the task was destroyed
// without running, which would otherwise leave the path loading for good.
struct ImageCache::Job {
  std::shared_ptr<State> state;
  std::string path;
  std::uint64_t generation;
  bool ran = false;

  Job(std::shared_ptr<State> state, std::string path, std::uint64_t generation)
      : state(std::move(state)), path(std::move(path)), generation(generation) {}
  Job(Job&& other) noexcept
      : state(std::move(other.state)),
        path(std::move(other.path)),
        generation(other.generation),
        ran(std::exchange(other.ran, true)) {}
  Job& operator=(Job&&) = delete;
  ~Job() {
    if (!ran) state->abandon(path, generation);
  }

  void operator()() {
    // Set before decoding, so the destructor leaves the entry to `finish`.
    ran = true;
    state->finish(path, generation, state->decoder(path));
  }
};

ImageCache& ImageCache::shared() {
  static ImageCache cache;
  return cache;
}

ImageCache::ImageCache(Decoder decoder, std::uint64_t most_bytes)
    : state_(std::make_shared<State>(std::move(decoder), most_bytes)) {}

ImageCache::~ImageCache() = default;

// Returns the entry as it stands, starting a decoding only when the path has none. Later requests
// join the decoding under way.
ImageEntry ImageCache::request(const std::string& path, Dispatcher* dispatcher, const void* waiter,
                               std::function<void()> done) {
  std::uint64_t generation = 0;
  {
    std::lock_guard hold(state_->lock);
    const std::uint64_t asked = ++state_->requests;
    auto found = state_->entries.find(path);
    if (found != state_->entries.end()) {
      State::Entry& entry = found->second;
      // Renews the picture's place in the eviction order; `find` does not, so looking a picture up
      // there does not keep it.
      entry.asked = asked;
      if (entry.value.state == ImageState::loading && done) {
        // A view that asks again while the picture loads is listed once: with a known key the
        // first callback stays and the new one is dropped.
        const bool known = std::any_of(entry.waiters.begin(), entry.waiters.end(),
                                       [&](const State::Waiter& w) { return w.key == waiter; });
        if (!known) entry.waiters.push_back({waiter, std::move(done)});
      }
      return entry.value;
    }
    generation = state_->next_generation++;
    State::Entry& entry = state_->entries[path];
    entry.asked = asked;
    entry.generation = generation;
    entry.dispatcher = dispatcher;
    if (done) entry.waiters.push_back({waiter, std::move(done)});
  }
  if (dispatcher != nullptr) {
    // Outside the lock, because a job run or dropped at once takes the lock itself in `finish` or
    // `abandon`.
    dispatcher->dispatch(Runnable(Job(state_, path, generation)), Priority::medium);
  } else {
    Job(state_, path, generation)();
  }
  // Looked up afresh, as the decoding may already be over, or the entry removed again, which gives
  // a blank one.
  return find(path).value_or(ImageEntry{});
}

std::optional<ImageEntry> ImageCache::find(const std::string& path) const {
  std::lock_guard hold(state_->lock);
  const auto found = state_->entries.find(path);
  if (found == state_->entries.end()) return std::nullopt;
  return found->second.value;
}

std::size_t ImageCache::decoding() const {
  std::lock_guard hold(state_->lock);
  return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(), [](const auto& entry) {
    return entry.second.value.state == ImageState::loading;
  }));
}

bool ImageCache::remove(const std::string& path) {
  std::lock_guard hold(state_->lock);
  const auto found = state_->entries.find(path);
  if (found == state_->entries.end()) return false;
  state_->erase(found);
  return true;
}

std::uint64_t ImageCache::bytes() const {
  std::lock_guard hold(state_->lock);
  return state_->bytes;
}

// Drops only the scaled copies; the picture's entry stays, and the next `scaled` makes them anew.
// A picture with no copies is an error.
Result<void, std::string> ImageCache::drop_image(const SharedImage& image) {
  std::lock_guard hold(state_->lock);
  if (!image || state_->copies.erase(image->id()) == 0) {
    return unexpected(std::string("The picture has no copies held for drawing."));
  }
  return {};
}

std::shared_ptr<const ScaledImage> ImageCache::scaled(const SharedImage& image, int width, int height) {
  if (!image || width < 1 || height < 1 || width > Image::kMaxSide || height > Image::kMaxSide) return nullptr;
  {
    std::lock_guard hold(state_->lock);
    const auto found = state_->copies.find(image->id());
    if (found != state_->copies.end()) {
      // A hit does not change the order, so the copy made first is the first to leave, however
      // recently it was used.
      for (const auto& copy : found->second.sizes) {
        if (copy->width == width && copy->height == height) return copy;
      }
    }
  }
  // Scaled outside the lock: a large picture takes a while.
  const QImage source(reinterpret_cast<const uchar*>(image->pixels().data()), image->width(), image->height(),
                      static_cast<qsizetype>(image->width()) * 4, QImage::Format_ARGB32_Premultiplied);
  const QImage result = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Qt gives a null image when it cannot scale, for instance for lack of memory; its size is then
  // 0 by 0.
  if (result.width() != width || result.height() != height) return nullptr;
  auto copy = std::make_shared<ScaledImage>();
  copy->width = width;
  copy->height = height;
  copy->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::copy_n(reinterpret_cast<const std::uint32_t*>(result.constScanLine(y)), width,
                copy->pixels.data() + static_cast<std::ptrdiff_t>(y) * width);
  }
  std::lock_guard hold(state_->lock);
  // Copies of pictures nobody holds any more go as a new one comes.
  std::erase_if(state_->copies, [](const auto& item) { return item.second.image.expired(); });
  State::Copies& copies = state_->copies[image->id()];
  copies.image = image;
  // After widths 100, 200 and 300 only 200 and 300 remain. Whoever still holds the dropped copy
  // keeps it alive through the shared handle.
  copies.sizes.push_back(copy);
  if (copies.sizes.size() > kCopiesPerImage) copies.sizes.erase(copies.sizes.begin());
  return copy;
}

}  // namespace corvelin::ui

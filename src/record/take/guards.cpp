/*
 * Runs calls into picture and sound sources so that an exception becomes a sentence, and remembers
 * the failure in an atomic flag. The guarding functions read one property of the source up front,
 * and later reads return that stored value. Starts and key-frame requests check the flag before
 * calling and set it when the call throws, while stop does neither. An error that the source
 * itself returns passes through and leaves the guard usable.
 */
#include "record/take/guards.h"

#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "record/take/movie_queue.h"

namespace corvelin::record {

std::string panicked(Input input) { return fmt::format("The {}'s capture panicked.", noun(input)); }

std::string reason_of(Input input, const GuardFailure& caught) {
  if (caught.crash) return panicked(input);
  return fmt::format("The {} stopped: the capture call threw an exception ({}).", noun(input), caught.text);
}

namespace {

// A start through a guard: refused with the "panicked" sentence once the guard failed; an exception or crash
// fails the guard for good.
template <class Work>
Result<void, std::string> start_guarded(std::atomic<bool>& failed, Input input, Work&& work) {
  if (failed.load(std::memory_order_acquire)) return unexpected(panicked(input));
  // Two results are nested here: the outer one says whether the call threw, the inner one is the
  // source's own answer. Only an outer failure sets the flag.
  auto started = guarded(std::forward<Work>(work));
  if (!started) {
    failed.store(true);
    return unexpected(reason_of(input, started.error()));
  }
  return std::move(*started);
}

// What a source tells once, read through the guard; a source that throws instead starts out failed.
template <class Value, class Work>
void read_once(std::atomic<bool>& failed, Value& into, Work&& work) {
  // On failure the target keeps its member default: steady timing for a picture, no gaps for a
  // sound.
  if (auto read = guarded(std::forward<Work>(work)))
    into = *read;
  else
    failed.store(true);
}

}  // namespace

GuardedPicture::GuardedPicture(std::shared_ptr<PictureSource> inner, Input input)
    : inner_(std::move(inner)), input_(input) {}

std::shared_ptr<PictureSource> GuardedPicture::guarding(std::shared_ptr<PictureSource> inner, Input input) {
  std::shared_ptr<GuardedPicture> guard(new GuardedPicture(std::move(inner), input));
  read_once(guard->failed_, guard->timing_, [&] { return guard->inner_->timing(); });
  return guard;
}

Result<void, std::string> GuardedPicture::start(PictureSink sink) {
  if (!failed()) {
    // The sink is stored before the inner start runs, so a key-frame failure at any point after
    // that finds the newest queue. It is copied because the original is moved into the source
    // below.
    const std::lock_guard lock(sink_mutex_);
    sink_ = sink;
  }
  return start_guarded(failed_, input_, [&] { return inner_->start(std::move(sink)); });
}

template <class Work>
void GuardedPicture::key_frame_call(Work&& work) {
  if (failed()) return;
  const auto called = guarded(std::forward<Work>(work));
  if (called) return;
  failed_.store(true);
  // Locked only after the source's call has returned, so the source never runs under this mutex.
  // The sink is unset before the first start, and then nobody is told.
  const std::lock_guard lock(sink_mutex_);
  if (sink_ && *sink_) (*sink_)->push_item(queue_item::Ended{reason_of(input_, called.error()), true});
}

void GuardedPicture::request_key_frame() {
  key_frame_call([&] { inner_->request_key_frame(); });
}

void GuardedPicture::request_key_frame_from(Time from) {
  key_frame_call([&] { inner_->request_key_frame_from(from); });
}

void GuardedPicture::stop() {
  (void)guarded([&] { inner_->stop(); });
}

GuardedSound::GuardedSound(std::shared_ptr<SoundSource> inner, Input input) : inner_(std::move(inner)), input_(input) {}

std::shared_ptr<SoundSource> GuardedSound::guarding(std::shared_ptr<SoundSource> inner, Input input) {
  std::shared_ptr<GuardedSound> guard(new GuardedSound(std::move(inner), input));
  read_once(guard->failed_, guard->gaps_, [&] { return guard->inner_->gaps(); });
  return guard;
}

Result<void, std::string> GuardedSound::start(SoundSink sink) {
  // No sink is kept here: a sound source has no key-frame requests, so a failure reaches the
  // caller through this return value.
  return start_guarded(failed_, input_, [&] { return inner_->start(std::move(sink)); });
}

void GuardedSound::stop() {
  (void)guarded([&] { inner_->stop(); });
}

}  // namespace corvelin::record

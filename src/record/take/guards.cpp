#include "record/take/guards.h"

#include <fmt/format.h>

#include "record/take/movie_queue.h"

namespace corvelin::record {

std::string panicked(Input input) { return fmt::format("The {}'s capture panicked.", noun(input)); }

std::string reason_of(Input input, const GuardFailure& caught) {
  if (caught.crash) return panicked(input);
  return fmt::format("The {} stopped: the capture call threw an exception ({}).", noun(input), caught.text);
}

GuardedPicture::GuardedPicture(std::shared_ptr<PictureSource> inner, Input input)
    : inner_(std::move(inner)), input_(input) {}

std::shared_ptr<PictureSource> GuardedPicture::guarding(std::shared_ptr<PictureSource> inner, Input input) {
  std::shared_ptr<GuardedPicture> guard(new GuardedPicture(std::move(inner), input));
  if (auto timing = guarded([&] { return guard->inner_->timing(); }))
    guard->timing_ = *timing;
  else
    guard->failed_.store(true);
  return guard;
}

Result<void, std::string> GuardedPicture::start(PictureSink sink) {
  if (failed()) return unexpected(panicked(input_));
  {
    const std::lock_guard lock(sink_mutex_);
    sink_ = sink;
  }
  auto started = guarded([&] { return inner_->start(std::move(sink)); });
  if (!started) {
    failed_.store(true);
    return unexpected(reason_of(input_, started.error()));
  }
  return std::move(*started);
}

template <class Work>
void GuardedPicture::key_frame_call(Work&& work) {
  if (failed()) return;
  const auto called = guarded(std::forward<Work>(work));
  if (called) return;
  failed_.store(true);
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
  if (auto gaps = guarded([&] { return guard->inner_->gaps(); }))
    guard->gaps_ = *gaps;
  else
    guard->failed_.store(true);
  return guard;
}

Result<void, std::string> GuardedSound::start(SoundSink sink) {
  if (failed()) return unexpected(panicked(input_));
  auto started = guarded([&] { return inner_->start(std::move(sink)); });
  if (!started) {
    failed_.store(true);
    return unexpected(reason_of(input_, started.error()));
  }
  return std::move(*started);
}

void GuardedSound::stop() {
  (void)guarded([&] { inner_->stop(); });
}

}  // namespace corvelin::record

#pragma once
// The guards a take wraps around every source it starts. Each call into the source runs guarded: an exception
// the call lets out becomes a failure with its sentence instead of the end of the process. Outcomes: the call
// returned (its own value, errors included), it threw (the exception's text from `catching`), or it crashed,
// which in-process C++ can only mean that even the exception's wording failed (out of memory while making the
// text); a fault such as SIGSEGV inside a C library is no exception and still ends the process.
//
// After the first exception or crash a guard stays failed for its whole life (starts fail with the "panicked"
// sentence, key-frame requests do nothing), so a source that misbehaved once is never trusted again.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "record/capture/guard/catching.h"
#include "record/take/inputs.h"
#include "record/take/sources.h"

namespace corvelin::record {

struct GuardFailure {
  bool crash = false;
  std::string text;  // the exception's text; empty for a crash
  friend bool operator==(const GuardFailure&, const GuardFailure&) = default;
};

template <class Work>
auto guarded(Work&& work) -> Result<std::invoke_result_t<Work>, GuardFailure> {
  using Value = std::invoke_result_t<Work>;
  try {
    auto caught = catching(std::forward<Work>(work));
    if (!caught) return unexpected(GuardFailure{false, std::move(caught.error())});
    if constexpr (std::is_void_v<Value>) {
      return {};
    } else {
      return Result<Value, GuardFailure>(std::move(*caught));
    }
  } catch (...) {
    return unexpected(GuardFailure{true, {}});
  }
}

// The sentence of a guarded failure: "The {}'s capture panicked." for a crash, "The {} stopped: the capture call
// threw an exception ({})." for an exception, with the input's noun.
std::string reason_of(Input input, const GuardFailure& caught);

// What a failed guard answers to every later start: "The {}'s capture panicked.".
std::string panicked(Input input);

class GuardedPicture final : public PictureSource {
 public:
  // Reads the inner source's timing once (guarded; a source that fails to tell it starts out failed).
  static std::shared_ptr<PictureSource> guarding(std::shared_ptr<PictureSource> inner, Input input);

  PictureTiming timing() override { return timing_; }
  Result<void, std::string> start(PictureSink sink) override;
  // A failure here also reaches the movie's writer thread, as an end notice of the picture input in the queue
  // of the last start.
  void request_key_frame() override;
  void request_key_frame_from(Time from) override;
  // Whatever the inner stop throws is dropped: stopping always completes.
  void stop() override;

  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  GuardedPicture(std::shared_ptr<PictureSource> inner, Input input);
  template <class Work>
  void key_frame_call(Work&& work);

  std::shared_ptr<PictureSource> inner_;
  Input input_;
  PictureTiming timing_ = PictureTiming::steady;
  std::atomic<bool> failed_{false};
  std::mutex sink_mutex_;
  std::optional<PictureSink> sink_;
};

class GuardedSound final : public SoundSource {
 public:
  // Reads the inner source's `gaps` once (guarded, like the picture guard's timing).
  static std::shared_ptr<SoundSource> guarding(std::shared_ptr<SoundSource> inner, Input input);

  bool gaps() override { return gaps_; }
  Result<void, std::string> start(SoundSink sink) override;
  void stop() override;

  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  GuardedSound(std::shared_ptr<SoundSource> inner, Input input);

  std::shared_ptr<SoundSource> inner_;
  Input input_;
  bool gaps_ = false;
  std::atomic<bool> failed_{false};
};

}  // namespace corvelin::record

#pragma once
// For tests only: a sound stream that hands out scripted items (chunks, a failure, the end) one by one.

#include <deque>
#include <utility>

#include "media/io/sound/audio_stream.h"

namespace corvelin::testing {

class ScriptedSoundStream final : public av::audio::AudioStream {
 public:
  explicit ScriptedSoundStream(std::deque<av::audio::StreamItem> items) : items_(std::move(items)) {}
  av::audio::StreamItem next() override {
    if (items_.empty()) return av::audio::EndOfStream{};
    av::audio::StreamItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  void cancel() override { items_.clear(); }

 private:
  std::deque<av::audio::StreamItem> items_;
};

}  // namespace corvelin::testing

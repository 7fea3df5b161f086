#pragma once
// For tests: a sound sink over a real movie queue that keeps everything a source hands it, and waits for it.
// Each chunk keeps the delay the sink had when the chunk arrived; `source_time` is the time the source gave.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "record/take/movie_queue.h"
#include "record/take/sources.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::sound {

struct CollectedChunk {
  std::vector<float> samples;
  Time source_time;
  Time delay;
  std::uint64_t frames() const { return samples.size() / 2; }
  Time end() const { return source_time + Time{static_cast<std::int64_t>(frames()) * Time::per_sample_48k}; }
};

class SoundCollector {
 public:
  SoundCollector()
      : queue_(std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 1'000'000, 1'000'000'000)) {}

  SoundSink sink() const { return SoundSink::direct(queue_); }

  // What arrived since the last look.
  void collect() {
    for (;;) {
      Taken taken = queue_->take_next(std::chrono::milliseconds(0));
      auto* item = std::get_if<QueueItem>(&taken);
      if (!item) return;
      if (auto* sound = std::get_if<queue_item::Sound>(item)) {
        chunks_.push_back({std::move(sound->samples), sound->time - sound->delay, sound->delay});
      } else if (auto* ended = std::get_if<queue_item::Ended>(item)) {
        ends_.push_back(ended->reason);
      }
    }
  }

  // Waits up to 10 s until at least `count` chunks arrived.
  bool wait_for_chunks(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      collect();
      if (chunks_.size() >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  const std::vector<CollectedChunk>& chunks() {
    collect();
    return chunks_;
  }
  const std::vector<std::optional<std::string>>& ends() {
    collect();
    return ends_;
  }
  // All samples in arrival order.
  std::vector<float> samples() {
    collect();
    std::vector<float> all;
    for (const auto& chunk : chunks_) all.insert(all.end(), chunk.samples.begin(), chunk.samples.end());
    return all;
  }

 private:
  std::shared_ptr<MovieQueue> queue_;
  std::vector<CollectedChunk> chunks_;
  std::vector<std::optional<std::string>> ends_;
};

}  // namespace corvelin::record::sound

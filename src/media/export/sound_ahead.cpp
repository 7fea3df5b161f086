/*
 * Prepares an export's sound on a thread of its own, ahead of the movie writer. The thread pulls
 * chunks from the master, encodes them, and queues chunks and packets in a state guarded by one
 * mutex. The writer draws the chunks through next() and the packets through the encoder it got
 * from encoder(). The count of queued frames limits how far the thread runs ahead. Asking for the
 * error or the meter stops and joins the thread, so that belongs after the last chunk.
 */
#include "media/export/sound_ahead.h"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/thread_name.h"
#include "media/io/codecs/aac_encoder.h"
#include "media/io/mux/movie_writer.h"
#include "media/io/mux/sound_channels.h"

namespace corvelin::render {

// Held by shared pointer, so the writer's encoder can still use it after the SoundAhead is gone.
struct SoundAhead::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<SoundChunk> chunks;  // mastered, not yet taken by the writer
  std::uint64_t queued_frames = 0;
  av::mux::AacPackets packets;  // encoded, not yet taken by the writer
  std::optional<std::string> encode_error;
  bool stop = false;   // the owner or the writer's finish wants the pulling to end
  bool ended = false;  // the pulling is over: no more chunks or packets will come
};

namespace {

// The writer's encoder: hands out what the pulling encoded, in its order.
class AheadPackets final : public av::mux::AacEncoder {
 public:
  // The settings are copied before the thread starts, so the getters never touch the real encoder
  // while it works.
  AheadPackets(std::shared_ptr<SoundAhead::Shared> shared, const av::mux::AacEncoder& real)
      : shared_(std::move(shared)), config_(real.config()), priming_(real.priming()), bit_rate_(real.bit_rate()) {}

  // The samples are ignored: their packets were queued together with their chunk. A call may also
  // bring packets of later chunks, or none if an earlier call took them.
  Result<void, std::string> encode(std::span<const float>, av::mux::AacPackets& packets) override {
    const std::lock_guard lock(shared_->mutex);
    return take(packets);
  }

  Result<void, std::string> finish(av::mux::AacPackets& packets) override {
    std::unique_lock lock(shared_->mutex);
    // The writer has taken every chunk by now, so the pulling is over; a finish before that gives up the rest
    // instead of waiting for room that no one will make.
    shared_->stop = true;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [&] { return shared_->ended; });
    return take(packets);
  }

  std::vector<std::uint8_t> config() const override { return config_; }
  std::uint32_t priming() const override { return priming_; }
  std::uint32_t bit_rate() const override { return bit_rate_; }

 private:
  Result<void, std::string> take(av::mux::AacPackets& packets) {
    if (shared_->encode_error) return unexpected(*shared_->encode_error);
    packets.insert(packets.end(), std::make_move_iterator(shared_->packets.begin()),
                   std::make_move_iterator(shared_->packets.end()));
    shared_->packets.clear();
    return {};
  }

  std::shared_ptr<SoundAhead::Shared> shared_;
  std::vector<std::uint8_t> config_;
  std::uint32_t priming_;
  std::uint32_t bit_rate_;
};

}  // namespace

SoundAhead::SoundAhead(MasterAudio master, Encoder encoder, std::uint32_t channels, std::function<bool()> cancelled)
    : master_(std::move(master)), cancelled_(std::move(cancelled)), shared_(std::make_shared<Shared>()) {
  if (!encoder) {
    writer_side_ = unexpected(std::move(encoder.error()));
  } else if (*encoder) {
    encoder_ = std::move(*encoder);
    writer_side_ = std::unique_ptr<av::mux::AacEncoder>(std::make_unique<AheadPackets>(shared_, *encoder_));
  }
  if (channels == 0) {
    // With no channels no thread runs; without this, next() would wait forever.
    shared_->ended = true;
    return;
  }
  try {
    // Started last, because the thread reaches master_, encoder_ and shared_ through this; they
    // must be ready now and stay until join().
    thread_ = std::thread([this, channels] {
      name_this_thread("ZevedoVurudi export sound");
      pull(encoder_.get(), channels);
    });
  } catch (const std::system_error&) {
    start_error_ = RenderError{RenderError::ExportFailed{"couldn't start writing"}};
    shared_->ended = true;
  }
}

SoundAhead::~SoundAhead() { join(); }

void SoundAhead::pull(av::mux::AacEncoder* encoder, std::uint32_t channels) {
  Shared& s = *shared_;
  bool complete = false;
  bool encoding = encoder != nullptr;
  while (true) {
    {
      std::unique_lock lock(s.mutex);
      // Room is checked before pulling, so with one frame left below the limit a whole chunk still
      // comes in and the queue overshoots.
      s.changed.wait(lock, [&] { return s.stop || s.queued_frames < kAheadFrames; });
      if (s.stop) break;
    }
    if (cancelled_ && cancelled_()) break;
    // Pulling and encoding run without the lock, so the writer can keep taking chunks meanwhile.
    std::optional<SoundChunk> chunk = master_.next();
    if (!chunk) {
      complete = true;
      break;
    }
    av::mux::AacPackets made;
    if (encoding) {
      auto encoded = channels == 2 ? encoder->encode(chunk->samples, made)
                                   : encoder->encode(av::mux::from_stereo(chunk->samples, channels), made);
      if (!encoded) {
        const std::lock_guard lock(s.mutex);
        s.encode_error = std::move(encoded.error());
        // The failed encoder gets no more samples, but the pulling goes on and next() still
        // delivers chunks.
        encoding = false;
      }
    }
    const std::lock_guard lock(s.mutex);
    s.queued_frames += av::stereo_frame_count(chunk->samples.size());
    s.chunks.push_back(std::move(*chunk));
    s.packets.insert(s.packets.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    s.changed.notify_all();
  }
  av::mux::AacPackets made;
  Result<void, std::string> finished;
  // The encoder is flushed only when the master ran out; after a stop or a cancel its tail is not
  // fetched.
  if (complete && encoding) finished = encoder->finish(made);
  const std::lock_guard lock(s.mutex);
  if (!finished && !s.encode_error) s.encode_error = std::move(finished.error());
  s.packets.insert(s.packets.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  s.ended = true;
  s.changed.notify_all();
}

// Queued chunks outlast the end: with three left, three calls return them and the fourth returns
// nothing.
std::optional<SoundChunk> SoundAhead::next() {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&] { return !s.chunks.empty() || s.ended; });
  if (s.chunks.empty()) return std::nullopt;
  SoundChunk chunk = std::move(s.chunks.front());
  s.chunks.pop_front();
  s.queued_frames -= av::stereo_frame_count(chunk.samples.size());
  s.changed.notify_all();
  return chunk;
}

SoundAhead::Encoder SoundAhead::encoder() {
  // Hands over the encoder or its error once; a later call gets a null encoder.
  return std::exchange(writer_side_, std::unique_ptr<av::mux::AacEncoder>{});
}

void SoundAhead::join() {
  {
    // Set under the lock, or the thread could test stop just before, miss the notification and
    // sleep on while join() waits.
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->changed.notify_all();
  if (thread_.joinable()) thread_.join();
}

const std::optional<RenderError>& SoundAhead::error() {
  join();
  return start_error_ ? start_error_ : master_.error();
}

const loudness_meter::LoudnessMeter& SoundAhead::meter() {
  join();
  return master_.meter();
}

}  // namespace corvelin::render

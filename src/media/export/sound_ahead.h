#pragma once
// The export's mastered sound, pulled from the export's start on a thread of its own. The movie's tracks can be
// made only once the picture encoder hands back its first sample, a third of a second or more into the frames;
// the AAC encoding of the sound is one serial stream that can take as long as all the pictures, so waiting for
// the writer would put it after them. Ahead of the writer, the chunks are mastered and (when the writer is the
// own muxer) encoded as they come, and the writer takes the encoded packets through `encoder()`: the same
// samples reach the same encoder in the same order, so the track is what the writer's own encoding would give.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/result.h"
#include "media/export/export_sound.h"
#include "media/plan/render_error.h"

namespace corvelin::av::mux {
class AacEncoder;
}  // namespace corvelin::av::mux

namespace corvelin::render {

class SoundAhead {
 public:
  struct Shared;  // the pulling's state, which the writer's side of the encoder shares

  // The most sound mastered ahead of the writer, in frames (30 s at 48 kHz): about 11 MB of chunks.
  static constexpr std::uint64_t kAheadFrames = 30 * 48'000;

  using Encoder = Result<std::unique_ptr<av::mux::AacEncoder>, std::string>;

  // Starts pulling `master` at once unless `channels` is 0 (no sound track: nothing is pulled). With an
  // encoder, each chunk also goes to it as `channels` channels (the writer's own layout of stereo sound); an
  // encoder that could not be made is the writer's failure to add its track. `cancelled` is asked before every
  // chunk. A thread that cannot start leaves no chunks and the error "couldn't start writing".
  SoundAhead(MasterAudio master, Encoder encoder, std::uint32_t channels, std::function<bool()> cancelled);
  SoundAhead(const SoundAhead&) = delete;
  SoundAhead& operator=(const SoundAhead&) = delete;
  // Stops the pulling and waits for it.
  ~SoundAhead();

  // The next chunk for the writer, waiting for it; none once the master ended, was cancelled or stopped.
  std::optional<SoundChunk> next();

  // The writer's side of the encoder given at construction (once; null without one, the construction's error
  // when it could not be made): `encode` hands out the packets made so far whatever it is given, `finish` waits
  // for the rest; an encoding failure is its failure.
  Encoder encoder();

  // Waits until the pulling has ended, then the master's first error and its meter of everything handed out.
  const std::optional<RenderError>& error();
  const loudness_meter::LoudnessMeter& meter();

 private:
  void pull(av::mux::AacEncoder* encoder, std::uint32_t channels);
  void join();

  MasterAudio master_;
  std::unique_ptr<av::mux::AacEncoder> encoder_;  // the real one, used by the pulling only
  std::function<bool()> cancelled_;
  std::shared_ptr<Shared> shared_;
  Encoder writer_side_;
  std::optional<RenderError> start_error_;
  std::thread thread_;
};

}  // namespace corvelin::render

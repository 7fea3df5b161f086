#pragma once
// The two interfaces a take sees its capture sources through, and the sinks a running source delivers to. A
// source calls its sink from its own threads; a sound sink goes straight to a movie's queue or through the relay
// of a sound device that the recording room's live feed shares with the take.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/result.h"
#include "core/time/time.h"
#include "record/take/inputs.h"

namespace corvelin::record {

class MovieQueue;
class SoundRelay;

// A picture source delivers into its movie's queue: `push_picture` for each encoded picture, `push_shed` for
// pictures skipped before encoding, a still notice (unchanged up to a time), and once an end notice.
using PictureSink = std::shared_ptr<MovieQueue>;

// Where a sound source delivers.
class SoundSink {
 public:
  static SoundSink direct(std::shared_ptr<MovieQueue> queue);
  static SoundSink relay(std::shared_ptr<SoundRelay> relay);

  // One chunk of interleaved stereo at 48 kHz and the time of its first frame.
  void sound(std::span<const float> samples, Time time) const;
  // The source stopped delivering, with its reason when it has one.
  void ended(std::optional<std::string> reason) const;
  // The device's delay, learned or learned again; every later chunk's time is moved by it.
  void set_delay(Time delay) const;

 private:
  explicit SoundSink(std::variant<std::shared_ptr<MovieQueue>, std::shared_ptr<SoundRelay>> target);

  std::variant<std::shared_ptr<MovieQueue>, std::shared_ptr<SoundRelay>> target_;
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Constant for a source.
  virtual PictureTiming timing() = 0;
  virtual Result<void, std::string> start(PictureSink sink) = 0;
  // The next picture is to be a key frame.
  virtual void request_key_frame() = 0;
  // The first picture at or after `from` is to be a key frame.
  virtual void request_key_frame_from(Time from) = 0;
  virtual void stop() = 0;
};

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // True for a source that delivers nothing while nothing plays (the system sound), false for one that delivers
  // without pause (a microphone).
  virtual bool gaps() = 0;
  // From then on the source calls the sink's `sound`, `set_delay` and, once, `ended` from its own threads.
  virtual Result<void, std::string> start(SoundSink sink) = 0;
  virtual void stop() = 0;
};

}  // namespace corvelin::record

#pragma once
// One sound device shared between the recording room's live feed and takes. The device runs while the live feed
// wants it (`warm`) or a take has it (`start`); stopping one user leaves it running for the other. A device that
// ended is not started again by this object: every later `warm` or `start` gives the end's reason.
//
// Lock order: the use lock, then the relay's, then a movie queue's.

#include <memory>
#include <mutex>
#include <string>

#include "core/result.h"
#include "record/take/sound_relay.h"
#include "record/take/sources.h"

namespace corvelin::record {

class SharedSound final : public SoundSource {
 public:
  // A fresh relay (no delay, no sink, not ended, no tap); not running.
  static std::shared_ptr<SharedSound> create(std::shared_ptr<SoundSource> source);
  // Stops a device still running.
  ~SharedSound() override;

  SharedSound(const SharedSound&) = delete;
  SharedSound& operator=(const SharedSound&) = delete;

  // The live feed's use: sets the tap, then runs the device.
  Result<void, std::string> warm(SoundTap tap);
  // Removes the tap; stops the device unless a take has it.
  void cool();

  // A take's use.
  bool gaps() override;
  Result<void, std::string> start(SoundSink sink) override;
  void stop() override;

  const std::shared_ptr<SoundRelay>& relay() const { return relay_; }

 private:
  explicit SharedSound(std::shared_ptr<SoundSource> source);
  // Under the use lock.
  Result<void, std::string> run();
  void stop_device();

  std::shared_ptr<SoundSource> source_;
  std::shared_ptr<SoundRelay> relay_;
  std::mutex use_mutex_;
  bool running_ = false;
  bool warm_ = false;
  bool in_take_ = false;
};

}  // namespace corvelin::record

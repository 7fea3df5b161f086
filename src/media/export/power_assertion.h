#pragma once
// Keeping the machine awake while a long render runs: a block on idling or sleeping, held for as long as the
// assertion lives. On Linux the block is a systemd-logind inhibitor; without logind there is none.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::render {

// What takes and gives back the system's block. The inhibitor is an open descriptor: closing it lifts the block.
class PowerBlocker {
 public:
  virtual ~PowerBlocker() = default;
  // The descriptor of a new block, or none when the system refuses. `what` is "idle" or "sleep".
  virtual std::optional<int> take(std::string_view what, std::string_view reason) = 0;
  virtual void give_back(int descriptor) = 0;
};

// The system's blocker: logind's Inhibit over the system bus.
PowerBlocker& logind_power_blocker();

class PowerAssertion {
 public:
  // Absent when the system refuses; the caller carries on without it. With `keep_display_awake` the display
  // stays on too ("idle"), otherwise only sleeping is held off ("sleep").
  static std::unique_ptr<PowerAssertion> create(bool keep_display_awake, std::string_view reason,
                                                PowerBlocker& blocker = logind_power_blocker());

  PowerAssertion(const PowerAssertion&) = delete;
  PowerAssertion& operator=(const PowerAssertion&) = delete;
  ~PowerAssertion();

  // Lifts the block once, from any thread; later calls do nothing.
  void release();

 private:
  PowerAssertion(PowerBlocker& blocker, int descriptor) : blocker_(blocker), descriptor_(descriptor) {}

  PowerBlocker& blocker_;
  std::mutex mutex_;
  std::optional<int> descriptor_;
};

}  // namespace corvelin::render

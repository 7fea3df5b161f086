#pragma once
// The room's view of the hear-yourself monitor: the kit's voice chain as the monitor runs it, and the short
// lines under the monitor switch that say what the speaker hears (the raw mic or the kit's voice, what is left
// out live and why, how late the sound reaches them, why it is silent).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/params/voice_chain.h"
#include "record/feedback/monitor.h"

namespace corvelin {
struct KitVersion;
}

namespace corvelin::app::record {

// The kit's voice chain, normalised.
struct KitChain {
  std::string name;  // the kit's
  VoiceChain chain;

  // None when the kit has no chain or its chain changes nothing.
  static std::optional<KitChain> of(const KitVersion& version);

  friend bool operator==(const KitChain&, const KitChain&) = default;
};

// The steps that run live, in words: "Denoise gentle · De-ess · EQ thin-mic fix".
std::string chain_words(const VoiceChain& chain);

struct RoomMonitor {
  std::optional<::corvelin::record::feedback::MonitorReport> report;  // as last read from the running monitor
  std::optional<std::string> output;                                  // the sound output it plays to
  bool speakers = false;                                              // that output is the computer's own speakers
  std::optional<std::string> note;                                    // the running monitor's own message
  std::optional<std::string> error;                                   // why it couldn't start
  std::uint32_t starts = 0;
  // The person's switches.
  bool on = false;
  bool through_chain = true;
  bool denoise = true;
  bool anyway = false;  // play through the speakers all the same
  bool before = false;  // the raw mic while the before control is held

  std::string chain_line(const std::optional<KitChain>& kit) const;
  // In display order.
  std::vector<std::string> lines(const std::optional<KitChain>& kit, bool mic_open) const;
  std::string describe(const std::optional<KitChain>& kit, bool mic_open) const;
};

}  // namespace corvelin::app::record

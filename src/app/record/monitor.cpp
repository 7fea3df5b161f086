/*
 * Puts the state of the microphone monitor into words. KitChain::of takes a kit's voice chain in
 * normalized form, chain_words joins short names for its enabled steps, and chain_line adds the
 * kit's name or says why the raw mic is heard. lines goes through the obstacles in a fixed order
 * and returns at the first that applies, so only a monitor without one gets the chain line and its
 * remarks. describe instead packs the fields into a single text, whatever the state.
 */
#include "app/record/monitor.h"

#include <cmath>

#include <fmt/format.h>

#include "api/kits/kit_version.h"
#include "core/params/debug_text.h"
#include "media/live_voice/live_voice_chain.h"

namespace corvelin::app::record {
namespace {

using ::corvelin::record::feedback::MonitorMode;
using ::corvelin::record::feedback::MonitorPlan;
using ::corvelin::render::live_voice::LiveVoiceChain;

// Without a value the step goes unnamed, as for an amount of 0 or less. NaN has to be caught
// first, since it fails the later comparisons and would be printed as a percentage. 0.3 gives
// "Denoise 30%", and 0.996 rounds to "Denoise 100%" rather than reading "full".
std::optional<std::string> denoise_word(const VoiceStrength& strength) {
  const double* amount = strength.as_amount();
  if (!amount || std::isnan(*amount)) return "Denoise auto (gentle here)";
  if (*amount <= 0) return std::nullopt;
  if (*amount == 0.5) return "Denoise gentle";
  if (*amount >= 1) return "Denoise full";
  return fmt::format("Denoise {:.0f}%", *amount * 100);
}

std::optional<std::string> step_word(const VoiceStep& step) {
  switch (step.type) {
    case VoiceStepKind::auphonic: return "Auphonic";
    case VoiceStepKind::denoise: return denoise_word(step.strength);
    case VoiceStepKind::deEss: return "De-ess";
    case VoiceStepKind::leveler: return "Leveler";
    case VoiceStepKind::eq: {
      // Only a preset the step names itself: the kind's default is not what the kit asked for.
      const auto it = step.params.find("preset");
      const std::string* preset = it == step.params.end() ? nullptr : it->second.as_string();
      if (!preset || preset->empty()) return std::nullopt;
      return fmt::format("EQ {}", *preset == "thinMicFix" ? std::string("thin-mic fix") : *preset);
    }
    case VoiceStepKind::deReverb:
    case VoiceStepKind::loudness: break;  // never run live
  }
  return std::nullopt;
}

// Asks MonitorPlan, with the monitor's own denoise switch, because a kit chain can still end in a
// plan without one.
bool runs_chain(const std::optional<KitChain>& kit, const RoomMonitor& m) {
  return kit && m.through_chain && MonitorPlan::through(kit->chain, m.denoise).chain.has_value();
}

}  // namespace

std::optional<KitChain> KitChain::of(const KitVersion& version) {
  const auto& stored = version.settings.voiceChain;
  // The setting has two layers that may each be empty, so the order of these tests guards the
  // dereferences. A chain that processes nothing counts as no chain.
  if (!stored || !*stored || !(*stored)->processes()) return std::nullopt;
  return KitChain{version.manifest.name, (*stored)->normalized()};
}

std::string chain_words(const VoiceChain& chain) {
  std::string out;
  for (const VoiceStep& step : chain.normalized().steps) {
    if (!step.enabled) continue;
    const std::optional<std::string> word = step_word(step);
    if (!word) continue;
    // Added only once a word is known, so skipped steps leave no stray dot: de-ess, loudness,
    // leveler in that order gives "De-ess · Leveler".
    if (!out.empty()) out += " · ";
    out += *word;
  }
  return out;
}

std::string RoomMonitor::chain_line(const std::optional<KitChain>& kit) const {
  if (!kit) return "Raw mic (no kit voice chain)";
  if (!through_chain) return fmt::format("Raw mic ({}'s voice is off on the monitor)", kit->name);
  std::string line = fmt::format("{}'s voice: {}", kit->name, chain_words(kit->chain));
  // chain_words still names the kit's Denoise step, so this remark tells that the monitor leaves
  // it out.
  if (kit->chain.active(VoiceStepKind::denoise) && !denoise) line += " (Denoise off on the monitor only)";
  return line;
}

std::vector<std::string> RoomMonitor::lines(const std::optional<KitChain>& kit, bool mic_open) const {
  // Also what makes the later *output valid, as it is false without an output.
  const bool on_speakers = output && speakers;
  if (!on) {
    if (on_speakers) return {"Your computer's speakers are the output: use headphones to hear yourself."};
    return {};
  }
  if (on_speakers && !anyway) {
    return {
        fmt::format("{} is the output: the mic would hear itself. Plug in headphones, or turn it on anyway.", *output)};
  }
  if (!mic_open) return {"No mic is open to hear."};
  if (error) return {fmt::format("It couldn't start: {}", *error)};
  std::vector<std::string> out;
  if (!report) {
    out.push_back(chain_line(kit));
  } else {
    switch (report->mode) {
      case MonitorMode::loading:
        out.push_back(fmt::format("Loading {} (the raw mic meanwhile)…",
                                  kit ? fmt::format("{}'s voice", kit->name) : std::string("the chain")));
        break;
      case MonitorMode::chain:
        out.push_back(before ? std::string("Before: the raw mic. Let go for the chain.") : chain_line(kit));
        break;
      // Adds no chain line; a note, if there is one, still follows below.
      case MonitorMode::fell_back: break;
      case MonitorMode::raw:
      case MonitorMode::unstarted: out.push_back(chain_line(kit)); break;
    }
  }
  if (kit && through_chain) {
    if (LiveVoiceChain::skips_dereverb(kit->chain)) {
      out.emplace_back("De-reverb isn't on the monitor: it needs the whole take, so the edit adds it.");
    }
    if (LiveVoiceChain::skips_auphonic(kit->chain)) {
      out.emplace_back("Auphonic cleans the voice in the edit, so you hear the chain without it here.");
    }
  }
  if (note) out.push_back(*note);
  if (report && report->delay) out.push_back(fmt::format("{:.0f} ms from the mic to your ears", report->delay->first));
  if (anyway && on_speakers) out.emplace_back("On through the speakers: keep the volume low.");
  return out;
}

std::string RoomMonitor::describe(const std::optional<KitChain>& kit, bool mic_open) const {
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  // The same condition under which lines() asks for headphones, so the two have to change
  // together.
  const bool blocked = output && speakers && !anyway;
  // Filled by position, and many arguments are true/false words, so a swapped pair would go
  // unnoticed.
  return fmt::format(
      "monitor on {} plays {} through-chain {} denoise {} anyway {} speakers {} output {} before {} plan {} line {} "
      "starts {} report [{}] error {}",
      flag(on), flag(mic_open && on && !blocked), flag(through_chain), flag(denoise), flag(anyway),
      flag(output && speakers), debug_optional(output), flag(before), runs_chain(kit, *this) ? "chain" : "raw",
      debug_quoted(chain_line(kit)), starts, report ? report->describe() : std::string("-"), debug_optional(error));
}

}  // namespace corvelin::app::record

#pragma once
// Voice follow's controls: the 0.05 steps of matching and look-ahead, when the speech-model card shows, and
// the middle recognition latency the state dump reports.

#include <optional>
#include <string>
#include <vector>

#include "app/prompter/voice.h"

namespace corvelin::app::prompter {

// `value` moved by `step` steps of 0.05 onto the 0.05 grid, to six decimals, within 0 and 1.
double voice_step(double value, int step);

// The card is drawn while a download runs or failed; otherwise only while voice follow is on, the model is
// missing and the person hasn't put the offer off.
bool voice_card_shown(const VoiceUi& voice);

struct VoiceCardButton {
  std::string id;
  std::string label;
  bool primary = false;

  friend bool operator==(const VoiceCardButton&, const VoiceCardButton&) = default;
};

// What the card says and offers at its download's stage; the privacy link goes with the offer.
struct VoiceCard {
  std::string text;
  std::vector<VoiceCardButton> buttons;
  bool privacy_link = false;

  friend bool operator==(const VoiceCard&, const VoiceCard&) = default;
};

// None while the card isn't shown.
std::optional<VoiceCard> voice_card(const VoiceUi& voice);

// "Not Now": the offer put off, a failure back to the offer (a running download is left alone); whether voice
// follow is on and so has to be switched off.
bool voice_card_not_now(VoiceUi& voice);

// The element at half the length of the latencies sorted ascending (stably; values that don't compare count as
// equal); none for no latencies.
std::optional<double> latency_median(std::vector<double> latencies);

}  // namespace corvelin::app::prompter

#pragma once
// Voice follow's controls: the 0.05 steps of matching and look-ahead, when the speech-model card shows, and
// the middle recognition latency the state dump reports.

#include <optional>
#include <vector>

#include "app/prompter/voice.h"

namespace corvelin::app::prompter {

// `value` moved by `step` steps of 0.05 onto the 0.05 grid, to six decimals, within 0 and 1.
double voice_step(double value, int step);

// The card is drawn while a download runs or failed; otherwise only while voice follow is on, the model is
// missing and the person hasn't put the offer off.
bool voice_card_shown(const VoiceUi& voice);

// The element at half the length of the latencies sorted ascending (stably; values that don't compare count as
// equal); none for no latencies.
std::optional<double> latency_median(std::vector<double> latencies);

}  // namespace corvelin::app::prompter

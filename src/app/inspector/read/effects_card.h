#pragma once
// The effects of one selected clip, on its picture or on its sound: a switch per effect, a slider per
// ranged number parameter and a remove button.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"

namespace corvelin {
class EffectRegistry;
}

namespace corvelin::app::inspector::read {

// The "Effects" card of the sound effects (`audio`) or the picture effects, from the standard catalogue;
// none unless exactly one clip is selected (`count`) and it has such effects.
std::optional<Card> effects_card(const std::vector<Found>& found, std::size_t count, bool audio);
// The same with the types looked up in `registry`.
std::optional<Card> effects_card(const std::vector<Found>& found, std::size_t count, bool audio,
                                 const EffectRegistry& registry);

}  // namespace corvelin::app::inspector::read

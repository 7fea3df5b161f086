#pragma once
// The glow around titles and graphics, and the spotlight that darkens, softens and blurs the room around the
// person in a camera take. Each card shows the setting the selected clips share, a mixed toggle when some
// have it and some don't, and its amounts only when every clip has it.

#include <optional>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/mattes.h"

namespace corvelin {
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// "Glow", when every clip is a title or a graphic. A glow's colour reads as its hex text, else the kit token
// it names, else white.
std::optional<Card> glow_card(const Project& project, const std::vector<Found>& found, const Tokens& tokens);

// "Spotlight", when every clip plays media. With mattes, a take that has none is noted: the spotlight then
// draws as a vignette.
std::optional<Card> spotlight_card(const Project& project, const std::vector<Found>& found,
                                   const std::optional<Mattes>& mattes);

}  // namespace corvelin::app::inspector::read

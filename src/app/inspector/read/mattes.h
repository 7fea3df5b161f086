#pragma once
// The camera takes' matte states as the card readers get them: a map by media id, or none when the reader
// has no mattes to go by (the sound panel's), and then every take counts as matted. And the button that
// fetches the matte model where a card offers it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/background/model/matte_state.h"
#include "app/inspector/panel.h"

namespace corvelin::app::inspector::read {

using Mattes = std::map<std::string, background::MatteState>;

// Whether the take of that media has a matte to draw with: always without mattes, else only when its entry
// is made.
bool has_matte(const std::optional<Mattes>& mattes, std::string_view media);

// The button that downloads the matte model, offered where a matte waits for it.
Row matte_model_row();

}  // namespace corvelin::app::inspector::read

#pragma once
// The inspector's view of captions: the Caption tab of a caption selection, the Captions card (the whole
// project's caption look on the project panel, every caption's on the Style tab), the caption settings
// as the project holds them, the caption styles and title animations a row offers, and the animations a
// title plays.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "format/edit/edit_captions.h"

namespace corvelin {
struct Project;
struct TextContent;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// One caption: its words and the Line card with its start and end. Any other number: the Lines card with
// how many there are and how long they last together.
std::vector<Card> caption_cards(const std::vector<Found>& captions);

// The one Captions card: on the project panel (`every` false) with the Show Captions switch, on the Style
// tab of a caption selection without it.
std::vector<Card> captions_style_cards(const Project& project, bool every);

// The settings an imported project stored, else the defaults filled in from the first caption clip;
// `enabled` says whether the project has a caption clip.
format::EditCaptions caption_settings(const Project& project);

// The caption styles in the order the chips show them.
std::vector<Choice> caption_presets();
// The style name ("sv-mono", "caption"...) of the first caption clip; none without one.
std::optional<std::string> caption_preset_in_use(const Project& project);
// The built-in style a name ("sv-backdrop", "sv-highlight", "sv-mono", "sv-classic") stands for.
std::optional<format::EditCaptionsStyle> caption_style(std::string_view name);

// The in and out animations a title offers.
std::vector<Choice> animation_choices();

// What a title plays: its own animations and duration, else its title preset's; "none" and 0.3 s when
// neither says.
struct TextAnimation {
  std::string in;
  std::string out;
  double duration = 0;  // seconds

  friend bool operator==(const TextAnimation&, const TextAnimation&) = default;
};
TextAnimation text_animation(const TextContent& text);

}  // namespace corvelin::app::inspector::read

#pragma once
// What the prompter tab writes beside its controls, worked out without drawing: the read-outs of its steppers,
// the matching word of voice follow, the labels of the display and video-source chips, the room's screen as a
// stored source, and the colour of the voice status line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"
#include "record/session/choice.h"

namespace corvelin::app::prompter {

// "15%": the fraction in whole percent, halves away from zero.
std::string percent_text(double fraction);
// "4": the count rounded to a whole number, halves away from zero.
std::string whole_text(double value);
// "1.50x = 48 pt": the multiplier with two decimals and the points drawn.
std::string fine_size_text(const corvelin::prompter::PrompterLook& look);
// "Strict" below 0.34, "Loose" above 0.66, "Balanced" between, both ends included.
std::string_view matching_word(double matching);
// "Balanced 0.50".
std::string matching_text(double matching);
// The screen's name, with " (Elgato)" after a name of the maker's prompter screens.
std::string display_chip_label(std::string_view name);

// The camera the room has open: its stored key ("device:…") and its name.
struct RoomCamera {
  std::string key;
  std::string name;
};
// The label of the source chip for the camera; the chip can be clicked only with a room camera.
std::string camera_chip_label(const std::optional<RoomCamera>& room,
                              const std::optional<corvelin::prompter::OverlaySource>& stored);

// The screen the room captures as the overlay stores it: the default display as "display" "0", a display or a
// window by its number; none when the room captures nothing.
std::optional<corvelin::prompter::CaptureSourceRef> room_screen_source(
    const corvelin::record::session::ScreenChoice& choice, std::string_view display_name);
// The label of the source chip for the screen; the chip can be clicked only with a room screen.
std::string screen_chip_label(const std::optional<corvelin::prompter::CaptureSourceRef>& room,
                              const std::optional<corvelin::prompter::OverlaySource>& stored);

// The voice status line's colour, 0xRRGGBB.
std::uint32_t voice_state_colour(corvelin::prompter::VoiceSyncState state);

}  // namespace corvelin::app::prompter

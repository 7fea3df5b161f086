/*
 * Works out the texts and colours shown beside the prompter tab's controls, as functions of their
 * arguments alone. The source chips share one order of preference: what the room has open, then
 * what the stored overlay source tells, then a prompt to choose.
 */
#include "app/prompter/tab_readouts.h"

#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "app/prompter/displays.h"
#include "core/numeric/saturating.h"

namespace corvelin::app::prompter {

namespace sc = ::corvelin::record::session::screen_choice;
using corvelin::prompter::CaptureSourceRef;
using corvelin::prompter::OverlaySource;

std::string percent_text(double fraction) { return fmt::format("{}%", round_half_away<std::int64_t>(fraction * 100)); }

std::string whole_text(double value) { return fmt::format("{}", round_half_away<std::int64_t>(value)); }

std::string fine_size_text(const corvelin::prompter::PrompterLook& look) {
  // The product is rounded, not its factors: 1.5 times 32 gives 48.
  return fmt::format("{:.2f}x = {} pt", look.fontMultiplier,
                     round_half_away<std::int64_t>(look.fontMultiplier * look.fontSize));
}

std::string_view matching_word(double matching) {
  // Both comparisons are strict, so 0.34 and 0.66 themselves are "Balanced", as is a value that is
  // not a number, since it fails both.
  if (matching < 0.34) return "Strict";
  if (matching > 0.66) return "Loose";
  return "Balanced";
}

std::string matching_text(double matching) { return fmt::format("{} {:.2f}", matching_word(matching), matching); }

std::string display_chip_label(std::string_view name) {
  return is_elgato(name) ? fmt::format("{} (Elgato)", name) : std::string(name);
}

std::string camera_chip_label(const std::optional<RoomCamera>& room, const std::optional<OverlaySource>& stored) {
  if (room) return fmt::format("Camera: {}", room->name);
  // Null when nothing is stored or when the stored source is a screen; both then end at the prompt
  // to choose.
  const auto* camera = stored ? std::get_if<OverlaySource::Camera>(&stored->value) : nullptr;
  // The stored name is optional, so a remembered camera without one also gets the prompt.
  if (camera && camera->cameraDeviceName) return fmt::format("Camera: {} (not open)", *camera->cameraDeviceName);
  return "Camera (choose one in the room)";
}

std::optional<CaptureSourceRef> room_screen_source(const corvelin::record::session::ScreenChoice& choice,
                                                   std::string_view display_name) {
  CaptureSourceRef ref;
  ref.displayName = std::string(display_name);
  if (const auto* display = std::get_if<sc::Display>(&choice)) {
    ref.kind = "display";
    ref.id = fmt::format("{}", display->id);
    return ref;
  }
  if (const auto* window = std::get_if<sc::Window>(&choice)) {
    ref.kind = "window";
    ref.id = fmt::format("{}", window->id);
    return ref;
  }
  // A choice that is neither a display nor a window gives no source, and the reference begun above
  // is dropped.
  return std::nullopt;
}

std::string screen_chip_label(const std::optional<CaptureSourceRef>& room, const std::optional<OverlaySource>& stored) {
  if (room) return fmt::format("Screen: {}{}", room->kind == "window" ? "window " : "", room->displayName);
  if (stored && std::holds_alternative<CaptureSourceRef>(stored->value)) return "Screen: none in the room";
  return "Screen (choose one in the room)";
}

std::uint32_t voice_state_colour(corvelin::prompter::VoiceSyncState state) {
  using S = corvelin::prompter::VoiceSyncState;
  switch (state) {
    case S::listening: return 0x75CFFF;
    case S::tracking: return 0x00D974;
    case S::holding: return 0xD9A05B;
    case S::lost:
    case S::error: return 0xFF6057;
    // Off, preparing and ready share this grey, and so would a state added later without a case of
    // its own.
    default: return 0xA1A1A1;
  }
}

}  // namespace corvelin::app::prompter

#pragma once
// What the kit sheet's Graphics, Direction, Sound and Voice sections show, apart from any window: a pixel
// token's slider, when an idle direction text takes the kit's text again, a reference still's name, the
// sound rows' groups, texts and play label, the sound preview's steps on the Brands state, and the choice
// each voice row has selected with the section's closing line. Pure functions of what they are given,
// except the preview steps, which change the Brands state and write their log lines.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/kit_editor/brands_ui.h"
#include "app/kit_editor/kit_readouts.h"
#include "core/kit/graphics_tokens.h"
#include "core/params/voice_chain.h"

namespace corvelin::app::kit_editor {

// --- Graphics.

// A pixel token's slider: where its knob sits and the text beside it.
struct GraphicsBar {
  double value = 0;
  std::string text;

  friend bool operator==(const GraphicsBar&, const GraphicsBar&) = default;
};
// From the token's shown value (`graphics_shown`): the value as a number, else 16 for the corners and 0 for
// the rest; "own" while a token without a default is left to each template, else "{} px".
GraphicsBar graphics_bar(const GraphicsToken& token, std::string_view shown);
// The whole pixels a dragged value sets; none for a value that is no number.
std::optional<double> whole_pixels(double value);

// The caption under the posters.
inline constexpr std::string_view kPostersCaption =
    "Drawn by the built-in web renderer in this kit, as a render draws them: the template's own poster shows "
    "until it's ready.";

// --- Direction.

// The sheet offers this many reference stills at most.
inline constexpr std::size_t kReferenceLimit = 3;
// The still's name, with " · added, not saved" after it until the kit is saved.
std::string reference_label(const LogoItem& still);
// Whether an idle direction text takes the kit's text again: only when it isn't focused and, trimmed, the
// two differ, so blanks around a typed text survive and typing is never overwritten.
bool area_refreshes(bool focused, std::string_view area_text, std::string_view kit_text);

// --- Sound.

enum class SoundKind : std::uint8_t { sting, bed, effect };
// "intro" and "outro" are stings, "bed" the music bed, every other key an effect.
SoundKind sound_kind(std::string_view key);

struct SoundGroup {
  std::string_view title;
  SoundKind kind;
};
inline constexpr std::array<SoundGroup, 3> kSoundGroups = {{
    {"Stings", SoundKind::sting},
    {"Music bed", SoundKind::bed},
    {"Sound effects", SoundKind::effect},
}};

// The level slider's ends, in dB.
inline constexpr double kSoundLevelLow = -40;
inline constexpr double kSoundLevelHigh = 6;

// "▶" unless this key is previewed; "…" while it is being made ready; "■ Stop" while it plays.
std::string_view play_label(const std::optional<SoundPreview>& preview, std::string_view key);
// "Under speech" for the bed, "Level" for every other sound.
std::string_view level_label(std::string_view key);
// The row's file text: "none" (shown grey) without a file, else the name, "{} · not saved" while changed.
struct SoundFileText {
  std::string text;
  bool none = false;

  friend bool operator==(const SoundFileText&, const SoundFileText&) = default;
};
SoundFileText sound_file_text(const SoundRow& row);
// The driver's read-out: "{key} making", "{key} playing", or "none".
std::string preview_state(const std::optional<SoundPreview>& preview);

// The preview's steps. A play click on the key previewed stops it (false); on any other it replaces the
// preview by one of this key with the next generation and no player, and answers true: the caller starts
// the task with that generation.
bool play_click(BrandsUi& ui, std::string_view key, const std::filesystem::path& path);
// Whether a result of the task is still wanted: the preview is of this key and generation.
bool preview_current(const BrandsUi& ui, std::string_view key, std::uint64_t generation);
// A task that could not make its sound ready: the preview goes and the open kit editor says why.
void preview_failed(BrandsUi& ui, std::string_view key, std::string_view sentence);
// The end timer: the preview of that generation, if it is still the one, goes.
void preview_ended(BrandsUi& ui, std::uint64_t generation);
// Remove on a row: the key's preview stops first.
void stop_preview_of(BrandsUi& ui, std::string_view key);

// --- Voice.

struct VoiceChoice {
  std::string_view value;
  std::string_view text;
};
inline constexpr std::array<VoiceChoice, 3> kAuphonicChoices = {
    {{"off", "Off"}, {"studioVoice", "Studio Voice"}, {"aligned", "Without"}}};
inline constexpr std::array<VoiceChoice, 4> kAmountChoices = {
    {{"off", "Off"}, {"auto", "Auto"}, {"gentle", "Gentle"}, {"full", "Full"}}};
inline constexpr std::array<VoiceChoice, 5> kEqChoices = {
    {{"off", "Off"}, {"clear", "Clear"}, {"warm", "Warm"}, {"broadcast", "Broadcast"}, {"thinMicFix", "Thin-mic fix"}}};

// The kit's voice setting as `KitEditor::voice` gives it: none (not set), no chain, or a chain.
using VoiceSetting = std::optional<std::optional<VoiceChain>>;

// The enabled step of the kind in the chain the kit sets; null when it sets none or has no such step.
const VoiceStep* voice_step(const VoiceSetting& setting, VoiceStepKind kind);
// The Auphonic row's choice: the enabled step's preset, else "off".
std::string auphonic_choice(const VoiceSetting& setting);
// A De-reverb or Denoise row's choice: "off", "auto", "full" from an amount of 1, else "gentle".
std::string_view amount_choice(const VoiceSetting& setting, VoiceStepKind kind);
// The EQ row's choice: the enabled step's preset, else "off".
std::string eq_choice(const VoiceSetting& setting);
// The line under the rows of a kit that sets the chain.
std::string voice_closing(const std::optional<VoiceChain>& chain);

}  // namespace corvelin::app::kit_editor

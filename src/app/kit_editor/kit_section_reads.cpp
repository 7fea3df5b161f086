/*
 * Works out the texts, slider positions and choices of the kit sheet's sections from values handed
 * in. The sound preview is the part with state: play_click puts a SoundPreview without a player
 * into the Brands state, and the later steps find out by key or generation whether that preview is
 * still the one they belong to. The voice choices all go through voice_step, so an unset setting,
 * no chain and a chain without the step read alike.
 */
#include "app/kit_editor/kit_section_reads.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/params/voice_chain_words.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {
namespace {

void sound_line(std::string_view text) {
  std::fputs(fmt::format("corvelin-app: kit sound: {}\n", text).c_str(), stderr);
}

// The whole text has to be one finite number: "12" passes, while "12 px", an empty text and "inf"
// give none. from_chars ignores the locale, so the decimal sign is always a point.
std::optional<double> number_in(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

GraphicsBar graphics_bar(const GraphicsToken& token, std::string_view shown) {
  const std::optional<double> number = number_in(shown);
  // A shown text that isn't a number still needs a knob position, so the value falls back here
  // before the text is chosen.
  const double value = number ? *number : token.name == "graphics.radius" ? 16.0 : 0.0;
  // For "graphics.radius" without a default, "as designed" gives the knob at 16 beside the word
  // "own"; the 16 is only a position.
  if (!token.defaults && shown == "as designed") return {value, "own"};
  return {value, fmt::format("{} px", pixels_text(value))};
}

std::optional<double> whole_pixels(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return std::round(value);
}

std::string reference_label(const LogoItem& still) {
  return still.added ? fmt::format("{} · added, not saved", still.name) : still.name;
}

bool area_refreshes(bool focused, std::string_view area_text, std::string_view kit_text) {
  return !focused && trim_whitespace_and_newlines(area_text) != trim_whitespace_and_newlines(kit_text);
}

SoundKind sound_kind(std::string_view key) {
  if (key == "intro" || key == "outro") return SoundKind::sting;
  if (key == "bed") return SoundKind::bed;
  return SoundKind::effect;
}

std::string_view play_label(const std::optional<SoundPreview>& preview, std::string_view key) {
  if (!preview || preview->name != key) return "▶";
  // A preview without a player is still being made ready; preview_state draws the same line.
  return preview->player ? "■ Stop" : "…";
}

std::string_view level_label(std::string_view key) { return key == "bed" ? "Under speech" : "Level"; }

SoundFileText sound_file_text(const SoundRow& row) {
  if (!row.file) return {"none", true};
  return {row.changed ? fmt::format("{} · not saved", *row.file) : *row.file, false};
}

std::string preview_state(const std::optional<SoundPreview>& preview) {
  if (!preview) return "none";
  return fmt::format("{} {}", bare_text(preview->name), preview->player ? "playing" : "making");
}

// The preview is set before the caller starts its task, so that the task's result has a key and
// generation to be compared with.
bool play_click(BrandsUi& ui, std::string_view key, const std::filesystem::path& path) {
  if (ui.sound && ui.sound->name == key) {
    ui.sound.reset();
    sound_line(fmt::format("stopped {}", key));
    return false;
  }
  // Replacing a preview of generation 1 gives 2, so a late result or end timer carrying 1 no
  // longer matches.
  const std::uint64_t generation = ui.sound ? ui.sound->generation + 1 : 1;
  ui.sound = SoundPreview{std::string(key), generation, nullptr};
  sound_line(fmt::format("making {} ready ({})", key, path.string()));
  return true;
}

bool preview_current(const BrandsUi& ui, std::string_view key, std::uint64_t generation) {
  return ui.sound && ui.sound->name == key && ui.sound->generation == generation;
}

// Clears whatever preview is there without comparing the key, so preview_current has to be asked
// first. Without an open sheet the reason goes only to the log.
void preview_failed(BrandsUi& ui, std::string_view key, std::string_view sentence) {
  sound_line(fmt::format("{} can't play: {}", key, sentence));
  ui.sound.reset();
  if (ui.sheet) ui.sheet->error = fmt::format("That sound can't play: {}", sentence);
}

void preview_ended(BrandsUi& ui, std::uint64_t generation) {
  if (!ui.sound || ui.sound->generation != generation) return;
  // Copied before the reset, which destroys the name that the log line needs.
  const std::string key = ui.sound->name;
  ui.sound.reset();
  sound_line(fmt::format("{} played to its end", key));
}

// A preview of another key plays on, and no log line is written.
void stop_preview_of(BrandsUi& ui, std::string_view key) {
  if (ui.sound && ui.sound->name == key) ui.sound.reset();
}

const VoiceStep* voice_step(const VoiceSetting& setting, VoiceStepKind kind) {
  // Two levels are tested: the outer one is empty when the kit doesn't set the voice at all, the
  // inner one when it sets no chain.
  if (!setting || !*setting) return nullptr;
  return (*setting)->active(kind);
}

std::string auphonic_choice(const VoiceSetting& setting) {
  const VoiceStep* step = voice_step(setting, VoiceStepKind::auphonic);
  return step ? step->text("preset") : std::string("off");
}

std::string_view amount_choice(const VoiceSetting& setting, VoiceStepKind kind) {
  const VoiceStep* step = voice_step(setting, kind);
  if (!step) return "off";
  // A strength that holds no amount is the automatic one. With an amount, 1 and above read "full"
  // and anything lower, such as 0.5, reads "gentle".
  const double* amount = step->strength.as_amount();
  if (!amount) return "auto";
  return *amount >= 1 ? "full" : "gentle";
}

std::string eq_choice(const VoiceSetting& setting) {
  const VoiceStep* step = voice_step(setting, VoiceStepKind::eq);
  return step ? step->text("preset") : std::string("off");
}

// Takes the inner level of a VoiceSetting, so the caller must already know that the kit sets the
// voice; an empty value here means that the chain is taken off.
std::string voice_closing(const std::optional<VoiceChain>& chain) {
  if (!chain) return "No chain: applying this kit takes the chain off each voice track.";
  return fmt::format(
      "{}. Applying the kit sets it on every voice track; a new project from the kit gets it on its "
      "Mic track.",
      voice_chain::describe(chain));
}

}  // namespace corvelin::app::kit_editor

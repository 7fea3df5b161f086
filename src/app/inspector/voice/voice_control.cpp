/*
 * Gives each voice control two fixed words, a name and a mark, by looking up the position of its
 * variant alternative in two parallel tables. A name is returned as it stands; a mark may hold a
 * {} that is filled with the word of the step kind the control carries. The tables are constant
 * and nothing else is shared, so the two calls do not depend on each other.
 */
#include <array>
#include <string>

#include "app/inspector/sound_control.h"
#include "core/json/enum_words.h"

namespace corvelin::app::inspector::voice {
namespace {

// By the variant's index; "{}" takes the step kind's name.
constexpr std::array<std::string_view, 17> kNames = {"Auphonic",
                                                     "AuphonicPreset",
                                                     "AuphonicAllow",
                                                     "AuphonicNotNow",
                                                     "AuphonicPrivacy",
                                                     "AuphonicRetry",
                                                     "AuphonicCancel",
                                                     "DeReverb",
                                                     "Denoise",
                                                     "On",
                                                     "Amount",
                                                     "Target",
                                                     "Eq",
                                                     "JustThisClip",
                                                     "FollowTrack",
                                                     "Before",
                                                     "SaveToKit"};
// Entry for entry in the same order as kNames, since the same index picks from both. The three
// entries with {} belong to On, Amount and Target, the alternatives whose kind mark() reads.
constexpr std::array<std::string_view, 17> kMarks = {"voice-auphonic",
                                                     "voice-auphonic-preset",
                                                     "voice-auphonic-allow",
                                                     "voice-auphonic-not-now",
                                                     "voice-auphonic-privacy",
                                                     "voice-auphonic-retry",
                                                     "voice-auphonic-cancel",
                                                     "voice-dereverb",
                                                     "voice-denoise",
                                                     "voice-{}",
                                                     "voice-{}-amount",
                                                     "voice-{}-target",
                                                     "voice-eq",
                                                     "voice-just-this-clip",
                                                     "voice-follow-track",
                                                     "voice-before",
                                                     "voice-save-to-kit"};
// Catches an alternative added or removed without the tables, but not a changed order: moving an
// alternative means moving its entry in both lists.
static_assert(kNames.size() == std::variant_size_v<decltype(VoiceControl::value)>);

}  // namespace

std::string_view VoiceControl::name() const { return kNames[value.index()]; }

std::string VoiceControl::mark() const {
  std::string mark(kMarks[value.index()]);
  std::optional<VoiceStepKind> kind;
  if (const auto* on = std::get_if<On>(&value)) kind = on->kind;
  if (const auto* amount = std::get_if<Amount>(&value)) kind = amount->kind;
  if (const auto* target = std::get_if<Target>(&value)) kind = target->kind;
  // Both conditions are needed: replace would throw at npos, and an empty kind has no word to
  // insert. A kind whose word is leveler turns voice-{}-amount into voice-leveler-amount; a mark
  // without {} comes back unchanged.
  if (const std::size_t at = mark.find("{}"); kind && at != std::string::npos) mark.replace(at, 2, word_of(*kind));
  return mark;
}

}  // namespace corvelin::app::inspector::voice

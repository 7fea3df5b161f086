/*
 * Fixes the preset words and the exact request text. The words are checked in both directions, the
 * bodies byte for byte for each preset, so a changed setting, key order or spacing shows up at
 * once.
 */
#include "media/auphonic/auphonic_preset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/json/writer.h"

namespace corvelin::auphonic {
namespace {

// Reading accepts more than writing gives: the old spellings map to a preset, but word returns the
// two current forms only. Capitals and a leading space are refused, since nothing is trimmed or
// folded.
TEST(AuphonicPreset, WordsReadWithTheirOlderSpellingsAndNothingElse) {
  const struct {
    std::string_view word;
    std::optional<AuphonicPreset> preset;
  } cases[] = {
      {"studioVoice", AuphonicPreset::StudioVoice},
      {"studio-voice", AuphonicPreset::StudioVoice},
      {"studio_voice", AuphonicPreset::StudioVoice},
      {"aligned", AuphonicPreset::Aligned},
      {"without-studio-voice", AuphonicPreset::Aligned},
      {"StudioVoice", std::nullopt},
      {"Aligned", std::nullopt},
      {" aligned", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(preset_from_raw(c.word), c.preset) << c.word;
  EXPECT_EQ(word(AuphonicPreset::StudioVoice), "studioVoice");
  EXPECT_EQ(word(AuphonicPreset::Aligned), "aligned");
}

// The quotes in the first title must come out escaped, or the body would not be valid JSON. The
// two bodies differ in the title, the value of "filtering" and the presence of "filtermethod".
TEST(AuphonicPreset, ProductionBodiesAreFixedToTheByte) {
  EXPECT_EQ(production_body(AuphonicPreset::StudioVoice, "Take \"1\""),
            R"({"algorithms":{"cough_cutter":false,"denoise":true,"denoiseamount":0,"denoisemethod":)"
            R"("speech_isolation","deverbamount":0,"filler_cutter":false,"filtering":true,"filtermethod":)"
            R"("studiovoice","leveler":false,"music_cutter":false,"normloudness":false,"silence_cutter":false},)"
            R"("metadata":{"title":"Take \"1\""},"output_files":[{"format":"wav-24bit"}]})");
  // Without the rebuild the result stays in sync to the sample: no filtering and no filter method at all.
  EXPECT_EQ(production_body(AuphonicPreset::Aligned, "voice"),
            R"({"algorithms":{"cough_cutter":false,"denoise":true,"denoiseamount":0,"denoisemethod":)"
            R"("speech_isolation","deverbamount":0,"filler_cutter":false,"filtering":false,"leveler":false,)"
            R"("music_cutter":false,"normloudness":false,"silence_cutter":false},)"
            R"("metadata":{"title":"voice"},"output_files":[{"format":"wav-24bit"}]})");
  // The settings printed alone must equal the object nested in the body above.
  EXPECT_EQ(to_compact(algorithms(AuphonicPreset::Aligned)),
            R"({"cough_cutter":false,"denoise":true,"denoiseamount":0,"denoisemethod":"speech_isolation",)"
            R"("deverbamount":0,"filler_cutter":false,"filtering":false,"leveler":false,"music_cutter":false,)"
            R"("normloudness":false,"silence_cutter":false})");
}

}  // namespace
}  // namespace corvelin::auphonic

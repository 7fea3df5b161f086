/*
 * Turns a preset into the word that records keep and into the JSON that asks the service for a
 * production. Five spellings are read but two are written, so an older record takes the current
 * word when it is saved again. production_body embeds what algorithms returns, so the settings
 * have one source.
 */
#include "media/auphonic/auphonic_preset.h"

#include <array>
#include <utility>

#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin::auphonic {

std::string_view word(AuphonicPreset preset) {
  return preset == AuphonicPreset::StudioVoice ? "studioVoice" : "aligned";
}

// The match is exact, case included. A further spelling needs a row here and a larger array size.
std::optional<AuphonicPreset> preset_from_raw(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, AuphonicPreset>, 5> kWords{{
      {"studioVoice", AuphonicPreset::StudioVoice},
      {"studio-voice", AuphonicPreset::StudioVoice},
      {"studio_voice", AuphonicPreset::StudioVoice},
      {"aligned", AuphonicPreset::Aligned},
      {"without-studio-voice", AuphonicPreset::Aligned},
  }};
  for (const auto& [text, preset] : kWords)
    if (text == word) return preset;
  return std::nullopt;
}

Json algorithms(AuphonicPreset preset) {
  const bool studio = preset == AuphonicPreset::StudioVoice;
  ObjOut out;
  out.put("denoise", true)
      .put("denoisemethod", "speech_isolation")
      .put("deverbamount", std::int64_t{0})
      .put("denoiseamount", std::int64_t{0})
      .put("filtering", studio)
      .put("leveler", false)
      .put("normloudness", false)
      .put("silence_cutter", false)
      .put("filler_cutter", false)
      .put("cough_cutter", false)
      .put("music_cutter", false);
  // With filtering off the key is left out altogether, not sent as null or empty.
  if (studio) out.put("filtermethod", "studiovoice");
  return Json::from(std::move(out));
}

std::string production_body(AuphonicPreset preset, std::string_view title) {
  Array outputs;
  outputs.push_back(Json::from(ObjOut().put("format", "wav-24bit")));
  // The printed text is sorted by key, so "algorithms" comes first although it is put last.
  return to_compact(Json::from(ObjOut()
                                   .put_json("metadata", Json::from(ObjOut().put("title", title)))
                                   .put_json("output_files", Json(std::move(outputs)))
                                   .put_json("algorithms", algorithms(preset))));
}

}  // namespace corvelin::auphonic

/*
 * Turns encoder answers and the current export options into the choice rows of the settings panel.
 * Only codec_availability runs the probe; codec_rows just reads the finished map, so rows can be
 * rebuilt without starting an encoder.
 */
#include "app/export_model/codec_choices.h"

#include <fmt/format.h>

#include "media/export/video_encoder.h"

namespace corvelin::app::exporting {

CodecAvailability codec_availability(std::span<const Codec> codecs, const EncoderProbe& probe) {
  CodecAvailability map;
  // The probe runs before the insert, so a repeated codec is asked again.
  for (const Codec codec : codecs) map.insert_or_assign(codec, probe(render::video_codec(engine_codec(codec))));
  return map;
}

std::vector<Option_> resolution_rows(const ExportOptions& options) {
  std::vector<Option_> rows;
  for (const Resolution r : kResolutions)
    rows.push_back(Option_{fmt::format("export-size-{}", word_of(r)), std::string(resolution_label(r)), true, r,
                           r == options.resolution, false});
  return rows;
}

std::vector<Option_> codec_rows(const ExportOptions& options, const CodecAvailability& availability) {
  std::vector<Option_> rows;
  for (const Codec c : kCodecs) {
    const auto answer = availability.find(c);
    // A codec missing from the map isn't marked, so rows can be shown before the answers arrive.
    const bool unavailable = answer != availability.end() && !answer->second.available();
    rows.push_back(Option_{fmt::format("export-codec-{}", word_of(c)), std::string(codec_label(c)), false, c,
                           c == options.codec, unavailable});
  }
  return rows;
}

}  // namespace corvelin::app::exporting

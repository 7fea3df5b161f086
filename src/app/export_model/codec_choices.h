#pragma once
// What this machine can encode, asked once per codec while the export sheet is open, and the codec and size
// choice rows of the sheet's settings panel.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/export_model/export_options.h"
#include "media/io/encode/choosers.h"

namespace corvelin::app::exporting {

// Ordered by codec (H.264, HEVC, ProRes 422).
using CodecAvailability = std::map<Codec, av::EncoderAvailability>;
using EncoderProbe = std::function<av::EncoderAvailability(av::VideoCodec)>;

// One answer per codec (about the engine codec's encoder), asked in order (a codec asked twice keeps its last answer).
// Each question starts an encoder, so run it off the UI thread.
CodecAvailability codec_availability(std::span<const Codec> codecs,
                                     const EncoderProbe& probe = av::encoder_availability);

// One choice of the settings panel.
struct Option_ {
  std::string id;  // "export-size-{word}", "export-codec-{word}"
  std::string label;
  bool resolution = false;  // a size row rather than a codec row
  std::variant<Resolution, Codec> value;
  bool selected = false;
  bool unavailable = false;

  friend bool operator==(const Option_&, const Option_&) = default;
};

// One row per size class, in declaration order; none is ever unavailable.
std::vector<Option_> resolution_rows(const ExportOptions& options);
// One row per codec, in declaration order; unavailable only when the map holds an unavailable answer for it.
std::vector<Option_> codec_rows(const ExportOptions& options, const CodecAvailability& availability);

}  // namespace corvelin::app::exporting

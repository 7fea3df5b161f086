#pragma once
// The plain record of a video stream's format that the own muxer writes a sample description from, the colour
// codes it carries and the colour tag names used everywhere else.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/io/mux/format_description.h"

namespace corvelin::av {

// Colour tags by name, such as "ITU_R_709_2"; each may be absent.
struct ColourTagNames {
  std::optional<std::string> primaries;
  std::optional<std::string> transfer;
  std::optional<std::string> matrix;

  // All three "ITU_R_709_2".
  static ColourTagNames bt709();
  // The names of H.273 code points, as a stream states them; a code without a name gives none.
  static ColourTagNames from_codes(int primaries, int transfer, int matrix);

  friend bool operator==(const ColourTagNames&, const ColourTagNames&) = default;
};

// The fields of a 'colr' box: code points of ITU-T H.273 for primaries, transfer and matrix, and the range
// flag of the 'nclx' form.
struct ColourCodes {
  std::uint16_t primaries = 0;
  std::uint16_t transfer = 0;
  std::uint16_t matrix = 0;
  bool full_range = false;

  // The codes of the three names, when every name is present and known (compared exactly); else none.
  static std::optional<ColourCodes> from_names(const ColourTagNames& names, bool full_range);

  friend bool operator==(const ColourCodes&, const ColourCodes&) = default;
};

// The colour tags of an encoded stream, as the encoded-movie writer and the decoder read them.
struct ColorTags {
  ColourTagNames names;
  bool full_range = false;

  // The three text extensions of the description (absent when missing or not text), and full range when
  // "FullRangeVideo" is a number equal to 1. Without a description: no names, not full range.
  static ColorTags create(const FormatDescription* description);

  friend bool operator==(const ColorTags&, const ColorTags&) = default;
};

// One sample-description box beside the codec's parameters: its type and body.
using FormatBox = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

// Held through a shared, immutable handle: every sample of a stream shares one.
struct PortableFormat {
  std::string name;                   // compressor name ("H.264", "HEVC", ...); may be empty
  std::vector<FormatBox> atoms;       // the codec's parameter sets, in practice one 'avcC' or 'hvcC'
  std::vector<FormatBox> extensions;  // 'fiel' and 'chrm', two bytes each
  std::optional<ColourCodes> colour;  // written as a 'colr' box when present
  std::uint32_t temporal_quality = 0;
  std::uint32_t spatial_quality = 0;
  std::uint32_t subtype = 0;  // 'avc1', 'hvc1', 'apcn', 'apch', 'ap4h', ...
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t vendor = 0;
  std::uint16_t depth = 24;  // 32 with alpha

  friend bool operator==(const PortableFormat&, const PortableFormat&) = default;
};

// The portable record of an encoder's description; missing or wrong-kind extensions give the defaults.
std::shared_ptr<const PortableFormat> to_portable(const FormatDescription& description);

}  // namespace corvelin::av

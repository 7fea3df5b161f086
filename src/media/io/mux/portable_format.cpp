/*
 * Turns a format description, whose properties are looked up by key, into a plain PortableFormat
 * with numeric codes and ready-made box payloads. Small tables pair each known name with its code
 * and are searched in both directions, by code_of and name_of. to_portable does the main work,
 * reading every property through helpers that give an empty result when it is absent. Each
 * property then has its own rule for that case: a default value, or no box at all.
 */
#include "media/io/mux/portable_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/numeric/saturating.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av {
namespace {

struct NamedCode {
  std::string_view name;
  std::uint16_t code;
};

constexpr std::array kPrimaries = {
    NamedCode{"ITU_R_709_2", 1}, NamedCode{"EBU_3213", 5}, NamedCode{"SMPTE_C", 6},
    NamedCode{"ITU_R_2020", 9},  NamedCode{"DCI_P3", 11},  NamedCode{"P3_D65", 12},
};
// Two names share code 13. A search by code returns the first match, so 13 gives "sRGB"; swapping
// the two rows would change what from_codes reports.
constexpr std::array kTransfers = {
    NamedCode{"ITU_R_709_2", 1},
    NamedCode{"SMPTE_240M_1995", 7},
    NamedCode{"Linear", 8},
    NamedCode{"sRGB", 13},
    NamedCode{"IEC_sRGB", 13},
    NamedCode{"ITU_R_2020", 14},
    NamedCode{"SMPTE_ST_2084_PQ", 16},
    NamedCode{"SMPTE_ST_428_1", 17},
    NamedCode{"ITU_R_2100_HLG", 18},
};
constexpr std::array kMatrices = {
    NamedCode{"ITU_R_709_2", 1},
    NamedCode{"ITU_R_601_4", 6},
    NamedCode{"SMPTE_240M_1995", 7},
    NamedCode{"ITU_R_2020", 9},
};
// The detail byte of a 'fiel' box.
constexpr std::array kFieldDetails = {
    NamedCode{"TemporalTopFirst", 1},
    NamedCode{"TemporalBottomFirst", 6},
    NamedCode{"SpatialFirstLineEarly", 9},
    NamedCode{"SpatialFirstLineLate", 14},
};
// Code 0 is a real position here, so a failed lookup has to be an empty optional and not zero.
constexpr std::array kChromaLocations = {
    NamedCode{"Left", 0},       NamedCode{"Center", 1}, NamedCode{"TopLeft", 2},  NamedCode{"Top", 3},
    NamedCode{"BottomLeft", 4}, NamedCode{"Bottom", 5}, NamedCode{"DV 4:2:0", 6},
};

// The match is exact, including case. A null name, meaning that the property is absent, gives the
// same empty result as an unknown one.
template <std::size_t N>
std::optional<std::uint16_t> code_of(const std::array<NamedCode, N>& table, const std::string* name) {
  if (name == nullptr) return std::nullopt;
  for (const NamedCode& entry : table)
    if (entry.name == *name) return entry.code;
  return std::nullopt;
}

template <std::size_t N>
std::optional<std::uint16_t> code_of(const std::array<NamedCode, N>& table, const std::optional<std::string>& name) {
  return code_of(table, name ? &*name : nullptr);
}

template <std::size_t N>
std::optional<std::string> name_of(const std::array<NamedCode, N>& table, int code) {
  for (const NamedCode& entry : table)
    if (entry.code == code) return std::string(entry.name);
  return std::nullopt;
}

const std::string* text_of(const FormatDescription& description, std::string_view key) {
  return extension_of<std::string>(description, key);
}

std::optional<double> number_of(const FormatDescription& description, std::string_view key) {
  const FormatNumber* number = extension_of<FormatNumber>(description, key);
  return number ? std::optional(number->value) : std::nullopt;
}

std::optional<std::string> optional_text(const FormatDescription& description, std::string_view key) {
  const std::string* text = text_of(description, key);
  return text ? std::optional(*text) : std::nullopt;
}

// The codes passed in come from the tables, whose largest value is 18, so nothing is lost in the
// narrowing.
std::uint8_t byte_of(std::uint16_t code) { return static_cast<std::uint8_t>(code); }

}  // namespace

ColourTagNames ColourTagNames::bt709() { return {"ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2"}; }

// Each code is looked up separately; an unknown one leaves its own name empty without affecting
// the other two.
ColourTagNames ColourTagNames::from_codes(int primaries, int transfer, int matrix) {
  return {name_of(kPrimaries, primaries), name_of(kTransfers, transfer), name_of(kMatrices, matrix)};
}

// All or nothing: if one of the three names is missing or unknown, there are no codes at all, so a
// colour box is never built from partial data.
std::optional<ColourCodes> ColourCodes::from_names(const ColourTagNames& names, bool full_range) {
  const auto primaries = code_of(kPrimaries, names.primaries);
  const auto transfer = code_of(kTransfers, names.transfer);
  const auto matrix = code_of(kMatrices, names.matrix);
  if (!primaries || !transfer || !matrix) return std::nullopt;
  return ColourCodes{*primaries, *transfer, *matrix, full_range};
}

// A null description gives empty tags. Names are copied as they stand, without checking them
// against the tables, and only a value of exactly 1.0 sets full range.
ColorTags ColorTags::create(const FormatDescription* description) {
  if (description == nullptr) return {};
  const std::optional<double> range = number_of(*description, format_key::kFullRangeVideo);
  return ColorTags{
      .names = {optional_text(*description, format_key::kColorPrimaries),
                optional_text(*description, format_key::kTransferFunction),
                optional_text(*description, format_key::kYCbCrMatrix)},
      .full_range = range && *range == 1.0,
  };
}

std::shared_ptr<const PortableFormat> to_portable(const FormatDescription& description) {
  using quicktime::fourcc;
  auto format = std::make_shared<PortableFormat>();
  format->subtype = description.media_subtype;
  // A negative size becomes 0. Converted directly to unsigned, -1 would turn into 4,294,967,295.
  format->width = static_cast<std::uint32_t>(std::max(description.width, 0));
  format->height = static_cast<std::uint32_t>(std::max(description.height, 0));

  if (const auto* atoms = extension_of<FormatLeafDictionary>(description, format_key::kAtoms)) {
    // The fixed list sets the order of the atoms and limits the copy to these two. An entry that
    // does not hold raw bytes is skipped.
    for (const std::string_view key : {"avcC", "hvcC"}) {
      const auto found = atoms->find(key);
      if (found == atoms->end()) continue;
      if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&found->second))
        format->atoms.emplace_back(fourcc(key), *bytes);
    }
  }

  // A missing range counts as not full range. The flag is kept only if all three colour names are
  // known, because it travels inside the codes.
  const std::optional<double> range = number_of(description, format_key::kFullRangeVideo);
  format->colour = ColourCodes::from_names(
      {optional_text(description, format_key::kColorPrimaries),
       optional_text(description, format_key::kTransferFunction), optional_text(description, format_key::kYCbCrMatrix)},
      range && saturating_cast<std::int64_t>(*range) != 0);

  // The field count decides whether the box exists; a missing or unknown detail just becomes 0. A
  // count of 2 with "TemporalTopFirst" gives the bytes {2, 1}, and a count above 255 is held at
  // 255.
  if (const std::optional<double> count = number_of(description, format_key::kFieldCount)) {
    const std::uint16_t detail = code_of(kFieldDetails, text_of(description, format_key::kFieldDetail)).value_or(0);
    format->extensions.emplace_back(fourcc("fiel"),
                                    std::vector<std::uint8_t>{saturating_cast<std::uint8_t>(*count), byte_of(detail)});
  }

  // Without a recognised top location there is no box, even if a bottom one is given. A missing or
  // unknown bottom repeats the top, so "Left" alone gives {0, 0}.
  if (const auto top = code_of(kChromaLocations, text_of(description, format_key::kChromaLocationTopField))) {
    const std::uint16_t bottom =
        code_of(kChromaLocations, text_of(description, format_key::kChromaLocationBottomField)).value_or(*top);
    format->extensions.emplace_back(fourcc("chrm"), std::vector<std::uint8_t>{byte_of(*top), byte_of(bottom)});
  }

  if (const std::string* name = text_of(description, format_key::kFormatName)) format->name = *name;
  // A missing depth means 24, while the missing qualities below become 0. The saturating casts
  // hold values outside the field's range at its limits.
  const std::optional<double> depth = number_of(description, format_key::kDepth);
  format->depth = depth ? saturating_cast<std::uint16_t>(*depth) : std::uint16_t{24};
  format->temporal_quality =
      saturating_cast<std::uint32_t>(number_of(description, format_key::kTemporalQuality).value_or(0));
  format->spatial_quality =
      saturating_cast<std::uint32_t>(number_of(description, format_key::kSpatialQuality).value_or(0));
  format->vendor = 0;
  return format;
}

}  // namespace corvelin::av

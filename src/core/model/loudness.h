#pragma once
// How the project treats speech loudness, and the measured loudness of a media item's sound.

#include <array>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

// raw: clips play as recorded; levelled: speech clips are brought to the project's speech loudness.
enum class LoudnessMode { raw, levelled };

template <>
struct EnumWords<LoudnessMode> {
  static constexpr std::string_view type_name = "LoudnessMode";
  static constexpr std::array words = {
      EnumWord<LoudnessMode>{LoudnessMode::raw, "raw"},
      EnumWord<LoudnessMode>{LoudnessMode::levelled, "levelled"},
  };
};

struct MeasuredSound {
  double integratedLUFS = 0;  // integrated loudness
  double truePeakDBTP = 0;    // true peak

  friend bool operator==(const MeasuredSound&, const MeasuredSound&) = default;
};

// As JSON: {"integratedLUFS": number, "truePeakDBTP": number}, both required and always written.
template <>
struct JsonCodec<MeasuredSound> {
  static Result<MeasuredSound, DecodeError> read(const Json& j);
  static Json write(const MeasuredSound& m);
};

}  // namespace corvelin

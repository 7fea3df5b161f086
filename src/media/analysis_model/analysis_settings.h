#pragma once
// How every kind of analysis is made, and the canonical text of the choices that shape one kind's result.
// That text is part of the analysis cache's key, so it must stay the same byte for byte: a setting that
// matters for a kind splits its cache, one that does not never does.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"
#include "media/analysis_model/analysis_types.h"
#include "media/analysis_model/transcript_engine_kind.h"

namespace corvelin {

struct MediaItem;

enum class MatteQuality { fast, balanced, accurate };

enum class VoiceModel { voice, highQualityVoice, deepFilterNet3, wpe, wpeDeepFilterNet3 };

template <>
struct EnumWords<MatteQuality> {
  static constexpr std::string_view type_name = "MatteQuality";
  static constexpr std::array words = {EnumWord<MatteQuality>{MatteQuality::fast, "fast"},
                                       EnumWord<MatteQuality>{MatteQuality::balanced, "balanced"},
                                       EnumWord<MatteQuality>{MatteQuality::accurate, "accurate"}};
};

template <>
struct EnumWords<VoiceModel> {
  static constexpr std::string_view type_name = "VoiceModel";
  static constexpr std::array words = {EnumWord<VoiceModel>{VoiceModel::voice, "voice"},
                                       EnumWord<VoiceModel>{VoiceModel::highQualityVoice, "highQualityVoice"},
                                       EnumWord<VoiceModel>{VoiceModel::deepFilterNet3, "deepFilterNet3"},
                                       EnumWord<VoiceModel>{VoiceModel::wpe, "wpe"},
                                       EnumWord<VoiceModel>{VoiceModel::wpeDeepFilterNet3, "wpeDeepFilterNet3"}};
};

struct AnalysisSettings {
  std::string locale = "en-US";     // of the speech recognition
  double thumbnail_interval = 2.0;  // seconds
  std::int64_t thumbnail_width = 320;
  std::int64_t waveform_rate = 100;  // peaks a second
  std::int64_t proxy_width = 1920;
  std::int64_t proxy_height = 1080;
  double proxy_quality = 0.78;
  std::int64_t proxy_keyframes = 15;
  std::int64_t matte_width = 1920;
  std::int64_t matte_height = 1080;
  TranscriptEngineKind transcript_engine = TranscriptEngineKind::Parakeet;
  bool matte_model = true;       // the downloaded matting model rather than the system's segmentation
  bool matte_props = true;       // the system matte keeps held objects
  bool props_instances = false;  // held objects from person instances rather than the lifted subject
  bool matte_steady = true;      // the system matte steadied over time
  MatteQuality matte_quality = MatteQuality::accurate;
  VoiceModel voice_model = VoiceModel::voice;

  // The items that shape `kind`, by key in byte order.
  static std::map<std::string, std::string> values(const AnalysisSettings& settings, AnalysisKind kind);
  // {"key":"value",...} in key order, nothing escaped: the text is compared and hashed, never parsed.
  static std::string json(const std::map<std::string, std::string>& items);
  // The text of `kind` for one media item: a proxy of an item with alpha adds "alpha":"1".
  static std::string canonical_item(const AnalysisSettings& settings, AnalysisKind kind, const MediaItem& item);

  // Copies asking for the denoised, de-reverbed, and de-reverbed-then-denoised voice.
  static AnalysisSettings denoise(const AnalysisSettings& settings);
  static AnalysisSettings dereverb(const AnalysisSettings& settings);
  static AnalysisSettings dereverb_denoise(const AnalysisSettings& settings);

  friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

}  // namespace corvelin

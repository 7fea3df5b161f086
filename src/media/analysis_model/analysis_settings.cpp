/*
 * Builds the text that stands for the settings behind one kind of analysis. values picks the items
 * that matter for the kind into a sorted map, json joins them into one line, and canonical_item
 * does both and adds what depends on the media item. Because the text is part of a cache key,
 * changing a key, a value's spelling or the choice of items here makes existing results
 * unfindable.
 */
#include "media/analysis_model/analysis_settings.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/model/media_item.h"

namespace corvelin {
namespace {

// The versions of our own ports of the voice models: a change to a port changes its text, which moves its
// results to new cache entries.
constexpr std::string_view kDeepFilterNetPort = "dfn3-0.5.6-port1";
constexpr std::string_view kWpePort = "wpe-port1";

std::string box(std::int64_t width, std::int64_t height) { return fmt::format("{}x{}", width, height); }

AnalysisSettings with_voice(AnalysisSettings settings, VoiceModel model) {
  settings.voice_model = model;
  return settings;
}

}  // namespace

std::map<std::string, std::string> AnalysisSettings::values(const AnalysisSettings& s, AnalysisKind kind) {
  std::map<std::string, std::string> items;
  switch (kind) {
    case AnalysisKind::thumbnails:
      items["interval"] = message_number_text(s.thumbnail_interval);
      items["width"] = std::to_string(s.thumbnail_width);
      break;
    case AnalysisKind::waveform: items["rate"] = std::to_string(s.waveform_rate); break;
    case AnalysisKind::proxy:
      items["box"] = box(s.proxy_width, s.proxy_height);
      items["keyframes"] = std::to_string(s.proxy_keyframes);
      items["quality"] = message_number_text(s.proxy_quality);
      break;
    case AnalysisKind::transcript:
      // The other engine adds no item, so its text holds just the locale; giving it a name here
      // would move its existing entries.
      if (s.transcript_engine == TranscriptEngineKind::Parakeet) items["engine"] = "parakeet";
      items["locale"] = s.locale;
      break;
    case AnalysisKind::matte:
      items["box"] = box(s.matte_width, s.matte_height);
      if (s.matte_model) {
        // Model mattes ignore the system matte's fields, so they share one entry however those are set.
        items["model"] = "robustVideoMatting";
        items["rvm"] = "2";
      } else {
        items["mode"] = s.matte_props ? "personAndProps" : "person";
        items["quality"] = std::string(word_of(s.matte_quality));
        items["smoothing"] = s.matte_steady ? "steady" : "off";
        // The source of held objects matters just when they are kept, so without props both
        // choices give the same text.
        if (s.matte_props) items["props"] = s.props_instances ? "personInstances" : "subject";
      }
      break;
    case AnalysisKind::isolatedVoice:
      items["model"] = std::string(word_of(s.voice_model));
      if (s.voice_model == VoiceModel::deepFilterNet3) items["port"] = std::string(kDeepFilterNetPort);
      if (s.voice_model == VoiceModel::wpe || s.voice_model == VoiceModel::wpeDeepFilterNet3)
        items["port"] = std::string(kWpePort);
      // The combined model uses both ports, so it carries both versions: port holds the WPE one
      // and denoise the DeepFilterNet one, and a change to either moves its results.
      if (s.voice_model == VoiceModel::wpeDeepFilterNet3) items["denoise"] = std::string(kDeepFilterNetPort);
      break;
    // No setting shapes these two, so their text is {} whatever the settings are.
    case AnalysisKind::loudness:
    case AnalysisKind::converted: break;
  }
  return items;
}

std::string AnalysisSettings::json(const std::map<std::string, std::string>& items) {
  std::string text = "{";
  for (const auto& [key, value] : items) {
    // The text starts as the single character "{", so a length above 1 means an item is already
    // there and needs a comma after it.
    if (text.size() > 1) text += ',';
    text += '"';
    text += key;
    text += "\":\"";
    text += value;
    text += '"';
  }
  text += '}';
  return text;
}

std::string AnalysisSettings::canonical_item(const AnalysisSettings& settings, AnalysisKind kind,
                                             const MediaItem& item) {
  std::map<std::string, std::string> items = values(settings, kind);
  // Items without alpha get no entry instead of "alpha":"0", so their text is the same as from the
  // settings alone. The map sorts the key in front of "box".
  if (kind == AnalysisKind::proxy && item.hasAlpha) items["alpha"] = "1";
  return json(items);
}

// Just the voice model changes in the copy, so the texts of the other kinds stay as they were.
AnalysisSettings AnalysisSettings::denoise(const AnalysisSettings& s) {
  return with_voice(s, VoiceModel::deepFilterNet3);
}
AnalysisSettings AnalysisSettings::dereverb(const AnalysisSettings& s) { return with_voice(s, VoiceModel::wpe); }
AnalysisSettings AnalysisSettings::dereverb_denoise(const AnalysisSettings& s) {
  return with_voice(s, VoiceModel::wpeDeepFilterNet3);
}

}  // namespace corvelin

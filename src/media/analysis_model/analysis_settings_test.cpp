/*
 * Pins, byte for byte, the text that canonical_item builds from the settings, an analysis kind and
 * a media item. The first tests fix the standard text of each kind and the effect of an item's
 * alpha flag. The variants test then applies one change at a time to a standard copy and compares
 * every listed kind, so a setting that leaks into another kind's text fails too. The last test
 * checks the joining step, json, on its own.
 */
#include "media/analysis_model/analysis_settings.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/model/media_item.h"

namespace corvelin {
namespace {

// Tests index and loop over this list, so a new kind has to be added here by hand to be covered.
// The standard texts below rely on this order.
constexpr AnalysisKind kAllKinds[] = {AnalysisKind::thumbnails,    AnalysisKind::waveform,   AnalysisKind::loudness,
                                      AnalysisKind::proxy,         AnalysisKind::transcript, AnalysisKind::matte,
                                      AnalysisKind::isolatedVoice, AnalysisKind::converted};

// The items differ only in hasAlpha, so a difference between two texts made from the same settings
// and kind comes from that flag.
MediaItem item(bool alpha) {
  MediaItem m = MediaItem::with_id("m", "/media/a.mov", MediaKind::video, MediaRole::screen);
  m.hasAlpha = alpha;
  return m;
}

std::string text(const AnalysisSettings& s, AnalysisKind kind, bool alpha = false) {
  return AnalysisSettings::canonical_item(s, kind, item(alpha));
}

TEST(AnalysisSettingsText, StandardSettingsGiveEachKindsText) {
  const AnalysisSettings s;
  const std::string expected[] = {
      R"({"interval":"2.0","width":"320"})",
      R"({"rate":"100"})",
      "{}",
      R"({"box":"1920x1080","keyframes":"15","quality":"0.78"})",
      R"({"engine":"parakeet","locale":"en-US"})",
      R"({"box":"1920x1080","model":"robustVideoMatting","rvm":"2"})",
      R"({"model":"voice"})",
      "{}",
  };
  // Expected texts are matched to kinds by position, so both arrays need the same length and
  // order. The index is printed to show which kind failed.
  for (std::size_t i = 0; i < std::size(kAllKinds); ++i) EXPECT_EQ(text(s, kAllKinds[i]), expected[i]) << i;
}

TEST(AnalysisSettingsText, AlphaMattersOnlyForProxies) {
  const AnalysisSettings s;
  // The alpha key appears only when the flag is set, and it comes first because "alpha" sorts
  // before "box".
  EXPECT_EQ(text(s, AnalysisKind::proxy, true), R"({"alpha":"1","box":"1920x1080","keyframes":"15","quality":"0.78"})");
  for (const AnalysisKind kind : kAllKinds) {
    if (kind == AnalysisKind::proxy) continue;
    EXPECT_EQ(text(s, kind, true), text(s, kind, false));
  }
}

TEST(AnalysisSettingsText, VariantsChangeOnlyTheTextsOfTheirKind) {
  const struct {
    // Takes the settings by value and returns the changed copy, so the shared standard object
    // stays as it was for the next case.
    std::function<AnalysisSettings(AnalysisSettings)> change;
    AnalysisKind kind;
    std::string expected;  // the changed kind's text; empty when no text may change
  } cases[] = {
      {[](AnalysisSettings s) { return AnalysisSettings::denoise(s); }, AnalysisKind::isolatedVoice,
       R"({"model":"deepFilterNet3","port":"dfn3-0.5.6-port1"})"},
      {[](AnalysisSettings s) { return AnalysisSettings::dereverb(s); }, AnalysisKind::isolatedVoice,
       R"({"model":"wpe","port":"wpe-port1"})"},
      {[](AnalysisSettings s) { return AnalysisSettings::dereverb_denoise(s); }, AnalysisKind::isolatedVoice,
       R"({"denoise":"dfn3-0.5.6-port1","model":"wpeDeepFilterNet3","port":"wpe-port1"})"},
      {[](AnalysisSettings s) {
         s.voice_model = VoiceModel::highQualityVoice;
         return s;
       },
       AnalysisKind::isolatedVoice, R"({"model":"highQualityVoice"})"},
      {[](AnalysisSettings s) {
         // For this engine the text has no "engine" key at all; only the locale remains.
         s.transcript_engine = TranscriptEngineKind::SpeechAnalyzer;
         return s;
       },
       AnalysisKind::transcript, R"({"locale":"en-US"})"},
      {[](AnalysisSettings s) {
         // The quote and the backslash are expected in the text just as they stand in the locale.
         s.locale = R"(en"US\)";
         return s;
       },
       AnalysisKind::transcript, R"({"engine":"parakeet","locale":"en"US\"})"},
      {[](AnalysisSettings s) {
         // A whole number of seconds keeps one decimal: 3 becomes "3.0".
         s.thumbnail_interval = 3;
         return s;
       },
       AnalysisKind::thumbnails, R"({"interval":"3.0","width":"320"})"},
      {[](AnalysisSettings s) {
         s.thumbnail_interval = 0.5;
         return s;
       },
       AnalysisKind::thumbnails, R"({"interval":"0.5","width":"320"})"},
      // The system matte's fields are invisible to model mattes.
      {[](AnalysisSettings s) {
         s.matte_props = false;
         s.props_instances = true;
         s.matte_steady = false;
         s.matte_quality = MatteQuality::fast;
         return s;
       },
       AnalysisKind::matte, ""},
      {[](AnalysisSettings s) {
         // Turning the model off replaces "model" and "rvm" with the system matte's own keys,
         // while "box" stays.
         s.matte_model = false;
         return s;
       },
       AnalysisKind::matte,
       R"({"box":"1920x1080","mode":"personAndProps","props":"subject","quality":"accurate","smoothing":"steady"})"},
      {[](AnalysisSettings s) {
         s.matte_model = false;
         s.props_instances = true;
         s.matte_steady = false;
         s.matte_quality = MatteQuality::balanced;
         return s;
       },
       AnalysisKind::matte,
       R"({"box":"1920x1080","mode":"personAndProps","props":"personInstances","quality":"balanced","smoothing":"off"})"},
      {[](AnalysisSettings s) {
         // With matte_props off the "props" key is gone and the mode is "person", even though
         // props_instances is set.
         s.matte_model = false, s.matte_props = false, s.props_instances = true;
         return s;
       },
       AnalysisKind::matte, R"({"box":"1920x1080","mode":"person","quality":"accurate","smoothing":"steady"})"},
  };
  const AnalysisSettings standard;
  for (const auto& c : cases) {
    const AnalysisSettings changed = c.change(standard);
    for (const AnalysisKind kind : kAllKinds) {
      // Only the case's own kind may differ from the standard text. An empty expectation makes
      // this false for that kind too, so the matte case above must match the standard in all eight
      // kinds.
      const bool changes = kind == c.kind && !c.expected.empty();
      EXPECT_EQ(text(changed, kind), changes ? c.expected : text(standard, kind)) << c.expected << " " << word_of(kind);
    }
  }
}

TEST(AnalysisSettingsText, ItemsAreJoinedInByteOrderOfTheirKeys) {
  EXPECT_EQ(AnalysisSettings::json({}), "{}");
  // The pairs go in as b, Z, a and come out as Z, a, b, since "Z" is byte 0x5A and "a" is 0x61.
  // The line break inside the value stays a raw line break.
  EXPECT_EQ(AnalysisSettings::json({{"b", "2"}, {"Z", "1"}, {"a", "x\ny"}}),
            "{\"Z\":\"1\",\"a\":\"x\ny\",\"b\":\"2\"}");
}

}  // namespace
}  // namespace corvelin

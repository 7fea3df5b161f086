#pragma once
// The application's working copy of what the person sets for the teleprompter: the look of the scrolling
// text, the speed, the count-down, where the window goes, the pinned display, where the floating window was
// left, and the video behind the script. Read from the settings file key by key (a key that doesn't read takes
// its default), changed one control press at a time, written back key by key, and handed whole to the
// prompter room.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/prompter/displays.h"
#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::prompter {

// One change to the settings. A step carries a signed number of control steps, a set the new value; a toggle
// nothing. Look and overlay fields are named after their JSON keys.
struct Tweak {
  struct FontSize {
    double value = 0;
  };  // set, unchecked
  struct FontScale {
    std::int32_t steps = 0;
  };  // 0.1 steps, 0.5 to 3
  struct Margin {
    std::int32_t steps = 0;
  };  // 0.05 steps, 0 to 0.4
  struct TextWidth {
    corvelin::prompter::TextWidth value{};
  };
  struct Mirror {};
  struct Cue {};
  struct CueStyle {
    corvelin::prompter::CueStyle value{};
  };
  struct CuePosition {
    std::int32_t steps = 0;
  };  // 0.05 steps, 0.1 to 0.9
  struct Clocks {};
  struct ProgressBar {};
  struct Countdown {};
  struct Speed {
    std::int32_t steps = 0;
  };  // 0.25 each, off any grid
  struct EdgeBlur {};
  struct EdgeBlurHeight {
    std::int32_t steps = 0;
  };
  struct Scanlines {};
  struct ScanlinesOpacity {
    std::int32_t steps = 0;
  };
  struct ScanlinesSpacing {
    std::int32_t steps = 0;
  };
  struct OverlayMode {
    corvelin::prompter::OverlayMode value{};
  };
  struct OverlaySource {
    std::optional<corvelin::prompter::OverlaySource> value;
  };
  struct OverlayLayout {
    corvelin::prompter::OverlayLayout value{};
  };
  struct ScriptSide {
    corvelin::prompter::ScriptSide value{};
  };
  struct BlendMode {
    corvelin::prompter::OverlayBlendMode value{};
  };
  struct BackgroundOpacity {
    std::int32_t steps = 0;
  };
  struct TextOpacity {
    std::int32_t steps = 0;
  };
  struct SplitPosition {
    std::int32_t steps = 0;
  };
  struct BlendWidth {
    std::int32_t steps = 0;
  };
  struct ScriptOpacity {
    std::int32_t steps = 0;
  };
  struct VideoOpacity {
    std::int32_t steps = 0;
  };
  struct VideoBrightness {
    std::int32_t steps = 0;
  };
  struct VideoContrast {
    std::int32_t steps = 0;
  };

  std::variant<FontSize, FontScale, Margin, TextWidth, Mirror, Cue, CueStyle, CuePosition, Clocks, ProgressBar,
               Countdown, Speed, EdgeBlur, EdgeBlurHeight, Scanlines, ScanlinesOpacity, ScanlinesSpacing, OverlayMode,
               OverlaySource, OverlayLayout, ScriptSide, BlendMode, BackgroundOpacity, TextOpacity, SplitPosition,
               BlendWidth, ScriptOpacity, VideoOpacity, VideoBrightness, VideoContrast>
      value;
};

struct PrompterSettings {
  std::optional<corvelin::prompter::Frame> floating_frame;  // where the person left the floating prompter
  corvelin::prompter::PrompterLook look;
  corvelin::prompter::OverlaySettings overlay;
  std::optional<DisplayPin> pin;
  double speed = 1.0;  // 1 is normal speed
  bool countdown = true;
  std::optional<corvelin::prompter::PlaceMode> output;  // none: off

  static PrompterSettings from_settings(const Settings& settings);
  // Writes the prompter keys into the settings record, removing those that hold their defaults; the caller
  // saves the file.
  void save_into(Settings& settings) const;
  // Applies the change; whether the settings as a whole now differ (a step into a limit changes nothing).
  bool tweak(const Tweak& tweak);

  friend bool operator==(const PrompterSettings&, const PrompterSettings&) = default;
};

// "10%": the margin in whole percent, halves away from zero.
std::string margin_text(double margin);
// "60 pt": the drawn font size, fontSize × fontMultiplier, in whole points.
std::string font_size_text(const corvelin::prompter::PrompterLook& look);

}  // namespace corvelin::app::prompter

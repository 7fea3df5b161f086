#pragma once
// How the teleprompter looks and where its window sits, as the application and the teleprompter helper both
// hold them: the look, the kit's colours for the script, the window frame, and the short texts both show
// (pace, times, progress) or compare (the look's digest).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/colour/rgba.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"

namespace corvelin::prompter {

// The width of the text column.
enum class TextWidth { narrow, medium, wide, full };
// The shape of the reading cue.
enum class CueStyle { line, bracket, arrow, region };

// Read as it is stored: no value is range-checked or clamped (a font size of 0 stays 0).
struct PrompterLook {
  double fontSize = 32.0;  // the size drawn is fontSize × fontMultiplier
  double fontMultiplier = 1.5;
  double margin = 0.1;  // left margin, a fraction of the window width
  TextWidth textWidth = TextWidth::wide;
  bool mirror = false;
  bool cueEnabled = true;
  CueStyle cueStyle = CueStyle::line;
  double cuePosition = 0.35;  // the reading line's height, a fraction of the window height
  std::string cueColorHex = "FF0000";
  double cueOpacity = 0.6;
  double cueThickness = 2.0;
  double cueWidth = 1.0;
  bool showProgressBar = true;
  bool showClocks = false;
  double clocksOpacity = 0.8;
  bool edgeBlurEnabled = true;
  double edgeBlurHeight = 0.15;  // the fade band at the top and bottom, a fraction of the window height
  bool scanlinesEnabled = false;
  double scanlinesOpacity = 0.15;
  double scanlinesSpacing = 4.0;
  // Carried with the look for voice follow.
  double voiceSyncStrictness = 0.5;
  double voiceSyncLookaheadSeconds = 0.45;
  bool voiceSyncBacktrackingEnabled = true;
  bool voiceKaraokeEnabled = true;

  static PrompterLook defaults() { return PrompterLook{}; }

  friend bool operator==(const PrompterLook&, const PrompterLook&) = default;
};

// A brand kit's colours and fonts for the script. Colours are six hexadecimal digits, with or without "#".
struct PrompterColours {
  std::string background{};
  std::string text{};
  std::string accent{};
  std::optional<std::string> font{};     // the font's name
  std::vector<std::string> fontFiles{};  // paths of font files to load

  // Background, text and accent in that order, opaque; none when any of the three is no six-digit colour
  // (every "#" at either end is ignored: "##ff8800##" reads).
  static std::optional<std::array<RGBA, 3>> rgb(const PrompterColours& colours);
  // One line for logs: bg #… text #… accent #… font "…", the font name quoted and escaped ("-" for none).
  static std::string describe(const PrompterColours& colours);

  friend bool operator==(const PrompterColours&, const PrompterColours&) = default;
};

// A window rectangle in points: x, y, width, height.
struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Frame&, const Frame&) = default;
};

// The pace with two decimals and an "x": "1.00x".
std::string speed_text(double speed);
// The speed clamped to 0.25 to 10; a speed that is not finite gives 1.
double clamp_speed(double speed);
// Whole minutes and seconds, each at least two digits: "01:05", "100:00"; "00:00" for a negative or
// non-finite time.
std::string duration_text(double seconds);
// The fraction as a whole percentage, clamped to 0 to 100 and truncated: "45%"; "0%" when not finite.
std::string progress_text(double fraction);
// One line summing up what the look draws, which the helper reports for the look it applied so the
// application can see that it arrived: "font=48.0 margin=0.10 width=Wide mirror=false cue=true:Line:0.35
// clocks=false bar=true count=true edge=true:0.15 scan=false:0.15:4".
std::string look_digest(const PrompterLook& look, bool countdown);

}  // namespace corvelin::prompter

namespace corvelin {

template <>
struct EnumWords<prompter::TextWidth> {
  static constexpr std::string_view type_name = "TextWidth";
  static constexpr std::array words = {
      EnumWord<prompter::TextWidth>{prompter::TextWidth::narrow, "Narrow"},
      EnumWord<prompter::TextWidth>{prompter::TextWidth::medium, "Medium"},
      EnumWord<prompter::TextWidth>{prompter::TextWidth::wide, "Wide"},
      EnumWord<prompter::TextWidth>{prompter::TextWidth::full, "Full"},
  };
};

template <>
struct EnumWords<prompter::CueStyle> {
  static constexpr std::string_view type_name = "CueStyle";
  static constexpr std::array words = {
      EnumWord<prompter::CueStyle>{prompter::CueStyle::line, "Line"},
      EnumWord<prompter::CueStyle>{prompter::CueStyle::bracket, "Bracket"},
      EnumWord<prompter::CueStyle>{prompter::CueStyle::arrow, "Arrow"},
      EnumWord<prompter::CueStyle>{prompter::CueStyle::region, "Region"},
  };
};

// As JSON: all 24 keys written; every key optional when read (absent or null takes its default), a value
// of the wrong type or an unknown word fails the whole look.
template <>
struct JsonCodec<prompter::PrompterLook> {
  static Result<prompter::PrompterLook, DecodeError> read(const Json& j);
  static Json write(const prompter::PrompterLook& look);
};

// As JSON: "background", "text" and "accent" required, "font" optional, "fontFiles" always written and
// empty when absent. Colours that `rgb` refuses fail with "a colour is six hex digits".
template <>
struct JsonCodec<prompter::PrompterColours> {
  static Result<prompter::PrompterColours, DecodeError> read(const Json& j);
  static Json write(const prompter::PrompterColours& colours);
};

// As JSON: [x, y, width, height]. Anything but four finite numbers with a positive size fails with "a frame is
// four numbers, its size positive".
template <>
struct JsonCodec<prompter::Frame> {
  static Result<prompter::Frame, DecodeError> read(const Json& j);
  static Json write(const prompter::Frame& frame);
};

}  // namespace corvelin

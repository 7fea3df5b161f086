/*
 * Checks the look, the colours and the window frame through JSON, along with the short display
 * texts and the look's digest. Valid input goes through `read_look_json` and is compared as a
 * value, then often written back; refused input goes through `look_error` and is compared by its
 * exact message. Display texts and clamping are covered by tables that include NaN, infinities and
 * values on both sides of the limits. Error wording and digest layout are compared literally, so
 * changing either in the code means changing it here as well.
 */
#include "core/prompter/prompter_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::prompter {
namespace {

constexpr double kLookNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLookInf = std::numeric_limits<double>::infinity();

// The type must be named by the caller, as it cannot be deduced from the text. Malformed JSON is
// not reported through the result, because the parse is unwrapped directly.
template <class T>
Result<T, DecodeError> read_look_json(const char* json) {
  return from_json<T>(parse(json).value());
}

// Gives "read" when decoding succeeds, so input that was wrongly accepted shows up as a readable
// mismatch with the expected message.
template <class T>
std::string look_error(const char* json) {
  auto r = read_look_json<T>(json);
  return r ? "read" : r.error().to_string();
}

TEST(PrompterLook, ReadAndWrite) {
  EXPECT_EQ(read_look_json<PrompterLook>("{}").value(), PrompterLook::defaults());
  // Keys are in alphabetical order, not in the order in which `write` puts them, and whole doubles
  // lose their decimals: 32.0 is written as 32.
  EXPECT_EQ(to_compact(to_json(PrompterLook::defaults())),
            R"({"clocksOpacity":0.8,"cueColorHex":"FF0000","cueEnabled":true,"cueOpacity":0.6,"cuePosition":0.35,)"
            R"("cueStyle":"Line","cueThickness":2,"cueWidth":1,"edgeBlurEnabled":true,"edgeBlurHeight":0.15,)"
            R"("fontMultiplier":1.5,"fontSize":32,"margin":0.1,"mirror":false,"scanlinesEnabled":false,)"
            R"("scanlinesOpacity":0.15,"scanlinesSpacing":4,"showClocks":false,"showProgressBar":true,)"
            R"("textWidth":"Wide","voiceKaraokeEnabled":true,"voiceSyncBacktrackingEnabled":true,)"
            R"("voiceSyncLookaheadSeconds":0.45,"voiceSyncStrictness":0.5})");

  // Values are kept as read, nulls take the default, unknown keys are ignored.
  const auto look = read_look_json<PrompterLook>(
                        R"({"fontSize":0,"margin":-3,"textWidth":"Full","cueStyle":"Region","mirror":null,"extra":1})")
                        .value();
  // Neither a font size of 0 nor the margin of -3 below is corrected on reading.
  EXPECT_EQ(look.fontSize, 0);
  EXPECT_EQ(look.margin, -3);
  EXPECT_EQ(look.textWidth, TextWidth::full);
  EXPECT_EQ(look.cueStyle, CueStyle::region);
  EXPECT_FALSE(look.mirror);
  EXPECT_EQ(from_json<PrompterLook>(to_json(look)).value(), look);
}

TEST(PrompterLook, RefusedLooks) {
  // Words are case-sensitive, so "wide" is refused although "Wide" reads, and the number 1 does
  // not stand in for true. Errors carry the key in front, except when the root itself is no
  // object.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"textWidth":"wide"})", "textWidth: cannot initialize TextWidth from invalid String value wide"},
      {R"({"cueStyle":"line"})", "cueStyle: cannot initialize CueStyle from invalid String value line"},
      {R"({"cueStyle":3})", "cueStyle: expected a string"},
      {R"({"fontSize":"big"})", "fontSize: expected a number"},
      {R"({"mirror":1})", "mirror: expected a bool"},
      {"[]", "expected an object"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(look_error<PrompterLook>(json), message) << json;
}

TEST(PrompterColours, RgbAndReading) {
  // Only the background varies; text and accent are valid constants, so a refusal can come only
  // from the colour under test.
  const auto rgb_of = [](const char* hex) { return PrompterColours::rgb(PrompterColours{hex, "000000", "ffffff"}); };
  for (const char* accepted : {"#FF8800", "ff8800", "##ff8800##", "Ff8800#"}) {
    const auto rgb = rgb_of(accepted);
    ASSERT_TRUE(rgb) << accepted;
    // All four spellings must give the same colour, where hexadecimal 88 is 136.
    EXPECT_EQ((*rgb)[0], (RGBA{1.0, 136 / 255.0, 0.0, 1.0})) << accepted;
    EXPECT_EQ((*rgb)[1], (RGBA{0, 0, 0, 1}));
    EXPECT_EQ((*rgb)[2], (RGBA{1, 1, 1, 1}));
  }
  // The sign takes one of the six places, leaving the five digits 0000F, which make 15 in the blue
  // channel.
  EXPECT_EQ((*rgb_of("+0000F"))[0], (RGBA{0, 0, 15 / 255.0, 1}));
  // "FF 880" and "-0000F" have the right length and fail on a character, while "#FFF" and
  // "FF8800FF" fail on length. "#FF#8800" keeps its inner hash and is seven characters long.
  for (const char* refused : {"#FFF", "FF880G", "", "#", "FF 880", "FF8800FF", "-0000F", "#FF#8800"})
    EXPECT_FALSE(rgb_of(refused)) << refused;
  // A bad accent alone is enough to refuse the set.
  EXPECT_FALSE(PrompterColours::rgb(PrompterColours{"000000", "000000", "nope"}));

  const auto read = read_look_json<PrompterColours>(R"({"background":"#101010","text":"eeeeee","accent":"FF8800"})");
  // The background keeps its "#", since reading validates the colours without rewriting them.
  EXPECT_EQ(read.value(), (PrompterColours{"#101010", "eeeeee", "FF8800", std::nullopt, {}}));
  // An absent font leaves no key, whereas the empty list of font files is still written.
  EXPECT_EQ(to_compact(to_json(*read)), R"({"accent":"FF8800","background":"#101010","fontFiles":[],"text":"eeeeee"})");
  const PrompterColours full{"000000", "ffffff", "ff0000", "Inter", {"/fonts/Inter.ttf"}};
  EXPECT_EQ(from_json<PrompterColours>(to_json(full)).value(), full);

  EXPECT_EQ(look_error<PrompterColours>(R"({"background":"000000","text":"ffffff"})"),
            "accent: no value for key \"accent\"");
  // The colour check looks at all three together, so its message names no key, unlike the missing
  // accent above.
  EXPECT_EQ(look_error<PrompterColours>(R"({"background":"000000","text":"fff","accent":"ffffff"})"),
            "a colour is six hex digits");
  // An error inside a list adds the element's index to the path.
  EXPECT_EQ(look_error<PrompterColours>(R"({"background":"000000","text":"ffffff","accent":"ffffff","fontFiles":[1]})"),
            "fontFiles.[0]: expected a string");
}

TEST(PrompterColours, Describe) {
  // Surplus hashes at either end shrink to the single one that the line prints.
  EXPECT_EQ(PrompterColours::describe(PrompterColours{"##101010", "eeeeee#", "FF8800", std::nullopt, {}}),
            R"(bg #101010 text #eeeeee accent #FF8800 font "-")");
  // Quotes, backslashes and control characters in a font name are escaped, so a name with a line
  // break cannot split the log line.
  EXPECT_EQ(PrompterColours::describe(PrompterColours{"000000", "ffffff", "ff0000", "My \"Font\"\\\n\t\x01", {}}),
            R"(bg #000000 text #ffffff accent #ff0000 font "My \"Font\"\\\n\t\u{1}")");
}

TEST(PrompterFrame, ReadAndWrite) {
  // A position may lie far off or be negative, and a size of 1 by 1 is accepted.
  EXPECT_EQ(read_look_json<Frame>("[-20, 5000, 1, 1]").value(), (Frame{-20, 5000, 1, 1}));
  EXPECT_EQ(to_compact(to_json(Frame{10, 20.5, 800, 600})), "[10,20.5,800,600]");
  // Covers a zero and a negative size, too few and too many numbers, a string among them, a number
  // too large for a double, and values that are no list. All of them share one message.
  for (const char* refused : {"[0, 0, 0, 10]", "[0, 0, 10]", "[0, 0, 10, 10, 5]", "[0, 0, 10, -1]",
                              "[0, 0, 10, \"10\"]", "[1e999, 0, 1, 1]", "{}", "null"})
    EXPECT_EQ(look_error<Frame>(refused), "a frame is four numbers, its size positive") << refused;
}

TEST(PrompterDisplayTexts, Table) {
  // Seconds are cut, not rounded: 3599.5 gives 59:59 rather than 60:00. Minutes never roll over
  // into hours, so 6000 seconds are 100:00.
  const std::pair<double, const char*> durations[] = {{65.9, "01:05"},     {6000, "100:00"}, {-1, "00:00"},
                                                      {-0.0, "00:00"},     {0.99, "00:00"},  {kLookNaN, "00:00"},
                                                      {kLookInf, "00:00"}, {3599.5, "59:59"}};
  for (const auto& [seconds, text] : durations) EXPECT_EQ(duration_text(seconds), text) << seconds;

  // 0.456 is 45.6 percent and is cut to 45%. Negative infinity gives 0% through the check for
  // finite values, not through clamping.
  const std::pair<double, const char*> progress[] = {{1.7, "100%"},  {-0.3, "0%"},     {0.456, "45%"},
                                                     {0.999, "99%"}, {kLookNaN, "0%"}, {-kLookInf, "0%"}};
  for (const auto& [fraction, text] : progress) EXPECT_EQ(progress_text(fraction), text) << fraction;

  // Infinity gives the neutral speed 1, although the finite 50 is clamped to 10.
  const std::pair<double, double> speeds[] = {{0.1, 0.25}, {50, 10.0}, {2, 2}, {kLookNaN, 1.0}, {kLookInf, 1.0}};
  for (const auto& [speed, clamped] : speeds) EXPECT_EQ(clamp_speed(speed), clamped) << speed;

  EXPECT_EQ(speed_text(1), "1.00x");
  EXPECT_EQ(speed_text(0.25), "0.25x");
  // Unlike the times and percentages, the pace is rounded: 1.126 becomes 1.13.
  EXPECT_EQ(speed_text(1.126), "1.13x");
}

TEST(PrompterLook, Digest) {
  // The font entry is the drawn size, 32 × 1.5 = 48.0. The countdown flag is not part of the look
  // and comes from the second argument.
  EXPECT_EQ(look_digest(PrompterLook::defaults(), true),
            "font=48.0 margin=0.10 width=Wide mirror=false cue=true:Line:0.35 clocks=false bar=true count=true "
            "edge=true:0.15 scan=false:0.15:4");
  PrompterLook look;
  look.fontSize = 20;
  look.fontMultiplier = 1.25;
  // A NaN margin must appear as "NaN" in the digest and not break the formatting.
  look.margin = kLookNaN;
  look.textWidth = TextWidth::narrow;
  look.mirror = true;
  look.cueStyle = CueStyle::arrow;
  look.scanlinesEnabled = true;
  look.scanlinesSpacing = 2.5;
  EXPECT_EQ(look_digest(look, false),
            "font=25.0 margin=NaN width=Narrow mirror=true cue=true:Arrow:0.35 clocks=false bar=true count=false "
            "edge=true:0.15 scan=true:0.15:2.5");
  look.scanlinesSpacing = 1e16;  // the shortest digits, never in exponent form
  // Only the end is compared, as the spacing is the last entry and the only one changed since the
  // check above.
  EXPECT_TRUE(look_digest(look, false).ends_with("scan=true:0.15:10000000000000000"));
}

}  // namespace
}  // namespace corvelin::prompter

#include "core/text/controls_escaped.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin {
namespace {

using namespace std::string_literals;

TEST(ControlsEscaped, WhatCouldBreakALineReorderItOrHideIsEscapedAndEverythingElseKept) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Desk mic", "Desk mic"},
      {"", ""},
      // A forged log line, a terminal's colour and bell, a cursor move.
      {"USB\r\nfake: corvelin-app: the take ended: Stopped", "USB\\r\\nfake: corvelin-app: the take ended: Stopped"},
      {"Desk\x1b[31mmic\a", "Desk\\u{1b}[31mmic\\u{7}"},
      {"a\tb\x08\x7f", "a\\tb\\u{8}\\u{7f}"},
      {"nul\0here"s, "nul\\0here"},
      // The C1 controls, the next line among them, written in UTF-8.
      {"a\u0085b\u009b2J", "a\\u{85}b\\u{9b}2J"},
      {"line\u2028para\u2029", "line\\u{2028}para\\u{2029}"},
      // Bidirectional marks, embeddings, overrides and isolates.
      {"mic\u202egpj.exe", "mic\\u{202e}gpj.exe"},
      {"\u202a\u202b\u202c\u202d", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066x\u2067y\u2068z\u2069", "\\u{2066}x\\u{2067}y\\u{2068}z\\u{2069}"},
      {"\u200eL\u200fR\u061cA", "\\u{200e}L\\u{200f}R\\u{61c}A"},
      // Ill-formed UTF-8 shows as the replacement character.
      {"bad\xff\xc3", "bad\uFFFD\uFFFD"},
      // Format characters draw as nothing: two names that would look alike, and the joiner too.
      {"Desk\u200bmic", "Desk\\u{200b}mic"},
      {"\ufeffcam\u00ad\u2060\u2064", "\\u{feff}cam\\u{ad}\\u{2060}\\u{2064}"},
      {"tag\U000E0041\U000E007F", "tag\\u{e0041}\\u{e007f}"},
      // A backslash is doubled: a name holding the text of an escape reads apart from the escape itself.
      {"C:\\mic \\u{1b}", "C:\\\\mic \\\\u{1b}"},
      // Letters of any script, combining marks and spaces stay.
      {"Cafe\u0301 R\u00f8de \u9ea6\u514b\u98ce", "Cafe\u0301 R\u00f8de \u9ea6\u514b\u98ce"},
      {"\u0645\u064a\u0643\u0631\u0648\u0641\u0648\u0646", "\u0645\u064a\u0643\u0631\u0648\u0641\u0648\u0646"},
      {"\u00a0\u3000\u0300", "\u00a0\u3000\u0300"},
  };
  for (const Case& c : cases) EXPECT_EQ(controls_escaped(c.name), c.shown) << c.shown;
}

// A joiner between two visible characters is how an emoji sequence or a joined script is written, and shows
// nothing of its own; at an end, beside a space, beside another joiner or beside an escaped character it hides.
TEST(ControlsEscaped, JoinersStayOnlyBetweenTwoVisibleCharacters) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"\U0001F469\u200D\U0001F4BB desk", "\U0001F469\u200D\U0001F4BB desk"},
      // The heart's variation selector is a mark of the heart: visible too.
      {"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468", "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468"},
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0645", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0645"},
      {"\u200Dcam\u200C", "\\u{200d}cam\\u{200c}"},
      {"a\u200D b\u00a0\u200Cc", "a\\u{200d} b\u00a0\\u{200c}c"},
      {"a\u200D\u200Db", "a\\u{200d}\\u{200d}b"},
      {"a\u200D\u200Bb", "a\\u{200d}\\u{200b}b"},
      {"a\u200D\nb", "a\\u{200d}\\nb"},
      {"\\\u200D\\", "\\\\\u200D\\\\"},
      // Other format characters between letters still hide.
      {"Desk\u2060mic", "Desk\\u{2060}mic"},
  };
  for (const Case& c : cases) EXPECT_EQ(controls_escaped(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace corvelin

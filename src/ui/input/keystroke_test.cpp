/*
 * Checks parse_keystroke against a table of key strings it accepts, with the expected key,
 * modifiers and typed text, and a table of those it refuses. It also covers the order in which
 * text() writes modifiers, matches() between two spellings, and the length and wording of error
 * messages.
 */
#include "ui/input/keystroke.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::ui {
namespace {

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl{.control = true};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrlShift{.control = true, .shift = true};
constexpr Modifiers kCtrlAltShift{.control = true, .alt = true, .shift = true};

TEST(Keystroke, ParsesTheNotation) {
  struct Case {
    std::string_view text;
    std::string_view key;
    Modifiers modifiers;
    // Empty where the keystroke types nothing, as with Control held or for named keys such as
    // "tab".
    std::optional<std::string_view> typed;
  };
  const Case cases[] = {
      {"a", "a", kNone, "a"},
      {"A", "a", kShift, "A"},  // an upper-case letter is Shift with its letter
      {"shift-a", "a", kShift, "A"},
      {"shift-1", "1", kShift, "1"},
      {"cmd-z", "z", kCtrl, std::nullopt},
      {"ctrl-z", "z", kCtrl, std::nullopt},
      {"alt-shift-cmd-z", "z", kCtrlAltShift, std::nullopt},
      {"cmd-shift-z", "z", kCtrlShift, std::nullopt},
      {"cmd-cmd-k", "k", kCtrl, std::nullopt},
      {"cmd--", "-", kCtrl, std::nullopt},  // a trailing "-" is the key
      {"-", "-", kNone, "-"},
      {"cmd-,", ",", kCtrl, std::nullopt},
      {"1", "1", kNone, "1"},
      {"space", "space", kNone, " "},
      {"shift-space", "space", kShift, " "},
      {"shift-tab", "tab", kShift, std::nullopt},
      {"escape", "escape", kNone, std::nullopt},
      {"é", "é", kNone, "é"},
      {"É", "é", kShift, "É"},
      {"ж", "ж", kNone, "ж"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_keystroke(c.text);
    // ASSERT rather than EXPECT, because the lines below read the parsed value. A failing row
    // therefore ends the whole test.
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key_char, c.typed);
  }
  // "cmd" is Control: a binding written either way takes the same keystroke.
  EXPECT_EQ(*parse_keystroke("cmd-z"), *parse_keystroke("ctrl-z"));
  EXPECT_EQ(parse_keystroke("alt-shift-cmd-z")->text(), "ctrl-alt-shift-z");
  EXPECT_TRUE(parse_keystroke("A")->matches(*parse_keystroke("shift-a")));
}

TEST(Keystroke, RefusesWhatIsNotAKeystroke) {
  const std::string long_word(500, 'x');
  // "cmd" has no "-", so it is read as a key and fails as an unknown name. "ctrl- " fails because
  // a literal blank is not a key. "\xff" and "e\xcc" are not valid UTF-8, the second because its
  // last sequence is incomplete.
  const std::string_view cases[] = {
      "",   "cmd-",   "cmd",    "foo-z", "Ctrl-z", "enterr", "Space", "ab",
      "--", "cmd--z", "ctrl- ", "\t",    "\x01",   "\xff",   "e\xcc", long_word,
  };
  for (const std::string_view text : cases) {
    // PrintToString escapes the control characters and broken bytes, which keeps the trace
    // readable.
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    const auto parsed = parse_keystroke(text);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(parsed.error().empty());
    // The 500-byte word is quoted twice, once as the keystroke and once as its key. Each quote
    // stops at 40 characters, so the message stays under the limit; uncut, it would exceed 1000
    // bytes.
    EXPECT_LT(parsed.error().size(), 300u);  // a long word is cut short in the message
  }
  EXPECT_EQ(parse_keystroke("cmd-").error(), "the keystroke \"cmd-\" ends in \"-\" without a key");
}

}  // namespace
}  // namespace corvelin::ui

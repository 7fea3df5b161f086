/*
 * Tests the script parser through `parse`, `parse_target` and `text_form`; the steps are compared
 * as values and not played. Larger groups are tables of input and expected result, run in a loop
 * that names the failing entry. Two helpers shorten the single cases: `only_step` gives the step
 * of a good line, and `error_of` gives the message of a bad script.
 */
#include "app/drive/script.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::app::drive {
namespace {

// The one step of a one-line script.
Step only_step(const std::string& line) {
  // Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns one.
  auto steps = parse(line);
  EXPECT_TRUE(steps.has_value()) << line << ": " << (steps ? "" : steps.error());
  if (!steps || steps->size() != 1) return step::Dump{};
  return steps->front();
}

std::string error_of(const std::string& script) {
  auto steps = parse(script);
  // The parser has no such message, so a script that parses against expectation shows up as a
  // mismatch.
  return steps ? std::string("(parsed)") : steps.error();
}

TEST(DriveScript, BlankAndCommentLinesAreSkippedButCounted) {
  const auto steps = parse("\n   \n# a comment\n\t# indented comment\n");
  // ASSERT ends the test here, before the result is dereferenced below.
  ASSERT_TRUE(steps.has_value());
  EXPECT_TRUE(steps->empty());
  // The bad word is only the second step but stands on the fifth line, which shows that the blank
  // lines and the comment were counted.
  EXPECT_EQ(error_of("echo a\n\n# note\n\nbogus 1\n"), "line 5: unknown step bogus");
  // A carriage return before each line feed belongs to the line break.
  EXPECT_EQ(parse("wait 5\r\necho hi there\r\nkey cmd-z\r\n"), parse("wait 5\necho hi there\nkey cmd-z\n"));
  // The second line holds only a carriage return and counts as blank. "Wait" also shows that step
  // words are case-sensitive.
  EXPECT_EQ(error_of("echo a\r\n\r\nWait 100\r\n"), "line 3: unknown step Wait");
}

TEST(DriveScript, StepsInScriptOrderWithTheirArguments) {
  // Several lines carry extra detail on purpose: "echo" has runs of spaces that must survive
  // inside but not at the ends, and "resize" has a third word that must be ignored.
  const auto steps = parse(
      "wait +250\n"
      "echo   hello   big  world  \n"
      "dump\n"
      "type a b\n"
      "until /tmp/go here\n"
      "expect title \"Nimbrello\"\n"
      "picture out.png\n"
      "resize 800 600.5 extra\n"
      "key cmd-shift-z\n"
      "keydown a\n"
      "keyup a\n"
      "realkey escape\n"
      "menubar quit\n"
      "wclick stop\n"
      "open-url a b\n"
      "close-window\n"
      "update-check-background\n"
      "window-picture  shots/whole window.png \n"
      "window-picture @#kit-sheet kit sheet.png\n");
  ASSERT_TRUE(steps.has_value()) << steps.error();
  // In the order of the script above. Comparing whole vectors checks the count, the order, the
  // type of each step and its values at once.
  const std::vector<Step> expected = {
      step::Wait{250},
      step::Echo{"hello   big  world"},
      step::Dump{},
      step::Type{"a b"},
      step::Until{"/tmp/go here"},
      step::Expect{"title \"Nimbrello\""},
      step::Picture{"out.png"},
      step::Resize{800, 600.5},
      step::Key{"cmd-shift-z"},
      step::KeyDown{"a"},
      step::KeyUp{"a"},
      step::RealKey{"escape"},
      step::MenuBar{"quit"},
      step::WClick{"stop"},
      step::OpenUrl{{"a", "b"}},
      step::CloseWindow{},
      step::UpdateCheckBackground{},
      step::WindowPicture{"shots/whole window.png", std::nullopt},
      step::WindowPicture{"kit sheet.png", "kit-sheet"},
  };
  EXPECT_EQ(*steps, expected);
  // Rest-of-line arguments may be empty; step words are whole and in lower case.
  EXPECT_EQ(only_step("echo"), Step(step::Echo{""}));
  // "echoes" begins with a known word, so matching by prefix would wrongly accept it.
  EXPECT_EQ(error_of("echoes hi"), "line 1: unknown step echoes");
}

TEST(DriveScript, MissingOrBadArgumentsName) {
  // Each pair is a line and its message without the line prefix. 18446744073709551616 is 2^64, one
  // more than the largest 64-bit value. A missing target reads as an empty word, so its message
  // starts with the colon. "10, 20" is split at the space, so the target is just "10," and its y
  // is empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wait", "wait needs milliseconds"},
      {"wait -1", "wait needs milliseconds"},
      {"wait 1.5", "wait needs milliseconds"},
      {"wait 18446744073709551616", "wait needs milliseconds"},
      {"wait ++1", "wait needs milliseconds"},
      {"key", "key needs a keystroke"},
      {"keydown", "keydown needs a key"},
      {"keyup", "keyup needs a key"},
      {"realkey", "realkey needs a keystroke"},
      {"menubar", "menubar needs a row"},
      {"wclick", "wclick needs a control"},
      {"open-url", "open-url needs a URL"},
      {"window-picture", "window-picture needs a file"},
      {"window-picture @#kit-sheet  ", "window-picture needs a file"},
      {"resize", "resize needs a width"},
      {"resize wide 10", "resize needs a width"},
      {"resize 10", "resize needs a height"},
      {"resize 10 inf", "resize needs a height"},
      {"scroll", "scroll needs dx"},
      {"scroll 0", "scroll needs dy"},
      {"scroll 0 -120", ": not x,y"},
      {"click", ": not x,y"},
      {"click 10, 20", "10,: bad y"},
      {"move nan,1", "nan,1: bad x"},
      {"dblclick @lane", "@lane: no time"},
      {"rclick @word:", "@word:: bad word"},
      {"realclick @word:-1", "@word:-1: bad word"},
      {"down @lane:", "@lane:: bad time"},
      {"up @ruler:soon", "@ruler:soon: bad time"},
      {"drag @@Main", "@@Main: no x"},
      {"click @@Main:left", "@@Main:left: bad x"},
  };
  // The comment line in front moves the tested line to 2, so every case also checks the line
  // count.
  for (const auto& [line, message] : cases) EXPECT_EQ(error_of("# first\n" + line), "line 2: " + message) << line;
  // The largest 64-bit value, 2^64 - 1, must still pass; the table above refuses the next one.
  EXPECT_EQ(only_step("wait 18446744073709551615"), Step(step::Wait{18446744073709551615u}));
}

TEST(DriveScript, TargetWordsByRule) {
  using namespace target;
  // Names and ids with colons of their own, such as "@a:b:3" and "@#a:b:1,1", check that the last
  // colon is the separator. "@#save:left" and "@#save:0.5,x" check that a tail that is no fraction
  // stays part of the id and raises no error.
  const std::vector<std::pair<std::string, At>> cases = {
      {"120,40", Window{120, 40}},
      {"-1.5e2,+.5", Window{-150, 0.5}},
      {"@ruler:2", Ruler{2}},
      {"@Main_camera:4.5", Track{"Main camera", 4.5}},
      {"@a:b:3", Track{"a:b", 3}},
      {"@:1", Track{"", 1}},
      {"@@Main_camera:30", Header{"Main camera", 30}},
      {"@lane:1.25", Lane{1.25}},
      {"@word:+3", ScriptWord{3}},
      {"@#save", Named{"save"}},
      {"@#", Named{""}},
      {"@#save:0.5", NamedAt{"save", 0.5, std::nullopt}},
      {"@#save:0.5,0.2", NamedAt{"save", 0.5, 0.2}},
      {"@#a:b:1,1", NamedAt{"a:b", 1, 1}},
      {"@#save:left", Named{"save:left"}},
      {"@#save:0.5,x", Named{"save:0.5,x"}},
      {"@#my_button", Named{"my_button"}},  // ids keep their underscores
  };
  for (const auto& [word, at] : cases) {
    const auto read = parse_target(word);
    // Must be an ASSERT, since the next line dereferences the result. The streamed `error()` is
    // evaluated only when the check fails, when there is an error to read.
    ASSERT_TRUE(read.has_value()) << word << ": " << read.error();
    EXPECT_EQ(*read, at) << word;
  }
  // Five characters or fewer are no word or lane form, but a track without its time.
  EXPECT_EQ(parse_target("@word").error(), "@word: no time");
}

TEST(DriveScript, ModifierWordsOnlyOnTheStepsThatTakeThem) {
  // The words come as "shift cmd" while the flags are listed command first, so the order in the
  // script does not matter.
  EXPECT_EQ(only_step("click 10,20 shift cmd"), Step(step::Click{target::Window{10, 20}, {true, true}}));
  // A capital letter makes it an unknown word, which is ignored without an error.
  EXPECT_EQ(only_step("click 10,20 Cmd"), Step(step::Click{target::Window{10, 20}, {}}));
  EXPECT_EQ(only_step("move 1,2 x cmd y"), Step(step::Move{target::Window{1, 2}, {true, false}}));
  // `DblClick` has no modifier member, so "cmd" must neither fail the line nor change the step.
  EXPECT_EQ(only_step("dblclick 10,20 cmd"), Step(step::DblClick{target::Window{10, 20}}));
  EXPECT_EQ(only_step("realclick 10,20 shift"), Step(step::RealClick{target::Window{10, 20}}));
  // The script gives the distances first, while the struct starts with the target; the expected
  // value follows the struct.
  EXPECT_EQ(only_step("scroll 0 -120 @#list shift"), Step(step::Scroll{target::Named{"list"}, 0, -120, {false, true}}));
  // The modifier words count only after the target: a scroll's dx is never one.
  EXPECT_EQ(only_step("drag @lane:2 cmd"), Step(step::Drag{target::Lane{2}, {true, false}}));
}

TEST(DriveScript, SharingIsNoneOnlyWhenTheRestIsExactlyNone) {
  EXPECT_EQ(only_step("sharing none"), Step(step::Sharing{true}));
  // Blanks around the word are trimmed before the comparison, so they do not count.
  EXPECT_EQ(only_step("sharing   none  "), Step(step::Sharing{true}));
  EXPECT_EQ(only_step("sharing none please"), Step(step::Sharing{false}));
  // A missing argument is no error here and gives the same step as any other text.
  EXPECT_EQ(only_step("sharing"), Step(step::Sharing{false}));
}

TEST(DriveScript, AnyBytesGiveStepsOrTheFirstErrorOnly) {
  // Bytes that are not UTF-8 are taken as written; a bad line after good ones gives no steps at all.
  EXPECT_EQ(only_step("echo \xff\xfe"), Step(step::Echo{"\xff\xfe"}));
  // The message repeats the unknown word byte for byte, and the good first line leaves no step
  // behind.
  EXPECT_EQ(error_of("echo fine\n\xc3\x28 x\n"), "line 2: unknown step \xc3\x28");
  // With no comma the word fails before any number is read, and the message carries all 100000
  // digits uncut.
  EXPECT_EQ(error_of("echo fine\nclick " + std::string(100000, '9') + "\n"),
            "line 2: " + std::string(100000, '9') + ": not x,y");
  // A huge float is still a number: it reads as an infinity.
  EXPECT_EQ(only_step("resize 1e400 2"), Step(step::Resize{std::numeric_limits<double>::infinity(), 2}));
}

TEST(DriveScript, TextFormsOfTargets) {
  using namespace target;
  // The numbers cover each style of output: whole values keep ".0", while 1e16 and 0.00001 switch
  // to an exponent. The names check that quotes, backslashes and tabs are escaped, and the two
  // `NamedAt` entries show an absent and a present second fraction.
  const std::vector<std::pair<At, std::string>> cases = {
      {Window{120, 40}, "Window(120.0, 40.0)"},
      {Ruler{2.5}, "Ruler(2.5)"},
      {Track{"Main \"cam\"\\", 0.25}, "Track(\"Main \\\"cam\\\"\\\\\", 0.25)"},
      {Header{"tab\there", 1e16}, "Header(\"tab\\there\", 1e16)"},
      {Lane{0.00001}, "Lane(1e-5)"},
      {ScriptWord{3}, "ScriptWord(3)"},
      {Named{"save"}, "Named(\"save\")"},
      {NamedAt{"save", 0.5, std::nullopt}, "NamedAt(\"save\", 0.5, None)"},
      {NamedAt{"save", 0, 0.2}, "NamedAt(\"save\", 0.0, Some(0.2))"},
  };
  for (const auto& [at, form] : cases) EXPECT_EQ(text_form(at), form);
}

}  // namespace
}  // namespace corvelin::app::drive

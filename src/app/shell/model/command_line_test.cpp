/*
 * Runs argument lists through the command line reader and compares the whole `Launch` record or
 * the exact error message. Expected records start from the defaults, so an option that also
 * touched a field it doesn't own would fail its case. The last test covers what the record derives
 * from two of its fields.
 */
#include "app/shell/model/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app {
namespace {

// Taking a vector lets the cases write braced lists, which a span parameter would not accept here.
// The vector lives until the call returns, and the views in it point at string literals.
Result<Launch, std::string> parse(std::vector<std::string_view> arguments) { return command_line::parse(arguments); }

// Starts from a default `Launch` and applies one change, so a case names just the fields it
// expects to differ.
Launch with(auto change) {
  Launch launch;
  change(launch);
  return launch;
}

TEST(CommandLine, ReadsEachOptionWithItsValue) {
  struct Case {
    std::vector<std::string_view> arguments;
    Launch launch;
  };
  // "+0.5" works because the plus is removed before the number is read, and "1e1" is 10 through
  // its exponent. A repeated option keeps its last value, so "/b" replaces "/a". Arguments
  // beginning "-psn_" leave no trace in the record, even with nothing after the prefix.
  const Case cases[] = {
      {{}, Launch{}},
      {{"--open", "--play"}, with([](Launch& l) { l.open = "--play"; })},  // a value is taken verbatim
      {{"--library", "/a", "--library", "/b"}, with([](Launch& l) { l.library = "/b"; })},
      {{"--quit-after", "2.5"}, with([](Launch& l) { l.quit_after = 2.5; })},
      {{"--quit-after", "1e1"}, with([](Launch& l) { l.quit_after = 10; })},
      {{"--quit-after", "+0.5"}, with([](Launch& l) { l.quit_after = 0.5; })},
      {{"--quit-after", "-0"}, with([](Launch& l) { l.quit_after = 0; })},
      {{"--quit-after", "1e300"}, with([](Launch& l) { l.quit_after = 1e300; })},  // waits as long as a timer can
      {{"--drive", "s.drive", "--on-top", "--play"}, with([](Launch& l) {
         l.drive = "s.drive";
         l.on_top = true;
         l.play = true;
       })},
      {{"-psn_0_12345", "-psn_", "--play"}, with([](Launch& l) { l.play = true; })},
      // The desktop's %u: links of the own scheme, wherever they stand.
      {{"nimbrello://connect/done?c=a", "--play", "NIMBRELLO://connect/done"}, with([](Launch& l) {
         // The scheme matches in either case, but the link is kept as it was written, capitals
         // included.
         l.links = {"nimbrello://connect/done?c=a", "NIMBRELLO://connect/done"};
         l.play = true;
       })},
      // A project the desktop was asked to open, as a file link or a path.
      {{"file:///home/a/My%20Talk.scrivala/", "/home/a/Demo.scrivala"}, with([](Launch& l) {
         l.links = {"file:///home/a/My%20Talk.scrivala/", "/home/a/Demo.scrivala"};
       })},
  };
  for (const Case& c : cases) {
    auto launch = parse(c.arguments);
    // The record can be read only when parsing succeeded, so a failure must end the test here and
    // show its message.
    ASSERT_TRUE(launch.has_value()) << launch.error();
    // The empty argument list has no first element to use as a label, and calling `front()` on it
    // would be undefined.
    EXPECT_EQ(*launch, c.launch) << (c.arguments.empty() ? "" : c.arguments.front());
  }
}

TEST(CommandLine, TheFirstErrorEndsTheReading) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view message;
  };
  // "2s" is refused because the number must use up the whole text, and "+-2" because a sign after
  // the plus is checked before the number is read. "-psn" lacks the final underscore of the
  // skipped prefix, and "nimbrello:" has nothing after its colon. In the "stray" case reading
  // stops there, so the `--open` without a value is not reported.
  const Case cases[] = {
      {{"--open"}, "--open needs a package"},
      {{"--drive"}, "--drive needs a file"},
      {{"--library"}, "--library needs a folder"},
      {{"--quit-after"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "soon"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "2s"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", " 2"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", ""}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "+-2"}, "--quit-after needs a number of seconds"},
      // No timer can wait for these.
      {{"--quit-after", "nan"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "inf"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "-1"}, "--quit-after needs a number of seconds"},
      {{"--quit-after", "1e999"}, "--quit-after needs a number of seconds"},
      {{"-psn"}, "unexpected argument -psn"},
      {{"--OPEN", "x"}, "unexpected argument --OPEN"},
      {{"--play", "stray", "--open"}, "unexpected argument stray"},
      {{"nimbrello:"}, "unexpected argument nimbrello:"},
      {{"https://example.com/"}, "unexpected argument https://example.com/"},
      {{"Talk.scrivala"}, "unexpected argument Talk.scrivala"},  // a relative path names no file for certain
      {{"file://host/p.scrivala"}, "unexpected argument file://host/p.scrivala"},
      {{"caf\xC3\xA9\xFF"}, "unexpected argument caf\xC3\xA9\xEF\xBF\xBD"},  // shown as valid UTF-8
  };
  for (const Case& c : cases) {
    auto launch = parse(c.arguments);
    ASSERT_FALSE(launch.has_value()) << c.message;
    EXPECT_EQ(launch.error(), c.message);
  }
}

TEST(CommandLine, ADriverScriptKeepsTheApplicationBehindLikeOnTop) {
  EXPECT_FALSE(parse({"--open", "/p.scrivala"})->stays_in_background());
  // Neither command line has both options, so each one is shown to be enough by itself.
  EXPECT_TRUE(parse({"--drive", "s.drive"})->stays_in_background());
  EXPECT_TRUE(parse({"--on-top"})->stays_in_background());
}

}  // namespace
}  // namespace corvelin::app

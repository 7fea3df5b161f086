/*
 * Checks link handling from single links up to whole batches: routing, percent-decoding, planning,
 * redaction and the queue. Most tests are tables of an input and its expected text, with the input
 * printed on failure. Only the last one touches the process-wide queue, and it empties that queue
 * first.
 */
#include "app/shell/model/open_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::open_route {
namespace {

// Gives a route as one line of text, so that expectations fit in a table; "<absent>" stands for a
// sign-in without a code.
std::string shown(const Route& route) {
  if (auto file = std::get_if<File>(&route)) return "File " + file->path;
  if (auto sign_in = std::get_if<SignIn>(&route)) return "SignIn " + sign_in->code.value_or("<absent>");
  if (std::holds_alternative<Unrecognised>(route)) return "Unrecognised";
  return "Ignored";
}

// The file cases pin down which hosts are accepted and how slashes and bad encoding are treated.
// The own-scheme cases vary letter case, slashes and encoding in the path, all leading to the same
// sign-in, and then the ways a code can be absent.
TEST(OpenRoute, RoutesPathsFileLinksAndOwnLinks) {
  struct Case {
    std::string_view link;
    std::string_view route;
  };
  const Case cases[] = {
      {"  /Users/a/My%20Demo.scrivala \n", "File /Users/a/My%20Demo.scrivala"},  // trimmed, not decoded
      {"file:///Users/a/My%20Demo.scrivala/", "File /Users/a/My Demo.scrivala"},
      {"FILE://localhost/tmp/x", "File /tmp/x"},
      {"file:///", "File /"},
      {"file:///a//", "File /a"},
      {"file://other/tmp/x", "Ignored"},
      {"file://localhostx/y", "Ignored"},
      {"file:relative", "Ignored"},
      {"file://", "Ignored"},
      {"file:///%ff", "File /%ff"},  // not UTF-8 once decoded: kept as written
      {"Demo.scrivala", "Ignored"},
      {"https://example.com/a", "Ignored"},
      {"/tmp/nimbrello://x", "Ignored"},  // an absolute path holding :// is read as a link
      {":nothing", "Ignored"},
      {"", "Ignored"},
      {"nimbrello://connect/done?c=abc", "SignIn abc"},
      {"NIMBRELLO://CONNECT/DONE?c=abc", "SignIn abc"},
      {"nimbrello://connect/done/?c=abc", "SignIn abc"},
      {"nimbrello:connect/done?c=abc", "SignIn abc"},
      {"nimbrello:////connect//done?c=abc", "SignIn abc"},
      {"nimbrello://conn%65ct/done?c=abc", "SignIn abc"},
      {"nimbrello://connect/done", "SignIn <absent>"},
      {"nimbrello://connect/done?c=", "SignIn <absent>"},
      {"nimbrello://connect/done?c=+%20+", "SignIn <absent>"},
      {"nimbrello://connect/done?c=a+b", "SignIn a b"},
      {"nimbrello://connect/done?c=a%2Bb", "SignIn a+b"},
      {"nimbrello://connect/done?x=1&c=first&c=second", "SignIn first"},
      {"nimbrello://connect/done?C=abc", "SignIn <absent>"},  // names compare exactly
      {"nimbrello://connect/done?c", "SignIn <absent>"},
      {"nimbrello://connect/done#x?c=abc", "SignIn <absent>"},  // the # comes first: no query
      {"nimbrello://connect/done?c=abc#frag", "SignIn abc"},
      {"nimbrello://settings", "Unrecognised"},
      {"nimbrello:", "Unrecognised"},
      {"nimbrello://connect", "Unrecognised"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(route(c.link)), c.route) << c.link;
}

// "%c3%a9" shows two decoded bytes forming one character, so validity has to be judged on the
// whole result and not byte by byte. "%zz", "a%" and "a%4" are incomplete or wrong escapes and
// stay as written.
TEST(OpenRoute, PercentDecodesOnlyWhatGivesUtf8) {
  struct Case {
    std::string_view text, decoded;
  };
  const Case cases[] = {
      {"%41", "A"},   {"%c3%a9", "\xC3\xA9"}, {"%zz", "%zz"},       {"a%", "a%"},     {"a%4", "a%4"},
      {"a+b", "a+b"}, {"%ff", "%ff"},         {"%41%ff", "%41%ff"}, {"%2541", "%41"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

// The batch mixes all four kinds of route. The sign-in without a code keeps its place as none, the
// https link leaves no trace, and "/p/Third.scrivala/" is named "Third" despite its trailing
// slash.
TEST(OpenRoute, PlansOnePackageTheSignInCodesAndMessagesInLinkOrder) {
  const std::vector<std::string> batch{"nimbrello://settings",
                                       "/p/First.scrivala",
                                       "nimbrello://connect/done?c=1",
                                       "file:///p/Second%20One.scrivala",
                                       "https://ignored",
                                       "nimbrello://connect/done",
                                       "/p/Third.scrivala/"};
  EXPECT_EQ(plan(batch), (Plan{{"Nimbrello doesn't know what this link asks for: nimbrello://settings",
                                "Nimbrello opens one project at a time: opened First; not opened: Second One, Third."},
                               {"1", std::nullopt},
                               "/p/First.scrivala"}));
  // The smallest batch that triggers the one-project message: one package opened and one left
  // over.
  const std::vector<std::string> two{"/p/A.scrivala", "/p/B.scrivala"};
  EXPECT_EQ(plan(two).messages,
            std::vector<std::string>{"Nimbrello opens one project at a time: opened A; not opened: B."});
  const std::vector<std::string> ignored{"https://x", "relative", "file://host/x"};
  // Ignored links alone give an empty plan, without even a message.
  EXPECT_EQ(plan(ignored), Plan{});
  // The message quotes the link as it arrived, before trimming.
  const std::vector<std::string> spaced{" nimbrello://what "};
  EXPECT_EQ(plan(spaced).messages,
            std::vector<std::string>{"Nimbrello doesn't know what this link asks for:  nimbrello://what "});
}

// Covers names in another letter case or percent-encoded, a "key" without "=" that has no value to
// hide, and "keys", which is a different name. The empty pairs after "&&" come back unchanged, so
// the rest of the link keeps its form.
TEST(OpenRoute, RedactedHidesEveryKeyValue) {
  struct Case {
    std::string_view link, shown;
  };
  const Case cases[] = {
      {"nimbrello://connect/done", "nimbrello://connect/done"},
      {"https://a.example/p?key=abc&x=1", "https://a.example/p?key=<hidden>&x=1"},
      {"https://a.example/p?x=1&KEY=abc&k%65y=def", "https://a.example/p?x=1&KEY=<hidden>&k%65y=<hidden>"},
      {"https://a.example/p?key&keys=1", "https://a.example/p?key&keys=1"},
      {"https://a.example/p?key=a=b&&", "https://a.example/p?key=<hidden>&&"},
      {"/a?b?key=c", "/a?b?key=c"},  // the query starts at the first "?"
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.link), c.shown) << c.link;
}

TEST(OpenRoute, TheQueueHandsOverWholeBatchesInOrderOnce) {
  // Drops whatever is already waiting in the process-wide queue, so the comparison below sees only
  // this test's batches.
  take();
  push({});
  push({"a", "b"});
  push({"c"});
  // Two batches and not three, because the empty one was dropped; "a" and "b" stay together and
  // are not merged with "c".
  EXPECT_EQ(take(), (std::vector<Batch>{{"a", "b"}, {"c"}}));
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace corvelin::app::open_route

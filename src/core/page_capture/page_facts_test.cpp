/*
 * Pins down the rules for page facts and page requests. The PageFacts tests pass JSON text through
 * read and back through to_json, checking defaults, written keys and error paths, then look facts
 * up in a project's metadata and turn its clips into credit lines. The PageRequest tests call the
 * request functions directly on tables of input and expected result: address check, width limits,
 * scroll start and sign-in notes. The tests share no state, and the messages are compared word for
 * word, so rewording one means changing it here too.
 */
#include "core/page_capture/page_facts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace corvelin::page_capture {
namespace {

// The text must itself be valid JSON: only errors from decoding into PageFacts are turned into
// strings, while a parse failure is not passed on in the result.
Result<PageFacts, std::string> read(std::string_view text) {
  return from_json<PageFacts>(parse(text).value()).transform_error([](const DecodeError& e) { return e.to_string(); });
}

TEST(PageFacts, DefaultsAndWrittenKeys) {
  const PageFacts facts = read(R"({"url": "https://a.b"})").value();
  PageFacts expected;
  expected.url = "https://a.b";
  EXPECT_EQ(facts, expected);
  EXPECT_EQ(facts.page_width, 1440);
  EXPECT_EQ(facts.scale, 2);
  // The whole text is compared, so key order counts as well as content. Empty values such as the
  // title and the boxes are written, whereas the facts filled in below (final address, quote,
  // scroll, sign-in note) leave no key while unset.
  EXPECT_EQ(to_compact(to_json(facts)),
            R"({"bannersHidden":0,"boxes":[],"capturedAt":"","fullPage":false,"height":0,"pageHeight":0,)"
            R"("pageWidth":1440,"scale":2,"title":"","top":0,"url":"https://a.b","width":0})");

  // Fills in what the minimal input left out, so the comparison after writing and reading back
  // would show a field that either direction loses.
  PageFacts full = facts;
  full.final_url = "https://a.b/c";
  full.quote = "q";
  full.boxes = {Rect{1, 2, 3, 4}};
  full.scroll = ScrollFacts{};
  full.scroll->heading = "Intro";
  full.login_wall = "note";
  EXPECT_EQ(read(to_compact(to_json(full))).value(), full);

  // A null for centred reads like a missing key and leaves the default of true. The required url
  // is stricter: null there is an error of its own, as the next test shows.
  const ScrollFacts scroll = read(R"({"url": "u", "scroll": {"centred": null}})").value().scroll.value();
  EXPECT_EQ(scroll, ScrollFacts{});
  EXPECT_TRUE(scroll.centred);
  EXPECT_FALSE(scroll.capped);
  EXPECT_EQ(scroll.colour, "kit");
  EXPECT_EQ(scroll.from, "top");
}

TEST(PageFacts, ReadingErrors) {
  EXPECT_EQ(read("[]").error(), "expected an object");
  EXPECT_EQ(read("{}").error(), "url: no value for key \"url\"");
  EXPECT_EQ(read(R"({"url": null})").error(), "url: null for key \"url\"");
  EXPECT_EQ(read(R"({"url": "u", "scale": "2"})").error(), "scale: expected a number");
  // Only the first 14 characters are compared, the path to the bad value, which leaves the number
  // decoder's wording free to change.
  EXPECT_EQ(read(R"({"url": "u", "scroll": {"frames": 1.5}})").error().substr(0, 14), "scroll.frames:");
  EXPECT_EQ(read(R"({"url": "u", "boxes": [{"x": 1}]})").error().substr(0, 10), "boxes.[0].");
}

TEST(PageFacts, LookupAndCreditLines) {
  EXPECT_EQ(PageFacts::metadata_key("med_1"), "pageCapture.med_1");

  Project project;
  project.metadata = {
      {"pageCapture.a", R"({"url": "https://a.test", "title": " A page ", "capturedAt": "2026-03-04T05:06:07Z"})"},
      {"pageCapture.b", R"({"url": "https://b.test", "title": "  ", "capturedAt": "2026-03"})"},
      {"pageCapture.c", R"({"url": "https://c.test", "capturedAt": "2026-03-04T05"})"},
      {"pageCapture.broken", "{"},
      {"pageCapture.d", R"({"url": "https://d.test"})"},
  };
  // A value that doesn't parse and a key that doesn't exist give the same answer, so one damaged
  // entry can't stop the credits of the others.
  EXPECT_EQ(PageFacts::of(project.metadata, "broken"), std::nullopt);
  EXPECT_EQ(PageFacts::of(project.metadata, "zzz"), std::nullopt);
  // The lookup keeps the title's outer spaces; they go only when the credit line is made.
  EXPECT_EQ(PageFacts::of(project.metadata, "a")->title, " A page ");

  const auto clip = [](std::string media, double start, bool enabled = true) {
    Clip c = Clip::create(ClipContent::media(std::move(media)), Time::from_seconds(start), Time::from_seconds(1));
    c.enabled = enabled;
    return c;
  };
  Track video;
  // Covers the reasons for a clip to add no line: a repeat of media "a", unreadable facts, a
  // disabled clip and media without facts.
  video.clips = {clip("c", 0), clip("a", 5), clip("a", 9), clip("broken", 1), clip("d", 2, false), clip("none", 3)};
  Track second;
  second.clips = {clip("b", 5)};
  Track audio;
  audio.kind = TrackKind::audio;
  // This clip is enabled and "d" has readable facts, so its absence from the credits shows that
  // audio tracks aren't credited.
  audio.clips = {clip("d", 0)};
  project.videoTracks = {video, second};
  project.audioTracks = {audio};
  // A missing title and one of spaces both become "Untitled page". The capture time is cut to its
  // date, 2026-03-04T05:06:07Z to 2026-03-04, while the shorter 2026-03 stays whole.
  EXPECT_EQ(credit_lines(project), (std::vector<std::string>{
                                       "Page: Untitled page \u2014 https://c.test (captured 2026-03-04)",
                                       "Page: A page \u2014 https://a.test (captured 2026-03-04)",
                                       "Page: Untitled page \u2014 https://b.test (captured 2026-03)",
                                   }));
}

TEST(PageRequest, AddressesAndWidths) {
  // Two refusals are told apart: text without an http or https scheme, and text that has one but
  // lacks a host or contains white space, the no-break space included. An accepted address is
  // trimmed but keeps its letter case.
  struct Case {
    std::string_view text;
    Result<std::string, std::string> result;
  } cases[] = {
      {"  https://example.com/a?b ", std::string("https://example.com/a?b")},
      {"HTTP://Example.com", std::string("HTTP://Example.com")},
      {"   ", unexpected(std::string("Give the page's address (url)."))},
      {"ftp://x.y",
       unexpected(std::string("ftp://x.y isn't a web address: give one starting with https:// (or http://)."))},
      {"example.com",
       unexpected(std::string("example.com isn't a web address: give one starting with https:// (or http://)."))},
      {"https://", unexpected(std::string("https:// isn't a web address a page loads from."))},
      {"https:///a", unexpected(std::string("https:///a isn't a web address a page loads from."))},
      {"https://a b.c", unexpected(std::string("https://a b.c isn't a web address a page loads from."))},
      {"https://a.b/c d", unexpected(std::string("https://a.b/c d isn't a web address a page loads from."))},
      {"https://a.b/c\u00A0d", unexpected(std::string("https://a.b/c\u00A0d isn't a web address a page loads from."))},
  };
  for (const Case& c : cases) EXPECT_EQ(check_url(c.text), c.result) << c.text;

  // A missing width takes the default, while a given one is moved into 320 to 2560, so a negative
  // width gives 320 and not an error.
  EXPECT_EQ(clamp_width(std::nullopt), 1440);
  EXPECT_EQ(clamp_width(100), 320);
  EXPECT_EQ(clamp_width(5000), 2560);
  EXPECT_EQ(clamp_width(1024), 1024);
  EXPECT_EQ(clamp_width(-5), 320);
}

TEST(PageRequest, ScrollFrom) {
  // The two keywords match whatever their case and outer spaces, and empty text means the top.
  // Anything else is a heading's name, trimmed with its case kept.
  EXPECT_EQ(ScrollFrom::parse("  TOP "), ScrollFrom{ScrollFrom::Top{}});
  EXPECT_EQ(ScrollFrom::parse(""), ScrollFrom{ScrollFrom::Top{}});
  EXPECT_EQ(ScrollFrom::parse("Heading"), ScrollFrom{ScrollFrom::HeadingAbove{}});
  EXPECT_EQ(ScrollFrom::parse(" Pricing Plans\n"), ScrollFrom{ScrollFrom::Named{"Pricing Plans"}});
  EXPECT_EQ(ScrollFrom::parse("heading").text(), "heading");
  EXPECT_EQ(ScrollFrom::parse("").text(), "top");
  EXPECT_EQ(ScrollFrom::parse(" Intro ").text(), "Intro");
}

TEST(PageRequest, SignInWalls) {
  const std::string redirect =
      "The page sent the capture to a sign-in page (https://id.test/OAuth/x), so what was captured is that page, "
      "logged out.";
  const std::string form = "The page shows a sign-in form, so it was captured as it shows logged out.";
  const auto titled = [](std::string_view title) {
    return fmt::format("The page's title is \u201C{}\u201D, a sign-in page, so it was captured as it shows logged out.",
                       title);
  };
  // The first row has both a redirect and a form, and the redirect's note wins. In the second the
  // address asked for is itself a login page, so landing on another one needs no note. Titles
  // count when the sign-in words stand alone or are followed by a separator or "to", which leaves
  // out "login now" and "Signing the treaty".
  struct Case {
    LoginSigns signs;
    std::optional<std::string> note;
  } cases[] = {
      {{"https://news.test/a", " https://id.test/OAuth/x ", "", 1}, redirect},
      {{"https://news.test/login", "https://id.test/oauth/x", "", 0}, std::nullopt},
      {{"https://news.test/a", "https://news.test/a", "", 0}, std::nullopt},
      {{"https://news.test/a", "", "", 2}, form},
      {{"u", "", "LOGIN", 0}, titled("LOGIN")},
      {{"u", "", " Log in to Acme ", 0}, titled("Log in to Acme")},
      {{"u", "", "Sign in | Acme", 0}, titled("Sign in | Acme")},
      {{"u", "", "Sign-in \u2014 Acme", 0}, titled("Sign-in \u2014 Acme")},
      {{"u", "", "Signin: Acme", 0}, titled("Signin: Acme")},
      {{"u", "", "login now", 0}, std::nullopt},
      {{"u", "", "Signing the treaty", 0}, std::nullopt},
      {{"https://a.test", "https://accounts.a.test/", "", 0},
       "The page sent the capture to a sign-in page (https://accounts.a.test/), so what was captured is that page, "
       "logged out."},
  };
  for (const Case& c : cases) EXPECT_EQ(login_wall(c.signs), c.note) << c.signs.title << c.signs.href;
}

}  // namespace
}  // namespace corvelin::page_capture

/*
 * Tests the sheet's checks and the capturer's permission without loading a page from the internet.
 * The sheet tests run tables of typed text through `request` and `seconds`, comparing either the
 * value or the exact message. The capturer tests try which loopback texts widen the egress policy,
 * then change a settings file under one capturer to show when it refuses and when it goes on.
 */
#include "app/page_capture/page_capture.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/page_capture/page_facts.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/egress_gate.h"
#include "media/web/testing/loopback_site.h"

namespace corvelin::app::capture_pages {
namespace {

using corvelin::testing_support::ScratchFolder;
using web::testing_support::LoopbackSite;

// One second is 705,600,000 flicks, and divided by 48,000 samples that is 14,700.
constexpr std::int64_t kFlicksPerSample = 14'700;

// A sheet whose address passes, so that a refusal comes from the field a test sets afterwards.
SheetFields page(std::string url = "https://example.com/post") {
  SheetFields f;
  f.url = std::move(url);
  return f;
}

TEST(PageCaptureSheet, WidthsAreWholePixelsWithinTheRange) {
  // An empty `error` marks text that must be accepted; `width` then holds the expected result,
  // none for a blank field.
  struct Case {
    std::string typed;
    std::optional<std::int64_t> width;
    std::string error;
  };
  // "1280 pxpx" loses both suffixes and then the space, leaving 1280, while "12px 34" keeps its
  // "px" because it isn't at the end. "-400" is a readable number, so it fails on the range and
  // not as unreadable; "1e3" and "0x500" stop parsing at the letter.
  const Case cases[] = {
      {"1280", 1280, ""},
      {" 1280 px ", 1280, ""},
      {"1280px", 1280, ""},
      {"1280 pxpx", 1280, ""},
      {"+0320", 320, ""},
      {"2560", 2560, ""},
      {"", std::nullopt, ""},
      {"319", {}, "Width: 319 px is outside 320 to 2560 px."},
      {"-400", {}, "Width: -400 px is outside 320 to 2560 px."},
      {"99999999999999999999", {}, "Width: \"99999999999999999999\" isn't a number of pixels."},
      {"wide", {}, "Width: \"wide\" isn't a number of pixels."},
      {"12px 34", {}, "Width: \"12px 34\" isn't a number of pixels."},
      {"px", {}, "Width: \"px\" isn't a number of pixels."},
      {"++400", {}, "Width: \"++400\" isn't a number of pixels."},
      {"12.5", {}, "Width: \"12.5\" isn't a number of pixels."},
      {"1920 px", 1920, ""},
      {"1920 pixels", {}, "Width: \"1920 pixels\" isn't a number of pixels."},
      {"-", {}, "Width: \"-\" isn't a number of pixels."},
      {"1e3", {}, "Width: \"1e3\" isn't a number of pixels."},
      {"0x500", {}, "Width: \"0x500\" isn't a number of pixels."},
      {"\u0663\u0662\u0660", {}, "Width: \"\u0663\u0662\u0660\" isn't a number of pixels."},  // not ASCII digits
      {"300", {}, "Width: 300 px is outside 320 to 2560 px."},
      {"2561", {}, "Width: 2561 px is outside 320 to 2560 px."},
  };
  for (const Case& c : cases) {
    SheetFields f = page();
    f.width = c.typed;
    const auto got = request(f, Time{});
    if (c.error.empty()) {
      // An assertion and not an expectation, because the next line reads the value, which a failed
      // result doesn't have.
      ASSERT_TRUE(got) << c.typed << ": " << got.error();
      EXPECT_EQ(got->width, c.width) << c.typed;
    } else {
      ASSERT_FALSE(got) << c.typed;
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(PageCaptureSheet, SecondsRoundToSamples) {
  // `ok` with no `flicks` is the blank field: accepted, but no duration.
  struct Case {
    std::string typed;
    std::optional<std::int64_t> flicks;
    bool ok;
  };
  // Three seconds are 3 × 705,600,000 = 2,116,800,000 flicks, and five sixths of that are the 2.5
  // seconds. "1e309" is already out of range for a double, while "1e300" parses and is refused for
  // exceeding what a `Time` can count. "s" has nothing left once its suffix is gone, and "2 . 5"
  // stops parsing after the 2.
  const Case cases[] = {
      {"3s", 2'116'800'000, true},
      {"2.5 s", 2'116'800'000 / 6 * 5, true},
      {" 2.5 ", 2'116'800'000 / 6 * 5, true},
      {"3ss", 2'116'800'000, true},
      {"0.00001", 14'700, true},  // under half a sample: one sample, never no time
      {"1e-8", 14'700, true},
      {"", std::nullopt, true},
      {"0", {}, false},
      {"-0", {}, false},
      {"-1", {}, false},
      {"abc", {}, false},
      {"nan", {}, false},
      {"inf", {}, false},
      {"1e309", {}, false},
      {"1e300", {}, false},
      {"s", {}, false},
      {"2 . 5", {}, false},
  };
  for (const Case& c : cases) {
    const auto got = seconds("Travel", c.typed);
    if (c.ok) {
      ASSERT_TRUE(got) << c.typed;
      EXPECT_EQ(got->has_value(), c.flicks.has_value()) << c.typed;
      // The expectation above doesn't end the test when it fails, so both optionals are checked
      // before they are read.
      if (*got && c.flicks) {
        EXPECT_EQ((*got)->flicks, *c.flicks) << c.typed;
      }
    } else {
      ASSERT_FALSE(got) << c.typed;
      EXPECT_EQ(got.error(), fmt::format("Travel: \"{}\" isn't a number of seconds.", c.typed));
    }
  }
  // 1.00001 s is 48,000.48 samples and rounds to 48,000. Without rounding to whole samples, 7,056
  // flicks would be left over.
  EXPECT_EQ(seconds("Hold", "1.00001")->value().flicks % kFlicksPerSample, 0);
}

TEST(PageCaptureSheet, RequestCarriesTheFieldsTheEngineNeeds) {
  // The spaces around the address and the quote must be gone in the request.
  SheetFields f = page("  https://example.com/post  ");
  f.quote = "  the words  ";
  f.colour = "pink";
  f.layout = "fill";
  f.full_page = true;
  const auto still = request(f, Time{705'600'000});
  ASSERT_TRUE(still);
  EXPECT_EQ(still->url, "https://example.com/post");
  EXPECT_EQ(still->quote, "the words");
  EXPECT_TRUE(still->fullPage);
  EXPECT_FALSE(still->scroll);
  EXPECT_TRUE(still->highlight);
  EXPECT_EQ(still->colour, "pink");
  EXPECT_EQ(still->layout, "fill");
  EXPECT_EQ(still->author, "user");
  EXPECT_EQ(still->at, Time{705'600'000});
  // The sheet fills none of these, so the request must leave them unset; the width is here because
  // its field is blank.
  EXPECT_FALSE(still->width || still->length || still->label || still->push || still->expectedRevision);

  // The same fields go on, with `full_page` still set, so this also shows that the scroll
  // overrides it.
  f.scroll = true;
  f.from_heading = true;
  f.colour = "kit";
  f.travel = "2";
  const auto scroll = request(f, Time{});
  ASSERT_TRUE(scroll);
  EXPECT_FALSE(scroll->fullPage);  // a scroll is never a full-page still
  EXPECT_EQ(scroll->colour, std::nullopt);
  // Travel of "2" becomes two seconds in flicks; the blank hold stays unset and doesn't become
  // zero.
  EXPECT_EQ(scroll->scroll, (ScrollRequest{"heading", Time{2 * 705'600'000}, std::nullopt, std::nullopt}));

  // Every check is made to fail at once, then the fields are repaired one by one. Each message
  // therefore shows which check comes next, and changing the order of the checks in `request`
  // breaks this test.
  f.from_heading = false;
  f.quote = "   ";
  f.travel = "abc";
  f.width = "wide";
  f.url = "ftp://example.com";
  // The checks run in order: address, width, quote, then the durations.
  EXPECT_EQ(request(f, Time{}).error(), page_capture::check_url("ftp://example.com").error());
  f.url = "https://example.com";
  EXPECT_EQ(request(f, Time{}).error(), "Width: \"wide\" isn't a number of pixels.");
  f.width = "";
  EXPECT_EQ(request(f, Time{}).error(), "A scroll needs a quote: it scrolls to the words and holds on them.");
  f.quote = "words";
  EXPECT_EQ(request(f, Time{}).error(), "Travel: \"abc\" isn't a number of seconds.");
  f.travel = "";
  f.hold = "-1s";
  EXPECT_EQ(request(f, Time{}).error(), "Hold: \"-1s\" isn't a number of seconds.");
  f.hold = "";
  // With everything repaired, blank durations are passed on as none, and "top" replaces the
  // earlier "heading".
  EXPECT_EQ(request(f, Time{})->scroll, (ScrollRequest{"top", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(PageCaptureCapturer, OnlyATestProcessMayAllowOneLoopbackAddress) {
  struct Case {
    std::optional<std::string_view> allow;
    bool test_process;
    std::optional<std::uint16_t> port;  // the one address added, none when nothing is
  };
  const Case cases[] = {
      {"127.0.0.1:8123", true, 8123}, {"127.0.0.1:8123", false, {}}, {std::nullopt, true, {}},
      {"127.0.0.2:8123", true, {}},   {"10.0.0.1:80", true, {}},     {"169.254.169.254:80", true, {}},
      {"127.0.0.1:", true, {}},       {"127.0.0.1:0", true, {}},     {"127.0.0.1:70000", true, {}},
      {"127.0.0.1:80 ", true, {}},    {"[::1]:80", true, {}},        {"localhost:80", true, {}},
  };
  for (const Case& c : cases) {
    const web::CaptureOptions got = with_test_allowance({}, c.allow, c.test_process);
    const std::string label(c.allow.value_or("(unset)"));
    if (!c.port) {
      EXPECT_TRUE(got.policy.allowed.empty()) << label;
      continue;
    }
    // Must hold before the first entry is read below.
    ASSERT_EQ(got.policy.allowed.size(), 1u) << label;
    EXPECT_EQ(got.policy.allowed[0].address, *web::parse_ip("127.0.0.1"));
    EXPECT_EQ(got.policy.allowed[0].port, *c.port);
  }
}

TEST(PageCaptureCapturer, LoadsNothingUntilThePersonAllowedIt) {
  ScratchFolder scratch("page-capture-allowed");
  LoopbackSite site;
  site.add("/", "<!doctype html><title>Here</title><p>hello</p>");
  web::CaptureOptions options;
  options.policy = site.policy();
  // Made before any settings file exists and used for every ask below, so a capturer that kept its
  // first reading would fail the last step.
  const Capturer capture = capturer(scratch.path(), options);
  web::PageAsk ask;
  ask.url = site.url("/");
  ask.path = scratch.path() / "shot.png";

  // The empty text writes no file, so the first round covers a missing one. The others cover a
  // missing key, false, a string where a boolean belongs, and text that isn't JSON.
  for (const char* settings :
       {"", "{}", "{\"pageCaptureAllowed\": false}", "{\"pageCaptureAllowed\": \"yes\"}", "not json"}) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before `capture` reads it.
    if (*settings) std::ofstream(scratch.path() / "settings.json") << settings;
    const auto refused = capture(ask);
    ASSERT_FALSE(refused) << settings;
    EXPECT_EQ(refused.error(), kNotAllowed) << settings;
  }
  // Checked after all five refusals: the site was never asked and no picture was written.
  EXPECT_EQ(site.requests_for("/"), 0u);
  EXPECT_FALSE(std::filesystem::exists(ask.path));

  // Allowed, the ask goes on to the capture itself, read afresh without making a new capturer: an address
  // the capture refuses shows it got that far without loading anything here.
  std::ofstream(scratch.path() / "settings.json") << "{\"pageCaptureAllowed\": true}";
  // The settings file now allows capturing, so any other error than `kNotAllowed` proves the
  // permission check was passed.
  ask.url = "not an address";
  const auto passed = capture(ask);
  ASSERT_FALSE(passed);
  EXPECT_NE(passed.error(), kNotAllowed);
}

}  // namespace
}  // namespace corvelin::app::capture_pages

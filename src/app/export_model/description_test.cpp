/*
 * Covers the description from its parts up to the whole. The chapter and objection tests call
 * file_chapters and youtube_problems directly with tables of cases, and the build test then
 * combines chapter states, spans and credit states. Expected values are compared whole, so
 * wording, order and the absence of extra notes or warnings all count. The last tests cover how
 * credits are made, extended with pages and carried through at size.
 */
#include "app/export_model/description.h"

#include <gtest/gtest.h>

#include <limits>

#include "assets/library/project_credits.h"

namespace corvelin::app::exporting {
namespace {

ChapterList read_list(std::vector<Chapter> chapters) {
  // The true marks the list as read. A default ChapterList stays unread and makes build report
  // that it is still looking.
  return ChapterList{std::move(chapters), "From the section markers on the timeline.", true, ChapterSource::markers};
}

// Chapters starting at each time, the last ending at `end`.
std::vector<Chapter> chapters_at(std::vector<std::pair<double, std::string>> starts, double end) {
  std::vector<Chapter> out;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Each chapter ends where the next begins, so the helper leaves no gaps between them.
    const double next = i + 1 < starts.size() ? starts[i + 1].first : end;
    out.push_back(Chapter{static_cast<unsigned>(i + 1), starts[i].second, starts[i].first, next});
  }
  return out;
}

// A finished read that found nothing, which makes build note that no credit is needed. A default
// CreditsState would hold Reading, the variant's first alternative, and give a different note.
const CreditsState kNoCredits{Credits{}};

TEST(ExportDescription, ChaptersOfAStretch) {
  // A plays from 0 to 60, B from 60 to 120 and C from 120 to 180.
  const std::vector<Chapter> three = chapters_at({{0, "A"}, {60, "B"}, {120, "C"}}, 180);
  struct Case {
    std::optional<SecondsRange> span;
    std::vector<ChapterTime> expected;
  };
  // For 90 to 150, A has already ended, B is under way and goes to 0, and C lands at 120 - 90 =
  // 30. For the start at 59.0000005, A still has a moment left and stays in at 0, while B comes
  // out at 0.9999995 and is lifted to 1 by the slack.
  const Case cases[] = {
      {std::nullopt, {{0, "A"}, {60, "B"}, {120, "C"}}},
      {SecondsRange{90, 150}, {{0, "B"}, {30, "C"}}},
      // A stretch that ends where a chapter starts doesn't hold it, nor one that starts where it ends.
      {SecondsRange{60, 120}, {{0, "B"}}},
      // A start a hair short of a whole second counts as that second.
      {SecondsRange{59.0000005, 200}, {{0, "A"}, {1, "B"}, {61, "C"}}},
      {SecondsRange{0, 0}, {}},
      {SecondsRange{200, 300}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(description::file_chapters(three, c.span), c.expected);
}

TEST(ExportDescription, WhatYouTubeObjectsTo) {
  struct Case {
    std::vector<ChapterTime> chapters;
    double length;
    std::vector<std::string> expected;
  };
  // The two lengths close to 70 sit on either side of the slack. 69.999998 rounds down to 69,
  // leaving C 9 s, while 69.9999995 reaches 70 and gives it the 10 s it needs. A chapter of
  // exactly 10 s passes, as the second case shows. 3725 s is 1 h 2 min 5 s, which covers the form
  // with hours.
  const Case cases[] = {
      {{}, 100, {}},
      {{{0, "A"}, {10, "B"}, {20, "C"}}, 30, {}},
      {{{0, "A"}, {60, "B"}}, 120, {"YouTube needs at least 3 chapters to show them, and this has 2."}},
      {{{5, "A"}, {60, "B"}, {120, "C"}}, 180, {"YouTube needs the first chapter at 00:00, and this one's at 00:05."}},
      {{{3725, "A"}, {4000, "B"}, {5000, "C"}},
       6000,
       {"YouTube needs the first chapter at 00:00, and this one's at 1:02:05."}},
      {{{0, "Intro"}, {30, "Setup"}, {60, "Demo"}, {67, "End"}},
       120,
       {"YouTube needs each chapter to be 10 s or longer: \u201cDemo\u201d is 7 s."}},
      // The last chapter runs to the stretch's end, whole seconds down.
      {{{0, "A"}, {30, "B"}, {60, "C"}},
       69.999998,
       {"YouTube needs each chapter to be 10 s or longer: \u201cC\u201d is 9 s."}},
      {{{0, "A"}, {30, "B"}, {60, "C"}}, 69.9999995, {}},
      {{{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}},
       5,
       {"YouTube needs each chapter to be 10 s or longer: \u201ca\u201d is 1 s, \u201cb\u201d is 1 s, \u201cc\u201d is "
        "1 s, "
        "and 2 more."}},
      {{{0, "Only"}}, 30, {"YouTube needs at least 3 chapters to show them, and this has 1."}},
  };
  for (const Case& c : cases) EXPECT_EQ(description::youtube_problems(c.chapters, c.length), c.expected);
}

TEST(ExportDescription, BuiltForEachStateOfTheChaptersAndCredits) {
  // Demo runs from 120 to 127, so this list draws exactly one objection when exported whole.
  const ChapterList four = read_list(chapters_at({{0, "Intro"}, {60, "Setup"}, {120, "Demo"}, {127, "Wrap"}}, 240));
  ExportOptions whole;
  ExportOptions per_chapter;
  per_chapter.range = RangeChoice::chapters;
  // It carries a warning as well as text, so the first case can show credit warnings following
  // YouTube's.
  const Credits credits{"Credits\nMusic: Someone", {"An asset has no licence on record."}};

  struct Case {
    const char* what;
    ChapterList list;
    ExportOptions options;
    std::optional<SecondsRange> span;
    CreditsState credits;
    Description expected;
  };
  // Expected values list text, times, notes and warnings, in that order. In the case past the
  // project's end, B is under way at 115 and goes to 0, and C starts 5 s later, so B counts as 5 s
  // long. C is measured to 240, not 1000, and lasts 120 s. In the take from 90 to 150 both
  // chapters last 30 s, so only their number is objected to.
  const Case cases[] = {
      {"whole project with credits",
       four,
       whole,
       std::nullopt,
       CreditsState{credits},
       {"00:00 Intro\n01:00 Setup\n02:00 Demo\n02:07 Wrap\n\nCredits\nMusic: Someone",
        {0, 60, 120, 127},
        {},
        {"YouTube needs each chapter to be 10 s or longer: \u201cDemo\u201d is 7 s.",
         "An asset has no licence on record."}}},
      {"one file per chapter gives no times",
       four,
       per_chapter,
       std::nullopt,
       kNoCredits,
       {"",
        {},
        {"Each file here is one chapter, so there are no chapter times to give.",
         "Nothing in this project needs a credit."},
        {}}},
      {"per chapter without chapters still lists the times of none",
       read_list({}),
       per_chapter,
       std::nullopt,
       CreditsState{CreditsState::Reading{}},
       {"", {}, {"This project has no chapters, so there are no times to give.", "Reading the credits\u2026"}, {}}},
      {"not read yet",
       ChapterList{},
       whole,
       std::nullopt,
       CreditsState{CreditsState::Failed{"Asset catalogue error: locked"}},
       {"", {}, {"Looking for chapters\u2026"}, {"The credits couldn't be read: Asset catalogue error: locked"}}},
      {"this take, timed from its start",
       read_list(chapters_at({{0, "A"}, {60, "B"}, {120, "C"}}, 180)),
       whole,
       SecondsRange{90, 150},
       kNoCredits,
       {"00:00 B\n00:30 C",
        {0, 30},
        {"Nothing in this project needs a credit."},
        {"YouTube needs at least 3 chapters to show them, and this has 2."}}},
      {"a stretch past the project's end is measured to the end",
       read_list(chapters_at({{0, "A"}, {60, "B"}, {120, "C"}}, 240)),
       whole,
       SecondsRange{115, 1000},
       kNoCredits,
       {"00:00 B\n00:05 C",
        {0, 5},
        {"Nothing in this project needs a credit."},
        {"YouTube needs at least 3 chapters to show them, and this has 2.",
         "YouTube needs each chapter to be 10 s or longer: \u201cB\u201d is 5 s."}}},
      {"no chapter in the stretch",
       read_list(chapters_at({{0, "A"}}, 180)),
       whole,
       SecondsRange{200, 210},
       kNoCredits,
       {"",
        {},
        {"No chapter plays in this stretch, so there are no times to give.", "Nothing in this project needs a credit."},
        {}}},
  };
  // All cases share a project length of 240 s, and the case's name is printed when it fails.
  for (const Case& c : cases)
    EXPECT_EQ(description::build(c.list, c.options, c.span, c.credits, 240), c.expected) << c.what;
}

TEST(ExportDescription, CreditsWithPages) {
  // With no credit text the page block comes first, without a leading blank line, and the warning
  // is kept.
  const Credits none = Credits::with_pages(Credits{"", {"w"}}, {"https://example.com/a", "https://example.com/b"});
  EXPECT_EQ(none, (Credits{"Pages\nhttps://example.com/a\nhttps://example.com/b", {"w"}}));
  EXPECT_EQ(Credits::with_pages(Credits{"Credits\nX", {}}, {"p"}), (Credits{"Credits\nX\n\nPages\np", {}}));
  EXPECT_EQ(Credits::with_pages(Credits{"Credits\nX", {"w"}}, {}), (Credits{"Credits\nX", {"w"}}));

  ProjectCredits library;
  library.entries.push_back(ProjectCreditsEntry{"Music by Someone", {"a"}, {"Song"}, true, LicenceClass::unknown});
  library.notes = {"No licence on record for Song."};
  const Credits made = Credits::of(library);
  // Compared with the library's own output, made with the same flag, so a change of wording there
  // doesn't break this test. The check for non-empty text below keeps two empty strings from
  // passing as a match.
  EXPECT_EQ(made.text, ProjectCredits::text(library, false));
  EXPECT_FALSE(made.text.empty());
  EXPECT_EQ(made.warnings, library.notes);
}

TEST(ExportDescription, LargeCreditsStayWhole) {
  const std::string megabyte(1 << 20, 'c');
  // The chapter list is unread, so build never uses the NaN length and the credits are the only
  // paragraph. Equality then shows that a megabyte of text passes through the formatting uncut and
  // that a single paragraph gets no separator.
  const Description d =
      description::build(ChapterList{}, ExportOptions{}, std::nullopt, CreditsState{Credits{megabyte, {}}},
                         std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(d.text, megabyte);
}

}  // namespace
}  // namespace corvelin::app::exporting

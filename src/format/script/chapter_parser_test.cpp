#include "format/script/chapter_parser.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::format {

// Readable failures.
void PrintTo(const CueMarker& cue, std::ostream* out) {
  *out << "{\"" << cue.text << "\", " << cue.start << ", " << cue.end << ", " << static_cast<int>(cue.kind) << "}";
}

namespace {

using Chapters = std::vector<std::string>;

TEST(ChapterParser, WriterTextAndChaptersRoundTrip) {
  EXPECT_EQ(writer_text({"Intro", "Body"}), "Intro\n\n---\n\nBody");
  const std::vector<Chapters> round_trips = {
      {"Intro", "Body"},
      {"One"},
      {"", "middle is empty", ""},
      {"caf\xC3\xA9 [cue: pause]\nline two", "\xE4\xB8\x80"},
  };
  for (const Chapters& chapters : round_trips) EXPECT_EQ(writer_chapters(writer_text(chapters)), chapters);
  // An empty list comes back as one empty chapter.
  EXPECT_EQ(writer_chapters(writer_text({})), Chapters{""});
}

TEST(ChapterParser, WriterChaptersSeparatorEdges) {
  const struct {
    std::string text;
    Chapters chapters;
  } cases[] = {
      {"a\n---\n\n---\nb", {"a", "", "b"}},
      {"", {""}},
      {"---\nb", {"---\nb"}},                // needs a line break on both sides
      {"a\r\n---\r\nb", {"a\r\n---\r\nb"}},  // "\r\n" around the hyphens is no separator
      {"\n---\n", {"", ""}},
      {"  a \t\n---\n\xE2\x80\x8B"
       "b\xE3\x80\x80",
       {"a", "b"}},  // U+200B and U+3000 are trimmed
      {"a\n----\nb", {"a\n----\nb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(writer_chapters(c.text), c.chapters) << c.text;
}

TEST(ChapterParser, DraftChaptersKeepsATextWithoutSeparatorUntouched) {
  EXPECT_EQ(draft_chapters("  hello \n"), Chapters{"  hello \n"});
  EXPECT_EQ(draft_chapters("a \n---\n b"), (Chapters{"a", "b"}));
  EXPECT_EQ(draft_chapters(""), Chapters{""});
}

TEST(ChapterParser, TrimSetIncludesZeroWidthSpaceButNotOtherFormatCharacters) {
  EXPECT_EQ(trim_whitespaces_and_newlines("\xE2\x80\x8B\t x \xC2\x85\xE2\x80\xA9"), "x");
  EXPECT_EQ(trim_whitespaces_and_newlines("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");  // U+FEFF stays
  EXPECT_EQ(trim_whitespaces_and_newlines(" \xFF "), "\xFF");                  // a bad byte is text
}

TEST(ChapterParser, ParseSplitsAtTheGivenKinds) {
  using K = ChapterBreak;
  const struct {
    std::string text;
    std::vector<K> kinds;
    Chapters chapters;
  } cases[] = {
      // A heading opens its chapter and stays in it; rules vanish.
      {"## One\ntext\n---\n## Two\nmore", {K::heading, K::rule}, {"## One\ntext", "## Two\nmore"}},
      {"intro\n***\nrest\n___\n", {K::rule}, {"intro", "rest"}},
      // "### Intro" and "#Intro" are no headings; a heading may be indented.
      {"a\n### Intro\n#Intro\n  ## B\nb", {K::heading}, {"a\n### Intro\n#Intro", "## B\nb"}},
      {"**Intro**\nx\n****\ny", {K::boldLine}, {"**Intro**\nx\n****\ny"}},
      {"x\n**Intro**\ny", {K::boldLine}, {"x", "**Intro**\ny"}},
      {"1. First\nx\n2. Second", {K::numbered}, {"1. First\nx", "2. Second"}},
      {"1. First\n1.5 Intro\n12\n3.", {K::numbered}, {"1. First\n1.5 Intro\n12\n3."}},
      {"a\n12.\tIntro", {K::numbered}, {"a", "12.\tIntro"}},
      // Other numerals: Arabic-Indic three, CJK one and two, Roman eight; a no-break space after the dot.
      {"\xD9\xA3. x\n\xE4\xB8\x80\xE4\xBA\x8C. y\n\xE2\x85\xA7.\xC2\xA0z",
       {K::numbered},
       {"\xD9\xA3. x", "\xE4\xB8\x80\xE4\xBA\x8C. y", "\xE2\x85\xA7.\xC2\xA0z"}},
      // The first kind that holds decides; "---" is dropped only as a rule.
      {"---\n## A", {K::heading}, {"---", "## A"}},
      // "\r\n" is two breaks: an empty line stands between the two lines.
      {"## A\r\nx\r\n## B", {K::heading}, {"## A\n\nx", "## B"}},
      {"\xE2\x80\xA8## A\xC2\x85x", {K::heading}, {"## A\nx"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text, c.kinds), c.chapters) << c.text;
}

TEST(ChapterParser, ParseGivesTheWholeTextWhenNothingIsAdded) {
  EXPECT_EQ(parse("", {ChapterBreak::heading}), Chapters{""});
  EXPECT_EQ(parse(" \n## One\ntext\n", {}), Chapters{"## One\ntext"});
  EXPECT_EQ(parse("---\n***", {ChapterBreak::rule}), Chapters{"---\n***"});
  EXPECT_EQ(parse(" \n \n", {ChapterBreak::heading}), Chapters{" \n \n"});
}

TEST(ChapterParser, CueMarkers) {
  const struct {
    std::string text;
    std::vector<CueMarker> cues;
  } cases[] = {
      {"Hi [CUE: Pause here] there", {{"Pause here", 3, 20, CueType::pause}}},
      {"[cUe:slow]", {{"slow", 0, 10, CueType::speed}}},
      {"x [cue:]", {}},
      {"[cue:   ]", {{"", 0, 9, CueType::custom}}},
      {"[cue: \xE2\x80\x8B]", {{"", 0, 10, CueType::custom}}},  // U+200B is trimmed, not skipped
      {"[cue: a\n]", {}},
      {"[cue: a\r\n] [cue: b]", {{"b", 11, 19, CueType::custom}}},
      {"[cue: a [b] c]", {{"a [b", 0, 11, CueType::custom}}},
      {"[ cue: x] [cue : x] [cu: x] [cue x]", {}},
      {"[[cue: x]]", {{"x", 1, 9, CueType::custom}}},
      {"[cue: one][CUE:two]", {{"one", 0, 10, CueType::custom}, {"two", 10, 19, CueType::custom}}},
      {"\xC3\xA9 [cue: x]", {{"x", 3, 11, CueType::custom}}},  // offsets count bytes
      {"\xE4\xB8\x80\n[cue:\xE3\x80\x80\xE5\xBE\x85]",
       {{"\xE5\xBE\x85", 4, 16, CueType::custom}}},  // U+3000 skipped after the colon
      {"", {}},
      {"[cue: [cue: x]", {{"[cue: x", 0, 14, CueType::custom}}},
      {"[cue", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cue_markers(c.text), c.cues) << c.text;
}

TEST(ChapterParser, CuesInLineNeverReadsPastTheLine) {
  const std::string text = "[cue: a] [cue: b]";
  std::vector<CueMarker> cues;
  cues_in_line(text, 0, 12, cues);  // cuts the second cue before its "]"
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0], (CueMarker{"a", 0, 8, CueType::custom}));
  cues_in_line(text, 9, 17, cues);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[1], (CueMarker{"b", 9, 17, CueType::custom}));
}

TEST(ChapterParser, LongLinesOfUnclosedCuesStayCheap) {
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += "[cue: x ";
  EXPECT_TRUE(cue_markers(text).empty());
  text += "]";  // the first opening takes the one "]" and everything before it
  const auto cues = cue_markers(text);
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].start, 0u);
  EXPECT_EQ(cues[0].end, text.size());
}

TEST(ChapterParser, CueTypeDetect) {
  const struct {
    std::string text;
    CueType kind;
  } cases[] = {
      {"Slower", CueType::speed},
      {"Slow down", CueType::action},  // "down" holds "do"
      {"", CueType::custom},
      {"CAMERA 2", CueType::camera},
      {"wait for the camera", CueType::pause},
      {"look out the window", CueType::action},
      {"it became clear", CueType::camera},
      {"go FAST", CueType::speed},
      {"smile", CueType::custom},
      {"\xC3\x89"
       "CRAN CAMERA",
       CueType::camera},
      {"PAUS\xC3\x89", CueType::custom},  // É is no e
  };
  for (const auto& c : cases) EXPECT_EQ(CueType::detect(c.text), c.kind) << c.text;
}

}  // namespace
}  // namespace corvelin::format

/*
 * Pins how chapters, words, titles and cues are derived from small texts, including blank and
 * Unicode-spaced ones.
 */
#include "app/scripts/script_facts.h"

#include <gtest/gtest.h>

namespace corvelin::app::scripts {
namespace {

TEST(ScriptFacts, ChaptersWordsAndTitles) {
  struct Case {
    std::string text;
    std::size_t chapters;
    std::uint64_t words;
    std::string title;
  };
  // Heading marks are left out of titles but count as words: "#\n ### \n\n  Real start here\nmore"
  // has two runs of "#" and four words, so six. No-break and ideographic spaces separate words as
  // ordinary ones do, and a blank text still has one chapter.
  const Case cases[] = {
      {"", 1, 0, "(empty)"},
      {"## Opening\nWelcome everyone", 1, 4, "Opening"},
      {"#\n ### \n\n  Real start here\nmore", 1, 6, "Real start here"},
      {"# \n##\n", 1, 2, "(empty)"},
      {"one\t\t two \u00a0\u00a0three\n\n\u3000four", 1, 4, "one\t\t two \u00a0\u00a0three"},
      {" \t\n\u2028 ", 1, 0, "(empty)"},
      {"first part\n---\nsecond part here", 2, 5, "first part"},
      {"---\n---", 1, 2, "---"},  // a separator needs a line on each side
  };
  for (const Case& c : cases) {
    const ScriptFacts facts = ScriptFacts::of_text(c.text);
    EXPECT_EQ(facts.chapters.size(), c.chapters) << c.text;
    EXPECT_EQ(facts.words, c.words) << c.text;
    EXPECT_EQ(ScriptFacts::title(c.text), c.title) << c.text;
  }
}

TEST(ScriptFacts, CuesFollowTheirChapters) {
  const ScriptFacts facts =
      ScriptFacts::of_text("Hi [cue: camera two] there [cue: pause]\n---\n[CUE: go faster] end [cue: wave]");
  ASSERT_EQ(facts.chapters.size(), 2u);
  ASSERT_EQ(facts.cues.size(), 4u);
  // The kind follows from the marker's text: "go faster" is a speed cue, while "wave" matches no
  // known kind and is custom.
  const std::string kinds[] = {"camera", "pause", "speed", "custom"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cue_kind_word(facts.cues[i].kind), kinds[i]) << i;
  EXPECT_EQ(facts.cues[2].text, "go faster");
  EXPECT_EQ(facts.cues[2].start, 0u);  // offsets are within the second chapter
}

}  // namespace
}  // namespace corvelin::app::scripts
